#pragma once

#include "app/services/ClientResponseHost.h"
#include "transfers/ITransferHost.h"

#include <string>

// The application's side of the transfer manager: the session's live
// collections, the log window, the contacts' names and the download folder.
class CTransferHost : public ITransferHost {
public:
    void RemoveFileFromAllCollections(const std::string& fileGuid) override;
    void LogWindow(const std::string& line) override;
    std::string GetContactDisplayName(const std::string& peerGuid) override;
    bool StoreCompletedDownload(const std::string& fileGuid, const std::string& tempPath) override;

private:
    CClientResponseHost m_responses;
};
