/*
 * Reads and changes the album tree and the album permissions by running database commands and
 * waiting for each. The tree is a set of rows pairing a ChildGUID with a ParentGUID, where a
 * top-level album has kAlbumRootGuid as parent. Single-row lookups select into a local row and
 * then compare its key, and DB_GetParentAlbum builds on them to read one step up. WalkToTop
 * repeats that step, and the top-level lookups all go through it.
 */
#include "database/albums/AlbumTree.h"

#include "core/text/StringList.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumTreeCmds.h"
#include "database/albums/AlbumTreeFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/GenericCmds.h"
#include "database/tables/LiveDB.h"
#include "database/albums/SetAlbumParentCmd.h"
#include "database/tables/Tables.h"

#include <memory>
#include <set>
#include <utility>

namespace {

std::string GuidOf(const CT_AlbumInfo* album)
{
    // A null album becomes an empty GUID, which the callers answer with 0.
    return album ? album->AlbumGUID.GetValue() : std::string();
}

// The first tree row naming the album as child; false when it has none or
// the select could not be run.
bool ReadParentLink(const std::string& childGuid, CT_AParent& link)
{
    if (childGuid.empty())
        return false;
    CSimpleSelectCmd select(&link, &link.ChildGUID, childGuid);
    // A select that ran may still have found nothing, so the key in the row is compared to tell a
    // hit from a miss.
    return RunDbCommandNow(select) && link.ChildGUID.GetValue() == childGuid;
}

// Whether the album hangs below the root; false when the select could not be
// run.
bool SelectRootLink(const std::string& albumGuid, bool& topLevel)
{
    CT_AParent link;
    CSimpleSelect2Cmd select(&link, &link.ChildGUID, albumGuid, &link.ParentGUID, kAlbumRootGuid);
    if (!RunDbCommandNow(select))
        return false;
    // No matching row leaves topLevel false while the function still answers true; false is kept
    // for a select that did not run.
    topLevel = link.ParentGUID.GetValue() == kAlbumRootGuid;
    return true;
}

// Walks up from the album, one parent album at a time, and copies the highest
// one read into top. The albums passed are remembered: an album met twice
// means the tree loops, and such an album has no top-level album.
int WalkToTop(const std::string& albumGuid, CT_AlbumInfo* top)
{
    if (albumGuid.empty() || !top)
        return 0;
    // The starting album counts as passed, so a loop back to it is caught too. With A below B and
    // B below A, a walk from A reads B, then A again, and ends with 0 and top untouched.
    std::set<std::string> passed{albumGuid};
    std::unique_ptr<CT_AlbumInfo> highest;
    std::string current = albumGuid;
    for (;;) {
        // Each step reads into a new record, so a read that fails cannot spoil the highest album
        // found so far.
        auto parent = std::make_unique<CT_AlbumInfo>();
        // The usual end of the walk. For C below B below A below the root, it reads B, then A,
        // then stops because A's parent is the root, and A is copied to top.
        if (!DB_GetParentAlbum(current, parent.get()))
            break;
        current = parent->AlbumGUID.GetValue();
        if (!passed.insert(current).second)
            return 0;
        highest = std::move(parent);
    }
    // Still null when not even one parent was read, as for a top-level album, and then the answer
    // is 0.
    return highest && highest->CopyTo(*top) ? 1 : 0;
}

} // namespace

int DB_FetchAllChildren(const std::string& parentGuid, CCacheStringToPtr* children)
{
    CFetchAllChildrenCmd command(parentGuid, children);
    // Returns the command's own result, so a child row that could not be read shows as 0.
    return RunDbCommandNowResult(command);
}

int DB_FetchChildAlbumGuids(const std::string& albumGuid, CFStringList* guids)
{
    return DB_FetchAParentChildGuids(albumGuid, guids);
}

int DB_GetChildAlbumGuids(const std::string& albumGuid, std::vector<std::string>* out)
{
    if (!out)
        return 0;
    CGuidList guids;
    // The result is kept and returned after the copy, so a fetch that failed partway still passes
    // on the GUIDs it gathered.
    const int fetched = DB_FetchChildAlbumGuids(albumGuid, &guids);
    (void)CopyGuidListToStrings(guids, *out); // the count is not the answer
    return fetched;
}

int DB_HasChildAlbums(const CT_AlbumInfo* album)
{
    const std::string guid = GuidOf(album);
    if (guid.empty())
        return 0;
    CT_AParent link;
    // One row with this ParentGUID is enough, so the children are not counted.
    CSimpleSelectCmd select(&link, &link.ParentGUID, guid);
    return RunDbCommandNow(select) && link.ParentGUID.GetValue() == guid ? 1 : 0;
}

int DB_IsTopLevelAlbum(const CT_AlbumInfo* album)
{
    return DB_IsTopLevelAlbumGuid(GuidOf(album));
}

int DB_IsTopLevelAlbumGuid(const std::string& albumGuid)
{
    bool topLevel = false;
    return !albumGuid.empty() && SelectRootLink(albumGuid, topLevel) && topLevel ? 1 : 0;
}

int DB_GetParentAlbumGuid(const std::string& childGuid, std::string* parentGuid)
{
    if (!parentGuid)
        return 0;
    parentGuid->clear();
    CT_AParent link;
    if (!ReadParentLink(childGuid, link))
        return 0;
    *parentGuid = link.ParentGUID.GetValue();
    return 1;
}

int DB_GetParentAlbum(const std::string& childGuid, CT_AlbumInfo* parent)
{
    if (!parent)
        return 0;
    CT_AParent link;
    if (!ReadParentLink(childGuid, link))
        return 0;
    const std::string parentGuid = link.ParentGUID.GetValue();
    // The root id marks the top of the tree and is not looked up as an album; this is what ends
    // WalkToTop in a whole tree.
    if (parentGuid.empty() || parentGuid == kAlbumRootGuid)
        return 0;
    CGetAlbumInfoFromAlbumGuidCmd read(parentGuid, parent);
    if (!RunDbCommandNow(read))
        return 0;
    const std::string readGuid = parent->AlbumGUID.GetValue();
    // The GUID read back must be the one asked for, which rules out a link to a parent without an
    // album row.
    return !readGuid.empty() && readGuid == parentGuid ? 1 : 0;
}

int DB_FindTopLevelAlbum(const std::string& albumGuid, CT_AlbumInfo* top)
{
    return WalkToTop(albumGuid, top);
}

int DB_GetTopLevelAlbum(const CT_AlbumInfo* album, CT_AlbumInfo* top)
{
    return album ? WalkToTop(GuidOf(album), top) : 0;
}

int DB_GetTopLevelAlbumGuid(const std::string& albumGuid, std::string* topGuid)
{
    CT_AlbumInfo top;
    const int found = DB_FindTopLevelAlbum(albumGuid, &top);
    // Written on failure as well: top is then still empty, so an old value in topGuid does not
    // survive.
    if (topGuid)
        *topGuid = top.AlbumGUID.GetValue();
    return found;
}

int DB_SetAlbumParent(const std::string& parentGuid, const std::string& childGuid)
{
    // The command reports through this variable, which is read only after the wait. It starts at 0
    // so that a command that changes nothing counts as not moved.
    int moved = 0;
    CSetAlbumParentCmd command(parentGuid, childGuid, &moved);
    return RunDbCommandNow(command) ? moved : 0;
}

int DB_DeleteAlbum(const std::string& albumGuid)
{
    // The command refuses these GUIDs too, but the check here also keeps them from the permission
    // delete below.
    if (albumGuid.empty() || albumGuid == kAlbumRootGuid)
        return 0;
    CDeleteAlbumCmd remove(albumGuid);
    if (!RunDbCommandNow(remove))
        return 0;
    // The command removes the permissions of the albums below but not those of the album itself,
    // so they are deleted here, once it has run.
    return DB_DeleteAlbumPermissions(albumGuid);
}

int DB_DeleteAlbums(const std::vector<std::string>& albumGuids)
{
    // Capturing the list by reference relies on DB_Call waiting for the result. If the call could
    // not be run there is no value, and the answer is 0.
    return DB_Call([&albumGuids](CLiveDB& database) {
               int deleted = 0;
               const CT_APermit permit;
               for (const std::string& albumGuid : albumGuids) {
                   CDeleteAlbumCmd remove(albumGuid);
                   // Executed directly because this code already runs on the database thread,
                   // where posting a command and waiting would wait for itself. An album that
                   // fails is skipped and not counted, and the rest still get their turn.
                   if (remove.Execute(database) == 0)
                       continue;
                   (void)DB_DeleteRecordsNow(database, &permit, &permit.AlbumGUID, albumGuid);
                   ++deleted;
               }
               return deleted;
           })
        .value_or(0);
}

int DB_DeleteAlbumPermissions(const std::string& albumGuid)
{
    return DB_DeleteAPermitsOfAlbum(albumGuid);
}

int DB_FetchAlbumPermissions(const std::string& albumGuid, CMapStringToPtr* permits)
{
    return DB_FetchAPermitsOfAlbum(albumGuid, permits);
}

int DB_HasAlbumPermit(const std::string& albumGuid, const std::string& permitGuid)
{
    if (albumGuid.empty() || permitGuid.empty())
        return 0;
    CT_APermit row;
    CSimpleSelect2Cmd select(&row, &row.AlbumGUID, albumGuid, &row.PermitGUID, permitGuid);
    return RunDbCommandNow(select) && row.AlbumGUID.GetValue() == albumGuid &&
                   row.PermitGUID.GetValue() == permitGuid
               ? 1
               : 0;
}

int DB_AddAlbumPermit(int isGroup, const std::string& albumGuid, const std::string& permitGuid)
{
    if (albumGuid.empty() || permitGuid.empty())
        return 0;
    // Looking first keeps a repeated grant from adding a second row for the same pair.
    if (DB_HasAlbumPermit(albumGuid, permitGuid))
        return 1;
    CT_APermit row;
    row.AlbumGUID.SetValue(albumGuid);
    row.PermitGUID.SetValue(permitGuid);
    // Any nonzero value is stored as set, so an isGroup of 2 gives the same row as 1.
    row.IsGroup.Set(isGroup != 0);
    return DB_AddRecord(&row);
}
