#include "database/albums/RemoveFileFromAlbums.h"

#include "core/live/LiveCollection.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/RecordCmds.h"
#include "database/files/FileRecordCmds.h"
#include "database/tables/GuidCache.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"

#include <cstddef>
#include <vector>

namespace {

// On the database thread: the album's AlbumLastUpdateDate set to now and
// written to its row, and the file's link to it removed.
void TouchAndUnlink(CLiveDB& database, const std::string& fileGuid, CT_AlbumInfo& album)
{
    const std::string albumGuid = album.AlbumGUID.GetValue();
    album.AlbumLastUpdateDate.SetValue(GetUtcTimestampNow());
    CUpdateAlbumInfoCmd update(&album);
    (void)update.Execute(database);
    const CT_AlbumToFiles link;
    CSimpleDelete2Cmd unlink(&link, &link.AlbumGUID, &link.FileGUID, albumGuid, fileGuid);
    (void)unlink.Execute(database);
}

void NotifyAlbumChanged(CLiveCollection* collection, const std::string& albumGuid)
{
    if (collection)
        (void)collection->NotifyChanged(albumGuid.substr(0, GuidKey::kLength).c_str());
}

} // namespace

void DB_RemoveFileFromAlbumAndTouch(const std::string& fileGuid, CT_AlbumInfo* album,
                                    CLiveCollection* collection)
{
    if (!album || fileGuid.empty() || OnDatabaseThread())
        return;
    const std::string albumGuid = album->AlbumGUID.GetValue();
    if (albumGuid.empty())
        return;
    // One command, waited for alone: windows call this.
    if (DB_Call([&fileGuid, album](CLiveDB& database) {
            TouchAndUnlink(database, fileGuid, *album);
            return true;
        }))
        NotifyAlbumChanged(collection, albumGuid);
}

void DB_RemoveFileFromAllAlbums(const CT_FileInfo* record, CLiveCollection* collection)
{
    if (!record || OnDatabaseThread())
        return;
    const std::string fileGuid = record->FileGUID.GetValue();
    if (fileGuid.empty())
        return;
    // The whole removal is one command: its rows land together, and the
    // caller (a window among them) waits for it alone. The albums it touched
    // come back for the collection.
    const std::optional<std::vector<std::string>> touched = DB_Call([&fileGuid](CLiveDB& database) {
        CGuidCache albums;
        albums.Init();
        CFetchAlbumsWithFileCmd fetch(fileGuid, &albums);
        (void)fetch.Execute(database);
        std::vector<std::string> done;
        for (const std::string& albumGuid : albums.GetKeys()) {
            CT_AlbumInfo album;
            CGetAlbumInfoFromAlbumGuidCmd read(albumGuid, &album);
            (void)read.Execute(database);
            if (album.AlbumGUID.GetValue() != albumGuid)
                continue;
            TouchAndUnlink(database, fileGuid, album);
            // The thumbnail rows stored under the album's GUID.
            const CT_FileGUIDToThumbnail thumbnails;
            CSimpleDeleteCmd drop(GetLiveThumbDB(), &thumbnails, &thumbnails.FileGUID, albumGuid);
            (void)drop.Execute(database);
            done.push_back(albumGuid);
        }
        return done;
    });
    if (!touched)
        return;
    for (const std::string& albumGuid : *touched) {
        NotifyAlbumChanged(collection, albumGuid);
        if (collection)
            collection->RemoveByKey(fileGuid.c_str());
    }
}
