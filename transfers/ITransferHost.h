#pragma once

#include <string>

// What the transfer manager needs of the application above it. Called
// without the manager's lock.
class ITransferHost {
public:
    virtual ~ITransferHost() = default;

    // Takes a file that failed to arrive out of the views that list it.
    virtual void RemoveFileFromAllCollections(const std::string& fileGuid) = 0;
    // Takes a file whose download the member cancelled out of the search
    // results that list it.
    virtual void RemoveFromSearchResults(const std::string& fileGuid) = 0;
    // One line for the log window.
    virtual void LogWindow(const std::string& line) = 0;
    virtual std::string GetContactDisplayName(const std::string& peerGuid) = 0;
    // Moves a completely received whole file from its temporary path into
    // the download folder and records it: false refuses it (it then ends as
    // failed).
    virtual bool StoreCompletedDownload(const std::string& fileGuid, const std::string& tempPath) = 0;
};
