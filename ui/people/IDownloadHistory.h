#pragma once

#include <string>

// Records that this member downloaded a contact's file; the history side
// makes one current (CurrentInstance<IDownloadHistory>), and without one
// nothing is recorded.
class IDownloadHistory {
public:
    virtual ~IDownloadHistory() = default;
    virtual void RecordFileDownloadHistory(const std::string& fileGuid, const std::string& ownerGuid) = 0;
};
