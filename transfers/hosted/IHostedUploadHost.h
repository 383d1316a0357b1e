#pragma once

#include <string>

// What a hosted upload needs of the application above it.
class IHostedUploadHost {
public:
    virtual ~IHostedUploadHost() = default;

    // The file name as the member's lists show it.
    virtual std::string DisplayFileName(const std::string& fileName) = 0;
    // Tells the windows that the invitation batch's upload failed with the
    // batch status ("1003" failed, "1004" cancelled).
    virtual void InviteUploadFailed(const std::string& batchGuid, const std::string& status) = 0;
};
