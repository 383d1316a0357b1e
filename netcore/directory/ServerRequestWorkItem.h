#pragma once

#include "core/live/RefCounted.h"
#include "core/threads/ThreadWorkItem.h"
#include "protocol/MixinRefCountedImpl.h"

namespace csm {
class message;
}
class IServerRequestEventHandler;

// One server request: posts it, reads the reply and tells the handler.
class ServerRequestWorkItem : public ThreadWorkItem {
public:
    ServerRequestWorkItem(MixinRefCountedImpl<csm::message>* request, IServerRequestEventHandler* handler);
    ~ServerRequestWorkItem() override;
    void Run() override;

private:
    RefPtr<MixinRefCountedImpl<csm::message>> m_request;
    RefPtr<IServerRequestEventHandler> m_handler;
};
