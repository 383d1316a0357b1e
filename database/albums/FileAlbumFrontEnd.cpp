#include "database/albums/FileAlbumFrontEnd.h"

#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/albums/FileAlbumCmds.h"

#include <memory>

bool DB_GetFileInfo(const std::string& fileGuid, CT_FileInfo* record)
{
    if (!record)
        return false;
    CGetFileInfoCmd command(fileGuid, record);
    return RunDbCommandNow(command);
}

bool DB_GetFileInfoQueued(const std::string& fileGuid, CT_FileInfo* record)
{
    if (!record)
        return false;
    return DB_PostCommand(std::make_unique<CGetFileInfoCmd>(fileGuid, record));
}

bool DB_UpdateOrAddFile(const CT_FileInfo* record)
{
    if (!record)
        return false;
    return DB_PostCommand(std::make_unique<CUpdateOrAddFileCmd>(record, 1));
}

bool DB_FetchFilesInPathGuid(const std::string& pathGuid, CFilePtrList* files)
{
    return DB_PostCommand(std::make_unique<CFetchFilesInPathGuidCmd>(pathGuid, files));
}

bool DB_FetchAlbumFileGuids(const std::string& albumGuid, CGuidCache* guids)
{
    if (!guids)
        return false;
    CFetchFilesInAlbumCmd command(albumGuid, guids, nullptr);
    return RunDbCommandNow(command);
}

bool DB_FetchAlbumFileGuidList(const std::string& albumGuid, CFStringList* guids, int maxCount)
{
    if (!guids)
        return false;
    return DB_PostCommand(std::make_unique<CFetchFilesInAlbumCmd>(albumGuid, guids, maxCount, nullptr));
}

bool DB_GetFirstFileInAlbum(const std::string& albumGuid, CT_FileInfo* record)
{
    if (!record)
        return false;
    return DB_PostCommand(std::make_unique<CGetFirstFileInAlbumCmd>(albumGuid, record));
}

bool DB_AddFileToAlbum(const std::string& albumGuid, const std::string& fileGuid)
{
    return DB_PostCommand(std::make_unique<CAddFileToAlbumCmd>(albumGuid, fileGuid));
}
