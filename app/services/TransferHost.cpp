#include "app/services/TransferHost.h"

#include "core/live/LiveCollectionManager.h"
#include "ui/controls/LogWnd.h"
#include "ui/controls/LogWndHolder.h"

void CTransferHost::RemoveFileFromAllCollections(const std::string& fileGuid)
{
    if (const CLiveCollectionManager* const collections = CLiveCollectionManager::GetInstance())
        (void)collections->RemoveByKeyEverywhere(fileGuid.c_str());
}

void CTransferHost::LogWindow(const std::string& line)
{
    m_responses.Log(line);
}

std::string CTransferHost::GetContactDisplayName(const std::string& peerGuid)
{
    return m_responses.GetContactDisplayName(peerGuid);
}

bool CTransferHost::StoreCompletedDownload(const std::string&, const std::string&)
{
    // Filing a whole file into the download folder and its album is not
    // built, and nothing queues whole files yet: one that arrives ends as
    // failed and its temporary file goes, rather than counting as stored.
    return false;
}
