#pragma once

#include <string>
#include <vector>

class CGuidCache;

// Immediate work on the folders that scans leave out: true once the command
// has run (whatever it achieved), false when it could not be posted.

// Every listed FolderGUID entered in the map (key and value); the map keeps
// what it held.
[[nodiscard]] bool DB_GetAllIgnored(CGuidCache* folders);
// Lists the folder; one listed already is not listed twice.
[[nodiscard]] bool DB_AddOneIgnored(const std::string& folderGuid);

// The listed folders' paths, each ending in '/', in one read; folders whose
// path is gone are left out.
std::vector<std::string> DB_GetIgnoredFolderPaths();
// The list replaced by the given folders ('/' appended where missing), in
// one command; false when it could not run.
[[nodiscard]] bool DB_ReplaceIgnoredFolders(const std::vector<std::string>& folders);
