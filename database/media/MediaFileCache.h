#pragma once

#include "database/media/MediaCacheEntry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDBQuery;
class CT_DBFileCache;

// The media file cache: derived copies of media (picture renderings,
// transcoded audio and video) kept as files below a cache root, one folder
// per content type, each named by a GUID of its own and indexed by a row of
// DBFileCache in the cache database. An entry is found by its source file's
// GUID and date and a variant key.
//
// Forms (see database/dispatch/DBFrontEnd.h): the plain functions are immediate and
// refuse to run on the database thread; the ...Now functions and the prune
// run in place on the cache database's connection. No function logs or
// shows anything: every failure is a 0 answer. Stored file names are made
// only of a valid GUID text and the type's fixed folder and extension, so a
// stored path never leaves the root.

// Sets the root (a trailing separator is added) and derives the four type
// folders; set once when the user's data is opened. An empty root leaves
// the cache without folders, and every stored path is then refused.
int MediaFileCache_SetRoot(const std::string& root);
// Makes the root and the four type folders, readable by the user alone.
[[nodiscard]] bool MediaFileCache_CreateFolders();

// Picture renderings ("0001"): stored from memory, read back into a malloc
// buffer that the caller frees. Add answers 1 when stored or already there.
[[nodiscard]] int MediaFileCache_AddImage(const std::string& fileGuid, const std::string& fileDate,
                                          int64_t length, const char* data, int width, int height,
                                          int rotation, const std::string& watermarkGuid, bool isVolatile);
[[nodiscard]] int MediaFileCache_GetImage(const std::string& fileGuid, const std::string& fileDate, int width,
                                          int height, int rotation, const std::string& watermarkGuid,
                                          int64_t* length, char** data);
// Transcoded video ("0003") and audio ("0002"): the finished file is moved
// into the cache; 1 when it was.
[[nodiscard]] int MediaFileCache_AddVideo(const std::string& fileGuid, const std::string& fileDate,
                                          const std::string& sourcePath, const std::string& keyText,
                                          int64_t keyNumber, bool isVolatile);
[[nodiscard]] int MediaFileCache_AddAudio(const std::string& fileGuid, const std::string& fileDate,
                                          const std::string& sourcePath, const std::string& keyText,
                                          int64_t keyNumber, bool isVolatile);
// The stored file of an entry, touched; 1 when it exists and the touch
// succeeded. A found entry whose file is gone fills the path and is dropped.
[[nodiscard]] int MediaFileCache_GetFilePath(const std::string& fileGuid, const std::string& fileDate,
                                             const std::string& key, std::string& path);
// The stored file of an entry, neither touched nor dropped; 1 when it exists.
[[nodiscard]] int MediaFileCache_FindCachedFile(const std::string& fileGuid, const std::string& fileDate,
                                                const std::string& key, std::string& path);
// The same, on the database worker itself (the query runs directly).
[[nodiscard]] int MediaFileCache_FindCachedFileNow(const std::string& fileGuid, const std::string& fileDate,
                                                   const std::string& key, std::string& path);

// "%05d%05d%03d%32s": width, height, rotation (0..359) and watermark GUID.
const std::string& MediaFileCache_MakeImageKey(std::string& key, int width, int height, int rotation,
                                               const std::string& watermarkGuid);
// "%32s%10d": the text and the low 32 bits of the number, signed.
const std::string& MediaFileCache_MakeStreamKey(std::string& key, const std::string& keyText,
                                                int64_t keyNumber);

// The volatile entries of one source file (appended). Immediate: 0 when
// posting failed, else 1.
[[nodiscard]] int MediaFileCache_EnumFileEntries(const std::string& fileGuid,
                                                 std::vector<MediaCacheEntry>* entries);
int MediaFileCache_EnumFileEntriesNow(const std::string& fileGuid, std::vector<MediaCacheEntry>* entries);
int MediaFileCache_EnumAllEntriesNow(std::vector<MediaCacheEntry>* entries);
// Every row of a source file (the stored files stay: callers delete the
// paths they listed). Immediate answers 1 even when posting failed.
int MediaFileCache_DeleteFileEntries(const std::string& fileGuid);
int MediaFileCache_DeleteFileEntriesNow(const std::string& fileGuid);
// In place: with more than 50 volatile entries, removes the picture entries
// (row and stored file) among the less recently used half. Answers 1.
int MediaFileCache_Prune();

// A new query on the cache database's connection; null without one.
std::unique_ptr<CDBQuery> DB_NewCacheQuery();

// The pieces the operations above are made of.
[[nodiscard]] bool MediaFileCache_FindEntry(const std::string& fileGuid, const std::string& fileDate,
                                            const std::string& key, CT_DBFileCache& record);
[[nodiscard]] int MediaFileCache_TouchEntry(CT_DBFileCache& record);
[[nodiscard]] int MediaFileCache_ReadEntry(const std::string& fileGuid, const std::string& fileDate,
                                           const std::string& key, int64_t* length, char** data);
[[nodiscard]] int MediaFileCache_AddDataEntry(const std::string& type, const std::string& fileGuid,
                                              const std::string& fileDate, int64_t length, const char* data,
                                              const std::string& key, bool isVolatile);
[[nodiscard]] int MediaFileCache_AddFileEntry(const std::string& type, const std::string& fileGuid,
                                              const std::string& fileDate, const std::string& key,
                                              const std::string& sourcePath, bool isVolatile);
// Width and height of a picture entry's key; both 0 for other types and for
// a key that does not scan.
void MediaFileCache_ParseImageSize(const CT_DBFileCache& record, int* width, int* height);
// Most recently used first.
bool MediaFileCache_CompareLastUsed(const MediaCacheEntry& a, const MediaCacheEntry& b);
// Type folder + stored GUID + the type's extension; empty when the GUID is
// not a GUID text or no root is set. The file date is not used.
std::string MediaFileCache_MakeStoredPath(const std::string& storedFileGuid, const std::string& fileDate,
                                          const std::string& type);
const std::string& MediaFileCache_FolderForType(const std::string& type);
const char* MediaFileCache_ExtensionForType(const std::string& type);
