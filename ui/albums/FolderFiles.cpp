/*
 * Turns a disk folder into thumbnail objects backed by database rows, and reads or rewrites single
 * file records. A listing runs in a fixed order: scan the disk, fetch the folder's rows, compare
 * the two by name, read the facts of changed files, write the rows, build the objects. StatusMark
 * carries the comparison's verdict to the later steps, and the two maps hold the records between
 * them. Pictures are opened outside the DB_Call lambdas, so the database thread does not wait for
 * them.
 */
#include "ui/albums/FolderFiles.h"

#include "core/live/BaseCollection.h"
#include "core/live/FilePtrList.h"
#include "core/settings/ClientIdentity.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DbCall.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/FileRecordCmds.h"
#include "database/files/LocalPathCmds.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/ContentType.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/PluginFileTypes.h"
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
#include <optional>
#include <vector>

namespace {

// The comparison marks kept in StatusMark.
constexpr int kUnmarked = 0;
// The values from here to kNew must stay contiguous and above kUnmarked: Show takes a mark outside
// this range as a record that was not compared.
constexpr int kUnchanged = 1;
constexpr int kChanged = 2;
constexpr int kNew = 3;

// Null for a null object as well as for one of another type, so a lookup result can be passed
// straight in.
CT_FileInfo* FileOf(CObject* object)
{
    return dynamic_cast<CT_FileInfo*>(object);
}

// Each record of the list with its key, in the list's order.
template <class F>
void ForEachRecord(CFilePtrList& list, F&& each)
{
    // The list keeps the position of the walk itself, so a callback must not start a second walk
    // over the same list; Compare only looks names up in the other one.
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
    // A nonzero type code settles the file as a picture without asking for its content type; only
    // code 0 goes on to the lookup by path.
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
    (void)GetMachineAndLocalClientGUID(machineGuid, clientGuid);
    // New rows need an owner, so without a client GUID the scan fails before it reads the folder.
    if (clientGuid.empty())
        return false;
    std::error_code error;
    // The error-code overloads keep an unreadable folder from throwing. An error on opening or on
    // stepping ends the loop, and the last line then reports failure, though records found so far
    // stay in the map.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        struct stat attributes {};
        // stat follows symbolic links: a link to a regular file is listed under the link's name,
        // while a broken link or a folder is passed over.
        if (name.empty() || name[0] == '.' || ::stat(entry->path().c_str(), &attributes) != 0 ||
            !S_ISREG(attributes.st_mode))
            continue;
        int typeCode = 0;
        if (!IsSupportedImageFile(name, typeCode))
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
        // -1 stands for a size not yet known; the scan does not open the picture.
        record->ResX.SetValue(-1);
        record->ResY.SetValue(-1);
        record->ContentTypeFlag.SetValue(kind);
        record->StatusMark.SetValue(kUnmarked);
        record->IsLocalFile.Set(true);
        record->Rotation.SetValue(0);
        record->DecodeState.SetValue(1);
        record->MediaDuration.SetValue(0);
        record->MediaBitrate.SetValue(0);
        // The record is released only after the map accepted it; on failure the unique_ptr still
        // owns it and frees it.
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
    // The walk goes over the disk side only, so a row whose file is gone from the folder keeps
    // kUnmarked and is neither shown nor deleted here.
    ForEachRecord(disk, [&](const std::string& name, CT_FileInfo& file) {
        CT_FileInfo* const stored = FileOf(database.Lookup(name));
        if (!stored) {
            file.StatusMark.SetValue(kNew);
            return;
        }
        // Only the write time decides, compared as text: a file whose size differs but whose time
        // is equal counts as unchanged. Both sides must therefore use the format of
        // FormatUtcTimestamp.
        const bool same = strcasecmp(stored->Date.GetValue().c_str(), file.Date.GetValue().c_str()) == 0;
        const int mark = same ? kUnchanged : kChanged;
        file.StatusMark.SetValue(mark);
        stored->StatusMark.SetValue(mark);
        // Keeping the stored GUID, also for a changed file, is what lets the update find its row
        // and keeps references to the file valid.
        file.FileGUID.SetValue(stored->FileGUID.GetValue());
        // A changed file keeps the scan's decode state 1 and rotation 0, because the stored values
        // describe the earlier content.
        if (same && browser == FolderBrowser::AlbumFileSelect) {
            file.DecodeState.SetValue(stored->DecodeState.GetValue());
            file.Rotation.SetValue(stored->Rotation.GetValue());
        }
    });
}

// A changed file's picture size and media facts, read from the disk before
// its row is written; one that cannot be read is written with its sizes
// unknown, to be found when it is decoded.
void ReadChangedFiles(const std::string& folder, CFilePtrList& disk)
{
    const PluginFileBatch plugins(GetPluginFileTypes());
    ForEachRecord(disk, [&](const std::string& name, CT_FileInfo& file) {
        // New files are left out, so their rows are first written with the sizes -1 from the scan.
        if (file.StatusMark.GetValue() == kChanged)
            (void)ReadFileFacts((std::filesystem::path(folder) / name).string(), file);
    });
}

// What the apply command did.
struct Applied {
    bool added = true; // every new file got its row
    AlbumTouch touch;  // the albums of changed files, for the album browser
};

// On the database thread: rows for the new files, the changed files' rows
// rewritten with what was made from them dropped (and, for the album
// browser, their albums marked as changed). Stops at the first new row that
// cannot be added.
Applied ApplyInPlace(CLiveDB& main, CFilePtrList& disk, FolderBrowser browser)
{
    Applied applied;
    applied.touch.stamp = GetUtcTimestampNow();
    ForEachRecord(disk, [&](const std::string&, CT_FileInfo& file) {
        // The walk cannot be broken off from within the callback, so after a failed add the
        // remaining records are passed over one by one, changed ones included.
        if (!applied.added)
            return;
        if (file.StatusMark.GetValue() == kNew) {
            // The GUID is set on the record in the map, not on a copy, so Show can later key the
            // thumbnail by it.
            file.FileGUID.SetValue(CreateGuidString());
            CAddFileCmd add(&file, 1);
            applied.added = add.Execute(main) != 0;
        } else if (file.StatusMark.GetValue() == kChanged) {
            const std::string fileGuid = file.FileGUID.GetValue();
            CUpdateFileCmd update(&file);
            (void)update.Execute(main); // a changed file that cannot be rewritten still shows
            // Runs even when the update failed, since the file on disk has changed in either case
            // and what was made from the old content no longer fits.
            DB_DropDerivedDataNow(fileGuid);
            if (browser == FolderBrowser::AlbumFileSelect)
                TouchAlbumsOfFileInPlace(main, fileGuid, applied.touch);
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
        // After the first failure the rest is passed over. A record without a FileGUID is skipped
        // without counting as a failure, as it has no key to be shown under.
        if (!shown || mark < kUnchanged || mark > kNew || file.FileGUID.GetValue().empty())
            return;
        // The map keeps its own record for the browser, so the collection's object gets a copy
        // that it can own alone.
        auto copy = std::make_unique<CT_FileInfo>();
        if (!file.CopyTo(*copy)) {
            shown = false;
            return;
        }
        copy->IsLocalFile.Set(true);
        // A negative result means the object was not added.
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
    // No folder chosen is a valid state: both maps are left empty, the collection is untouched and
    // the result is success.
    if (folderPath.empty())
        return true;
    std::string pathGuid;
    const bool found = browser == FolderBrowser::AlbumFileSelect ? DB_GetFolderPathGuid(folderPath, pathGuid)
                                                                 : DB_GetFolderPathGuidStd(folderPath, pathGuid);
    if (!found || pathGuid.empty())
        return false;
    if (!ScanDisk(folderPath, pathGuid, wantedKinds, disk))
        return false;
    // The lambda's references to locals are sound because DB_Call waits for its result. An empty
    // optional means no result came back and is treated like a failed fetch.
    const std::optional<bool> fetched = DB_Call([&pathGuid, &database](CLiveDB& main) {
        CFetchFilesInPathGuidCmd fetch(pathGuid, &database);
        return fetch.Execute(main) != 0;
    });
    if (!fetched.value_or(false))
        return false;
    // Clears marks that came with the rows, so a set mark afterwards can only stem from this
    // comparison.
    ForEachRecord(database, [](const std::string&, CT_FileInfo& stored) { stored.StatusMark.SetValue(kUnmarked); });

    Compare(disk, database, browser);
    ReadChangedFiles(folderPath, disk);
    // The folder's writes are one command in one transaction: its rows are in
    // before their thumbnails ask for them.
    const std::optional<Applied> applied =
        DB_Call([&disk, browser](CLiveDB& main) { return ApplyInPlace(main, disk, browser); });
    if (!applied)
        return false;
    // Done back on the calling thread and before the result is judged: albums of files changed
    // ahead of a failed add are still reported.
    ApplyAlbumTouch(applied->touch);
    const bool listed = applied->added && Show(disk, collection);
    // The picker is notified even when the listing stopped early, so it also learns of the end of
    // a partial one.
    if (browser == FolderBrowser::DiskFilePicker)
        collection.NotifyLoaded();
    return listed;
}

int AddFileObjectsByGuid(const std::vector<std::string>& fileGuids, CBaseCollection& collection)
{
    // The rows are read on the database thread and handed back as owned records; GUIDs without a
    // row simply drop out, which keeps the order of the others.
    auto rows = DB_Call([&fileGuids](CLiveDB& database) {
        std::vector<std::unique_ptr<CT_FileInfo>> found;
        for (const std::string& guid : fileGuids) {
            auto row = std::make_unique<CT_FileInfo>();
            CGetFileInfoCmd read(guid, row.get());
            if (read.Execute(database) != 0 && !row->FileGUID.GetValue().empty())
                found.push_back(std::move(row));
        }
        return found;
    });
    int added = 0;
    if (!rows)
        return added;
    for (std::unique_ptr<CT_FileInfo>& row : *rows) {
        GuidKey key;
        key.SetStdString(row->FileGUID.GetValue());
        // Tested just before each add rather than once for the list, so a GUID named twice finds
        // its own first object and is counted once.
        if (!collection.ContainsKey(key.c_str()) && AddRecordObject<CLiveThumbObject>(collection, std::move(row)) >= 0)
            ++added;
    }
    return added;
}

bool ReadFileRowAndPath(const std::string& fileGuid, CT_FileInfo& row, std::string& path)
{
    struct Found {
        bool row = false;
        std::string path;
    };
    const std::optional<Found> found = DB_Call([&fileGuid, &row](CLiveDB& database) {
        Found read;
        CGetFileInfoCmd file(fileGuid, &row);
        // Comparing the GUID guards against a record the caller had filled before. The path is
        // looked up regardless, so a path can come back although the result is false.
        read.row = file.Execute(database) != 0 && row.FileGUID.GetValue() == fileGuid;
        CGetFilenameFromGuidCmd where(fileGuid, &read.path);
        (void)where.Execute(database);
        return read;
    });
    // Without an answer the caller's path is left as it was; otherwise it is overwritten, possibly
    // with an empty one.
    if (!found)
        return false;
    path = found->path;
    return found->row;
}

bool WriteFileFacts(const std::string& path, CT_FileInfo& record)
{
    // A failed read leaves the record unchanged, whereas after a failed write below it already
    // holds the new facts.
    if (path.empty() || !ReadFileFacts(path, record))
        return false;
    return DB_Call([&record](CLiveDB& database) {
               CUpdateFileCmd update(&record);
               return update.Execute(database) != 0;
           })
        .value_or(false);
}

bool ReadFileFacts(const std::string& path, CT_FileInfo& record)
{
    int width = 0;
    int height = 0;
    int typeCode = 0;
    // Must come before the first write to the record: a picture that does not open then leaves the
    // old facts intact.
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
        // No media facts means a plain picture; the zeros replace a duration or bit rate left in
        // the record from earlier.
        record.MediaDuration.SetValue(0);
        record.MediaBitrate.SetValue(0);
        record.ContentTypeFlag.SetValue(kContentTypePicture);
    }
    return true;
}

std::string FileGuidOf(const CBaseCollection& collection, int id)
{
    CLiveObject* found = nullptr;
    if (!collection.GetObjectById(id, &found))
        return {};
    // Attach takes over the reference that GetObjectById handed out, so it is released on return.
    // The GUID is returned as a copy and outlives the object.
    CLiveObjectPtr<CLiveObject> object;
    object.Attach(found);
    const auto* const file = dynamic_cast<CLiveFileObject*>(found);
    const CT_FileInfo* const record = file ? file->GetFileRecord() : nullptr;
    return record ? record->FileGUID.GetValue() : std::string();
}
