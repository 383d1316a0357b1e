#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>

class CCacheStringToPtr;
class CFStringList;
class CMapStringToPtr;

// Commands on the album tree (AParent) and the album permissions (APermit)
// of the main database. They hold the caller's map or list without owning
// it; the caller reads it after waiting for the database. A null map or list
// ends a command with 0 and no database access.

// Every child album of the parent, as a new album record (the row's values;
// empty when the child has no AlbumInfo row) stored in the map under the
// ChildGUID as an object (ObjectAs<CT_AlbumInfo> reads it). A child already in
// the map keeps its record; the map's owner frees the records. 0 when a row
// could not be read: the map may then lack children that exist.
class CFetchAllChildrenCmd : public CDatabaseCmd {
public:
    CFetchAllChildrenCmd(std::string parentGuid, CCacheStringToPtr* children);
    int Execute(CLiveDB& database) override;

private:
    CCacheStringToPtr* m_children;
    std::string m_parentGuid;
};

// Appends the ChildGUID of every child album of the parent to the list, in
// row order.
class CFetchAllChildGuidsCmd : public CDatabaseCmd {
public:
    CFetchAllChildGuidsCmd(std::string parentGuid, CFStringList* guids);
    int Execute(CLiveDB& database) override;

private:
    std::string m_parentGuid;
    CFStringList* m_guids;
};

// Stores one PermitEntry (core/live/PermitEntry.h) per permission row of the
// album in the map under its PermitGUID, the name left empty; an entry the
// map held under that key is freed. The map's owner frees the entries with
// GlobalFreeMapValues.
class CFetchAlbumPermissionsCmd : public CDatabaseCmd {
public:
    CFetchAlbumPermissionsCmd(std::string albumGuid, CMapStringToPtr* permits);
    int Execute(CLiveDB& database) override;

private:
    std::string m_albumGuid;
    CMapStringToPtr* m_permits;
};

// Deletes the album and, with it, every album below it in the tree: their
// AlbumInfo, AlbumToFiles and AParent rows, and the APermit rows of the
// albums below (the caller deletes the album's own permissions). FileInfo
// rows stay. The albums are deleted from the leaves up, so a delete that
// fails leaves a smaller tree that is still whole. 0 for an empty GUID or
// the tree's root id (which would take every album), or when a step fails.
class CDeleteAlbumCmd : public CDatabaseCmd {
public:
    explicit CDeleteAlbumCmd(std::string albumGuid);
    int Execute(CLiveDB& database) override;

private:
    std::string m_albumGuid;
};
