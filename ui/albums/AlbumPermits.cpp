/*
 * Moves a private access list between the album's permission rows and a selection. Loading gathers
 * the entries and the group names on the database side, then looks up the contacts' names among
 * the live objects; saving deletes the old rows and adds new ones for a private album.
 */
#include "ui/albums/AlbumPermits.h"

#include "core/live/BaseCollection.h"
#include "core/live/GlobalMemory.h"
#include "core/live/LiveObject.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/PermitEntry.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/AlbumTreeCmds.h"
#include "database/dispatch/DbCall.h"
#include "database/people/ContactCmds.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/RecordDisplayNames.h"
#include "database/tables/Tables.h"
#include "ui/albums/PrivateAccessSelection.h"

#include <optional>
#include <utility>
#include <vector>

bool LoadAlbumPermits(const std::string& albumGuid, CPrivateAccessSelection& selection)
{
    // The rows and their groups' names, read together.
    const std::optional<std::vector<PrivateAccessEntry>> read = DB_Call([&albumGuid](CLiveDB& database) {
        CMapStringToPtr permits;
        CFetchAlbumPermissionsCmd fetch(albumGuid, &permits);
        (void)fetch.Execute(database);
        std::vector<PrivateAccessEntry> entries;
        for (const auto& [key, value] : permits) {
            const auto* permit = static_cast<const PermitEntry*>(value);
            PrivateAccessEntry entry{std::string(), std::string(permit->PermitGuid()), permit->isGroup != 0};
            if (entry.isGroup) {
                // A fresh record for each group, so a failed lookup leaves the name empty instead
                // of repeating the one before.
                CT_DistributionGroupList group;
                CGetGroupFromGuidCmd name(entry.memberGuid, &group);
                if (name.Execute(database) != 0)
                    entry.name = group.GroupName.GetValue();
            }
            entries.push_back(std::move(entry));
        }
        // The map's values have to be freed by hand; the entries outlive them because they hold
        // their own copies of the guids.
        GlobalFreeMapValues(permits);
        return entries;
    });
    if (!read)
        return false;
    for (PrivateAccessEntry entry : *read) {
        if (!entry.isGroup) {
            CLiveObjectPtr<CLiveObject> contact;
            contact.Attach(FindContactObject(entry.memberGuid.c_str()));
            if (auto* object = dynamic_cast<CLiveContactObject*>(contact.get()); object && object->GetTableRecord())
                entry.name = GetContactRecordDisplayName(object->GetTableRecord());
        }
        selection.Add(std::move(entry));
    }
    return true;
}

bool SaveAlbumPermits(const std::string& albumGuid, const CPrivateAccessSelection& selection)
{
    bool saved = DB_DeleteAlbumPermissions(albumGuid) != 0;
    CT_AlbumInfo album;
    // The kind is read from the database, so a caller that changes it must write the album's row
    // before calling this.
    if (!DB_FindAlbumByGuid(albumGuid, &album) || !IsPrivateAlbum(&album))
        return saved;
    // One entry that cannot be written must not cost the others their access.
    for (const PrivateAccessEntry& entry : selection.Entries())
        if (DB_AddAlbumPermit(entry.isGroup ? 1 : 0, albumGuid, entry.memberGuid) == 0)
            saved = false;
    // With three entries and a failure on the second, the first and third are still added and the
    // answer is false. A failed delete does not stop the adds either.
    return saved;
}
