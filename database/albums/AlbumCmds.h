#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>
#include <vector>

class CBaseCollection;
class CT_AlbumInfo;

// The album-tree root id: an album whose AParent row names it as parent is a
// top-level album.
inline constexpr const char* kAlbumRootGuid = "00000000000000000000000000000000";

// Commands on the album rows of the main database (AlbumInfo and its AParent
// row). They hold the caller's record, collection or list without owning it;
// the caller reads the outcome after waiting for the database. Execute
// answers 0 for a null record, collection or list and for an empty GUID,
// without touching the database.

// INSERT of the album row, then of its AParent row under the parent; no
// AParent row when the album row was refused. 1 when both ran.
class CAddAlbumInfoCmd : public CDatabaseCmd {
public:
    CAddAlbumInfoCmd(const CT_AlbumInfo* record, std::string parentGuid);
    int Execute(CLiveDB& database) override;

private:
    const CT_AlbumInfo* m_record;
    std::string m_parentGuid;
};

// Every album of one user and machine, each as a new album live object added
// to the collection (which owns it, the object owning its record). Objects
// added before a failed read stay.
class CFetchAlbumsCmd : public CDatabaseCmd {
public:
    CFetchAlbumsCmd(std::string userGuid, std::string machineGuid, CBaseCollection* collection);
    int Execute(CLiveDB& database) override;

private:
    std::string m_userGuid;
    std::string m_machineGuid;
    CBaseCollection* m_collection;
};

// Appends the AlbumGUID of every top-level album of one user and machine to
// the list.
class CFetchRootAlbumsCmd : public CDatabaseCmd {
public:
    CFetchRootAlbumsCmd(std::string userGuid, std::string machineGuid, std::vector<std::string>* guids);
    int Execute(CLiveDB& database) override;

private:
    std::string m_userGuid;
    std::string m_machineGuid;
    std::vector<std::string>* m_guids;
};

// The first album of one user and machine (in the order of their rows)
// that hangs directly below the parent (kAlbumRootGuid for a top-level
// album) and whose name equals the given one exactly, letter case included,
// read into the record; with none the record stays as it was and the answer
// is still 1. A scan or a watched folder reuses only such an album, never a
// contact's or a sub-album of the same name.
class CGetOwnChildAlbumByNameCmd : public CDatabaseCmd {
public:
    CGetOwnChildAlbumByNameCmd(std::string userGuid, std::string machineGuid, std::string parentGuid,
                               std::string albumName, CT_AlbumInfo* record);
    int Execute(CLiveDB& database) override;

private:
    std::string m_userGuid;
    std::string m_machineGuid;
    std::string m_parentGuid;
    std::string m_albumName;
    CT_AlbumInfo* m_record;
};

// The album row of the AlbumGUID read into the record; with no such row the
// record stays as it was and the answer is still 1.
class CGetAlbumInfoFromAlbumGuidCmd : public CDatabaseCmd {
public:
    CGetAlbumInfoFromAlbumGuidCmd(std::string albumGuid, CT_AlbumInfo* record);
    int Execute(CLiveDB& database) override;

private:
    std::string m_albumGuid;
    CT_AlbumInfo* m_record;
};

// Writes the record over the row of its own AlbumGUID (none matching is a
// success).
class CUpdateAlbumInfoCmd : public CDatabaseCmd {
public:
    explicit CUpdateAlbumInfoCmd(const CT_AlbumInfo* record);
    int Execute(CLiveDB& database) override;

private:
    const CT_AlbumInfo* m_record;
};

// Copies the first local album of the name into the record; with none the
// record stays as it was and the answer is still 1.
class CGetNamedAlbumInfoCmd : public CDatabaseCmd {
public:
    CGetNamedAlbumInfoCmd(std::string albumName, CT_AlbumInfo* record);
    int Execute(CLiveDB& database) override;

private:
    std::string m_albumName;
    CT_AlbumInfo* m_record;
};
