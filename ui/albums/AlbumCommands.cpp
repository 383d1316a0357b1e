/*
 * Deletes, renames and stamps own albums, answers whether one holds playable files, and stores the
 * defaults for new ones. An own album lives twice, as an object in the local album manager's
 * collection and as database rows, so deleting touches both, while renaming and stamping hand the
 * held object to UpdateAlbum. Deletion with a question runs the lookup, the question, the tree
 * deletion and the notice in that order.
 */
#include "ui/albums/AlbumCommands.h"

#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderHost.h"
#include "ui/albums/AlbumConfirmations.h"
#include "ui/albums/OwnAlbum.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

// The album and every album below it, parents before their children; a
// looped tree is walked once.
void CollectTree(const std::string& albumGuid, std::vector<std::string>& out)
{
    // This search ends the recursion when a child link leads back to an album already listed.
    for (const std::string& seen : out)
        if (seen == albumGuid)
            return;
    out.push_back(albumGuid);
    std::vector<std::string> children;
    (void)DB_GetChildAlbumGuids(albumGuid, &children);
    // Depth first: for A with children B and D, and C below B, out becomes A, B, C, D.
    for (const std::string& child : children)
        CollectTree(child, out);
}

} // namespace

bool DeleteAlbumTree(const std::string& albumGuid)
{
    std::vector<std::string> tree;
    CollectTree(albumGuid, tree);
    // Walked backwards, so a child's object goes before its parent's: D, C, B, A for the tree
    // above. The tree has to be collected before DB_DeleteAlbum, while its child links can still
    // be read.
    if (CBaseCollection* const own = GetLocalAlbumManager()->GetCollection())
        for (auto guid = tree.rbegin(); guid != tree.rend(); ++guid)
            (void)own->RemoveByKey(guid->c_str());
    return DB_DeleteAlbum(albumGuid) != 0;
}

bool DeleteAlbumWithConfirm(const std::string& albumGuid)
{
    const COwnAlbum album(albumGuid);
    const CT_AlbumInfo* const record = album.record();
    if (!record || !(IsOfflineAlbum(record) || IsPublicAlbum(record) || IsPrivateAlbum(record)))
        return false;
    if (!ConfirmAlbumDelete(record))
        return false;
    // The notice below goes out whatever the result, because the objects have left the collection
    // even when the rows could not be deleted.
    const bool deleted = DeleteAlbumTree(albumGuid);
    // The contacts are told, and files the albums shared may be shared no
    // more: the transcoder looks at its work again.
    CAlbumManager::NotifyAlbumsChanged(0);
    return deleted;
}

bool RenameAlbum(const std::string& albumGuid, const std::string& name)
{
    const COwnAlbum album(albumGuid);
    if (name.empty() || !album.record())
        return false;
    album.record()->AlbumName.SetValue(name);
    return GetLocalAlbumManager()->UpdateAlbum(album.object(), kAlbumUpdateEdit);
}

bool StampAlbumAccessChange(const std::string& albumGuid)
{
    const COwnAlbum album(albumGuid);
    if (!album.record())
        return false;
    (void)DB_DeleteDBThumb(albumGuid);
    return GetLocalAlbumManager()->UpdateAlbum(album.object(), kAlbumUpdateStamp | kAlbumUpdateNotify);
}

bool AlbumHoldsPlayableMedia(const std::string& albumGuid)
{
    static const std::string kPlayableSql =
        "SELECT 1 FROM AlbumToFiles JOIN FileInfo ON FileInfo.FileGUID = AlbumToFiles.FileGUID "
        "WHERE AlbumToFiles.AlbumGUID = ? AND FileInfo.ContentTypeFlag IN ('0002', '0003') LIMIT 1";
    // The row's presence is the whole answer, so NextRow gets no record to fill. A query that
    // cannot be opened, or a call that brings back no value, reads as false.
    const std::optional<bool> playable = DB_Call([&albumGuid](CLiveDB& database) {
        const std::unique_ptr<CDBQuery> query = database.NewQuery();
        return query && query->OpenCursorWith(kPlayableSql, {albumGuid}) && query->NextRow(nullptr);
    });
    return playable.value_or(false);
}

void SetNewAlbumPreferences(bool isPrivate, bool offline)
{
    IWatchedFolderHost* const host = GetWatchedFolderHost();
    if (!host)
        return;
    CLiveOption& options = host->Options();
    // The two choices are stored independently; if both are set, the edit session's LoadDefaults
    // lets offline win.
    options.SetDWORD("PreferenceAccess", isPrivate ? 1 : 0, false);
    options.SetDWORD("AlbumScanPrivate", isPrivate ? 1 : 0, false);
    options.SetDWORD("PreferenceOffline", offline ? 1 : 0, false);
    options.SetDWORD("AlbumScanOffline", offline ? 1 : 0, false);
}
