#pragma once

#include <string>

class CT_FileGUIDToThumbnail;

// Stores a thumbnail row and its JPEG bytes on the database thread and
// waits for it; both stay the caller's. True once the command ran, whatever
// it stored (a length below 1 stores nothing); false when it could not run.
[[nodiscard]] bool DB_AddDBThumbFromThumbRecord(const CT_FileGUIDToThumbnail* record, const void* bytes,
                                                int length);
// Reads a file's stored thumbnail into the session's image cache and points
// the caller at the cached bytes, which stay the cache's. True when bytes
// and a positive length came back; the out values are null and 0 otherwise.
[[nodiscard]] bool DB_GetDBThumbFromFileGuid(const std::string& fileGuid, const void** bytes, int* length);
