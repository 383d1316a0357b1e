#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>

class CGuidCache;

// Commands on the folders that scans leave out (IgnoredLocaLFolderList of
// the main database).

// Every listed FolderGUID entered in the caller's map, as key and as value.
// 0 for a null map, a failed read or a map that was never made.
class CDBGetAllIgnoredCmd : public CDatabaseCmd {
public:
    explicit CDBGetAllIgnoredCmd(CGuidCache* folders);
    int Execute(CLiveDB& database) override;

private:
    CGuidCache* m_folders;
};

// Lists the FolderGUID unless it is listed already (compared exactly).
class CAddOneIgnoredCmd : public CDatabaseCmd {
public:
    explicit CAddOneIgnoredCmd(std::string folderGuid);
    int Execute(CLiveDB& database) override;

private:
    std::string m_folderGuid;
};
