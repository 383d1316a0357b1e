/*
 * Passes download requests to the transfer manager; the id handed to the call is dropped.
 */
#include "app/TransferDownloadQueue.h"

#include "transfers/TransferManager.h"

void CTransferDownloadQueue::QueueDownload(const std::string& fileGuid, const std::string& ownerGuid,
                                           const std::string& name)
{
    std::string id;
    m_transfers.QueueFileDownload(fileGuid, ownerGuid, name, id);
}
