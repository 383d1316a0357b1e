#pragma once

#include "core/live/RefCounted.h"
#include "core/threads/ThreadWorkItem.h"
#include "protocol/MixinRefCountedImpl.h"

#include <string>

namespace ccm {
class message;
}

// Hands a peer message that got no answer to the server, which delivers it
// to the peer later; nothing of the outcome reaches anyone.
class ServerRelayWorkItem : public ThreadWorkItem {
public:
    ServerRelayWorkItem(MixinRefCountedImpl<ccm::message>* message, std::string destination);
    void Run() override;

private:
    RefPtr<MixinRefCountedImpl<ccm::message>> m_message;
    std::string m_destination;
};
