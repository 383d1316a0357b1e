#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CT_FileGUIDToThumbnail;

// Stores a thumbnail row and its JPEG bytes on the database thread and
// waits for it; both stay the caller's. True once the command ran, whatever
// it stored (a length below 1 stores nothing); false when it could not run.
[[nodiscard]] bool DB_AddDBThumbFromThumbRecord(const CT_FileGUIDToThumbnail* record, const void* bytes,
                                                int length);
// Reads a file's stored thumbnail into the session's image cache and gives
// the caller a copy of the cached bytes. True when bytes came back; they are
// empty otherwise.
[[nodiscard]] bool DB_GetDBThumbFromFileGuid(const std::string& fileGuid, std::vector<std::uint8_t>& bytes);
