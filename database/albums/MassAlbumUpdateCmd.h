#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CBaseCollection;
class CT_FileInfo;

// One file of a remote album's listing: its file record (the one the
// picture side's thumbnail object carries) and its TransGUID in the album.
// A file without a live object needs no record of its own: a null record
// has the command's filler write the file's row into the command's record.
using MassAlbumItem = std::pair<const CT_FileInfo*, std::string>;
// Writes the row of the file of the item at the index into the record. The
// command hands the same record to every such item: it holds the row of the
// item before.
using MassAlbumFiller = std::function<void(std::size_t index, CT_FileInfo& record)>;

// Brings the main database in line with a remote album's listing: every
// file's FileInfo row added (no LocalFiles row) or updated, and linked to the
// album with its TransGUID, in one transaction. A file whose
// stored row names another OwnerClientGUID than the listing's record is left
// alone: a peer never rewrites nor links this user's or another member's files. A known file whose Date changed
// loses its derived data and is reported changed in the collection. The
// items, the collection and what the filler reads stay the caller's and must
// outlive the command.
// 1, or 0 for a null list or collection; the inner commands' results are not
// looked at.
class CMassAlbumUpdateCmd : public CDatabaseCmd {
public:
    CMassAlbumUpdateCmd(const std::vector<MassAlbumItem>* items, std::string albumGuid,
                        CBaseCollection* collection, MassAlbumFiller filler = {});
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    const std::vector<MassAlbumItem>* m_items;
    std::string m_albumGuid;
    CBaseCollection* m_collection;
    MassAlbumFiller m_filler;
};
