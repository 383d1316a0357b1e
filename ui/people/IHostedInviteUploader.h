#pragma once

#include "transfers/hosted/HostedUploadRequest.h"

#include <string>
#include <vector>

// Where a share hands its hosted upload: the job pool in the program, a
// recorder in tests.
class IHostedInviteUploader {
public:
    virtual ~IHostedInviteUploader() = default;
    virtual void StartHostedInviteUpload(std::vector<std::string> fileGuids, HostedUploadRequest request) = 0;
};
