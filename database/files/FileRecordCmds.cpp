/*
 * Keeps FileInfo rows, checks a record against its file, and looks up files that wait for decoding
 * and albums that hold a file. A command stores the caller's pointers when it is built and follows
 * them in Execute, so their targets must live until it has run. The three commands that read lists
 * share one shape: a transaction bracket, a select, then one read per row until the end of data.
 * What they delivered before a failed read stays with the caller, although the answer is then 0.
 */
#include "database/files/FileRecordCmds.h"

#include "core/live/BaseCollection.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/GuidCache.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"

#include <memory>
#include <string_view>
#include <utility>

CAddFileCmd::CAddFileCmd(const CT_FileInfo* record, int localFile)
    : m_record(record), m_localFile(localFile)
{
}

int CAddFileCmd::Execute(CLiveDB& database)
{
    if (!m_record)
        return 0;
    bool registered = false;
    // The LocalFiles row goes first, so a failure here ends the command before FileInfo is
    // touched. The registered flag turns true only when this call made the row, which keeps the
    // cleanup below from deleting a row that was there before.
    if (m_localFile && !RegisterLocalFile(database, &registered))
        return 0;
    if (database.Insert(*m_record))
        return 1;
    // The name registered for a file whose row could not be written would
    // point at no file, or claim another file's GUID for this name.
    if (registered) {
        // An empty record serves here only to name the table and the column; the row to delete is
        // chosen by the FileGUID value.
        const CT_LocalFiles local;
        (void)database.Delete(local, &local.FileGUID, m_record->FileGUID.GetValue());
    }
    return 0;
}

int CAddFileCmd::RegisterLocalFile(CLiveDB& database, bool* inserted)
{
    if (inserted)
        *inserted = false;
    if (!m_record)
        return 0;
    const std::string fileGuid = m_record->FileGUID.GetValue();
    CT_LocalFiles local;
    // A select that matches nothing can still succeed and leaves the record as it was, so success
    // alone does not prove that a row exists. Comparing the FileGUID that came back does.
    if (database.SelectOne(local, &local.FileGUID, fileGuid) && local.FileGUID.GetValue() == fileGuid)
        return 1;
    local.FileGUID.SetValue(fileGuid);
    local.PathGUID.SetValue(m_record->PathGUID.GetValue());
    local.Filename.SetValue(m_record->Name.GetValue());
    if (!database.Insert(local))
        return 0;
    if (inserted)
        *inserted = true;
    return 1;
}

CUpdateFileCmd::CUpdateFileCmd(const CT_FileInfo* record) : m_record(record) {}

int CUpdateFileCmd::Execute(CLiveDB& database)
{
    if (!m_record)
        return 0;
    const std::string fileGuid = m_record->FileGUID.GetValue();
    // The FileGUID is the only key of the update, so without one there is no row that this record
    // could mean.
    if (fileGuid.empty())
        return 0;
    return database.Update(*m_record, &m_record->FileGUID, fileGuid) ? 1 : 0;
}

CVerifyOneFileCmd::CVerifyOneFileCmd(CT_FileInfo* record, int* changed, int* checkResult)
    : CLiveCmd(kNoCullKey), m_record(record), m_changed(changed), m_checkResult(checkResult)
{
}

int CVerifyOneFileCmd::Execute()
{
    if (!m_record)
        return 0;
    // A file that is not found is no failure of the command: it shows in the check result alone,
    // and the answer stays 1. Callers must therefore read the check result to learn whether the
    // file is there.
    const bool found = DB_RefreshFileIfChanged(m_record, m_changed);
    if (m_checkResult)
        *m_checkResult = found ? 1 : 0;
    return 1;
}

CGetAllUndecodedFilesCmd::CGetAllUndecodedFilesCmd(std::string ownerClientGuid, std::string ownerMachineGuid,
                                                   std::string contentTypeFlag,
                                                   std::vector<std::string>* guids)
    : m_guids(guids), m_ownerClientGuid(std::move(ownerClientGuid)),
      m_ownerMachineGuid(std::move(ownerMachineGuid)), m_contentTypeFlag(std::move(contentTypeFlag))
{
}

int CGetAllUndecodedFilesCmd::Execute(CLiveDB& database)
{
    // The bracket is a local object, so it spans the select and all the row reads and ends on
    // whichever return is taken.
    const MainNestedTransaction bracket(database);
    if (!m_guids)
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    if (!query)
        return 0;
    const CT_FileInfo columns;
    // Keys and values pair up by position, and the 4 passed below must match the length of both
    // arrays. DecodeState, third here, is thus compared with the third value, "1". A column added
    // to one array needs its value at the same place in the other.
    const CDBField* const keys[] = {&columns.OwnerClientGUID, &columns.OwnerMachineGUID, &columns.DecodeState,
                                    &columns.ContentTypeFlag};
    const std::string_view values[] = {m_ownerClientGuid, m_ownerMachineGuid, "1", m_contentTypeFlag};
    if (!query->SelectWhere(columns, keys, values, 4))
        return 0;
    for (;;) {
        // A fresh record per row: a column the row leaves empty must not keep
        // the value of the row before.
        CT_FileInfo row;
        bool endOfData = false;
        // The failure is tested before the end flag, so a broken read is never taken for a
        // complete list.
        if (!query->ReadRecord(row, &endOfData))
            return 0;
        if (endOfData)
            return 1;
        m_guids->push_back(row.FileGUID.GetValue());
    }
}

CGetContainingAlbumsCmd::CGetContainingAlbumsCmd(std::string fileGuid, CBaseCollection* collection)
    : m_fileGuid(std::move(fileGuid)), m_collection(collection)
{
}

int CGetContainingAlbumsCmd::Execute(CLiveDB& database)
{
    const MainNestedTransaction bracket(database);
    if (!m_collection || m_fileGuid.empty())
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    if (!query)
        return 0;
    // A join has no builder of its own: the FileGUID comes from outside, so
    // it is quoted as a literal and never becomes SQL.
    CT_AlbumToFiles link;
    const CT_AlbumInfo album;
    const std::string links = link.GetTableName();
    const std::string albums = album.GetTableName();
    // In outline, with L for the link table and A for the album table: SELECT * FROM L, A WHERE
    // L.FileGUID = 'guid' AND L.AlbumGUID = A.AlbumGUID. The order of the tables after FROM
    // decides the order of the columns in each row, and the records handed to ReadRow below rely
    // on it.
    const std::string sql = "SELECT * FROM " + links + ", " + albums + " WHERE " + links + "." +
                            link.FileGUID.GetName() + " = " + QuoteSQLValue(m_fileGuid) + " AND " + links +
                            "." + link.AlbumGUID.GetName() + " = " + albums + "." +
                            album.AlbumGUID.GetName();
    if (!query->OpenCursor(sql))
        return 0;
    for (;;) {
        // Each album needs a record of its own because ownership moves into the live object made
        // for it. The link record is reused, since its columns are read only to get past them.
        auto record = std::make_unique<CT_AlbumInfo>();
        // The link's columns come first in the joined row, the album's after them.
        CDBTable* const records[] = {&link, record.get()};
        bool endOfData = false;
        if (!query->ReadRow(records, 2, &endOfData))
            return 0;
        if (endOfData)
            return 1;
        // A negative answer means that the album could not be added. The walk stops there, and the
        // albums added earlier remain in the collection.
        if (AddRecordObject<CLiveAlbumObject>(*m_collection, std::move(record)) < 0)
            return 0;
    }
}

CFetchAlbumsWithFileCmd::CFetchAlbumsWithFileCmd(std::string fileGuid, CGuidCache* albums)
    : m_fileGuid(std::move(fileGuid)), m_albums(albums)
{
}

int CFetchAlbumsWithFileCmd::Execute(CLiveDB& database)
{
    const MainNestedTransaction bracket(database);
    if (!m_albums || m_fileGuid.empty())
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    CT_AlbumToFiles link;
    // The link rows already carry the AlbumGUID, so no join with the album table is needed here,
    // unlike in CGetContainingAlbumsCmd.
    if (!query || !query->Select(link, &link.FileGUID, m_fileGuid))
        return 0;
    // A map that was never set up would drop every entry without a word.
    (void)m_albums->Init();
    for (;;) {
        bool endOfData = false;
        if (!query->ReadRecord(link, &endOfData))
            return 0;
        if (endOfData)
            return 1;
        (void)m_albums->Set(link.AlbumGUID.GetValue(), "");
    }
}
