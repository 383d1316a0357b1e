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
// Lists the album into a collection of its own and waits: true when it holds
// at least one file (files that the listing purges do not count).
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

// Queued between a begin and a commit, the commit queued once every row has
// run: one link per file object of the collection (in its order; objects
// that carry no file record are passed over) or per FileGUID of the list.
// True when the begin and every row were queued; the first refused row ends
// the adding, and the rows queued before it are still committed.
[[nodiscard]] bool DB_AddFilesToAlbum(const std::string& albumGuid, CLiveCollection* collection);
[[nodiscard]] bool DB_AddFileGuidsToAlbum(const std::string& albumGuid, const std::vector<std::string>* fileGuids);
// Waits: the album row and its parent link, then its files as above. False
// for a null album or collection, and when the album could not be queued
// (then nothing was).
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
