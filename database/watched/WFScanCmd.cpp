#include "database/watched/WFScanCmd.h"

#include "core/files/PathHelpers.h"
#include "database/watched/CacheWatched.h"
#include "database/tables/ContentType.h"
#include "database/dispatch/DBDispatch.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/files/FilePathFunctions.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "database/watched/WatchedFolderHost.h"
#include "database/watched/WatchedFolderScan.h"

#include <utility>

namespace {

// The file's row, read into the record; false when the file has none.
bool ReadFileRow(const std::string& path, CT_FileInfo& record, std::string& pathGuid)
{
    std::string fileGuid;
    if (!WF_FindFileGuidForPath(path, pathGuid, fileGuid))
        return false;
    (void)DB_GetFileInfo(fileGuid, &record);
    return !record.FileGUID.GetValue().empty();
}

} // namespace

CWFScanCmd::CWFScanCmd(int kind, std::string path, std::string secondPath, std::shared_ptr<WFScanResult> result)
    : CLiveCmd(kNoCullKey),
      m_kind(kind),
      m_path(std::move(path)),
      m_secondPath(std::move(secondPath)),
      m_result(std::move(result))
{
}

int CWFScanCmd::Execute()
{
    if (!m_result)
        return 1;
    *m_result = WFScanResult{};
    std::string name;
    if (!GetFileNameFromPath(m_path, name))
        return 1;
    switch (m_kind) {
    case kCreated:
        m_result->result = AddFile(m_path);
        break;
    case kDeleted:
        m_result->result = CheckFile(m_path);
        break;
    case kUpdated:
        m_result->result = UpdateFile(m_path);
        break;
    case kRenamed:
        m_result->result = RenameFile(m_path, m_secondPath);
        break;
    case kFolderUpdated:
        if (IsWatchedFolder(m_path)) {
            m_result->result = 1;
            m_result->watchedFolderHit = 1;
        }
        break;
    default:
        break;
    }
    return 1;
}

bool CWFScanCmd::IsWatchedFolder(const std::string& folder)
{
    std::string pathGuid;
    if (!DB_GetFolderPathGuid(folder, pathGuid) || pathGuid.empty())
        return false;
    IWatchedFolderHost* const host = GetWatchedFolderHost();
    return host && host->WatchedFolders().ContainsFolder(pathGuid);
}

int CWFScanCmd::AddFile(const std::string& path)
{
    int typeCode = 0;
    if (!IsSupportedImageFile(path, typeCode))
        return 0;
    // Read first: a file that is no picture gets no GUIDs.
    int width = 0;
    int height = 0;
    if (!ProbePicture(path, width, height))
        return 0;
    // The file gets its GUIDs as it joins the album.
    std::string pathGuid;
    if (!DB_GetPathGuidForFile(path, pathGuid) || pathGuid.empty() || WF_IsIgnoredFolder(pathGuid))
        return 0;
    // A picture the albums know that was saved over (an editor's temporary
    // file renamed onto it, a move over it) lets go of what was made of it.
    CT_FileInfo record;
    std::string rowPathGuid;
    if (ReadFileRow(path, record, rowPathGuid) && !DB_RefreshFileIfChanged(&record, nullptr)) {
        m_result->fileGone = 1;
        return 0;
    }
    return WF_AddFileToFolderAlbum(path, width, height, typeCode);
}

int CWFScanCmd::CheckFile(const std::string& path)
{
    CT_FileInfo record;
    std::string pathGuid;
    if (!ReadFileRow(path, record, pathGuid))
        return 0;
    int rewritten = 0;
    if (!DB_RefreshFileIfChanged(&record, &rewritten))
        m_result->fileGone = 1;
    return rewritten;
}

int CWFScanCmd::UpdateFile(const std::string& path)
{
    int typeCode = 0;
    if (!IsSupportedImageFile(path, typeCode))
        return 0;
    CT_FileInfo record;
    std::string pathGuid;
    // A picture the albums do not know yet was no picture when it was made:
    // created empty and written later, or read before its writer was done.
    // Its later writes add it.
    if (!ReadFileRow(path, record, pathGuid))
        return AddFile(path);
    if (WF_IsIgnoredFolder(pathGuid))
        return 0;
    int width = 0;
    int height = 0;
    if (!ProbePicture(path, width, height))
        return 0;
    if (!DB_RefreshFileIfChanged(&record, nullptr)) {
        m_result->fileGone = 1;
        return 0;
    }
    return WF_AddFileToFolderAlbum(path, width, height, typeCode);
}

int CWFScanCmd::RenameFile(const std::string& oldPath, const std::string& newPath)
{
    std::string oldName;
    std::string newName;
    std::string oldFolder;
    std::string newFolder;
    if (!GetFileNameFromPath(oldPath, oldName) || !GetFileNameFromPath(newPath, newName) ||
        !GetParentFolderCString(oldPath, oldFolder) || !GetParentFolderCString(newPath, newFolder))
        return 0;
    const bool newWatched = IsWatchedFolder(newFolder);
    const bool oldWatched =
        oldFolder == newFolder ? newWatched : IsWatchedFolder(oldFolder);
    if (newWatched)
        (void)AddFile(newPath); // a rename answers 0 whatever the steps did
    if (oldWatched)
        (void)CheckFile(oldPath);
    return 0;
}
