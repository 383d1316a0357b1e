#include "database/albums/MassAlbumUpdateCmd.h"

#include "core/live/BaseCollection.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/media/MediaFileCmds.h"
#include "database/tables/Tables.h"

#include <cstddef>
#include <utility>
#include <vector>

CMassAlbumUpdateCmd::CMassAlbumUpdateCmd(const std::vector<MassAlbumItem>* items, std::string albumGuid,
                                         CBaseCollection* collection)
    : CLiveCmd(kNoCullKey), m_items(items), m_albumGuid(std::move(albumGuid)), m_collection(collection)
{
}

int CMassAlbumUpdateCmd::Execute()
{
    if (!m_items || !m_collection)
        return 0;
    // The whole listing or none of it, also when the command runs before its
    // front-end's queued begin has opened the caller's level.
    const MainNestedTransaction whole;
    // A listing comes from a peer: a file whose row names another owner (this
    // user's own files, another member's) is neither rewritten nor linked.
    std::vector<bool> taken(m_items->size(), false);
    {
        const MainNestedTransaction pass;
        for (std::size_t i = 0; i < m_items->size(); ++i) {
            const CT_FileInfo* const record = (*m_items)[i].first;
            if (!record)
                continue;
            const std::string fileGuid = record->FileGUID.GetValue();
            CT_FileInfo stored;
            CGetFileInfoCmd lookup(fileGuid, &stored);
            (void)lookup.Execute();
            const bool known = !fileGuid.empty() && stored.FileGUID.GetValue() == fileGuid;
            if (known && stored.OwnerClientGUID.GetValue() != record->OwnerClientGUID.GetValue())
                continue;
            taken[i] = true;
            CUpdateOrAddFileCmd update(record, 0);
            (void)update.Execute();
            if (known && stored.Date.GetValue() != record->Date.GetValue()) {
                DB_DropDerivedDataNow(fileGuid);
                (void)m_collection->NotifyChanged(fileGuid.c_str());
            }
        }
    }
    {
        const MainNestedTransaction pass;
        for (std::size_t i = 0; i < m_items->size(); ++i) {
            const MassAlbumItem& item = (*m_items)[i];
            if (!taken[i])
                continue;
            const std::string fileGuid = item.first->FileGUID.GetValue();
            CAddFileToAlbumCmd link(m_albumGuid, fileGuid);
            (void)link.Execute();
            CAddOrUpdateTransGuidCmd trans(m_albumGuid, fileGuid, item.second);
            (void)trans.Execute();
        }
    }
    return 1;
}
