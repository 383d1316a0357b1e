/*
 * Answers a peer's request for a file with its stored bytes: the FileGUID is turned into a local
 * path, and an opened file source is handed back, or null when either step fails.
 */
#include "app/services/StoredFileTransfers.h"

#include "database/files/LocalPathFrontEnd.h"

RefPtr<CLiveDataSink> CStoredFileTransfers::OpenDownloadSink(const DownloadRecord&)
{
    return nullptr;
}

RefPtr<CLiveDataSource> CStoredFileTransfers::OpenUploadSource(const std::string& fileGuid, const std::string&,
                                                               const int requested[2], int actual[2],
                                                               const std::string&)
{
    std::string path;
    if (!DB_GetFilenameFromGuid(fileGuid, path))
        return nullptr;
    auto* const file = new CLiveFileSource;
    auto source = RefPtr<CLiveDataSource>::Adopt(file);
    if (!file->Open(path))
        return nullptr;
    // Nothing is rendered: the picture goes out as the file holds it.
    actual[0] = requested[0];
    // The requested size is reported back unchanged, and only once the file is open.
    actual[1] = requested[1];
    return source;
}
