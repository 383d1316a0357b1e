#include "database/albums/RemoveFileFromAlbums.h"

#include "core/live/LiveCollection.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/files/FileRecordFrontEnd.h"
#include "database/tables/GuidCache.h"
#include "database/tables/Tables.h"

#include <cstddef>

namespace {

// The key length of live album objects.
constexpr std::size_t kAlbumKeyLength = 32;

} // namespace

void DB_RemoveFileFromAlbumAndTouch(const std::string& fileGuid, CT_AlbumInfo* album,
                                    CLiveCollection* collection)
{
    if (!album || fileGuid.empty() || OnDatabaseThread())
        return;
    const std::string albumGuid = album->AlbumGUID.GetValue();
    if (albumGuid.empty())
        return;
    album->AlbumLastUpdateDate.SetValue(GetUtcTimestampNow());
    if (DB_UpdateAlbumInfo(album))
        WaitForDatabaseIdle();
    if (collection)
        (void)collection->NotifyChanged(albumGuid.substr(0, kAlbumKeyLength).c_str());
    (void)DB_RemoveFileFromAlbum(fileGuid, albumGuid);
}

void DB_RemoveFileFromAllAlbums(const CT_FileInfo* record, CLiveCollection* collection)
{
    if (!record || OnDatabaseThread())
        return;
    const std::string fileGuid = record->FileGUID.GetValue();
    if (fileGuid.empty())
        return;
    // One nesting level for the whole removal, opened and closed in queue
    // order on the database thread: a level held open from this thread
    // would block (or swallow the commits of) the very commands we wait for.
    const bool opened = DB_BeginTransaction(true) == 1;

    CGuidCache albums;
    albums.Init();
    (void)DB_FetchAlbumsWithFile(fileGuid, &albums);
    for (const std::string& albumGuid : albums.GetKeys()) {
        CT_AlbumInfo album;
        if (DB_GetAlbumInfoFromAlbumGuid(albumGuid, &album))
            WaitForDatabaseIdle();
        if (album.AlbumGUID.GetValue() != albumGuid)
            continue;
        DB_RemoveFileFromAlbumAndTouch(fileGuid, &album, collection);
        if (collection)
            collection->RemoveByKey(fileGuid.c_str());
        (void)DB_DeleteThumbnailRows(albumGuid);
    }

    if (opened && DB_CommitTransaction(false) == 1)
        WaitForDatabaseIdle();
}
