#include "database/media/MediaFileCache.h"

#include "core/text/ColourMath.h"
#include "core/text/Guid.h"
#include "core/files/PathHelpers.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DBDispatch.h"
#include "database/sqlite/DBQuery.h"
#include "database/dispatch/GenericCmds.h"
#include "database/tables/LiveDB.h"
#include "database/media/MediaCacheCmds.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/Tables.h"
#include "platform/AppFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char* kImageType = "0001";
constexpr const char* kAudioType = "0002";
constexpr const char* kVideoType = "0003";
// With this many volatile entries or fewer the prune removes nothing.
constexpr size_t kPruneThreshold = 50;

// Set once when the user's data is opened, read without a lock afterwards.
struct CacheFolders {
    std::string root;
    std::string image;
    std::string video;
    std::string audio;
    std::string other;
};

CacheFolders& Folders()
{
    static CacheFolders folders;
    return folders;
}

// Immediate: the command stays on the caller's stack until it has run.

bool FileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

// Immediate: drops the one row of the stored file.
void DeleteEntryRow(const std::string& storedFileGuid)
{
    CT_DBFileCache record;
    CSimpleDeleteCmd command(GetLiveCacheDB(), &record, &record.StoredFileGUID, storedFileGuid);
    (void)RunDbCommandNow(command); // nothing more to do when the drop cannot run
}

// A new row for a copy about to be stored, with a new StoredFileGUID.
void FillNewEntry(CT_DBFileCache& record, const std::string& type, const std::string& fileGuid,
                  const std::string& fileDate, const std::string& key, int64_t length, bool isVolatile)
{
    const std::string now = GetUtcTimestampNow();
    record.FileGUID.SetValue(fileGuid);
    record.FileDate.SetValue(fileDate);
    record.OpaqueKey.SetValue(key);
    record.ContentTypeFlag.SetValue(type);
    record.DataLength.SetValue(length);
    record.StoredFileGUID.SetValue(CreateGuidString());
    record.StoredFileDate.SetValue(now);
    record.LastUsedDate.SetValue(now);
    record.IsVolatile.Set(isVolatile);
}

// Writes the bytes to a new file of the user's alone; a file already there
// is truncated, a link is not followed.
bool WriteStoredFile(const std::string& path, const char* data, size_t length)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < length) {
        const ssize_t n = ::write(fd, data + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && written == length;
}

// Reads up to length bytes into buffer; the count read.
size_t ReadStoredFile(int fd, char* buffer, size_t length)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, buffer + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Moves a regular file, copying across file systems as a move between
// volumes does.
bool MoveFileInto(const std::string& source, const std::string& target)
{
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(source, error)))
        return false;
    fs::rename(source, target, error);
    if (error) {
        if (error != std::errc::cross_device_link)
            return false;
        if (!fs::copy_file(source, target, fs::copy_options::none, error)) {
            fs::remove(target, error);
            return false;
        }
        fs::remove(source, error);
    }
    // The copy is the user's alone, like everything else in the cache.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, error);
    return true;
}

// Immediate: inserts the new row, first dropping a row of the same triple
// whose stored file is gone (the unique index would refuse the new one).
bool InsertEntry(CT_DBFileCache& record, const std::string& fileGuid, const std::string& fileDate,
                 const std::string& key)
{
    CT_DBFileCache stale;
    if (MediaFileCache_FindEntry(fileGuid, fileDate, key, stale)) {
        const std::string staleGuid = stale.StoredFileGUID.GetValue();
        if (!FileExists(MediaFileCache_MakeStoredPath(staleGuid, fileDate, stale.ContentTypeFlag.GetValue())))
            DeleteEntryRow(staleGuid);
    }
    CSimpleAddCmd command(GetLiveCacheDB(), &record);
    return RunDbCommandNowResult(command) == 1;
}

int AddStream(const char* type, const std::string& fileGuid, const std::string& fileDate,
              const std::string& sourcePath, const std::string& keyText, int64_t keyNumber, bool isVolatile)
{
    std::string key;
    MediaFileCache_MakeStreamKey(key, keyText, keyNumber);
    return MediaFileCache_AddFileEntry(type, fileGuid, fileDate, key, sourcePath, isVolatile);
}

} // namespace

int MediaFileCache_SetRoot(const std::string& root)
{
    CacheFolders& folders = Folders();
    folders = CacheFolders{};
    if (root.empty())
        return 1;
    folders.root = root;
    EnsureTrailingBackslash(folders.root);
    folders.image = folders.root + "imCache/";
    folders.video = folders.root + "viCache/";
    folders.audio = folders.root + "auCache/";
    folders.other = folders.root + "unCache/";
    return 1;
}

bool MediaFileCache_CreateFolders()
{
    const CacheFolders& folders = Folders();
    if (folders.root.empty())
        return false;
    for (const std::string* folder : {&folders.image, &folders.video, &folders.audio, &folders.other}) {
        std::error_code error;
        if (!platform::CreatePrivateFolder(*folder, error))
            return false;
    }
    return true;
}

const std::string& MediaFileCache_FolderForType(const std::string& type)
{
    const CacheFolders& folders = Folders();
    if (type == kImageType)
        return folders.image;
    if (type == kVideoType)
        return folders.video;
    if (type == kAudioType)
        return folders.audio;
    return folders.other;
}

const char* MediaFileCache_ExtensionForType(const std::string& type)
{
    if (type == kImageType)
        return ".JPG";
    if (type == kVideoType)
        return ".AVI";
    if (type == kAudioType)
        return ".MP3";
    return ".UNK";
}

std::string MediaFileCache_MakeStoredPath(const std::string& storedFileGuid, const std::string& /*fileDate*/,
                                          const std::string& type)
{
    // The GUID comes back from the database file: only a GUID text may
    // become a file name, so that no row can point outside the cache.
    const std::string& folder = MediaFileCache_FolderForType(type);
    if (folder.empty() || !IsValidGuidString(storedFileGuid))
        return {};
    return folder + storedFileGuid + MediaFileCache_ExtensionForType(type);
}

const std::string& MediaFileCache_MakeImageKey(std::string& key, int width, int height, int rotation,
                                               const std::string& watermarkGuid)
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%05d%05d%03d", width, height, rotation);
    key.assign(buffer, static_cast<size_t>(std::max(n, 0)));
    if (watermarkGuid.size() < 32)
        key.append(32 - watermarkGuid.size(), ' ');
    key += watermarkGuid;
    return key;
}

const std::string& MediaFileCache_MakeStreamKey(std::string& key, const std::string& keyText, int64_t keyNumber)
{
    key.clear();
    if (keyText.size() < 32)
        key.append(32 - keyText.size(), ' ');
    key += keyText;
    // Only the low 32 bits are formatted, with their sign.
    const auto number = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(keyNumber)));
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "%10d", number);
    key.append(buffer, static_cast<size_t>(std::max(n, 0)));
    return key;
}

void MediaFileCache_ParseImageSize(const CT_DBFileCache& record, int* width, int* height)
{
    *width = 0;
    *height = 0;
    if (record.ContentTypeFlag.GetValue() != kImageType)
        return;
    const std::string key = record.OpaqueKey.GetValue();
    int w = 0;
    int h = 0;
    int rotation = 0;
    char watermark[33] = {};
    if (std::sscanf(key.c_str(), "%5d%5d%3d%32s", &w, &h, &rotation, watermark) == 4) {
        *width = w;
        *height = h;
    }
}

bool MediaFileCache_CompareLastUsed(const MediaCacheEntry& a, const MediaCacheEntry& b)
{
    return a.lastUsedDate > b.lastUsedDate;
}

std::unique_ptr<CDBQuery> DB_NewCacheQuery()
{
    CLiveCacheDB* const database = GetLiveCacheDB();
    return database ? database->NewQuery() : nullptr;
}

namespace {

// The entry's row, read through the dispatcher, or directly when the caller
// is the database worker itself.
bool FindEntry(const std::string& fileGuid, const std::string& fileDate, const std::string& key,
               CT_DBFileCache& record, bool onWorker)
{
    if (fileGuid.empty())
        return false;
    CSimpleSelect3Cmd command(GetLiveCacheDB(), &record, &record.FileGUID, fileGuid, &record.FileDate, fileDate,
                              &record.OpaqueKey, key);
    const bool ran = onWorker ? (static_cast<void>(command.Execute()), true) : RunDbCommandNow(command);
    return ran && record.FileGUID.GetValue() == fileGuid;
}

int FindCachedFile(const std::string& fileGuid, const std::string& fileDate, const std::string& key,
                   std::string& path, bool onWorker)
{
    path.clear();
    CT_DBFileCache record;
    if (!FindEntry(fileGuid, fileDate, key, record, onWorker))
        return 0;
    std::string stored = MediaFileCache_MakeStoredPath(record.StoredFileGUID.GetValue(), fileDate,
                                                       record.ContentTypeFlag.GetValue());
    if (!FileExists(stored))
        return 0;
    path = std::move(stored);
    return 1;
}

} // namespace

bool MediaFileCache_FindEntry(const std::string& fileGuid, const std::string& fileDate, const std::string& key,
                              CT_DBFileCache& record)
{
    return FindEntry(fileGuid, fileDate, key, record, false);
}

int MediaFileCache_TouchEntry(CT_DBFileCache& record)
{
    record.LastUsedDate.SetValue(GetUtcTimestampNow());
    CSimpleUpdateCmd command(GetLiveCacheDB(), &record, &record.StoredFileGUID, record.StoredFileGUID.GetValue());
    return RunDbCommandNow(command) ? 1 : 0;
}

int MediaFileCache_FindCachedFile(const std::string& fileGuid, const std::string& fileDate, const std::string& key,
                                  std::string& path)
{
    return FindCachedFile(fileGuid, fileDate, key, path, false);
}

int MediaFileCache_FindCachedFileNow(const std::string& fileGuid, const std::string& fileDate, const std::string& key,
                                     std::string& path)
{
    return FindCachedFile(fileGuid, fileDate, key, path, true);
}

int MediaFileCache_GetFilePath(const std::string& fileGuid, const std::string& fileDate, const std::string& key,
                               std::string& path)
{
    CT_DBFileCache record;
    if (!MediaFileCache_FindEntry(fileGuid, fileDate, key, record))
        return 0;
    const std::string storedGuid = record.StoredFileGUID.GetValue();
    path = MediaFileCache_MakeStoredPath(storedGuid, fileDate, record.ContentTypeFlag.GetValue());
    if (!FileExists(path)) {
        DeleteEntryRow(storedGuid);
        return 0;
    }
    return MediaFileCache_TouchEntry(record);
}

int MediaFileCache_ReadEntry(const std::string& fileGuid, const std::string& fileDate, const std::string& key,
                             int64_t* length, char** data)
{
    *data = nullptr;
    *length = 0;
    CT_DBFileCache record;
    if (!MediaFileCache_FindEntry(fileGuid, fileDate, key, record))
        return 0;
    const std::string storedGuid = record.StoredFileGUID.GetValue();
    const std::string path = MediaFileCache_MakeStoredPath(storedGuid, fileDate, record.ContentTypeFlag.GetValue());
    bool complete = false;
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        *length = record.DataLength.GetValue();
        const auto wanted = static_cast<size_t>(static_cast<uint32_t>(static_cast<uint64_t>(*length)));
        // One byte at least, so that an empty copy still gives a buffer.
        *data = static_cast<char*>(std::malloc(std::max<size_t>(wanted, 1)));
        complete = *data && ReadStoredFile(fd, *data, wanted) == wanted;
        ::close(fd);
    }
    if (complete) {
        (void)MediaFileCache_TouchEntry(record); // a stale LastUsedDate only ages the entry
        return 1;
    }
    DeleteEntryRow(storedGuid);
    *length = 0;
    std::free(*data);
    *data = nullptr;
    return 0;
}

int MediaFileCache_AddDataEntry(const std::string& type, const std::string& fileGuid, const std::string& fileDate,
                                int64_t length, const char* data, const std::string& key, bool isVolatile)
{
    std::string existing;
    if (MediaFileCache_FindCachedFile(fileGuid, fileDate, key, existing))
        return 1;
    CT_DBFileCache record;
    FillNewEntry(record, type, fileGuid, fileDate, key, length, isVolatile);
    const std::string storedGuid = record.StoredFileGUID.GetValue();
    const std::string path = MediaFileCache_MakeStoredPath(storedGuid, fileDate, type);
    if (path.empty())
        return 0;
    // Written before its row, for the reason AddFileEntry gives.
    const auto count = static_cast<size_t>(static_cast<uint32_t>(static_cast<uint64_t>(length)));
    const bool written = (data || count == 0) && WriteStoredFile(path, data, count);
    std::error_code error;
    if (!written || !InsertEntry(record, fileGuid, fileDate, key)) {
        fs::remove(path, error);
        return 0;
    }
    return 1;
}

int MediaFileCache_AddFileEntry(const std::string& type, const std::string& fileGuid, const std::string& fileDate,
                                const std::string& key, const std::string& sourcePath, bool isVolatile)
{
    CT_DBFileCache record;
    FillNewEntry(record, type, fileGuid, fileDate, key, 0, isVolatile);
    const std::string storedGuid = record.StoredFileGUID.GetValue();
    const std::string path = MediaFileCache_MakeStoredPath(storedGuid, fileDate, type);
    if (path.empty())
        return 0;
    // The file is in place before its row: a reader that finds a row
    // without its file drops the row, so the other order could lose a copy
    // being stored.
    if (!MoveFileInto(sourcePath, path))
        return 0;
    if (InsertEntry(record, fileGuid, fileDate, key))
        return 1;
    // A live entry of the triple refuses the row: the source file goes back
    // where it was, not orphaned in the cache.
    std::error_code error;
    fs::rename(path, sourcePath, error);
    if (error)
        fs::remove(path, error);
    return 0;
}

int MediaFileCache_AddImage(const std::string& fileGuid, const std::string& fileDate, int64_t length,
                            const char* data, int width, int height, int rotation, const std::string& watermarkGuid,
                            bool isVolatile)
{
    std::string key;
    MediaFileCache_MakeImageKey(key, width, height, NormalizeAngle(rotation), watermarkGuid);
    return MediaFileCache_AddDataEntry(kImageType, fileGuid, fileDate, length, data, key, isVolatile);
}

int MediaFileCache_GetImage(const std::string& fileGuid, const std::string& fileDate, int width, int height,
                            int rotation, const std::string& watermarkGuid, int64_t* length, char** data)
{
    std::string key;
    MediaFileCache_MakeImageKey(key, width, height, NormalizeAngle(rotation), watermarkGuid);
    return MediaFileCache_ReadEntry(fileGuid, fileDate, key, length, data);
}

int MediaFileCache_AddVideo(const std::string& fileGuid, const std::string& fileDate, const std::string& sourcePath,
                            const std::string& keyText, int64_t keyNumber, bool isVolatile)
{
    return AddStream(kVideoType, fileGuid, fileDate, sourcePath, keyText, keyNumber, isVolatile);
}

int MediaFileCache_AddAudio(const std::string& fileGuid, const std::string& fileDate, const std::string& sourcePath,
                            const std::string& keyText, int64_t keyNumber, bool isVolatile)
{
    return AddStream(kAudioType, fileGuid, fileDate, sourcePath, keyText, keyNumber, isVolatile);
}

int MediaFileCache_EnumFileEntries(const std::string& fileGuid, std::vector<MediaCacheEntry>* entries)
{
    CDBFileCacheEnumCmd command(fileGuid, entries);
    return RunDbCommandNow(command) ? 1 : 0;
}

int MediaFileCache_EnumFileEntriesNow(const std::string& fileGuid, std::vector<MediaCacheEntry>* entries)
{
    CDBFileCacheEnumCmd command(fileGuid, entries);
    (void)command.Execute(); // the entries listed so far are the answer
    return 1;
}

int MediaFileCache_EnumAllEntriesNow(std::vector<MediaCacheEntry>* entries)
{
    CDBFileCacheEnumWithDateCmd command(entries);
    (void)command.Execute(); // the entries listed so far are the answer
    return 1;
}

int MediaFileCache_DeleteFileEntries(const std::string& fileGuid)
{
    CT_DBFileCache record;
    CSimpleDeleteCmd command(GetLiveCacheDB(), &record, &record.FileGUID, fileGuid);
    (void)RunDbCommandNow(command); // answers 1 whether or not it could be posted
    return 1;
}

int MediaFileCache_DeleteFileEntriesNow(const std::string& fileGuid)
{
    const CT_DBFileCache record;
    // A failed delete leaves rows a later refresh meets again.
    if (CLiveCacheDB* const cache = GetLiveCacheDB())
        (void)cache->Delete(record, &record.FileGUID, fileGuid);
    return 1;
}

int MediaFileCache_Prune()
{
    std::vector<MediaCacheEntry> entries;
    MediaFileCache_EnumAllEntriesNow(&entries);
    std::sort(entries.begin(), entries.end(), MediaFileCache_CompareLastUsed);
    const size_t n = entries.size();
    const size_t h = n / 2;
    if (h == 0 || n <= kPruneThreshold)
        return 1;
    const CT_DBFileCache record;
    CLiveCacheDB* const cache = GetLiveCacheDB();
    for (size_t i = h; i < n; ++i) {
        const MediaCacheEntry& entry = entries[i];
        if (entry.contentTypeFlag != kImageType)
            continue;
        std::error_code error;
        if (!entry.path.empty())
            fs::remove(entry.path, error);
        // Only this rendering goes: the source file's other entries keep
        // their rows, which still point at their stored files.
        // A row left behind is met again by the next prune.
        if (cache)
            (void)cache->Delete(record, &record.StoredFileGUID, entry.storedFileGuid);
    }
    return 1;
}
