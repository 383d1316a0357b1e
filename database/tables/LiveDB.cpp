/*
 * Defines the three databases of a profile on top of CLiveDB_Base: which tables each one holds,
 * which indexes it gets and how all three are opened and closed together. Each constructor calls
 * Reset, which calls back into RegisterTables; the index lists run later, when OpenDatabases has
 * CreateSchema complete the files. OpenDatabases must come before row access, and CloseDatabases
 * ends the session but keeps the folder, so ReopenUserDatabases can start again from it. The main
 * database also answers folder lookups through a cache that is filled on demand and emptied at
 * close.
 */
#include "database/tables/LiveDB.h"

#include "core/runtime/CurrentInstance.h"
#include "database/sqlite/DBQuery.h"
#include "database/files/LocalPathCmds.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// RunStatements walks this list up to the closing nullptr, so new statements go above it. It runs
// at each schema pass, after the tables have been created. On a file that already has an index
// SQLite rejects that statement, and the walk goes on to the next, which is how an older file
// gains a newly added index. Index names share one namespace per file, so a new entry needs a name
// of its own. The unique indexes also act as row rules: AFT_AlFiGU, for example, admits a given
// file only once per album.
const char* const MainIndexes[] = {
    "CREATE UNIQUE INDEX LF1_FileGU ON LocalFiles (FileGUID)",
    "CREATE UNIQUE INDEX LF3_PathTo ON LocalFiles (PathGUID, Filename)",
    "CREATE INDEX LF2_PathGU ON LocalFiles (PathGUID)",
    "CREATE UNIQUE INDEX LP1_PathGU ON LocalPaths (PathGUID)",
    "CREATE INDEX LP2_PathNa ON LocalPaths (PathName)",
    "CREATE INDEX AF1_AlbumG ON AlbumToFiles (AlbumGUID)",
    "CREATE INDEX AF2_FileGU ON AlbumToFiles (FileGUID)",
    "CREATE UNIQUE INDEX AFT_AlFiGU ON AlbumToFiles (AlbumGUID, FileGUID)",
    "CREATE UNIQUE INDEX AI2_AlbumG ON AlbumInfo (AlbumGUID)",
    "CREATE INDEX AI6_Machin ON AlbumInfo (AlbumMachineGUID)",
    "CREATE INDEX AI5_CombUM ON AlbumInfo (AlbumUserGUID, AlbumMachineGUID)",
    "CREATE INDEX AI7_UserGU ON AlbumInfo (AlbumUserGUID)",
    "CREATE INDEX AI5_CombU2 ON AlbumInfo (AlbumUserGUID, AlbumMachineGUID, AlbumTypeFlag)",
    "CREATE INDEX CB7_UserGU ON ContactBaseInfo (UserGUID)",
    "CREATE INDEX CBB_MachGU ON ContactBaseInfo (MachineGUID)",
    "CREATE UNIQUE INDEX CBC_UserGU ON ContactBaseInfo (UserGUID, MachineGUID)",
    "CREATE UNIQUE INDEX CI1_UserGU ON BlockedContacts (UserGUID)",
    "CREATE INDEX FA3_Signat ON TwinspotSignatures (FileGUID)",
    "CREATE UNIQUE INDEX FA4_Signat ON TwinspotSignatures (FileGUID, TypeFlag)",
    "CREATE INDEX FA5_Signat ON TwinspotSignatures (TypeFlag)",
    "CREATE UNIQUE INDEX FI1_FileGU ON FileInfo (FileGUID)",
    "CREATE INDEX FI2_PathGU ON FileInfo (PathGUID)",
    "CREATE INDEX FI3_DecSta ON FileInfo (DecodeState)",
    "CREATE INDEX FI4_Conten ON FileInfo (ContentTypeFlag)",
    "CREATE INDEX GC1_Group ON GroupToContainedContacts (GroupGUID)",
    "CREATE INDEX GD2_Group ON DistributionGroupList (GroupGUID)",
    "CREATE UNIQUE INDEX WF1_Watche ON WatchedLocalFolderList (WatchedFolderGUID)",
    "CREATE UNIQUE INDEX IF1_Folder ON IgnoredLocaLFolderList (FolderGUID)",
    "CREATE UNIQUE INDEX EM1_Guid ON Email (Guid)",
    "CREATE INDEX ME1_Seq ON Msg (Sequence)",
    "CREATE UNIQUE INDEX IB1_BGuid ON InviteBatch (BatchGUID)",
    "CREATE INDEX IB2_BDate ON InviteBatch (BatchDate)",
    "CREATE INDEX IR1_BGUID ON InviteRecord (BatchGUID)",
    "CREATE INDEX IB2_IGUID ON InviteRecord (InviteGUID)",
    "CREATE INDEX AC1_CGuid ON Activity (ClientGuid)",
    "CREATE INDEX AC2_Date  ON Activity (Date)",
    "CREATE INDEX AC3_Type  ON Activity (Type)",
    "CREATE INDEX AC4_COGd  ON Activity (ContentGuid)",
    "CREATE INDEX AC5_Act   ON Activity (Action)",
    "CREATE INDEX AC6_C4T3  ON Activity (ContentGuid, Type)",
    "CREATE INDEX AC7_T3C4  ON Activity (Type, ContentGuid)",
    "CREATE UNIQUE INDEX IN1_UniGuid ON InBox (UniGuid)",
    "CREATE INDEX IN2_SndCoup ON InBox (SenderCouponGUID)",
    "CREATE UNIQUE INDEX WM1_WMGUID ON Watermark (WatermarkGUID)",
    "CREATE INDEX ED1_EDGUID ON Editor (EditorGUID)",
    "CREATE INDEX AP1_APGUID ON AParent (ParentGUID)",
    "CREATE UNIQUE INDEX AP2_ACGUID ON AParent (ChildGUID)",
    "CREATE UNIQUE INDEX AP3_APACGUI ON AParent (ParentGUID,ChildGUID)",
    "CREATE UNIQUE INDEX AP4_APACGUI ON AParent (ChildGUID,ParentGUID)",
    "CREATE INDEX PR1_AGUID ON APermit (AlbumGUID)",
    "CREATE INDEX PR2_OGUID ON APermit (PermitGUID)",
    "CREATE UNIQUE INDEX VW1_FGUID ON Viewed (FileGUID)",
    "CREATE INDEX VW2_CGUID ON Viewed (OwnerClientGUID)",
    "CREATE INDEX VW2_VDATE ON Viewed (ViewDate)",
    "CREATE UNIQUE INDEX AFT1_FILEALB ON AlbumFileTrans (FileGUID,AlbumGUID)",
    "CREATE INDEX AFT2_FILE ON AlbumFileTrans (FileGUID)",
    nullptr,
};

const char* const ThumbIndexes[] = {
    "CREATE INDEX FT1_FILEGU ON FileGUIDToThumbnail (FileGUID)",
    nullptr,
};

// The first index lets one file have several cached rows as long as the date or the key differs;
// the second allows each StoredFileGUID a single row.
const char* const CacheIndexes[] = {
    "CREATE UNIQUE INDEX FT1_FGUFDAOP ON DBFileCache (FileGUID, FileDate, OpaqueKey)",
    "CREATE UNIQUE INDEX FT2_SFIGUID  ON DBFileCache (StoredFileGUID)",
    nullptr,
};

} // namespace

// Reset has to be called from this constructor and not from the base one: only here does the
// virtual RegisterTables reach this class, and only now do the table members exist whose addresses
// it stores. If a table is refused the cache stays without a map, so each folder lookup goes to
// the database.
CLiveDB::CLiveDB()
{
    if (Reset())
        m_guidCache.Init();
}

CLiveDB::~CLiveDB()
{
    Close();
}

bool CLiveDB::RegisterTables()
{
    // The base stores these pointers in this order, which becomes both the creation order and the
    // index order of GetTable. The records are members of this object, so the pointers stay valid
    // for its lifetime. A new table needs its member and an entry here, or CreateSchema will not
    // create it.
    CDBTable* const tables[] = {
        &m_AlbumToFiles,
        &m_AlbumInfo,
        &m_AlbumFileTrans,
        &m_ContactBaseInfo,
        &m_BlockedContacts,
        &m_TwinspotSignatures,
        &m_FileInfo,
        &m_DistributionGroupList,
        &m_GroupToContainedContacts,
        &m_IgnoredLocaLFolderList,
        &m_LocalFiles,
        &m_LocalPaths,
        &m_WatchedLocalFolderList,
        &m_ProcessedActionList,
        &m_Email,
        &m_Msg,
        &m_InviteBatch,
        &m_InviteRecord,
        &m_Activity,
        &m_InBox,
        &m_Watermark,
        &m_Editor,
        &m_AParent,
        &m_APermit,
        &m_Viewed,
    };
    for (CDBTable* table : tables) {
        if (!AddTable(table))
            return false;
    }
    return true;
}

bool CLiveDB::CreateIndexes()
{
    return RunStatements(MainIndexes);
}

bool CLiveDB::CachePathName(const std::string& pathGuid, const std::string& folder)
{
    return m_guidCache.Set(pathGuid, folder);
}

bool CLiveDB::GetFolderFromPathGuid(const std::string& pathGuid, std::string& folder)
{
    if (m_guidCache.Lookup(pathGuid, folder))
        return true;
    // Runs in place on whichever thread asks (the database and the image
    // dispatchers): the connection guards each call itself, and the cache is
    // not held across the query, so two threads missing at once both read
    // the same row and store the same text.
    std::string pathName;
    CGetPathnameFromGuidCmd command(pathGuid, &pathName);
    (void)command.Execute(*this); // a failed read leaves the name empty
    std::string found;
    // Failures are not cached, so a PathGUID whose row is added later is found by the next call.
    if (pathName.empty() || !GetFolderOfPathName(pathName, found))
        return false;
    // Stored before the move below, which would leave nothing to store. The result is ignored
    // because a refused store only costs another query next time.
    m_guidCache.Set(pathGuid, found);
    folder = std::move(found);
    return true;
}

CLiveThumbDB::CLiveThumbDB()
{
    Reset();
}

// Closing belongs here and not in the base destructor: by then the override of BeforeClose, which
// commits the standing transaction, would no longer be reached.
CLiveThumbDB::~CLiveThumbDB()
{
    Close();
}

bool CLiveThumbDB::RegisterTables()
{
    return AddTable(&m_FileGUIDToThumbnail);
}

bool CLiveThumbDB::CreateIndexes()
{
    return RunStatements(ThumbIndexes);
}

bool CLiveThumbDB::CountWrite()
{
    // Held across the count, the commit and the new begin, so that another thread using this lock
    // cannot get in between the two transactions.
    const auto lock = GetConnection().Lock();
    ++m_writeCount;
    // Writes 1 to 99 return here and write 100 commits. The count is not reset when the file is
    // reopened: after 250 writes and a reopening, the next commit comes at 300, which is 50 writes
    // later.
    if (m_writeCount % 100 != 0)
        return true;
    // Both steps run before the results are combined; a direct && would skip the begin after a
    // failed commit and leave the database without its standing transaction.
    const bool committed = CommitAll();
    const bool begun = BeginTransaction();
    return committed && begun;
}

uint64_t CLiveThumbDB::GetWriteCount() const
{
    const auto lock = GetConnection().Lock();
    return m_writeCount;
}

CLiveCacheDB::CLiveCacheDB()
{
    Reset();
}

CLiveCacheDB::~CLiveCacheDB()
{
    Close();
}

bool CLiveCacheDB::RegisterTables()
{
    return AddTable(&m_DBFileCache);
}

bool CLiveCacheDB::CreateIndexes()
{
    return RunStatements(CacheIndexes);
}

CLiveDB* GetLiveDB()
{
    return CurrentInstance<CLiveDB>::Get();
}

CLiveThumbDB* GetLiveThumbDB()
{
    return CurrentInstance<CLiveThumbDB>::Get();
}

CLiveCacheDB* GetLiveCacheDB()
{
    return CurrentInstance<CLiveCacheDB>::Get();
}

// The session's start and the maintenance open and close the open profile's
// files through these, holding none of them: CProfileDatabases makes them
// current.
bool OpenDatabases(const std::string& folder)
{
    CLiveDB_Base* const databases[] = {GetLiveDB(), GetLiveThumbDB(), GetLiveCacheDB()};
    // Checked before anything is changed, so a missing database leaves the folders of the others
    // as they were.
    if (std::ranges::find(databases, nullptr) != std::end(databases))
        return false;
    // The folder comes first because CreateSchema and OpenForUse both build the file path from it.
    for (CLiveDB_Base* database : databases)
        database->SetFolder(folder);
    // The schema pass opens and closes each file by itself. It finishes for all three before the
    // first OpenForUse, because running it later would close a file already opened for use and end
    // the transaction started by AfterOpen.
    for (CLiveDB_Base* database : databases) {
        if (!database->CreateSchema())
            return false;
    }
    for (CLiveDB_Base* database : databases) {
        if (!database->OpenForUse())
            return false;
    }
    return true;
}

bool ReopenUserDatabases()
{
    // Close leaves the folder in place, so this works after CloseDatabases; Reset is what empties
    // it.
    const CLiveDB* const main = GetLiveDB();
    return main && !main->GetFolder().empty() && OpenDatabases(main->GetFolder());
}

void CloseDatabases()
{
    // Kept in a variable of its own because its cache is emptied after the loop. Clear is used
    // there and not Free, since Init runs only in the constructor and a freed cache would refuse
    // every store for the next profile.
    CLiveDB* const main = GetLiveDB();
    CLiveDB_Base* const databases[] = {main, GetLiveThumbDB(), GetLiveCacheDB()};
    for (CLiveDB_Base* database : databases) {
        if (database) {
            // Results are ignored so that a failed commit does not keep this file, or the ones
            // after it, from being closed.
            database->CommitAll();
            database->Close();
        }
    }
    // The folder paths belong to the profile just closed; the next one
    // starts with an empty cache.
    if (main)
        main->GetGuidCache().Clear();
}
