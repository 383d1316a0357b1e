#pragma once

#include <string>

class CGuidCache;

// Immediate work on the folders that scans leave out: true once the command
// has run (whatever it achieved), false when it could not be posted.

// Every listed FolderGUID entered in the map (key and value); the map keeps
// what it held.
[[nodiscard]] bool DB_GetAllIgnored(CGuidCache* folders);
// Lists the folder; one listed already is not listed twice.
[[nodiscard]] bool DB_AddOneIgnored(const std::string& folderGuid);
