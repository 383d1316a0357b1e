#pragma once

#include <string>
#include <vector>

class CCacheStringToPtr;
class CFStringList;
class CMapStringToPtr;
class CT_AlbumInfo;

// The album tree (AParent rows) and the album permissions (APermit rows) of
// the main database, for windows, managers and workers. Every function runs
// its commands in the immediate form and waits for the database, so none may
// be called on the database thread. They answer 1 or 0; a command that could
// not be run answers 0, and a lookup that finds nothing answers 0 and leaves
// the caller's out record as it was.
//
// The sub-albums of a top-level album take its kind, rating and permissions:
// callers read those from DB_GetTopLevelAlbum's record when it answers 1.
//
// Walks up the tree remember the albums they passed, so a damaged tree that
// loops ends the walk instead of running it for ever.

// Each child album of the parent as a new record in the map under its
// AlbumGUID, unless the map holds that key already (its owner frees them).
// 0 also when a row could not be read: the map may then lack children.
[[nodiscard]] int DB_FetchAllChildren(const std::string& parentGuid, CCacheStringToPtr* children);
// The ChildGUIDs of the album appended to the list.
[[nodiscard]] int DB_FetchChildAlbumGuids(const std::string& albumGuid, CFStringList* guids);
// The same into out, appended (also after a fetch that failed); 0 for a null out.
[[nodiscard]] int DB_GetChildAlbumGuids(const std::string& albumGuid, std::vector<std::string>* out);

// 1 when some album names the album as its parent.
[[nodiscard]] int DB_HasChildAlbums(const CT_AlbumInfo* album);
// 1 when the album hangs directly below the album-tree root.
[[nodiscard]] int DB_IsTopLevelAlbum(const CT_AlbumInfo* album);
[[nodiscard]] int DB_IsTopLevelAlbumGuid(const std::string& albumGuid);

// The ParentGUID of the album's tree row (the root id for a top-level
// album); out is cleared first. 1 when the album has a tree row.
[[nodiscard]] int DB_GetParentAlbumGuid(const std::string& childGuid, std::string* parentGuid);
// The parent album's row read into parent; 0 for a top-level album, an album
// without a tree row and a parent without an album row.
[[nodiscard]] int DB_GetParentAlbum(const std::string& childGuid, CT_AlbumInfo* parent);
// The highest ancestor of the album that has an album row (the one directly
// below the root in a whole tree) read into top: 1 when the album has a
// parent. 0 with top untouched for a top-level album, and for an album whose
// ancestors loop (it has no top-level album).
[[nodiscard]] int DB_FindTopLevelAlbum(const std::string& albumGuid, CT_AlbumInfo* top);
[[nodiscard]] int DB_GetTopLevelAlbum(const CT_AlbumInfo* album, CT_AlbumInfo* top);
// The AlbumGUID of that ancestor; empty when the album has none.
[[nodiscard]] int DB_GetTopLevelAlbumGuid(const std::string& albumGuid, std::string* topGuid);

// Moves the child below the parent (the root id for the top level): its tree
// rows are replaced by one (CSetAlbumParentCmd). 1 when moved; 0 for an empty
// GUID, when the rows could not be written, and, leaving the tree as it was,
// when the parent is the child itself or lies below it (that would cut the
// child and its sub-albums off the tree in a loop).
[[nodiscard]] int DB_SetAlbumParent(const std::string& parentGuid, const std::string& childGuid);
// Deletes the album together with the albums below it (CDeleteAlbumCmd) and
// their permissions: sub-albums are never left without a parent. 0 for an
// empty GUID or the root id.
[[nodiscard]] int DB_DeleteAlbum(const std::string& albumGuid);
// The same for several albums in one command, for threads that may wait for
// one command only: the number of albums deleted.
[[nodiscard]] int DB_DeleteAlbums(const std::vector<std::string>& albumGuids);

// The permissions of one album.
[[nodiscard]] int DB_DeleteAlbumPermissions(const std::string& albumGuid);
// The album's permissions as PermitEntry blocks under their PermitGUIDs (freed
// by the map's owner with GlobalFreeMapValues).
[[nodiscard]] int DB_FetchAlbumPermissions(const std::string& albumGuid, CMapStringToPtr* permits);
// 1 when the contact or group has a permission row on the album.
[[nodiscard]] int DB_HasAlbumPermit(const std::string& albumGuid, const std::string& permitGuid);
// Grants the permission unless it is there already (an existing row keeps its
// IsGroup). 1 when present or added; 0 for an empty GUID.
[[nodiscard]] int DB_AddAlbumPermit(int isGroup, const std::string& albumGuid, const std::string& permitGuid);
