#include "ui/albums/FolderFiles.h"

#include "core/live/BaseCollection.h"
#include "core/live/FilePtrList.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/ContentType.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderHost.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/PictureFiles.h"
#include "media/plugins/MediaFileInfo.h"
#include "ui/albums/AlbumFunctions.h"

#include <strings.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

namespace {

// The comparison marks kept in StatusMark.
constexpr int kUnmarked = 0;
constexpr int kUnchanged = 1;
constexpr int kChanged = 2;
constexpr int kNew = 3;

CT_FileInfo* FileOf(CObject* object)
{
    return dynamic_cast<CT_FileInfo*>(object);
}

// Each record of the list with its key, in the list's order.
template <class F>
void ForEachRecord(CFilePtrList& list, F&& each)
{
    if (list.BeginIteration() == 0)
        return;
    std::string key;
    CObject* object = nullptr;
    while (list.GetNext(key, object) != 0)
        if (CT_FileInfo* record = FileOf(object))
            each(key, *record);
}

// The content type of a listed file, or empty when the file is not wanted.
std::string WantedKind(const std::string& path, int typeCode, int wantedKinds)
{
    if (typeCode != 0)
        return (wantedKinds & kFolderPictures) != 0 ? kContentTypePicture : "";
    const std::string kind = GetContentTypeFlag(path);
    if ((kind == kContentTypePicture && (wantedKinds & kFolderPictures) != 0) ||
        (kind == kContentTypeAudio && (wantedKinds & kFolderAudio) != 0) ||
        (kind == kContentTypeVideo && (wantedKinds & kFolderVideo) != 0))
        return kind;
    return {};
}

// A record per wanted media file of the folder, in the map under its name.
bool ScanDisk(const std::string& folder, const std::string& pathGuid, int wantedKinds, CFilePtrList& disk)
{
    std::string machineGuid;
    std::string clientGuid;
    GetMachineAndLocalClientGUID(machineGuid, clientGuid);
    if (clientGuid.empty())
        return false;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        struct stat attributes {};
        if (name.empty() || name[0] == '.' || ::stat(entry->path().c_str(), &attributes) != 0 ||
            !S_ISREG(attributes.st_mode))
            continue;
        int typeCode = 0;
        if (!IsSupportedImageFile(name, typeCode) && !entry->path().has_extension())
            continue;
        const std::string kind = WantedKind(entry->path().string(), typeCode, wantedKinds);
        if (kind.empty())
            continue;
        auto record = std::make_unique<CT_FileInfo>();
        record->PathGUID.SetValue(pathGuid);
        record->OwnerClientGUID.SetValue(clientGuid);
        record->OwnerMachineGUID.SetValue(machineGuid);
        record->Name.SetValue(name);
        record->Type.SetValue(ImageTypeCodeText(typeCode));
        record->Size.SetValue(static_cast<std::int64_t>(attributes.st_size));
        record->Date.SetValue(FormatUtcTimestamp(static_cast<std::int64_t>(attributes.st_mtime)));
        record->ResX.SetValue(-1);
        record->ResY.SetValue(-1);
        record->ContentTypeFlag.SetValue(kind);
        record->StatusMark.SetValue(kUnmarked);
        record->IsLocalFile.Set(true);
        record->Rotation.SetValue(0);
        record->DecodeState.SetValue(1);
        record->MediaDuration.SetValue(0);
        record->MediaBitrate.SetValue(0);
        if (disk.SetAt(name, record.get()) == 0)
            return false;
        (void)record.release(); // the map owns it now
    }
    return !error;
}

// Marks both sides and hands a known file its FileGUID (and, for the album
// browser, its decode state).
void Compare(CFilePtrList& disk, CFilePtrList& database, FolderBrowser browser)
{
    ForEachRecord(disk, [&](const std::string& name, CT_FileInfo& file) {
        CT_FileInfo* const stored = FileOf(database.Lookup(name));
        if (!stored) {
            file.StatusMark.SetValue(kNew);
            return;
        }
        const bool same = strcasecmp(stored->Date.GetValue().c_str(), file.Date.GetValue().c_str()) == 0;
        const int mark = same ? kUnchanged : kChanged;
        file.StatusMark.SetValue(mark);
        stored->StatusMark.SetValue(mark);
        file.FileGUID.SetValue(stored->FileGUID.GetValue());
        if (same && browser == FolderBrowser::AlbumFileSelect)
            file.DecodeState.SetValue(stored->DecodeState.GetValue());
    });
}

// Writes the new and changed files. False when a new row could not be queued.
bool Apply(CFilePtrList& disk, CFilePtrList& database, FolderBrowser browser)
{
    bool applied = true;
    ForEachRecord(disk, [&](const std::string& name, CT_FileInfo& file) {
        if (!applied)
            return;
        switch (file.StatusMark.GetValue()) {
        case kNew:
            file.FileGUID.SetValue(CreateGuidString());
            applied = DB_AddFile(&file, true);
            break;
        case kChanged: {
            // A changed file that cannot be refreshed still shows; its picture
            // size is found when it is decoded.
            const std::string fileGuid = file.FileGUID.GetValue();
            if (DB_UpdateFile(&file))
                (void)WaitForDatabaseIdle();
            (void)RefreshFileRecord(fileGuid, file);
            (void)DB_DeleteDBThumb(fileGuid);
            if (browser == FolderBrowser::AlbumFileSelect)
                (void)TouchAlbumsOfFile(fileGuid);
            break;
        }
        case kUnchanged:
            if (browser == FolderBrowser::AlbumFileSelect)
                if (const CT_FileInfo* stored = FileOf(database.Lookup(name)))
                    file.Rotation.SetValue(stored->Rotation.GetValue());
            break;
        default:
            break;
        }
    });
    return applied;
}

// One thumbnail object per listed file.
bool Show(CFilePtrList& disk, CBaseCollection& collection)
{
    bool shown = true;
    ForEachRecord(disk, [&](const std::string&, const CT_FileInfo& file) {
        const int mark = file.StatusMark.GetValue();
        if (!shown || mark < kUnchanged || mark > kNew || file.FileGUID.GetValue().empty())
            return;
        auto copy = std::make_unique<CT_FileInfo>();
        if (!file.CopyTo(*copy)) {
            shown = false;
            return;
        }
        copy->IsLocalFile.Set(true);
        shown = AddRecordObject<CLiveThumbObject>(collection, std::move(copy)) >= 0;
    });
    return shown;
}

} // namespace

bool ListFolderFiles(const std::string& folderPath, int wantedKinds, FolderBrowser browser, CFilePtrList& disk,
                     CFilePtrList& database, CBaseCollection& collection)
{
    if (disk.Create() == 0 || database.Create() == 0)
        return false;
    disk.DeleteAll();
    database.DeleteAll();
    if (folderPath.empty())
        return true;
    std::string pathGuid;
    const bool found = browser == FolderBrowser::AlbumFileSelect ? DB_GetFolderPathGuid(folderPath, pathGuid)
                                                                 : DB_GetFolderPathGuidStd(folderPath, pathGuid);
    if (!found || pathGuid.empty())
        return false;
    if (!ScanDisk(folderPath, pathGuid, wantedKinds, disk))
        return false;
    if (!DB_FetchFilesInPathGuid(pathGuid, &database) || !WaitForDatabaseIdle())
        return false;
    ForEachRecord(database, [](const std::string&, CT_FileInfo& stored) { stored.StatusMark.SetValue(kUnmarked); });

    const bool inTransaction = browser == FolderBrowser::AlbumFileSelect;
    if (inTransaction && DB_BeginTransaction(true) == 0)
        return false;
    Compare(disk, database, browser);
    bool listed = Apply(disk, database, browser);
    if (inTransaction)
        (void)DB_CommitTransaction(true);
    (void)WaitForDatabaseIdle(); // the rows are in before their thumbnails ask for them
    listed = listed && Show(disk, collection);
    if (browser == FolderBrowser::DiskFilePicker)
        collection.NotifyLoaded();
    return listed;
}

bool RefreshFileRecord(const std::string& fileGuid, CT_FileInfo& record)
{
    CT_FileInfo stored;
    if (DB_GetFileInfoQueued(fileGuid, &stored) && WaitForDatabaseIdle() &&
        stored.FileGUID.GetValue() == fileGuid && stored.ResX.GetValue() >= 0 && stored.ResY.GetValue() >= 0)
        return true;
    std::string path;
    CT_FileInfo work;
    if (!DB_GetFilenameFromGuid(fileGuid, path) || path.empty() || !record.CopyTo(work) ||
        !ReadFileFacts(path, work))
        return false;
    if (!DB_UpdateFile(&work) || !WaitForDatabaseIdle())
        return false;
    return work.CopyTo(record);
}

bool ReadFileFacts(const std::string& path, CT_FileInfo& record)
{
    int width = 0;
    int height = 0;
    int typeCode = 0;
    if (!GetImageDimensionsFull(path, width, height, typeCode))
        return false;
    record.ResX.SetValue(width);
    record.ResY.SetValue(height);
    MediaFileInfo media;
    if (GetMediaFileInfo(path, &media) == 1) {
        record.MediaDuration.SetValue(media.duration);
        record.MediaBitrate.SetValue(media.bitrate);
        record.ContentTypeFlag.SetValue(media.GetTypeCode());
    } else {
        record.MediaDuration.SetValue(0);
        record.MediaBitrate.SetValue(0);
        record.ContentTypeFlag.SetValue(kContentTypePicture);
    }
    return true;
}
