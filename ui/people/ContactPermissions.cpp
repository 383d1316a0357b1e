/*
 * Replaces the albums that one contact or group may see, then tells those concerned. All database
 * work runs in a single DB_Call, which hands back the newly granted albums; the notices go out
 * afterwards on the calling side. With old albums A and B and a new list B, C, C, the rows end as
 * B and C and only C is announced.
 */
#include "ui/people/ContactPermissions.h"

#include "core/text/Guid.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/GenericCmds.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "ui/albums/AlbumAccess.h"

#include <memory>
#include <optional>
#include <set>

namespace {

// The row's own values are compared too, so a nonzero result alone does not count as a permit.
bool HasPermit(CLiveDB& database, const std::string& albumGuid, const std::string& permitGuid)
{
    CT_APermit row;
    CSimpleSelect2Cmd select(&row, &row.AlbumGUID, albumGuid, &row.PermitGUID, permitGuid);
    return select.Execute(database) != 0 && row.AlbumGUID.GetValue() == albumGuid &&
           row.PermitGUID.GetValue() == permitGuid;
}

} // namespace

bool CommitContactPermissions(const std::string& permitGuid, bool isGroup, const std::vector<std::string>& albumGuids)
{
    if (!IsValidGuidString(permitGuid))
        return false;
    // The albums new to the permit, read before their rows are written.
    const std::optional<std::vector<std::unique_ptr<CT_AlbumInfo>>> granted = DB_Call([&](CLiveDB& database) {
        std::vector<std::unique_ptr<CT_AlbumInfo>> fresh;
        std::set<std::string> seen;
        for (const std::string& albumGuid : albumGuids) {
            // Must run before the old rows are deleted, since those rows tell a new grant from a
            // kept one. The set drops an album listed twice, which would otherwise be announced
            // twice.
            if (!seen.insert(albumGuid).second || HasPermit(database, albumGuid, permitGuid))
                continue;
            auto album = std::make_unique<CT_AlbumInfo>();
            CGetAlbumInfoFromAlbumGuidCmd read(albumGuid, album.get());
            // An album whose record cannot be read is only left out of the notices; its permit row
            // is still written below.
            if (read.Execute(database) != 0 && album->AlbumGUID.GetValue() == albumGuid)
                fresh.push_back(std::move(album));
        }
        const CT_APermit old;
        CSimpleDeleteCmd clear(&old, &old.PermitGUID, permitGuid);
        (void)clear.Execute(database);
        for (const std::string& albumGuid : albumGuids) {
            // The old rows were cleared above, so a permit found now normally comes from an
            // earlier turn of this loop.
            if (albumGuid.empty() || HasPermit(database, albumGuid, permitGuid)) // listed twice
                continue;
            CT_APermit row;
            row.AlbumGUID.SetValue(albumGuid);
            row.PermitGUID.SetValue(permitGuid);
            row.IsGroup.Set(isGroup);
            CSimpleAddCmd add(&row);
            (void)add.Execute(database);
        }
        return fresh;
    });
    if (!granted)
        return false;
    // Told once the rows are there, so that a contact that looks at once sees the album.
    if (!isGroup) {
        for (const std::unique_ptr<CT_AlbumInfo>& album : *granted)
            (void)TellContactOfAlbum(permitGuid, *album); // one out of reach sees it when it next looks
    }
    CAlbumManager::NotifyContactsIfOnline();
    return true;
}
