#pragma once

#include "core/live/RefCounted.h"
#include "protocol/MixinRefCountedImpl.h"
#include "protocol/VNCResult.h"

namespace csm {
class message;
}

// The sender's side of one server request: exactly one of the two is called,
// on a server-pool thread, when the exchange has ended.
class IServerRequestEventHandler : public IRefCounted {
public:
    virtual void OnResponse(MixinRefCountedImpl<csm::message>* request, MixinRefCountedImpl<csm::message>* reply) = 0;
    virtual void OnError(MixinRefCountedImpl<csm::message>* request, VNCResult result) = 0;
};
