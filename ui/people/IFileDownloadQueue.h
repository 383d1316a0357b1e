#pragma once

#include <string>

// Where the people windows queue a contact's file for download: the session's
// transfer manager, made current while it runs
// (CurrentInstance<IFileDownloadQueue>); without one nothing is queued.
class IFileDownloadQueue {
public:
    virtual ~IFileDownloadQueue() = default;
    virtual void QueueDownload(const std::string& fileGuid, const std::string& ownerGuid,
                               const std::string& name) = 0;
};
