#pragma once

#include "ui/people/IHostedInviteUploader.h"

// Hands shares to the process's hosted-upload job pool.
class CHostedInviteUploader : public IHostedInviteUploader {
public:
    void StartHostedInviteUpload(std::vector<std::string> fileGuids, HostedUploadRequest request) override;
};
