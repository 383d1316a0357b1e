#pragma once

#include <string>

class CLiveDB;
class CT_FileInfo;

// File and album operations that run on the calling thread against the
// profile's database files, without the dispatcher: inside database
// commands (on the database thread) and on the watched-folder, maintenance
// and UI threads alike. Only DB_DeleteDBThumb posts and waits, so it alone
// must not be called inside a command's Execute. The main-database writes
// of one operation go into one nested level (MainNestedTransaction), so a
// barrier on the dispatcher still means that they are in the file.

// Every AlbumToFiles row of the file; the album fetch drops the rows of
// files it could not name with "<UNKNOWN>".
void DB_DeleteAlbumLinksOfFileNow(CLiveDB& database, const std::string& fileGuid);

// What was made from a file that changed: its picture in the image cache,
// its stored thumbnails and its media cache entries (stored files and rows).
// Nothing for an empty FileGUID.
void DB_DropDerivedDataNow(const std::string& fileGuid);

// Immediate: the file's stored thumbnails in the thumbnail database. True
// once the delete ran; false for an empty FileGUID or when it could not run.
[[nodiscard]] bool DB_DeleteDBThumb(const std::string& fileGuid);

// The folder (with its trailing separator) of a PathGUID, from the main
// database's folder cache or its LocalPaths row, which is then cached.
// False, caching nothing, when the PathGUID has no row.
[[nodiscard]] bool DB_GetFolderForPathGuid(const std::string& pathGuid, std::string& folder);

// The full path of a file record: its folder followed by its Name. False
// for a null record and when the folder is not known.
[[nodiscard]] bool DB_GetFilePathOfRecord(const CT_FileInfo* record, std::string& path);

// The file's FileInfo, TwinspotSignatures, LocalFiles and AlbumFileTrans
// rows (one nested level) and then its media cache rows. Nothing for an
// empty FileGUID.
void DB_DeleteFileRecordsNow(CLiveDB& database, const std::string& fileGuid);

// Forgets a local file that is gone: its album links and the rows of
// DB_DeleteFileRecordsNow. Only when the file's folder exists and the file
// does not: a file whose path is not known, or whose folder is missing (a
// disk not mounted now), keeps its records. True when they were deleted.
[[nodiscard]] bool DB_PurgeFileNow(const CT_FileInfo* record);

// Brings a file record in step with its file on disk when the file's
// last-write time differs from the record's Date: the file's kept pictures,
// stored thumbnails and media cache entries (files and rows) go, ResX and
// ResY take the picture's size when the file reads as one, Date and Size
// are rewritten and the FileInfo row is updated. False when the path is not
// known or the file cannot be read (callers take the file for gone); the
// rewritten flag, when given, is 1 only when the record was rewritten.
[[nodiscard]] bool DB_RefreshFileIfChanged(CT_FileInfo* record, int* rewritten);
