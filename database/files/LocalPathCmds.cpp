/*
 * Translates between GUIDs and local paths through two tables: LocalPaths ties a PathGUID to a
 * folder name, and LocalFiles ties a FileGUID to a PathGUID and a file name. A path is therefore
 * resolved in two steps, first the file's row and then its folder's, while a GUID for a path is
 * found or made folder first. Lookups that may create a row select first and insert only when the
 * GUID came back empty. Larger commands run smaller ones by calling their Execute directly with
 * the database they were given.
 */
#include "database/files/LocalPathCmds.h"

#include "core/text/Guid.h"
#include "core/files/PathHelpers.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"

#include <unordered_map>
#include <utility>

bool GetFolderOfPathName(const std::string& pathName, std::string& folder)
{
    // Nothing can be removed from the root, yet files lie in it.
    if (pathName == "/") {
        folder = pathName;
        return true;
    }
    // The trailing '/' matters: "/a/b/" gives "/a/b/", but "/a/b" gives "/a/", because b then
    // counts as the last component.
    return GetParentFolder(pathName, folder) != 0;
}

CGetFileGuidCmd::CGetFileGuidCmd(std::string pathGuid, std::string fileName, std::string* fileGuid, int create)
    : m_pathGuid(std::move(pathGuid)), m_fileName(std::move(fileName)), m_fileGuid(fileGuid), m_create(create)
{
}

int CGetFileGuidCmd::Execute(CLiveDB& database)
{
    if (!m_fileGuid || m_fileName.empty() || m_pathGuid.empty())
        return 0;
    CT_LocalFiles row;
    // Finding no row is not a failure: the fresh record just keeps its empty FileGUID, which the
    // check below takes as "not registered". A 0 here means that the query itself failed, and then
    // no GUID may be made, since the file might already have one.
    if (!database.SelectOne2(row, &row.PathGUID, &row.Filename, m_pathGuid, m_fileName))
        return 0;
    std::string fileGuid = row.FileGUID.GetValue();
    if (fileGuid.empty() && m_create) {
        fileGuid = CreateGuidString();
        row.PathGUID.SetValue(m_pathGuid);
        row.Filename.SetValue(m_fileName);
        row.FileGUID.SetValue(fileGuid);
        // The new GUID reaches the caller only after its row is stored, so nobody is handed a GUID
        // that the table does not know.
        if (!database.Insert(row))
            return 0;
    }
    *m_fileGuid = fileGuid;
    return 1;
}

CGetFilenameFromGuidCmd::CGetFilenameFromGuidCmd(std::string fileGuid, std::string* path)
    : m_fileGuid(std::move(fileGuid)), m_path(path)
{
}

int CGetFilenameFromGuidCmd::Execute(CLiveDB& database)
{
    if (!m_path || m_fileGuid.empty())
        return 0;
    CT_LocalFiles file;
    if (!database.SelectOne(file, &file.FileGUID, m_fileGuid))
        return 0;
    const std::string fileName = file.Filename.GetValue();
    const std::string pathGuid = file.PathGUID.GetValue();
    // An unknown file is a valid answer, not an error: the out is cleared and the command reports
    // 1. Only a failed query gives 0 and leaves the out alone.
    if (fileName.empty() || pathGuid.empty()) {
        m_path->clear();
        return 1;
    }
    CT_LocalPaths folder;
    if (!database.SelectOne(folder, &folder.PathGUID, pathGuid))
        return 0;
    // The stored name ends in '/', so plain joining is enough: "/a/b/" and "c.jpg" give
    // "/a/b/c.jpg".
    const std::string pathName = folder.PathName.GetValue();
    *m_path = pathName.empty() ? std::string() : pathName + fileName;
    return 1;
}

CGetFileGuidForPathCmd::CGetFileGuidForPathCmd(std::string pathName, std::string fileName, std::string* pathGuid,
                                               std::string* fileGuid)
    : m_pathName(std::move(pathName)), m_fileName(std::move(fileName)), m_pathGuid(pathGuid), m_fileGuid(fileGuid)
{
}

int CGetFileGuidForPathCmd::Execute(CLiveDB& database)
{
    if (!m_pathGuid || !m_fileGuid)
        return 0;
    // Both steps run directly on the database at hand instead of being queued. The folder's GUID
    // is written to the caller's out by the first step, so it can be set even when the file step
    // then fails and the answer is 0.
    CGetPathGuidCmd folder(m_pathName, m_pathGuid);
    if (!folder.Execute(database) || m_pathGuid->empty())
        return 0;
    CGetFileGuidCmd file(*m_pathGuid, m_fileName, m_fileGuid, 1);
    return file.Execute(database);
}

CGetFilenamesFromGuidsCmd::CGetFilenamesFromGuidsCmd(const std::vector<std::string>* fileGuids,
                                                     std::vector<std::string>* paths)
    : m_fileGuids(fileGuids), m_paths(paths)
{
}

int CGetFilenamesFromGuidsCmd::Execute(CLiveDB& database)
{
    if (!m_fileGuids || !m_paths)
        return 0;
    // Every slot starts as an empty path, so a file that is skipped below keeps its place and the
    // results stay aligned with the GUIDs by index.
    m_paths->assign(m_fileGuids->size(), std::string());
    // Files share folders: each folder's row is read once.
    std::unordered_map<std::string, std::string> pathNames;
    for (size_t index = 0; index < m_fileGuids->size(); ++index) {
        const std::string& fileGuid = (*m_fileGuids)[index];
        CT_LocalFiles file; // a select that finds nothing leaves the record as it was
        if (fileGuid.empty() || !database.SelectOne(file, &file.FileGUID, fileGuid))
            continue; // no row, or none readable: the empty path
        const std::string fileName = file.Filename.GetValue();
        const std::string pathGuid = file.PathGUID.GetValue();
        if (fileName.empty() || pathGuid.empty())
            continue;
        auto known = pathNames.find(pathGuid);
        if (known == pathNames.end()) {
            CT_LocalPaths folder;
            if (!database.SelectOne(folder, &folder.PathGUID, pathGuid))
                continue;
            // A folder without a row is remembered too, under an empty name, and is not selected
            // again. A folder whose select failed is not remembered, so the next file in it tries
            // once more.
            known = pathNames.emplace(pathGuid, folder.PathName.GetValue()).first;
        }
        if (!known->second.empty())
            (*m_paths)[index] = known->second + fileName;
    }
    return 1;
}

CGetPathnameFromGuidCmd::CGetPathnameFromGuidCmd(std::string pathGuid, std::string* pathName)
    : m_pathGuid(std::move(pathGuid)), m_pathName(pathName)
{
}

int CGetPathnameFromGuidCmd::Execute(CLiveDB& database)
{
    if (!m_pathName || m_pathGuid.empty())
        return 0;
    CT_LocalPaths row;
    if (!database.SelectOne(row, &row.PathGUID, m_pathGuid))
        return 0;
    std::string pathName = row.PathName.GetValue();
    // The out is written only for a name that was found, so a caller who must tell "none" apart
    // has to pass in an empty string.
    if (!pathName.empty())
        *m_pathName = std::move(pathName);
    return 1;
}

CGetPathGuidCmd::CGetPathGuidCmd(std::string pathName, std::string* pathGuid)
    : m_pathGuid(pathGuid), m_pathName(std::move(pathName))
{
}

int CGetPathGuidCmd::Execute(CLiveDB& database)
{
    if (!m_pathGuid || m_pathName.empty())
        return 0;
    CT_LocalPaths row;
    if (!database.SelectOne(row, &row.PathName, m_pathName))
        return 0;
    std::string pathGuid = row.PathGUID.GetValue();
    if (pathGuid.empty()) {
        pathGuid = CreateGuidString();
        row.PathName.SetValue(m_pathName);
        row.PathGUID.SetValue(pathGuid);
        if (!database.Insert(row))
            return 0;
    }
    *m_pathGuid = pathGuid;
    // The cache holds folders as GetFolderFromPathGuid derives them, so that
    // an entry made here answers what a later database read would.
    std::string folder;
    // A name that yields no folder cannot be cached, but its GUID is already stored and handed
    // out, so the command still succeeds.
    if (!GetFolderOfPathName(m_pathName, folder))
        return 1;
    // When caching fails the answer is 0 although the row exists and the out is set. A later call
    // finds that row and makes no second GUID.
    return database.CachePathName(pathGuid, folder) ? 1 : 0;
}

std::string GetFolderPathGuidInPlace(CLiveDB& database, std::string& folder)
{
    std::string pathGuid;
    if (folder.empty())
        return pathGuid;
    // Names compare exactly, so "/a/b" and "/a/b/" would get two different GUIDs. The missing '/'
    // is added before the lookup, and the caller sees it in its own string.
    EnsureTrailingBackslashStd(folder);
    CGetPathGuidCmd path(folder, &pathGuid);
    // The GUID may be set although the command answered 0, so it is cleared to make an empty
    // result the one sign of failure.
    if (path.Execute(database) == 0)
        pathGuid.clear();
    return pathGuid;
}
