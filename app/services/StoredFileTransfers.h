#pragma once

#include "app/services/ITransferManager.h"

// The transfer manager's stand-in until the transfers are built: a peer gets
// the file's bytes as stored, found by its FileGUID among the local files,
// at whatever size the file has; arriving pictures are refused.
class CStoredFileTransfers : public ITransferManager {
public:
    RefPtr<CLiveDataSink> OpenDownloadSink(const DownloadRecord& record) override;
    RefPtr<CLiveDataSource> OpenUploadSource(const std::string& fileGuid, const std::string& peerGuid,
                                             const int requested[2], int actual[2],
                                             const std::string& transformation) override;
};
