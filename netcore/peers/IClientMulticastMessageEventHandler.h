#pragma once

#include "core/live/RefCounted.h"
#include "protocol/MixinRefCountedImpl.h"
#include "protocol/VNCResult.h"

#include <set>
#include <string>

namespace ccm {
class message;
}

// The outcome of one message sent to many peers: one of the two, called
// with the core lock held.
class IClientMulticastMessageEventHandler : public IRefCounted {
public:
    // Every relay the packets went to acknowledged them.
    virtual void OnDelivered(const std::set<std::string>& destinations, MixinRefCountedImpl<ccm::message>* message) = 0;
    virtual void OnFailure(const std::set<std::string>& destinations, MixinRefCountedImpl<ccm::message>* message,
                           VNCResult code) = 0;
};
