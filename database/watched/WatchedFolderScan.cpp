#include "database/watched/WatchedFolderScan.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/settings/ClientIdentity.h"
#include "core/text/Guid.h"
#include "core/settings/LiveOption.h"
#include "core/live/LockPolicy.h"
#include "core/files/PathHelpers.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/tables/AlbumFlags.h"
#include "database/watched/CacheWatched.h"
#include "database/tables/ContentType.h"
#include "database/dispatch/DBDispatch.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/FileRecordFrontEnd.h"
#include "database/tables/GuidCache.h"
#include "database/tables/PluginFileTypes.h"
#include "database/watched/IgnoredFolderFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/albums/RemoveFileFromAlbums.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "database/watched/WFAddFilesCmd.h"
#include "database/watched/WFCallCmd.h"
#include "database/dispatch/WFDispatch.h"
#include "database/watched/WFFullScanCmd.h"
#include "database/watched/WFScanCmd.h"
#include "database/watched/WatchedFolderHost.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <system_error>

namespace {

// Files per database command of a scan: small enough that the windows'
// commands get their turn between two batches, large enough that a big
// folder is not one round trip per file.
constexpr std::size_t kBatchSize = 64;

// The album-tree root, the parent of every folder album.
constexpr const char* kAlbumTreeRoot = "00000000000000000000000000000000";

// A mount point as /proc/self/mountinfo writes it: space, tab, newline and
// backslash as three octal digits after a backslash.
std::string UnescapeMountPoint(const std::string& text)
{
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) && isOctal(text[i + 2]) &&
            isOctal(text[i + 3])) {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

bool WF_IsMountPoint(const std::string& folder)
{
    // The root is mounted whatever the table says: a chroot's table may not
    // list it.
    if (folder == "/")
        return true;
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        // Fields: id, parent id, major:minor, root, mount point, ...
        std::size_t start = 0;
        for (int field = 0; field < 4 && start != std::string::npos; ++field) {
            start = line.find(' ', start);
            if (start != std::string::npos)
                ++start;
        }
        if (start == std::string::npos)
            continue;
        const std::size_t end = line.find(' ', start);
        if (UnescapeMountPoint(line.substr(start, end - start)) == folder)
            return true;
    }
    return false;
}

namespace {

// A number option read as set or not; an option the store lacks keeps the
// default that the application registers it with.
bool IsOptionSet(CLiveOption& options, const char* name, std::uint32_t defaultValue)
{
    std::uint32_t value = defaultValue;
    (void)options.GetDWORD(name, value); // missing: the default stands
    return value != 0;
}

// Makes the album of a folder, and shows it in the local albums' collection.
bool CreateFolderAlbum(const std::string& name, CT_AlbumInfo& album)
{
    IWatchedFolderHost* const host = GetWatchedFolderHost();
    std::string machineGuid;
    std::string clientGuid;
    (void)GetMachineAndLocalClientGUID(machineGuid, clientGuid);
    if (!host || machineGuid.empty() || clientGuid.empty())
        return false;
    CLiveOption& options = host->Options();
    album.AlbumUserGUID.SetValue(clientGuid);
    album.AlbumMachineGUID.SetValue(machineGuid);
    album.AlbumGUID.SetValue(CreateGuidString());
    SetAlbumTypeFlag(&album, IsOptionSet(options, "AlbumScanOffline", 0), IsOptionSet(options, "AlbumScanPrivate", 1));
    SetAlbumRatingFlag(&album, IsOptionSet(options, "AlbumScanAdult", 0));
    album.AlbumName.SetValue(name);
    album.AlbumDescription.SetValue("");
    album.AlbumAccessCount.SetValue(0);
    album.AlbumLastUpdateDate.SetValue(GetUtcTimestampNow());
    album.AlbumIsLocal.Set(true);
    album.AlbumReadStatusFlag.SetValue("0001");
    std::vector<std::string> noFiles;
    if (!DB_AddAlbumWithFileGuids(&album, &noFiles, kAlbumTreeRoot))
        return false;
    if (CBaseCollection* const albums = host->LocalAlbums()) {
        auto copy = std::make_unique<CT_AlbumInfo>();
        if (album.CopyTo(*copy))
            (void)AddRecordObject<CLiveAlbumObject>(*albums, std::move(copy)); // a view that cannot take it misses it
    }
    return true;
}

// The album's date set to now and marked unread, in its row and in the
// album views.
int TouchAlbum(CT_AlbumInfo& album)
{
    const std::string albumGuid = album.AlbumGUID.GetValue();
    if (albumGuid.empty())
        return 0;
    const std::string now = GetUtcTimestampNow();
    album.AlbumLastUpdateDate.SetValue(now);
    album.AlbumReadStatusFlag.SetValue("0001");
    CUpdateAlbumInfoCmd update(&album);
    (void)RunDbCommandNow(update); // the views are told either way, as before
    IWatchedFolderHost* const host = GetWatchedFolderHost();
    CBaseCollection* const albums = host ? host->LocalAlbums() : nullptr;
    if (!albums)
        return 1;
    const std::string key = albumGuid.substr(0, GuidKey::kLength);
    CLiveObject* found = nullptr;
    if (!albums->GetObjectByKey(key.c_str(), &found))
        return 1;
    CLiveObjectPtr<CLiveObject> object;
    object.Attach(found);
    if (auto* const albumObject = dynamic_cast<CLiveAlbumObject*>(found)) {
        if (CT_AlbumInfo* const shown = albumObject->GetTableRecord()) {
            // The views read the record from the UI thread: both values as one.
            const ScopedObjectLock lock(shown);
            shown->AlbumLastUpdateDate.SetValue(now);
            shown->AlbumReadStatusFlag.SetValue("0001");
        }
    }
    (void)albums->NotifyChanged(key.c_str()); // the object may have left the view meanwhile
    return 1;
}

// The folder's media files, its own files only: no hidden files, no
// folders, only the picture types and those the plug-ins take.
std::vector<WFFileEntry> ListFolderMediaFiles(const std::string& folder)
{
    std::vector<WFFileEntry> files;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        int typeCode = 0;
        if (name.empty() || name[0] == '.' || !IsSupportedImageFile(name, typeCode))
            continue;
        struct stat attributes {};
        if (::stat((folder + name).c_str(), &attributes) != 0 || S_ISDIR(attributes.st_mode))
            continue;
        WFFileEntry file;
        file.name = name;
        file.size = static_cast<std::int64_t>(attributes.st_size);
        file.date = FormatUtcTimestamp(static_cast<std::int64_t>(attributes.st_mtime));
        file.typeCode = typeCode;
        files.push_back(std::move(file));
    }
    return files;
}

// A pass over the folders (by PathGUID); the count of new or changed files.
// On the watched-folder worker.
int ScanFolders(const std::vector<std::string>& folderGuids)
{
    auto found = std::make_shared<int>(0);
    CWFFullScanCmd scan(folderGuids, found);
    (void)scan.Execute(); // always 1: the count tells what it found
    return *found;
}

// A change the folder watcher told, applied on the watched-folder worker:
// its own scan, then the pass over a changed watched folder, or a file
// found gone taken out of every album with its records. 1 when handled.
int ApplyChangedPath(int kind, const std::string& path, const std::string& secondPath,
                     CLiveCollection* collection)
{
    auto result = std::make_shared<WFScanResult>();
    CWFScanCmd scan(kind, path, secondPath, result);
    (void)scan.Execute(); // always 1: the result tells what it found
    std::string folderGuid;
    if (result->watchedFolderHit && DB_GetFolderPathGuid(path, folderGuid) && !folderGuid.empty())
        (void)ScanFolders({folderGuid});
    if (result->fileGone) {
        std::string pathGuid;
        std::string fileGuid;
        CT_FileInfo record;
        if (WF_FindFileGuidForPath(path, pathGuid, fileGuid))
            (void)DB_GetFileInfo(fileGuid, &record); // a row that cannot be read leaves the GUID empty
        if (!record.FileGUID.GetValue().empty()) {
            DB_RemoveFileFromAllAlbums(&record, nullptr);
            // The view may have let go of its collection since the change
            // was queued: only one still registered loses the file.
            if (CLiveCollectionManager* const collections = CLiveCollectionManager::GetInstance())
                (void)collections->RemoveByKeyIfRegistered(collection, record.FileGUID.GetValue().c_str());
            (void)DB_PurgeFileNow(&record); // a file whose folder is gone too keeps its records
        }
    }
    return result->result != 0 ? 1 : 0;
}

} // namespace

bool WF_FindFileGuidForPath(const std::string& path, std::string& pathGuid, std::string& fileGuid)
{
    std::string name;
    return DB_GetPathGuidForFile(path, pathGuid) && !pathGuid.empty() && GetFileNameFromPath(path, name) &&
           DB_FindFileGuid(pathGuid, name, fileGuid);
}

bool WF_IsIgnoredFolder(const std::string& pathGuid)
{
    CGuidCache ignored;
    std::string value;
    return ignored.Init() && DB_GetAllIgnored(&ignored) && ignored.Lookup(pathGuid, value);
}

int WF_ScanWatchedFolder(const std::string& pathGuid)
{
    std::string folder;
    if (WF_IsIgnoredFolder(pathGuid) || !DB_GetPathnameFromGuid(pathGuid, folder))
        return 0;
    EnsureTrailingBackslash(folder);
    std::vector<WFFileEntry> files = ListFolderMediaFiles(folder);
    if (files.empty())
        return 0;
    int newOrChanged = 0;
    (void)WF_AddFilesToFolderAlbum(folder, WF_AlbumNameForPath(folder + files.front().name), files, true,
                                   &newOrChanged);
    return newOrChanged;
}

bool WF_FindOrCreateFolderAlbum(const std::string& name, CT_AlbumInfo& album, bool* created)
{
    if (created)
        *created = false;
    if (name.empty())
        return false;
    std::string machineGuid;
    std::string clientGuid;
    (void)GetMachineAndLocalClientGUID(machineGuid, clientGuid);
    CGetOwnChildAlbumByNameCmd read(clientGuid, machineGuid, kAlbumTreeRoot, name, &album);
    (void)RunDbCommandNow(read); // a read that cannot run leaves the GUID empty
    if (!album.AlbumGUID.GetValue().empty())
        return true;
    const bool made = CreateFolderAlbum(name, album);
    if (created)
        *created = made;
    return made;
}

std::string WF_AlbumNameForPath(const std::string& path)
{
    std::string folder;
    if (!GetParentFolderCString(path, folder))
        return {};
    std::string mountPoint = folder;
    if (mountPoint.size() > 1)
        mountPoint.pop_back();
    if (WF_IsMountPoint(mountPoint)) {
        std::string name;
        if (mountPoint != "/")
            GetLastPathComponent(mountPoint, name);
        return LoadStringResource(IDS_DRIVE_ALBUM_PREFIX).value_or("") + (name.empty() ? mountPoint : name);
    }
    std::string name;
    GetLastPathComponent(folder, name);
    return name;
}

int WF_AddFilesToFolderAlbum(const std::string& folder, const std::string& albumName,
                             std::vector<WFFileEntry>& files, bool probe, int* newOrChanged)
{
    if (newOrChanged)
        *newOrChanged = 0;
    if (albumName.empty() || folder.empty())
        return 0;
    std::string machineGuid;
    std::string clientGuid;
    (void)GetMachineAndLocalClientGUID(machineGuid, clientGuid);
    CT_AlbumInfo album;
    bool haveAlbum = false;
    int done = 0;
    for (std::size_t start = 0; start < files.size(); start += kBatchSize) {
        const auto first = files.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last = files.begin() + static_cast<std::ptrdiff_t>(std::min(files.size(), start + kBatchSize));
        std::vector<WFFileEntry> batch;
        {
            const PluginFileBatch plugins(GetPluginFileTypes());
            for (auto file = first; file != last; ++file) {
                // Read on this thread, not the database's: the picture header
                // may be slow to come (a network folder, a sleeping disk).
                if (probe && !ProbePicture(folder + file->name, file->width, file->height))
                    continue;
                WF_ReadMediaFacts(folder + file->name, *file);
                batch.push_back(*file);
            }
        }
        if (batch.empty())
            continue;
        if (!haveAlbum) {
            if (!WF_FindOrCreateFolderAlbum(albumName, album))
                return 0;
            haveAlbum = true;
        }
        CWFAddFilesCmd command(folder, album.AlbumGUID.GetValue(), machineGuid, clientGuid, &batch);
        if (!RunDbCommandNow(command))
            break;
        for (const WFFileEntry& file : batch) {
            done += file.done;
            if (newOrChanged)
                *newOrChanged += file.newOrChanged;
        }
    }
    if (done > 0)
        (void)TouchAlbum(album); // answers 1 for an album with a GUID, which this one has
    return done;
}

void WF_ReadMediaFacts(const std::string& path, WFFileEntry& file)
{
    // A built-in picture type is no plug-in's file: no need to ask them.
    PluginMediaFacts facts;
    IPluginFileTypes* const plugins = file.typeCode == 0 ? GetPluginFileTypes() : nullptr;
    if (!plugins || !plugins->ReadMediaFacts(path, facts))
        facts = {0, 0, "0001"};
    file.duration = facts.duration;
    file.bitrate = facts.bitrate;
    file.contentType = facts.contentType;
}

int WF_AddFileToFolderAlbum(const std::string& path, int width, int height, int typeCode)
{
    const std::string albumName = WF_AlbumNameForPath(path);
    std::string folder;
    std::string name;
    struct stat attributes {};
    if (albumName.empty() || !GetParentFolderCString(path, folder) || !GetFileNameFromPath(path, name) ||
        ::stat(path.c_str(), &attributes) != 0)
        return 0;
    std::vector<WFFileEntry> files(1);
    files[0].name = name;
    files[0].size = static_cast<std::int64_t>(attributes.st_size);
    files[0].date = FormatUtcTimestamp(static_cast<std::int64_t>(attributes.st_mtime));
    files[0].width = width;
    files[0].height = height;
    files[0].typeCode = typeCode;
    return WF_AddFilesToFolderAlbum(folder, albumName, files, false, nullptr) > 0 ? 1 : 0;
}

bool WF_QueueChangedPathScan(int kind, const std::string& path, const std::string& secondPath,
                             CLiveCollection* collection, DbCallPoster post, std::function<void(int)> done)
{
    return GetWFDispatch()->PostTail(std::make_unique<CWFCallCmd>(
               [=] { return ApplyChangedPath(kind, path, secondPath, collection); }, std::move(post),
               std::move(done))) == nullptr;
}

bool WF_QueueFullScan(const CCacheWatched& folders, DbCallPoster post, std::function<void(int)> done)
{
    if (folders.FolderGuids().empty())
        return false;
    return GetWFDispatch()->PostTail(std::make_unique<CWFCallCmd>(
               [guids = folders.FolderGuids()] { return ScanFolders(guids); }, std::move(post),
               std::move(done))) == nullptr;
}
