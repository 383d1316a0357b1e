#pragma once

#include <string>

class CFStringList;
class CMapStringToPtr;

// Immediate album-tree and permission work on the main database: each
// function runs one command and answers 1 once it has run, 0 when it could
// not be run (no dispatcher, or called on the database thread). A command's
// own failure shows only as an empty map or list.

// The ChildGUIDs of the parent appended to the list.
[[nodiscard]] int DB_FetchAParentChildGuids(const std::string& parentGuid, CFStringList* guids);
// Every permission of the album.
[[nodiscard]] int DB_DeleteAPermitsOfAlbum(const std::string& albumGuid);
// The permissions of the album as PermitEntry blocks under their PermitGUIDs.
[[nodiscard]] int DB_FetchAPermitsOfAlbum(const std::string& albumGuid, CMapStringToPtr* permits);
