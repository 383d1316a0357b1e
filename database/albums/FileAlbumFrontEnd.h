#pragma once

#include <string>

class CT_FileInfo;

// The front-end of file records (database/albums/FileAlbumCmds.h).

// Immediate: the FileInfo row of the FileGUID into the record, which keeps
// its values when there is none. True once the read ran; false for a null
// record and when the dispatcher cannot take the command.
[[nodiscard]] bool DB_GetFileInfo(const std::string& fileGuid, CT_FileInfo* record);
