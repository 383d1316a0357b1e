#pragma once

#include "core/threads/LiveCmd.h"

#include <string>
#include <utility>
#include <vector>

class CBaseCollection;
class CT_FileInfo;

// One file of a remote album's listing: its file record (the one the
// picture side's thumbnail object carries) and its TransGUID in the album.
using MassAlbumItem = std::pair<const CT_FileInfo*, std::string>;

// Brings the main database in line with a remote album's listing: every
// file's FileInfo row added (no LocalFiles row) or updated, and linked to the
// album with its TransGUID, in one transaction. A file whose
// stored row names another OwnerClientGUID than the listing's record is left
// alone: a peer never rewrites nor links this user's or another member's files. A known file whose Date changed
// loses its derived data and is reported changed in the collection. The
// items and the collection stay the caller's and must outlive the command.
// 1, or 0 for a null list or collection; the inner commands' results are not
// looked at.
class CMassAlbumUpdateCmd : public CLiveCmd {
public:
    CMassAlbumUpdateCmd(const std::vector<MassAlbumItem>* items, std::string albumGuid,
                        CBaseCollection* collection);
    [[nodiscard]] int Execute() override;

private:
    const std::vector<MassAlbumItem>* m_items;
    std::string m_albumGuid;
    CBaseCollection* m_collection;
};
