#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>
#include <vector>

class CLiveDB;

// Commands that translate between the GUIDs the program speaks of and local
// paths: LocalPaths holds a PathGUID per folder (PathName, stored with its
// trailing '/'), LocalFiles a FileGUID per file name in such a folder. Names
// compare exactly: another letter case or a missing trailing '/' is another
// folder. Each writes its answer through the caller's out pointer without
// owning it; Execute answers 0 for a null out or an empty input (without
// touching the database) and when a query fails.

// The folder that the stored PathName stands for: the name without its last
// component (a trailing '/' alone counts as one) and with one '/' appended,
// so "/a/b/" gives "/a/b/"; the root "/" is its own folder. False when no
// component can be removed (a name without '/').
[[nodiscard]] bool GetFolderOfPathName(const std::string& pathName, std::string& folder);

// The FileGUID of a file name in a folder; with the create flag a missing
// one is made and its LocalFiles row inserted. The out is empty when the
// file has no row and none was asked for; a failed insert leaves it as it was.
class CGetFileGuidCmd : public CDatabaseCmd {
public:
    CGetFileGuidCmd(std::string pathGuid, std::string fileName, std::string* fileGuid, int create);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string m_pathGuid;
    std::string m_fileName;
    std::string* m_fileGuid;
    int m_create;
};

// The full path of a FileGUID: its folder's PathName followed directly by
// its file name; empty when the file or its folder has no row.
class CGetFilenameFromGuidCmd : public CDatabaseCmd {
public:
    CGetFilenameFromGuidCmd(std::string fileGuid, std::string* path);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string m_fileGuid;
    std::string* m_path;
};

// The PathGUID of a folder's PathName and the FileGUID of a file name in it,
// both made when missing, in one command: what CGetPathGuidCmd and then
// CGetFileGuidCmd (with the create flag) answer, for the price of one wait.
// The file is looked up only once the folder has its PathGUID.
class CGetFileGuidForPathCmd : public CDatabaseCmd {
public:
    CGetFileGuidForPathCmd(std::string pathName, std::string fileName, std::string* pathGuid,
                           std::string* fileGuid);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string m_pathName;
    std::string m_fileName;
    std::string* m_pathGuid;
    std::string* m_fileGuid;
};

// The full paths of many FileGUIDs in one command, as CGetFilenameFromGuidCmd
// finds each: the out gets one path per FileGUID, in order, empty for a file
// without a local path. Saves a wait per file for callers that need them all.
class CGetFilenamesFromGuidsCmd : public CDatabaseCmd {
public:
    CGetFilenamesFromGuidsCmd(const std::vector<std::string>* fileGuids, std::vector<std::string>* paths);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    const std::vector<std::string>* m_fileGuids;
    std::vector<std::string>* m_paths;
};

// The PathName of a PathGUID; the out is left as it was when there is none.
class CGetPathnameFromGuidCmd : public CDatabaseCmd {
public:
    CGetPathnameFromGuidCmd(std::string pathGuid, std::string* pathName);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string m_pathGuid;
    std::string* m_pathName;
};

// The PathGUID of a PathName, made and inserted the first time the name is
// seen. The folder of the pair also goes into the main database's folder
// cache, as CLiveDB::GetFolderFromPathGuid would find it.
class CGetPathGuidCmd : public CDatabaseCmd {
public:
    CGetPathGuidCmd(std::string pathName, std::string* pathGuid);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string* m_pathGuid;
    std::string m_pathName;
};

// On the database thread: the PathGUID of a folder given with or without its
// trailing '/', which is added to `folder` where missing; made when new.
// Empty for an empty folder and when the folder could not be given one.
std::string GetFolderPathGuidInPlace(CLiveDB& database, std::string& folder);
