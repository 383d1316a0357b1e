/*
 * Decides whether a contact may see an album by the permission rows in the database.
 * GetPermitCarrierGuid first finds the album whose rows count, then CanContactAccessAlbumRecord
 * fetches them and stops at the first row that grants access. A failed step on the way answers
 * false, so access is denied.
 */
#include "database/albums/AlbumPermission.h"

#include "core/live/GlobalMemory.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/PermitEntry.h"
#include "database/tables/AlbumFlags.h"
#include "database/albums/AlbumTree.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/Tables.h"

#include <string>

namespace {

// Frees the fetched permission blocks however the walk ends.
struct PermitMap {
    CMapStringToPtr map;
    ~PermitMap() { GlobalFreeMapValues(map); }
};

} // namespace

bool GetPermitCarrierGuid(const CT_AlbumInfo* album, std::string& carrier)
{
    carrier.clear();
    if (!album)
        return false;
    if (DB_IsTopLevelAlbum(album) != 0) {
        carrier = album->AlbumGUID.GetValue();
        return true;
    }
    CT_AlbumInfo top;
    // Privacy is judged by the top-level album's record; the sub-album's own flags are not
    // consulted.
    if (DB_GetTopLevelAlbum(album, &top) == 0 || !IsPrivateAlbum(&top))
        return false;
    carrier = top.AlbumGUID.GetValue();
    return true;
}

bool CanContactAccessAlbumRecord(const CT_ContactBaseInfo* contact, const CT_AlbumInfo* album, bool directly,
                                 bool viaGroups)
{
    std::string carrier;
    if (!contact || !GetPermitCarrierGuid(album, carrier))
        return false;
    PermitMap permits;
    if (DB_FetchAlbumPermissions(carrier, &permits.map) == 0)
        return false;
    const std::string userGuid = contact->UserGUID.GetValue();
    // An empty UserGUID would otherwise equal an empty PermitGUID and grant access.
    if (userGuid.empty())
        return false;
    for (const auto& [key, value] : permits.map) {
        const auto* entry = static_cast<const PermitEntry*>(value);
        if (!entry)
            continue;
        const std::string permit(entry->PermitGuid());
        if (entry->isGroup != 0) {
            // A group row never falls through to the direct comparison, even when viaGroups is
            // false.
            if (viaGroups && DB_IsContactInGroup(permit, userGuid) != 0)
                return true;
        } else if (directly && permit == userGuid) {
            return true;
        }
    }
    return false;
}
