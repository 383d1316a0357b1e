#include "database/sqlite/DirectFileOps.h"

#include "core/live/LockPolicy.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/media/MediaCacheEntry.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// FileInfo.DecodeState: a media file waiting for its streaming copy, one
// whose copy is made, and a file that could not be decoded.
constexpr int kDecodeStateWaiting = 1;
constexpr int kDecodeStateCopied = 2;
constexpr int kDecodeStateFailed = 4;

// The main-database rows that name the file, inside the caller's level.
void DeleteFileRowsIn(CLiveDB& database, const std::string& fileGuid)
{
    const CT_FileInfo file;
    (void)database.Delete(file, &file.FileGUID, fileGuid);
    const CT_VuvuRarevSignatures signature;
    (void)database.Delete(signature, &signature.FileGUID, fileGuid);
    const CT_LocalFiles local;
    (void)database.Delete(local, &local.FileGUID, fileGuid);
    const CT_AlbumFileTrans trans;
    (void)database.Delete(trans, &trans.FileGUID, fileGuid);
}

void DeleteAlbumLinksIn(CLiveDB& database, const std::string& fileGuid)
{
    const CT_AlbumToFiles link;
    (void)database.Delete(link, &link.FileGUID, fileGuid);
}

// True only when the folder is there and the file is certainly not: any
// other answer (no access, a disk not mounted) proves nothing about it.
bool FileIsGoneFromItsFolder(const std::string& path)
{
    const std::filesystem::path file(path);
    std::error_code error;
    if (!std::filesystem::is_directory(file.parent_path(), error))
        return false;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    return status.type() == std::filesystem::file_type::not_found;
}

} // namespace

void DB_DropDerivedDataNow(const std::string& fileGuid)
{
    if (fileGuid.empty())
        return;
    if (IThumbnailImageCache* const pictures = GetThumbnailImageCache())
        (void)pictures->RemoveFile(fileGuid);
    if (CLiveThumbDB* const thumbs = GetLiveThumbDB()) {
        const CT_FileGUIDToThumbnail thumbnail;
        (void)thumbs->Delete(thumbnail, &thumbnail.FileGUID, fileGuid);
    }
    std::vector<MediaCacheEntry> entries;
    (void)MediaFileCache_EnumFileEntriesNow(fileGuid, &entries);
    for (const MediaCacheEntry& entry : entries) {
        std::error_code error;
        std::filesystem::remove(entry.path, error); // one already gone is no matter
    }
    (void)MediaFileCache_DeleteFileEntriesNow(fileGuid);
}

void DB_DeleteAlbumLinksOfFileNow(CLiveDB& database, const std::string& fileGuid)
{
    DeleteAlbumLinksIn(database, fileGuid);
}

bool DB_DeleteDBThumb(const std::string& fileGuid)
{
    return DB_DeleteThumbnailRows(fileGuid) != 0;
}

bool DB_GetFolderForPathGuid(const std::string& pathGuid, std::string& folder)
{
    // The image workers ask too, in place, and no command hands them the
    // database: the open profile's.
    CLiveDB* const database = GetLiveDB();
    return database && database->GetFolderFromPathGuid(pathGuid, folder);
}

bool DB_GetFilePathOfRecord(const CT_FileInfo* record, std::string& path)
{
    if (!record)
        return false;
    std::string folder;
    if (!DB_GetFolderForPathGuid(record->PathGUID.GetValue(), folder))
        return false;
    path = folder + record->Name.GetValue();
    return true;
}

void DB_DeleteFileRecordsNow(CLiveDB& database, const std::string& fileGuid)
{
    if (fileGuid.empty())
        return;
    {
        const MainNestedTransaction level(database);
        DeleteFileRowsIn(database, fileGuid);
    }
    // The cache database's lock ranks with the main one: after the level.
    (void)MediaFileCache_DeleteFileEntriesNow(fileGuid);
}

bool DB_PurgeFileNow(const CT_FileInfo* record)
{
    // The watched-folder worker and the maintenance purge in place too,
    // holding no database: the open profile's.
    CLiveDB* const database = GetLiveDB();
    if (!record || !database)
        return false;
    const std::string fileGuid = record->FileGUID.GetValue();
    std::string path;
    if (fileGuid.empty() || !DB_GetFilePathOfRecord(record, path) || !FileIsGoneFromItsFolder(path))
        return false;
    {
        const MainNestedTransaction level(*database);
        DeleteAlbumLinksIn(*database, fileGuid);
        DeleteFileRowsIn(*database, fileGuid);
    }
    (void)MediaFileCache_DeleteFileEntriesNow(fileGuid);
    return true;
}

bool DB_RefreshFileIfChanged(CT_FileInfo* record, int* rewritten)
{
    if (rewritten)
        *rewritten = 0;
    std::string path;
    if (!DB_GetFilePathOfRecord(record, path))
        return false;
    struct stat attributes {};
    if (::stat(path.c_str(), &attributes) != 0)
        return false;
    const std::string date = FormatUtcTimestamp(static_cast<int64_t>(attributes.st_mtime));
    // The stored date holds whole seconds: a file written again within the
    // second it was recorded in (a picture read half-saved) shows its change
    // by its size.
    if (date == record->Date.GetValue() && static_cast<int64_t>(attributes.st_size) == record->Size.GetValue())
        return true;

    const std::string fileGuid = record->FileGUID.GetValue();
    DB_DropDerivedDataNow(fileGuid);
    IThumbnailImageCache* const pictures = GetThumbnailImageCache();

    int width = 0;
    int height = 0;
    const bool isPicture = pictures && pictures->ProbeImageFile(path, width, height);
    {
        const ScopedObjectLock lock(record);
        if (isPicture) {
            record->ResX.SetValue(width);
            record->ResY.SetValue(height);
        }
        record->Date.SetValue(date);
        record->Size.SetValue(static_cast<int64_t>(attributes.st_size));
        // Its streaming copy went with the derived data: the file waits for
        // a new one rather than claim a copy that is gone. A file that could
        // not be decoded is tried again as it is now.
        const int state = record->DecodeState.GetValue();
        if (state == kDecodeStateCopied || state == kDecodeStateFailed)
            record->DecodeState.SetValue(kDecodeStateWaiting);
    }
    // The watched-folder worker refreshes in place too, holding no database.
    if (CLiveDB* const database = GetLiveDB())
        (void)database->Update(*record, &record->FileGUID, fileGuid);
    if (rewritten)
        *rewritten = 1;
    return true;
}
