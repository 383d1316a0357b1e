#pragma once

#include <string>
#include <vector>

class CBaseCollection;
class CFilePtrList;
class CT_FileInfo;

// The media kinds a folder listing shows, as bits.
inline constexpr int kFolderPictures = 1;
inline constexpr int kFolderAudio = 2;
inline constexpr int kFolderVideo = 4;

// The two browsers that list disk folders differ in small points: the album
// file select browser keeps a known file's decode state and rotation and marks
// the albums of a changed file as updated.
enum class FolderBrowser { AlbumFileSelect, DiskFilePicker };

// Lists one disk folder into the collection as thumbnail objects, keyed by
// FileGUID, so that every file shown has its FileInfo row: new files get a
// row, files whose last-write time changed keep their FileGUID and get their
// row rewritten (size, date, picture size) with their cached thumbnails
// dropped, unchanged files write nothing. Hidden entries (a name starting
// with '.') and folders are passed over. The two maps are the browser's: the
// listing empties and fills them (disk files and the folder's rows, by name).
// False when the folder has no PathGUID, there is no session identity, or a
// row or object could not be added (what was added stays). The folder's rows
// are read in one database command and written in another, in one
// transaction; the caller waits for those alone. Not on the database thread.
bool ListFolderFiles(const std::string& folderPath, int wantedKinds, FolderBrowser browser, CFilePtrList& disk,
                     CFilePtrList& database, CBaseCollection& collection);

// The files of the GUIDs that have a FileInfo row and are not in the
// collection yet, added to it as thumbnail objects in the list's order; the
// rows are read in one database command. The number added.
int AddFileObjectsByGuid(const std::vector<std::string>& fileGuids, CBaseCollection& collection);

// The picture size and the media facts (duration, bit rate, kind) of the
// file at the path into the record; false when its picture does not open.
bool ReadFileFacts(const std::string& path, CT_FileInfo& record);

// The file's row into the record and the file's local path (empty when not
// known), in one command; false when the file has no row.
bool ReadFileRowAndPath(const std::string& fileGuid, CT_FileInfo& row, std::string& path);
// The picture size and media facts read from the file at the path into the
// record, whose row is then rewritten in one command; false when the path is
// empty, the picture does not open or the row could not be written.
bool WriteFileFacts(const std::string& path, CT_FileInfo& record);

// The FileGUID of the file object with the id in the collection; empty when
// there is none.
std::string FileGuidOf(const CBaseCollection& collection, int id);
