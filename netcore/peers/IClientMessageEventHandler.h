#pragma once

#include "core/live/RefCounted.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "protocol/MixinRefCountedImpl.h"
#include "protocol/VNCResult.h"

#include <string>

namespace ccm {
class message;
}

// The outcome of one peer request, as the sender hears it: exactly one of
// the three, called with the core lock held (so a handler must not wait for
// a thread that needs it).
class IClientMessageEventHandler : public IRefCounted {
public:
    virtual void OnReply(const std::string& peerId, MixinRefCountedImpl<ccm::message>* request,
                         MixinRefCountedImpl<ccm::message>* reply, SignatureStatus status) = 0;
    // No answer came in time: the message goes to the server for delivery.
    virtual void OnRelayedToServer(const std::string& peerId, MixinRefCountedImpl<ccm::message>* request) = 0;
    virtual void OnFailure(const std::string& peerId, MixinRefCountedImpl<ccm::message>* request,
                           VNCResult code) = 0;
};
