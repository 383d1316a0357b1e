/*
 * Works on album rows and on the objects of the own-album collection that mirror them: builds
 * paths, creates albums, finds the albums that hold a file and marks them as changed. Rows are
 * read and written by database commands the caller waits for, and the objects follow afterwards.
 * Touching shows the split: TouchAlbumsOfFileInPlace writes the rows and notes in an AlbumTouch
 * what it marked, then ApplyAlbumTouch carries the stamp into the objects. The stamp must be set
 * before the first half runs, since both halves write that same value.
 */
#include "ui/albums/AlbumFunctions.h"

#include "core/live/BaseCollection.h"
#include "core/settings/ClientIdentity.h"
#include "core/text/Guid.h"
#include "core/text/GuidKeyLess.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/RecordCmds.h"
#include "database/files/FileRecordCmds.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/GuidCache.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderHost.h"

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

// The albums that hold the file, as objects of a collection of their own;
// null when the fetch could not run.
std::unique_ptr<CSelfManagedCollection> AlbumsHolding(const std::string& fileGuid)
{
    std::unique_ptr<CSelfManagedCollection> albums(CSelfManagedCollection::Create("AlbumsOfFile"));
    const std::optional<bool> fetched = DB_Call([&fileGuid, &albums](CLiveDB& database) {
        CGetContainingAlbumsCmd fetch(fileGuid, albums.get());
        return fetch.Execute(database) != 0;
    });
    // A call that gave no answer and a fetch that returned 0 both end as null, so callers have one
    // failure to test for.
    if (!fetched.value_or(false))
        return nullptr;
    return albums;
}

// Each album record of the collection, in its order.
template <class F>
void ForEachAlbum(CBaseCollection& albums, F&& each)
{
    std::vector<CLiveObject*> objects;
    albums.GetObjects(objects);
    for (CLiveObject* object : objects) {
        if (auto* album = dynamic_cast<CLiveAlbumObject*>(object); album && album->GetTableRecord())
            each(*album->GetTableRecord());
        // Released for each object, also one that is no album or has no record. The callback must
        // therefore copy what it wants to keep from the record.
        object->Release();
    }
}

} // namespace

std::string GetAlbumPath(const std::string& albumGuid)
{
    CT_AlbumInfo album;
    if (!DB_FindAlbumByGuid(albumGuid, &album))
        return {};
    std::string path = album.AlbumName.GetValue();
    std::set<std::string> passed{albumGuid};
    std::string current = albumGuid;
    CT_AlbumInfo parent;
    while (DB_GetParentAlbum(current, &parent) != 0 && passed.insert(parent.AlbumGUID.GetValue()).second) {
        path = parent.AlbumName.GetValue() + " \\ " + path;
        current = parent.AlbumGUID.GetValue();
    }
    return path;
}

bool CreateLocalAlbum(const std::string& name, CT_AlbumInfo& record, const std::string& description,
                      bool isPrivate, bool offline, bool adult, const std::string& parentGuid)
{
    std::string machineGuid;
    std::string clientGuid;
    (void)GetMachineAndLocalClientGUID(machineGuid, clientGuid);
    // Both GUIDs go into the row as its owner. When either is missing the function leaves before
    // it has changed the caller's record.
    if (machineGuid.empty() || clientGuid.empty())
        return false;
    record.AlbumUserGUID.SetValue(clientGuid);
    record.AlbumMachineGUID.SetValue(machineGuid);
    record.AlbumGUID.SetValue(CreateGuidString());
    SetAlbumTypeFlag(&record, offline, isPrivate);
    SetAlbumRatingFlag(&record, adult);
    record.AlbumName.SetValue(name);
    record.AlbumDescription.SetValue(description);
    record.AlbumAccessCount.SetValue(0);
    record.AlbumLastUpdateDate.SetValue(GetUtcTimestampNow());
    record.AlbumIsLocal.Set(true);
    record.AlbumReadStatusFlag.SetValue("0001");
    const std::vector<std::string> noFiles;
    // The add waits but does not tell whether the row went in: read it back.
    auto stored = std::make_unique<CT_AlbumInfo>();
    // An empty parentGuid hangs the album below the root, which makes it top-level. The read-back
    // fills a second record, so the new object gets its own and the caller keeps his.
    if (!DB_AddAlbumWithFileGuids(&record, &noFiles, parentGuid.empty() ? kAlbumRootGuid : parentGuid) ||
        !DB_FindAlbumByGuid(record.AlbumGUID.GetValue(), stored.get()))
        return false;
    // The row is stored by now, so a missing collection or an object that could not be added does
    // not turn the result into false.
    if (CBaseCollection* const own = GetLocalAlbumManager()->GetCollection())
        (void)AddRecordObject<CLiveAlbumObject>(*own, std::move(stored));
    return true;
}

bool HasShareableAlbum()
{
    std::vector<CLiveAlbumObject*> albums;
    GetLocalAlbumManager()->GetAlbums(albums);
    bool found = false;
    // The loop goes on after a hit because each object in the list still has to be released.
    for (CLiveAlbumObject* album : albums) {
        const CT_AlbumInfo* record = album->GetTableRecord();
        found = found || (IsPublicOrPrivateAlbum(record) && !IsAlbumType0007or0008(record));
        album->Release();
    }
    return found;
}

void TouchAlbumsOfFileInPlace(CLiveDB& database, const std::string& fileGuid, AlbumTouch& touch)
{
    CGuidCache holding;
    if (!holding.Init())
        return;
    CFetchAlbumsWithFileCmd fetch(fileGuid, &holding);
    (void)fetch.Execute(database);
    for (const std::string& albumGuid : holding.GetKeys()) {
        CT_AlbumInfo album;
        CGetAlbumInfoFromAlbumGuidCmd read(albumGuid, &album);
        (void)read.Execute(database);
        // The read's result is ignored; a record that does not carry the GUID asked for was not
        // filled, and writing it back would store an empty album.
        if (album.AlbumGUID.GetValue() != albumGuid)
            continue;
        album.AlbumReadStatusFlag.SetValue("0001");
        album.AlbumLastUpdateDate.SetValue(touch.stamp);
        CUpdateAlbumInfoCmd update(&album);
        (void)update.Execute(database); // an album that could not be written keeps its row
        // The album picture is drawn again.
        const CT_FileGUIDToThumbnail thumbnails;
        // An album's picture lies in the thumbnail table under the album's GUID, in the column
        // named for file GUIDs.
        CSimpleDeleteCmd drop(GetLiveThumbDB(), &thumbnails, &thumbnails.FileGUID, albumGuid);
        (void)drop.Execute(database);
        // Only noted here, because this runs on the database thread; ApplyAlbumTouch changes the
        // objects later. If one touch serves several files an album can be listed twice, which
        // merely writes the same values again.
        if (album.AlbumIsLocal.IsSet())
            touch.ownAlbums.push_back(albumGuid);
        touch.shared = touch.shared || IsPublicOrPrivateAlbum(&album);
    }
}

void ApplyAlbumTouch(const AlbumTouch& touch)
{
    for (const std::string& albumGuid : touch.ownAlbums) {
        CLiveAlbumObject* const own = GetLocalAlbumManager()->FindAlbum(albumGuid);
        if (!own)
            continue;
        if (CT_AlbumInfo* const record = own->GetTableRecord()) {
            record->AlbumReadStatusFlag.SetValue("0001");
            record->AlbumLastUpdateDate.SetValue(touch.stamp);
        }
        own->Release();
    }
}

std::string GetAlbumForFile(const std::string& fileGuid, const std::string& shownAlbumGuid)
{
    const std::unique_ptr<CSelfManagedCollection> albums = AlbumsHolding(fileGuid);
    if (!albums)
        return {};
    std::string first;
    bool shown = false;
    // The shown album wins wherever it stands in the order: with holders A and B, shown B gives B,
    // while shown C or none gives A.
    ForEachAlbum(*albums, [&](const CT_AlbumInfo& album) {
        const std::string albumGuid = album.AlbumGUID.GetValue();
        if (first.empty())
            first = albumGuid;
        shown = shown || (!shownAlbumGuid.empty() && SameGuidKey(albumGuid, shownAlbumGuid));
    });
    return shown ? shownAlbumGuid : first;
}

bool TouchAlbumsOfFile(const std::string& fileGuid)
{
    AlbumTouch touch;
    touch.stamp = GetUtcTimestampNow();
    // The albums' rows change together, in one command the caller waits for alone.
    if (!DB_Call([&fileGuid, &touch](CLiveDB& database) {
            TouchAlbumsOfFileInPlace(database, fileGuid, touch);
            return true;
        }))
        return false;
    // Runs only once the command has come back with success, so the objects are not stamped when
    // the rows' half did not run.
    ApplyAlbumTouch(touch);
    return touch.shared;
}
