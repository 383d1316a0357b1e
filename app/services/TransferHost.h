#pragma once

#include "app/services/ClientResponseHost.h"
#include "transfers/ITransferHost.h"

#include <string>

// The application's side of the transfer manager: the session's live
// collections, the log window, the contacts' names and the download folder.
// A whole file that arrived is stored only when its size is that of this
// member's record of it (a search hit's record, which the database does not
// hold, takes the size that arrived): it is moved into "DownloadDirectory"
// under the contact's name made safe (a clash numbered) and becomes a local
// file of the "Private Files" album when a private album holds it, else of
// "Public Files". A download album whose files are loaded shows it at once.
class CTransferHost : public ITransferHost {
public:
    void RemoveFileFromAllCollections(const std::string& fileGuid) override;
    // Through the session's search, when one is current.
    void RemoveFromSearchResults(const std::string& fileGuid) override;
    void LogWindow(const std::string& line) override;
    std::string GetContactDisplayName(const std::string& peerGuid) override;
    bool StoreCompletedDownload(const std::string& fileGuid, const std::string& tempPath) override;

private:
    CClientResponseHost m_responses;
};
