#pragma once

#include "core/live/RefCounted.h"
#include "protocol/VNCResult.h"

#include <string>

// The outcome of one SendImage run, heard once: complete when every picture
// went out whole, else the first failure's code.
class IClientSendImageEventHandler : public IRefCounted {
public:
    virtual void OnComplete(const std::string& peerId) = 0;
    virtual void OnFailure(const std::string& peerId, VNCResult code) = 0;
};
