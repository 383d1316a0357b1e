#pragma once

#include "core/live/RefCounted.h"
#include "protocol/VNCResult.h"

struct DirectoryResult;

// The requester of a network directory fetch: exactly one of the two is
// called for each fetch. The result is valid for the call only.
class INetworkDirectoryEventHandler : public IRefCounted {
public:
    virtual void OnDirectoryFetched(const DirectoryResult& result) = 0;
    virtual void OnDirectoryFailed(VNCResult result) = 0;
};
