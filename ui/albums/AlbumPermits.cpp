#include "ui/albums/AlbumPermits.h"

#include "core/live/GlobalMemory.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/PermitEntry.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumTree.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/Tables.h"
#include "ui/albums/PrivateAccessSelection.h"

bool LoadAlbumPermits(const std::string& albumGuid, CPrivateAccessSelection& selection)
{
    CMapStringToPtr permits;
    const bool read = DB_FetchAlbumPermissions(albumGuid, &permits) != 0;
    for (const auto& [key, value] : permits) {
        const auto* permit = static_cast<const PermitEntry*>(value);
        selection.Add({std::string(), std::string(permit->PermitGuid()), permit->isGroup != 0});
    }
    GlobalFreeMapValues(permits);
    return read;
}

bool SaveAlbumPermits(const std::string& albumGuid, const CPrivateAccessSelection& selection)
{
    bool saved = DB_DeleteAlbumPermissions(albumGuid) != 0;
    CT_AlbumInfo album;
    if (!DB_FindAlbumByGuid(albumGuid, &album) || !IsPrivateAlbum(&album))
        return saved;
    // One entry that cannot be written must not cost the others their access.
    for (const PrivateAccessEntry& entry : selection.Entries())
        if (DB_AddAlbumPermit(entry.isGroup ? 1 : 0, albumGuid, entry.memberGuid) == 0)
            saved = false;
    return saved;
}
