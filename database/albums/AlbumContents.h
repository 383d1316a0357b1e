#pragma once

#include <string>
#include <vector>

class CT_AlbumInfo;

// The composite functions over an album's contents (its AlbumToFiles rows):
// list its files, look the album up, add files to it or make it together
// with its files. All work on the main database. Functions
// that wait for the dispatcher answer false on the database thread itself,
// where they would wait for themselves.

// One command, waited for alone: true when the album's listing holds at
// least one file (files that the listing purges do not count).
[[nodiscard]] bool DB_AlbumHasFiles(const std::string& albumGuid);
// Immediate: the album's row into the record; false for an empty GUID, a
// null record or a read that could not run, and false when there is no such
// album (the record keeps what it held).
[[nodiscard]] bool DB_FindAlbumByGuid(const std::string& albumGuid, CT_AlbumInfo* album);

// One command in one transaction, waited for alone: one link per FileGUID of
// the list; a link that is there already is passed over. True once the
// command ran; false when it could not.
[[nodiscard]] bool DB_AddFileGuidsToAlbum(const std::string& albumGuid, const std::vector<std::string>* fileGuids);
// One command: the album's links replaced by one per FileGUID of the list.
// False for an empty album GUID, when the command could not run or the old
// links could not be removed (then none is added).
[[nodiscard]] bool DB_ReplaceAlbumFileGuids(const std::string& albumGuid, const std::vector<std::string>& fileGuids);
// The same command with the album row and its parent link first: false for a
// null album or list, when the command could not run, and when the album's
// row could not be written (then no link is added either).
[[nodiscard]] bool DB_AddAlbumWithFileGuids(const CT_AlbumInfo* album, const std::vector<std::string>* fileGuids,
                                            const std::string& parentGuid);

// One command: the album's FileGUIDs into the out (replaced), in no set order,
// or with orderByPath by the files' full local paths and then by FileGUID,
// so that files with equal paths (those without a local path have an empty
// one, first) are all listed in a stable order. True when the album's files
// could be read.
[[nodiscard]] bool DB_GetAlbumFileGuids(const std::string& albumGuid, std::vector<std::string>* fileGuids,
                                        bool orderByPath);
