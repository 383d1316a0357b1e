#pragma once

#include "core/live/ArgList.h"
#include "core/live/RefCounted.h"
#include "netcore/directory/IServerRequestEventHandler.h"

#include <cstdint>

class CLiveEvent;

// Turns the outcome of one server request into an argument list fired on the
// sender's live event: (0, request, reply, context) on a response, (code,
// request, 0, context) on a failure. The messages are the envelopes' message
// parts, each kept alive by a reference the list gives back; the context is
// owned by the list when a free function came with it.
class CLiveEventServerEventConnector : public IServerRequestEventHandler {
public:
    CLiveEventServerEventConnector(CLiveEvent* event, std::uintptr_t context, ArgFreeFunc freeContext);
    ~CLiveEventServerEventConnector() override;
    CLiveEventServerEventConnector(const CLiveEventServerEventConnector&) = delete;
    CLiveEventServerEventConnector& operator=(const CLiveEventServerEventConnector&) = delete;

    void OnResponse(MixinRefCountedImpl<csm::message>* request, MixinRefCountedImpl<csm::message>* reply) override;
    void OnError(MixinRefCountedImpl<csm::message>* request, VNCResult result) override;

private:
    void Fire(int code, MixinRefCountedImpl<csm::message>* request, MixinRefCountedImpl<csm::message>* reply);

    RefCountImpl<CLiveEvent>* m_event;
    std::uintptr_t m_context;
    ArgFreeFunc m_freeContext;
};
