#pragma once

#include <string>

// The immediate front-end of the local path commands (database/files/LocalPathCmds.h).
// Each gives its command a text of its own, waits for it to run and copies
// that text into the caller's out; when the command could not be run (no
// dispatcher, or called on the database thread itself) it answers false and
// leaves the out as it was.

// True once the command ran; the out is empty when the file has no FileGUID
// and none was asked for (create 0), or when making one failed.
[[nodiscard]] bool DB_GetFileGuid(const std::string& pathGuid, const std::string& fileName, std::string& fileGuid,
                                  int create);
// The full path of a file; true when it is not empty.
[[nodiscard]] bool DB_GetFilenameFromGuid(const std::string& fileGuid, std::string& path);
// The stored PathName of a folder; true when it is not empty.
[[nodiscard]] bool DB_GetPathnameFromGuid(const std::string& pathGuid, std::string& pathName);
// The PathGUID of a PathName, made the first time; true once the command ran
// (the out is empty when the name was empty or the insert failed).
[[nodiscard]] bool DB_GetPathGuid(const std::string& pathName, std::string& pathGuid);
