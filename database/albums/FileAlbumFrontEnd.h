#pragma once

#include <string>

class CFStringList;
class CFilePtrList;
class CGuidCache;
class CT_FileInfo;

// The front-end of file records and album membership
// (database/albums/FileAlbumCmds.h). Queued functions answer true when the command
// was posted (the caller keeps its record, map or list alive until it ran);
// immediate ones true once it has run, whatever it achieved. Both answer
// false for a refused input and when the dispatcher cannot take the command.

// Immediate: the FileInfo row of the FileGUID into the record, which keeps
// its values when there is none; refuses a null record.
[[nodiscard]] bool DB_GetFileInfo(const std::string& fileGuid, CT_FileInfo* record);
// Queued form of DB_GetFileInfo.
[[nodiscard]] bool DB_GetFileInfoQueued(const std::string& fileGuid, CT_FileInfo* record);
// Queued: adds the file (as a local file) or rewrites its row; refuses a
// null record.
[[nodiscard]] bool DB_UpdateOrAddFile(const CT_FileInfo* record);
// Queued: a record of each file of the folder into the map under its Name.
[[nodiscard]] bool DB_FetchFilesInPathGuid(const std::string& pathGuid, CFilePtrList* files);
// Immediate: the album's FileGUIDs into the map with empty values; refuses a
// null map.
[[nodiscard]] bool DB_FetchAlbumFileGuids(const std::string& albumGuid, CGuidCache* guids);
// Queued: at most maxCount of the album's FileGUIDs appended to the list;
// refuses a null list.
[[nodiscard]] bool DB_FetchAlbumFileGuidList(const std::string& albumGuid, CFStringList* guids, int maxCount);
// Queued: the file of the album's first link into the record; refuses a
// null record.
[[nodiscard]] bool DB_GetFirstFileInAlbum(const std::string& albumGuid, CT_FileInfo* record);
// Queued: links the file to the album.
[[nodiscard]] bool DB_AddFileToAlbum(const std::string& albumGuid, const std::string& fileGuid);
