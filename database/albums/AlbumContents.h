#pragma once

#include <string>
#include <vector>

class CBaseCollection;
class CLiveCollection;
class CT_AlbumInfo;

// The composite functions over an album's contents (its AlbumToFiles rows):
// list its files, test membership, look the album up, add files to it or
// make it together with its files. All work on the main database. Functions
// that wait for the dispatcher answer false on the database thread itself,
// where they would wait for themselves.

// Queued: a begin, the collection form of CFetchFilesInAlbumCmd and a commit.
// The collection (and the changed flag, which may be null) must outlive the
// fetch: wait for the database before reading them. False for a null
// collection, when the begin could not be queued or the fetch not posted.
[[nodiscard]] bool DB_FetchFilesInAlbumEx(const std::string& albumGuid, CBaseCollection* collection,
                                          int* changed);
[[nodiscard]] bool DB_FetchFilesInAlbum(const std::string& albumGuid, CBaseCollection* collection);
// One command, waited for alone: true when the album's listing holds at
// least one file (files that the listing purges do not count).
[[nodiscard]] bool DB_AlbumHasFiles(const std::string& albumGuid);
// Immediate: true when the album links the file. GUID texts are stored in
// upper case, so a FileGUID in another case finds its link too.
[[nodiscard]] bool DB_IsFileInAlbum(const std::string& albumGuid, const std::string& fileGuid);
// Immediate: the album's row into the record; false for an empty GUID, a
// null record or a read that could not run, and false when there is no such
// album (the record keeps what it held).
[[nodiscard]] bool DB_FindAlbumByGuid(const std::string& albumGuid, CT_AlbumInfo* album);
// Immediate: the album's name into the out, which is cleared first; true
// when the album was found.
[[nodiscard]] bool DB_GetAlbumName(const std::string& albumGuid, std::string& name);

// One command in one transaction, waited for alone: one link per file object
// of the collection (in its order; objects that carry no file record are
// passed over) or per FileGUID of the list; a link that is there already is
// passed over. True once the command ran; false when it could not.
[[nodiscard]] bool DB_AddFilesToAlbum(const std::string& albumGuid, CLiveCollection* collection);
[[nodiscard]] bool DB_AddFileGuidsToAlbum(const std::string& albumGuid, const std::vector<std::string>* fileGuids);
// One command: the album's links replaced by one per FileGUID of the list.
// False for an empty album GUID, when the command could not run or the old
// links could not be removed (then none is added).
[[nodiscard]] bool DB_ReplaceAlbumFileGuids(const std::string& albumGuid, const std::vector<std::string>& fileGuids);
// The same command with the album row and its parent link first: false for a
// null album or collection, when the command could not run, and when the
// album's row could not be written (then no link is added either).
[[nodiscard]] bool DB_AddAlbumWithFiles(const CT_AlbumInfo* album, CLiveCollection* collection,
                                        const std::string& parentGuid);
[[nodiscard]] bool DB_AddAlbumWithFileGuids(const CT_AlbumInfo* album, const std::vector<std::string>* fileGuids,
                                            const std::string& parentGuid);

// One command: the album's FileGUIDs into the out (replaced), in no set order,
// or with orderByPath by the files' full local paths and then by FileGUID,
// so that files with equal paths (those without a local path have an empty
// one, first) are all listed in a stable order. True when the album's files
// could be read.
[[nodiscard]] bool DB_GetAlbumFileGuids(const std::string& albumGuid, std::vector<std::string>* fileGuids,
                                        bool orderByPath);
