#pragma once

#include <string>
#include <vector>

class CBaseCollection;
class CT_AlbumInfo;

// Queued album work on the main database: each function posts one command
// and returns true when it was queued (false for a refused argument or when
// the dispatcher is not running). The record, collection or list must stay
// alive until the command has run; callers wait for the database
// (WaitForDatabaseIdle) before they read it.

// The album row and its AParent row under the parent GUID.
[[nodiscard]] bool DB_AddAlbumInfo(const CT_AlbumInfo* record, const std::string& parentGuid);
// Every album of the user and machine added to the collection.
[[nodiscard]] bool DB_FetchAlbums(const std::string& userGuid, const std::string& machineGuid,
                                  CBaseCollection* collection);
// The AlbumGUIDs of the user's and machine's top-level albums appended to the
// list; a null list is refused.
[[nodiscard]] bool DB_FetchRootAlbumGuids(const std::string& userGuid, const std::string& machineGuid,
                                          std::vector<std::string>* guids);
// The album row of the GUID read into the record (left as it was when none).
[[nodiscard]] bool DB_GetAlbumInfoFromAlbumGuid(const std::string& albumGuid, CT_AlbumInfo* record);
// The record written over the row of its own AlbumGUID.
[[nodiscard]] bool DB_UpdateAlbumInfo(const CT_AlbumInfo* record);
// The first local album of the name copied into the record (left as it was
// when none).
[[nodiscard]] bool DB_GetNamedAlbumInfo(const std::string& albumName, CT_AlbumInfo* record);
