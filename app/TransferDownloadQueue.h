#pragma once

#include "ui/people/IFileDownloadQueue.h"

class CTransferManager;

// The people windows' downloads queued with the session's transfer manager.
class CTransferDownloadQueue : public IFileDownloadQueue {
public:
    explicit CTransferDownloadQueue(CTransferManager& transfers) : m_transfers(transfers) {}
    void QueueDownload(const std::string& fileGuid, const std::string& ownerGuid, const std::string& name) override;

private:
    CTransferManager& m_transfers;
};
