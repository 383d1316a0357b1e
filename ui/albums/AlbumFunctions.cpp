#include "ui/albums/AlbumFunctions.h"

#include "core/live/BaseCollection.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumFrontEnd.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/dispatch/DBDispatch.h"
#include "database/files/FileRecordFrontEnd.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderHost.h"

#include <memory>
#include <set>
#include <vector>

namespace {

// The albums that hold the file, as objects of a collection of their own;
// null when the fetch could not be queued or run.
std::unique_ptr<CSelfManagedCollection> AlbumsHolding(const std::string& fileGuid)
{
    std::unique_ptr<CSelfManagedCollection> albums(CSelfManagedCollection::Create("AlbumsOfFile"));
    if (!DB_GetContainingAlbums(fileGuid, albums.get()) || !WaitForDatabaseIdle())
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
                      bool isPrivate, bool offline, bool adult)
{
    std::string machineGuid;
    std::string clientGuid;
    GetMachineAndLocalClientGUID(machineGuid, clientGuid);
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
    if (!DB_AddAlbumWithFileGuids(&record, &noFiles, kAlbumRootGuid) ||
        !DB_FindAlbumByGuid(record.AlbumGUID.GetValue(), stored.get()))
        return false;
    if (CBaseCollection* const own = GetLocalAlbumManager()->GetCollection())
        (void)AddRecordObject<CLiveAlbumObject>(*own, std::move(stored));
    return true;
}

bool HasShareableAlbum()
{
    std::vector<CLiveAlbumObject*> albums;
    GetLocalAlbumManager()->GetAlbums(albums);
    bool found = false;
    for (CLiveAlbumObject* album : albums) {
        const CT_AlbumInfo* record = album->GetTableRecord();
        found = found || (IsPublicOrPrivateAlbum(record) && !IsAlbumType0007or0008(record));
        album->Release();
    }
    return found;
}

bool IsFileInSharedAlbum(const std::string& fileGuid)
{
    const std::unique_ptr<CSelfManagedCollection> albums = AlbumsHolding(fileGuid);
    if (!albums)
        return false;
    bool shared = false;
    ForEachAlbum(*albums, [&](const CT_AlbumInfo& album) {
        if (shared || IsPublicAlbum(&album))
            shared = true;
        else if (DB_IsTopLevelAlbum(&album) != 0)
            shared = IsPrivateAlbum(&album);
        else {
            CT_AlbumInfo top;
            shared = DB_GetTopLevelAlbum(&album, &top) != 0 && IsPrivateAlbum(&top);
        }
    });
    return shared;
}

bool TouchAlbumsOfFile(const std::string& fileGuid)
{
    const std::unique_ptr<CSelfManagedCollection> albums = AlbumsHolding(fileGuid);
    if (!albums)
        return false;
    bool shared = false;
    ForEachAlbum(*albums, [&](CT_AlbumInfo& album) {
        const std::string now = GetUtcTimestampNow();
        album.AlbumReadStatusFlag.SetValue("0001");
        album.AlbumLastUpdateDate.SetValue(now);
        if (album.AlbumIsLocal.IsSet()) {
            if (CLiveAlbumObject* own = GetLocalAlbumManager()->FindAlbum(album.AlbumGUID.GetValue())) {
                if (CT_AlbumInfo* ownRecord = own->GetTableRecord()) {
                    ownRecord->AlbumReadStatusFlag.SetValue("0001");
                    ownRecord->AlbumLastUpdateDate.SetValue(now);
                }
                own->Release();
            }
        }
        CUpdateAlbumInfoCmd update(&album);
        (void)RunDbCommandNow(update); // an album that could not be written keeps its row
        shared = shared || IsPublicOrPrivateAlbum(&album);
        (void)DB_DeleteDBThumb(album.AlbumGUID.GetValue()); // the album picture is drawn again
    });
    return shared;
}

void TouchAlbumsOfFileAndNotify(const std::string& fileGuid)
{
    if (TouchAlbumsOfFile(fileGuid))
        CAlbumManager::NotifyContactsIfOnline();
}
