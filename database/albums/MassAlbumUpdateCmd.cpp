#include "database/albums/MassAlbumUpdateCmd.h"

#include "core/live/BaseCollection.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/media/MediaFileCmds.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr const char* kStoredSql = "SELECT OwnerClientGUID, Date FROM FileInfo WHERE FileGUID = ?";

} // namespace

CMassAlbumUpdateCmd::CMassAlbumUpdateCmd(const std::vector<MassAlbumItem>* items, std::string albumGuid,
                                         CBaseCollection* collection, MassAlbumFiller filler)
    : m_items(items), m_albumGuid(std::move(albumGuid)), m_collection(collection), m_filler(std::move(filler))
{
}

int CMassAlbumUpdateCmd::Execute(CLiveDB& database)
{
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    // One query per table inserted into, each keeping its statement for the
    // next row.
    const std::unique_ptr<CDBQuery> fileRows = database.NewQuery();
    const std::unique_ptr<CDBQuery> linkRows = database.NewQuery();
    if (!m_items || !m_collection || !query || !fileRows || !linkRows)
        return 0;
    // The whole listing or none of it: one nesting level, inside the
    // worker's batch when there is one.
    const MainNestedTransaction whole(database);
    CT_AlbumToFiles link;
    link.AlbumGUID.SetValue(m_albumGuid);
    CT_FileInfo filled; // the row of each item without a record of its own
    for (std::size_t index = 0; index < m_items->size(); ++index) {
        const MassAlbumItem& item = (*m_items)[index];
        const CT_FileInfo* record = item.first;
        if (!record && m_filler) {
            m_filler(index, filled);
            record = &filled;
        }
        const std::string fileGuid = record ? record->FileGUID.GetValue() : std::string();
        if (fileGuid.empty())
            continue;
        // A file new to this client is written at once; only a row that is
        // there already (the insert refused by the FileGUID's unique index)
        // is read, and its owner and date decide.
        if (!fileRows->Insert(*record)
            && query->OpenCursorWith(kStoredSql, {fileGuid}) && query->NextRow(nullptr)) {
            // A listing comes from a peer: a file whose row names another
            // owner (this user's own files, another member's) is neither
            // rewritten nor linked.
            if (query->CursorText(0) != record->OwnerClientGUID.GetValue())
                continue;
            const bool redated = query->CursorText(1) != record->Date.GetValue();
            (void)database.Update(*record, &record->FileGUID, fileGuid);
            if (redated) {
                DB_DropDerivedDataNow(fileGuid);
                (void)m_collection->NotifyChanged(fileGuid.c_str());
            }
        }
        link.FileGUID.SetValue(fileGuid);
        (void)linkRows->Insert(link); // fails only for a link that is there already
        CAddOrUpdateTransGuidCmd trans(m_albumGuid, fileGuid, item.second);
        (void)trans.Execute(database);
    }
    return 1;
}
