#pragma once

#include <string>

class CGuidCache;

// The front-end of the album links of a file (database/files/FileRecordCmds.h).
// Immediate unless said otherwise: true once the command has run, whatever
// it achieved; false when it could not run (no dispatcher, or called on the
// database thread itself) or an input is refused.

// The AlbumGUIDs of the albums holding the file, entered into the map with
// empty values; refuses a null map.
[[nodiscard]] bool DB_FetchAlbumsWithFile(const std::string& fileGuid, CGuidCache* albums);
// Takes the file out of the album; refuses an empty GUID.
[[nodiscard]] bool DB_RemoveFileFromAlbum(const std::string& fileGuid, const std::string& albumGuid);
// The FileGUID of a file name in a folder, never made: true when the file
// has one (then in fileGuid).
[[nodiscard]] bool DB_FindFileGuid(const std::string& pathGuid, const std::string& fileName, std::string& fileGuid);
