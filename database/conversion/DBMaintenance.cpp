#include "database/conversion/DBMaintenance.h"

#include "core/live/Object.h"
#include "core/text/StringIds.h"
#include "database/files/CacheFileGuidToInfoPtr.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/conversion/DBMaintHost.h"
#include "database/sqlite/DBQuery.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/dispatch/DispatcherHold.h"
#include "database/dispatch/RecordCmds.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/FileRecordFrontEnd.h"
#include "database/tables/GuidCache.h"
#include "database/tables/LiveDB.h"
#include "database/media/MediaFileCache.h"
#include "database/media/MediaFileCmds.h"
#include "database/media/MediaTranscodeMgr.h"
#include "database/dispatch/WFDispatch.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

constexpr int kDecodeStateRedo = 4;
constexpr int kDecodeStateDone = 1;

// Main, thumbnails, cache: the order of every pass over the files. The pass
// closes and reopens the open profile's files on its own thread, where no
// command hands it a database.
std::array<CLiveDB_Base*, 3> Databases()
{
    return {GetLiveDB(), GetLiveThumbDB(), GetLiveCacheDB()};
}

bool CommitAllDatabases()
{
    bool all = true;
    for (CLiveDB_Base* database : Databases())
        all = database && database->CommitAll() && all;
    return all;
}

} // namespace

CDBMaintenance::CDBMaintenance(IDBMaintHost& host) : m_host(host) {}

void CDBMaintenance::Run()
{
    m_notCompleted = 1;
    (void)MediaTranscodeMgr::GetInstance()->StopTranscoding(); // running or not, it is stopped now
    (void)WaitForDatabaseIdle();
    (void)m_host.SyncImageDispatch();
    (void)WaitForDatabaseIdle();

    bool reopened = false;
    {
        // Scans post to the database and wait for it: their dispatcher is
        // held first, so no scan waits on a held database.
        const DispatcherHold scans(GetWFDispatch());
        reopened = CloseAndReopen();
        if (reopened) {
            m_kept = KeptFiles();
            if (CheckOrphanedFiles() && CompactAll()) {
                m_host.ShowStep(kCacheStep);
                (void)MediaFileCache_Prune(); // answers 1
                m_notCompleted = 0;
            }
        }
    }
    // Told with nothing held: the message waits for the user.
    if (!reopened)
        m_host.ShowMessage(IDS_DATABASE_OPEN_FAILED);
}

void CDBMaintenance::Finish()
{
    bool reopened = true;
    if (m_notCompleted == 0) {
        m_notCompleted = 1;
        m_host.ShowStep(kReopenStep);
        {
            const DispatcherHold scans(GetWFDispatch());
            reopened = CloseAndReopen();
        }
        if (reopened) {
            m_notCompleted = 0;
            m_host.ShowStep(kCompletedText);
        } else {
            m_host.ShowMessage(IDS_DATABASE_OPEN_FAILED);
        }
    }
    (void)MediaTranscodeMgr::GetInstance()->StartTranscoding(0);
    if (m_notCompleted != 0)
        m_host.ShowMessage(IDS_MAINTENANCE_NOT_COMPLETED);
}

bool CDBMaintenance::CloseAndReopen()
{
    const DispatcherHold database(GetDBDispatch());
    CloseDatabases();
    if (!m_host.ReopenUserDatabases())
        return false;
    (void)CommitAllDatabases(); // a failed commit shows again in VACUUM
    return true;
}

bool CDBMaintenance::CompactAll()
{
    const DispatcherHold database(GetDBDispatch());
    // VACUUM cannot run inside a transaction: the worker's batch and the
    // thumbnail database's standing transaction are committed first.
    return CommitAllDatabases() && VacuumAll() && ReindexAll();
}

std::set<std::string> CDBMaintenance::KeptFiles()
{
    // The watermarks' logos, read in one command.
    std::set<std::string> kept = DB_Call([](CLiveDB& database) {
                                     std::set<std::string> logos;
                                     const std::unique_ptr<CDBQuery> query = database.NewQuery();
                                     CT_Watermark watermark;
                                     if (!query || !query->SelectAll(watermark))
                                         return logos;
                                     bool end = false;
                                     while (query->ReadRecord(watermark, &end) && !end) {
                                         for (const std::string& logo : {watermark.LeftLogoGUID.GetValue(),
                                                                         watermark.RightLogoGUID.GetValue()}) {
                                             if (!logo.empty())
                                                 logos.insert(logo);
                                         }
                                     }
                                     return logos;
                                 }).value_or(std::set<std::string>{});
    if (const std::string avatar = m_host.AvatarFileGuid(); !avatar.empty())
        kept.insert(avatar);
    return kept;
}

bool CDBMaintenance::CheckOrphanedFiles()
{
    m_host.ShowStep(kOrphanStep);
    CCacheFileGuidToInfoPtr files;
    CFetchAllFilesCmd fetch(&files);
    (void)RunDbCommandNow(fetch); // the rows read before a failure are checked all the same
    const int count = static_cast<int>(files.Map().GetCount());
    if (count == 0)
        return true;
    m_host.ShowFileCount(count);
    int number = 0;
    for (const auto& [guid, value] : files.Map()) {
        std::this_thread::yield();
        m_host.ShowFileNumber(++number);
        CT_FileInfo* const record = ObjectAs<CT_FileInfo>(value);
        if (record && record->IsLocalFile.GetValue() != 0)
            CheckFile(*record);
    }
    return true;
}

void CDBMaintenance::CheckFile(CT_FileInfo& record)
{
    const std::string guid = record.FileGUID.GetValue();
    // The avatar and the logos are files in no album that stay.
    const bool kept = m_kept.contains(guid);
    std::string path;
    if (!DB_GetFilePathOfRecord(&record, path)) {
        if (kept)
            return;
        if (FileHasAlbums(guid)) {
            (void)DB_PurgeFileNow(&record); // keeps a file whose path is not known
        } else {
            DB_DeleteFileRecords(guid);
            (void)DB_DeleteThumbnailRows(guid);
        }
        return;
    }
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        if (kept)
            return;
        // Only a file whose folder is there is gone: one on a disk that is
        // not mounted now keeps its rows.
        if (DB_PurgeFileNow(&record))
            (void)DB_DeleteThumbnailRows(guid);
        return;
    }
    if (!kept && !FileHasAlbums(guid)) {
        DB_DeleteFileRecords(guid);
        (void)DB_DeleteThumbnailRows(guid);
    } else if (record.DecodeState.GetValue() == kDecodeStateRedo) {
        record.DecodeState.SetValue(kDecodeStateDone);
        CSimpleUpdateCmd update(&record, &record.FileGUID, guid);
        (void)RunDbCommandNow(update); // single failures are not reported
    }
}

bool CDBMaintenance::FileHasAlbums(const std::string& fileGuid)
{
    CGuidCache albums;
    return albums.Init() && DB_FetchAlbumsWithFile(fileGuid, &albums) && albums.GetCount() > 0;
}

bool CDBMaintenance::VacuumAll()
{
    m_host.ShowStep(kRepackStep);
    for (CLiveDB_Base* database : Databases()) {
        if (!database || !database->Vacuum())
            return false;
    }
    return true;
}

bool CDBMaintenance::ReindexAll()
{
    m_host.ShowStep(kReindexStep);
    for (CLiveDB_Base* database : Databases()) {
        if (!database || !database->Reindex())
            return false;
    }
    return true;
}
