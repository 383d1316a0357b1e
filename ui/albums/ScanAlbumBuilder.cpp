#include "ui/albums/ScanAlbumBuilder.h"

#include "core/live/CacheStringToPtr.h"
#include "core/live/Object.h"
#include "core/runtime/Log.h"
#include "core/settings/ClientIdentity.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumTree.h"
#include "database/dispatch/DbCall.h"
#include "database/tables/ContentType.h"
#include "database/tables/Tables.h"
#include "database/watched/IgnoredFolderFrontEnd.h"
#include "database/watched/WFAddFilesCmd.h"
#include "database/watched/WatchedFolderHost.h"
#include "database/watched/WatchedFolderScan.h"
#include "imaging/LiveImageDecoder.h"
#include "ui/albums/AlbumFileTransfer.h"
#include "ui/albums/AlbumFunctions.h"
#include "ui/albums/AlbumPermits.h"
#include "ui/albums/ScanAlbumBuilderProgressCallback.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Files per database command: one command per batch keeps a big folder from
// costing a round trip per file, and lets the windows' commands in between.
constexpr std::size_t kBatchSize = 64;

bool IsOptionSet(CLiveOption& options, std::string_view name, std::uint32_t defaultValue)
{
    std::uint32_t value = defaultValue;
    (void)options.GetDWORD(name, value); // missing: the default stands
    return value != 0;
}

void EnsureTrailingSlash(std::string& path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
}

} // namespace

struct ScanAlbumBuilder::FolderNode {
    std::string albumGuid; // empty until the folder has an album
    // Its album could not be looked up: none is made for it (nor below it),
    // as one may exist already.
    bool unknown = false;
    std::string name;
    std::shared_ptr<FolderNode> parent;
};

ScanAlbumBuilder::Settings ScanAlbumBuilder::Settings::Read(CLiveOption& options)
{
    Settings settings;
    (void)options.GetDWORD("ImageSelectMinSize", settings.minSizePreset); // missing: no minimum
    settings.pictures = IsOptionSet(options, "DoScanImage", 1);
    settings.video = IsOptionSet(options, "DoScanVideo", 1);
    settings.audio = IsOptionSet(options, "DoScanAudio", 1);
    settings.adult = IsOptionSet(options, "AlbumScanAdult", 0);
    settings.isPrivate = IsOptionSet(options, "AlbumScanPrivate", 0);
    settings.offline = IsOptionSet(options, "AlbumScanOffline", 0);
    return settings;
}

ScanAlbumBuilder::ScanAlbumBuilder(std::string rootPath, const CPrivateAccessSelection* selection,
                                   bool scanSubFolders, bool copyFirst)
    : m_rootPath(std::move(rootPath)), m_selection(selection), m_scanSubFolders(scanSubFolders),
      m_copyFirst(copyFirst)
{
}

ScanAlbumBuilder::~ScanAlbumBuilder()
{
    WaitForThread();
}

void ScanAlbumBuilder::SetCallback(IScanAlbumBuilderProgressCallback* callback)
{
    m_callback.store(callback);
}

void ScanAlbumBuilder::DetachCallback(IScanAlbumBuilderProgressCallback* callback)
{
    // Only the attached one may detach itself: a stale receiver leaves a
    // newer one in place.
    (void)m_callback.compare_exchange_strong(callback, nullptr);
}

void ScanAlbumBuilder::Start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
}

void ScanAlbumBuilder::WaitForThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::string ScanAlbumBuilder::RootAlbumName(const std::string& path)
{
    if (path.empty())
        return LoadStringResource(IDS_SCAN_ROOT_ALBUM).value_or("");
    std::error_code error;
    std::string folder = fs::absolute(path, error).lexically_normal().string();
    if (error)
        folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string name = fs::path(folder).filename().string();
    if (WF_IsMountPoint(folder)) {
        std::string text;
        if (LoadFormatString(text, IDS_SCAN_DRIVE_ALBUM, name.empty() ? folder.c_str() : name.c_str()))
            return text;
    }
    return name.empty() ? folder : name;
}

bool ScanAlbumBuilder::MeetsMinimumPictureSize(std::uint32_t preset, int width, int height)
{
    std::int64_t minimum = 0;
    switch (preset) {
    case 1:
        minimum = 307200;
        break;
    case 2:
        minimum = 480000;
        break;
    case 3:
        minimum = 1000000;
        break;
    default:
        break;
    }
    return static_cast<std::int64_t>(width) * height >= minimum;
}

void ScanAlbumBuilder::Run()
{
    IWatchedFolderHost* const host = GetWatchedFolderHost();
    (void)GetMachineAndLocalClientGUID(m_machineGuid, m_clientGuid);
    // Without a session or an open profile nothing can be recorded; the
    // receiver still hears that the scan is over, so its window closes.
    const std::optional<int> reachable = DB_Call([] { return 1; });
    if (host && reachable && !m_machineGuid.empty() && !m_clientGuid.empty()) {
        m_settings = Settings::Read(host->Options());
        LoadIgnoredFolders();
        auto root = std::make_shared<FolderNode>();
        root->name = RootAlbumName(m_rootPath);
        root->unknown = !FindTopLevelAlbum(root->name, root->albumGuid);
        Walk(m_rootPath, root);
    }
    if (IScanAlbumBuilderProgressCallback* const callback = m_callback.load())
        callback->OnScanFinished();
}

void ScanAlbumBuilder::LoadIgnoredFolders()
{
    m_ignoredFolders = DB_GetIgnoredFolderPaths();
}

bool ScanAlbumBuilder::IsIgnored(const std::string& folder) const
{
    // Both end in '/': "/a/b/" covers "/a/b/c/" but not "/a/bc/". Paths on
    // this system differ by letter case, so the case counts.
    for (const std::string& prefix : m_ignoredFolders) {
        if (folder.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

void ScanAlbumBuilder::Walk(const std::string& folder, const std::shared_ptr<FolderNode>& node)
{
    std::string path = folder;
    EnsureTrailingSlash(path);
    if (IsIgnored(path))
        return;
    if (IScanAlbumBuilderProgressCallback* const callback = m_callback.load())
        callback->OnScanningFolder(path);
    std::vector<WFFileEntry> pending;
    std::string recordFolder; // where the accepted files are recorded: here, or their copies' folder
    std::error_code error;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
        IScanAlbumBuilderProgressCallback* const callback = m_callback.load();
        if (!callback || callback->IsCancelled()) {
            m_stopped = true;
            break;
        }
        const std::string name = entry->path().filename().string();
        std::error_code statError;
        const fs::file_status own = entry->symlink_status(statError);
        if (fs::is_directory(own)) {
            if (!m_scanSubFolders)
                continue;
            // The files met so far go in before the sub-folder's, so a
            // parent's album is made before its sub-albums.
            Record(recordFolder, *node, pending);
            auto child = std::make_shared<FolderNode>();
            child->name = name;
            child->parent = node;
            if (!node->albumGuid.empty())
                child->unknown = !FindSubAlbum(node->albumGuid, name, child->albumGuid);
            else
                child->unknown = node->unknown;
            Walk(path + name, child);
            if (m_stopped)
                break;
            continue;
        }
        // A link is followed to a file only: one to a folder could lead the
        // walk round in a loop.
        if (!fs::is_regular_file(entry->status(statError)))
            continue;
        WFFileEntry file;
        if (!AcceptFile(path, name, recordFolder, file))
            continue;
        pending.push_back(std::move(file));
        if (pending.size() >= kBatchSize)
            Record(recordFolder, *node, pending);
    }
    Record(recordFolder, *node, pending);
}

bool ScanAlbumBuilder::AcceptFile(const std::string& folder, const std::string& name, std::string& recordFolder,
                                  WFFileEntry& file)
{
    // A file the plug-ins take is asked its kind; audio and video count only
    // when a plug-in shows them as a picture too (the probe below).
    int typeCode = 0;
    const std::string source = folder + name;
    if (!IsSupportedImageFile(name, typeCode))
        return false;
    if (typeCode != 0 ? !m_settings.pictures : !IsWantedKind(GetContentTypeFlag(source)))
        return false;
    int width = 0;
    int height = 0;
    if (!CLiveImageDecoder().ProbeImageFile(source, width, height) ||
        !MeetsMinimumPictureSize(m_settings.minSizePreset, width, height))
        return false;
    std::string recordName = name;
    if (m_copyFirst) {
        if (recordFolder.empty() && !MakeScanCopiesFolder(source, recordFolder))
            return false;
        std::string destination;
        if (!CopyFileToFolderUnique(source, destination, recordFolder, recordName))
            return false;
    } else {
        recordFolder = folder;
    }
    // The file's own time, once as UTC: local time and summer time play no
    // part, so an unchanged file stays unchanged across the clock change.
    struct stat attributes {};
    if (::stat((recordFolder + recordName).c_str(), &attributes) != 0)
        return false;
    file.name = recordName;
    file.size = static_cast<std::int64_t>(attributes.st_size);
    file.date = FormatUtcTimestamp(static_cast<std::int64_t>(attributes.st_mtime));
    file.width = width;
    file.height = height;
    file.typeCode = typeCode;
    WF_ReadMediaFacts(source, file);
    return true;
}

bool ScanAlbumBuilder::IsWantedKind(const std::string& contentType) const
{
    return (contentType == kContentTypePicture && m_settings.pictures)
        || (contentType == kContentTypeAudio && m_settings.audio)
        || (contentType == kContentTypeVideo && m_settings.video);
}

bool ScanAlbumBuilder::MakeScanCopiesFolder(const std::string& source, std::string& recordFolder)
{
    IWatchedFolderHost* const host = GetWatchedFolderHost();
    std::string copiesRoot;
    if (!host || !host->Options().GetString("CopiesRootDirectory", copiesRoot))
        return false;
    std::string folder;
    if (!MakeCopiesFolder(WF_AlbumNameForPath(source), copiesRoot, folder))
        return false;
    EnsureTrailingSlash(folder);
    recordFolder = std::move(folder);
    return true;
}

void ScanAlbumBuilder::Record(const std::string& folder, FolderNode& node, std::vector<WFFileEntry>& files)
{
    if (files.empty())
        return;
    if (EnsureAlbum(node)) {
        CWFAddFilesCmd add(folder, node.albumGuid, m_machineGuid, m_clientGuid, &files);
        if (RunDbCommandNow(add)) {
            for (const WFFileEntry& file : files) {
                IScanAlbumBuilderProgressCallback* const callback = m_callback.load();
                if (callback && file.done)
                    callback->OnFileAdded(file.fileGuid);
            }
        }
    }
    files.clear();
}

bool ScanAlbumBuilder::EnsureAlbum(FolderNode& node)
{
    if (!node.albumGuid.empty())
        return true;
    if (node.unknown)
        return false;
    std::string parentGuid;
    if (node.parent) {
        if (!EnsureAlbum(*node.parent))
            return false;
        parentGuid = node.parent->albumGuid;
    }
    CT_AlbumInfo album;
    if (!CreateLocalAlbum(node.name, album, "", m_settings.isPrivate, m_settings.offline, m_settings.adult,
                          parentGuid))
        return false;
    node.albumGuid = album.AlbumGUID.GetValue();
    if (m_selection)
        (void)SaveAlbumPermits(node.albumGuid, *m_selection); // the album stands without its access rows
    if (IScanAlbumBuilderProgressCallback* const callback = m_callback.load())
        callback->OnAlbumCreated(node.name);
    return true;
}

bool ScanAlbumBuilder::FindTopLevelAlbum(const std::string& name, std::string& albumGuid) const
{
    CT_AlbumInfo album;
    CGetOwnChildAlbumByNameCmd find(m_clientGuid, m_machineGuid, kAlbumRootGuid, name, &album);
    if (RunDbCommandNowResult(find) == 0) {
        PPL_LogPrint(2, "The scan could not look up the album \"%s\"; its files wait for the next scan",
                     name.c_str());
        return false;
    }
    albumGuid = album.AlbumGUID.GetValue();
    return true;
}

bool ScanAlbumBuilder::FindSubAlbum(const std::string& parentGuid, const std::string& name, std::string& albumGuid)
{
    CCacheGroupGuidToListPtr children;
    if (DB_FetchAllChildren(parentGuid, &children) == 0) {
        PPL_LogPrint(2, "The scan could not read the sub-albums of %s; the files of \"%s\" wait for the next scan",
                     parentGuid.c_str(), name.c_str());
        return false;
    }
    for (const auto& [guid, value] : children.Map()) {
        const auto* const child = ObjectAs<const CT_AlbumInfo>(value);
        // A child without its album row has an empty record: never reused.
        if (child != nullptr && child->AlbumName.GetValue() == name && child->AlbumGUID.GetValue() == guid) {
            albumGuid = guid;
            return true;
        }
    }
    return true;
}
