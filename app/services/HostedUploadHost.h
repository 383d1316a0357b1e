#pragma once

#include "transfers/hosted/IHostedUploadHost.h"

#include <string>

// The application's side of the hosted uploads: the lists' file names, and a
// failed or cancelled upload told to the invitation windows through
// "INVITE_UPDATE_NOTIFICATION" ("SCA_InviteUploadFailed", batch, status).
// Called on the upload worker.
class CHostedUploadHost : public IHostedUploadHost {
public:
    std::string DisplayFileName(const std::string& fileName) override;
    void InviteUploadFailed(const std::string& batchGuid, const std::string& status) override;
};
