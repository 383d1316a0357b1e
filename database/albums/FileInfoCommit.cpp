/*
 * Writes a changed file row and then carries the change to what is already loaded. Both entry
 * points do the database half in one DB_Call through WriteRowAndStampAlbums, which returns the
 * holding albums, and TellEverywhere then works on the calling thread with that list. The order
 * matters: objects are updated before their collections are notified, so listeners that read them
 * find the new values. One timestamp serves the rows and the objects alike.
 */
#include "database/albums/FileInfoCommit.h"

#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveObject.h"
#include "core/live/LockPolicy.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DbCall.h"
#include "database/files/LiveFileObject.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// On the database thread: the row written and its albums stamped; the
// albums' GUIDs, or none when the row could not be written.
std::optional<std::vector<std::string>> WriteRowAndStampAlbums(CLiveDB& database, const CT_FileInfo& record,
                                                               const std::string& stamp)
{
    const std::string fileGuid = record.FileGUID.GetValue();
    // Only this step can make the result nullopt; whatever happens to the albums afterwards, the
    // row is written and a list, perhaps empty, is returned.
    if (!database.Update(record, &record.FileGUID, fileGuid))
        return std::nullopt;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    if (!query)
        return std::vector<std::string>();
    std::vector<std::string> albums;
    if (query->OpenCursorWith("SELECT DISTINCT AlbumGUID FROM AlbumToFiles WHERE FileGUID = ?1", {fileGuid})) {
        bool failed = false;
        while (query->NextRow(&failed))
            albums.push_back(query->CursorText(0));
    }
    // The stamp reaches the albums through the same links that were just read, and is skipped for
    // a file in no album.
    if (!albums.empty())
        (void)query->Execute("UPDATE AlbumInfo SET AlbumLastUpdateDate = " + QuoteSQLValue(stamp) +
                             " WHERE AlbumGUID IN (SELECT AlbumGUID FROM AlbumToFiles WHERE FileGUID = " +
                             QuoteSQLValue(fileGuid) + ")");
    return albums;
}

// The file's objects in every collection take the record.
void CopyIntoFileObjects(const CLiveCollectionManager& collections, const CT_FileInfo& record)
{
    // Each object found comes with a reference, so the loop releases it whether or not it is a
    // file object.
    std::vector<CLiveObject*> objects;
    collections.GetObjectsByKey(record.FileGUID.GetValue().c_str(), objects);
    for (CLiveObject* object : objects) {
        if (const auto* file = dynamic_cast<CLiveFileObject*>(object)) {
            // Under both records' locks: the views read theirs from the UI thread.
            if (CT_FileInfo* const shown = file->GetFileRecord())
                (void)record.CopyTo(*shown);
        }
        object->Release();
    }
}

void StampAlbumObject(const std::string& albumGuid, const std::string& stamp)
{
    CLiveAlbumObject* const album = GetLocalAlbumManager()->FindAlbum(albumGuid);
    if (!album)
        return;
    if (CT_AlbumInfo* const shown = album->GetTableRecord()) {
        // The lock's scope ends before Release, which may free the album and its record with it.
        const ScopedObjectLock lock(shown);
        shown->AlbumLastUpdateDate.SetValue(stamp);
    }
    album->Release();
}

// After the row is written: the file's objects take it, the albums' objects
// the stamp, every collection that holds either is told, and the contacts.
void TellEverywhere(const CT_FileInfo& record, const std::vector<std::string>& albums, const std::string& stamp)
{
    const std::string fileGuid = record.FileGUID.GetValue();
    const CLiveCollectionManager* const collections = CLiveCollectionManager::GetInstance();
    if (collections) {
        CopyIntoFileObjects(*collections, record);
        (void)collections->NotifyChangedEverywhere(fileGuid.c_str());
    }
    for (const std::string& albumGuid : albums) {
        StampAlbumObject(albumGuid, stamp);
        if (collections)
            (void)collections->NotifyChangedEverywhere(albumGuid.c_str());
    }
    CAlbumManager::NotifyContactsIfOnline();
}

} // namespace

bool CommitFileInfo(const CT_FileInfo& record)
{
    const std::string fileGuid = record.FileGUID.GetValue();
    // Refused on the database thread, as the call waits for a command that this same thread would
    // have to run.
    if (fileGuid.empty() || OnDatabaseThread())
        return false;
    const std::string stamp = GetUtcTimestampNow();
    const std::optional<std::optional<std::vector<std::string>>> albums =
        DB_Call([&record, &stamp](CLiveDB& database) { return WriteRowAndStampAlbums(database, record, stamp); });
    // The outer optional is empty when the command did not run, the inner one when the row was not
    // written; an empty list inside both is success.
    if (!albums || !*albums)
        return false;
    TellEverywhere(record, **albums, stamp);
    return true;
}

bool CommitFileDecodeState(const std::string& fileGuid, const std::string& madeFromDate, int state)
{
    if (fileGuid.empty() || OnDatabaseThread())
        return false;
    const std::string stamp = GetUtcTimestampNow();
    CT_FileInfo record;
    // Read and written in one command, so nothing written in between is undone.
    const std::optional<std::optional<std::vector<std::string>>> albums =
        DB_Call([&](CLiveDB& database) -> std::optional<std::vector<std::string>> {
            CGetFileInfoCmd read(fileGuid, &record);
            // The read answers 1 without a match too, so the GUID is compared. A copy made from
            // the file as dated D1 is dropped when the row now says D2, and the stored state
            // stays.
            if (!read.Execute(database) || record.FileGUID.GetValue() != fileGuid ||
                record.Date.GetValue() != madeFromDate)
                return std::nullopt;
            // Set on the row just read, so its other fields go back as they were.
            record.DecodeState.SetValue(state);
            return WriteRowAndStampAlbums(database, record, stamp);
        });
    if (!albums || !*albums)
        return false;
    TellEverywhere(record, **albums, stamp);
    return true;
}
