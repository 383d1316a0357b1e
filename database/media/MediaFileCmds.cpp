#include "database/media/MediaFileCmds.h"

#include "database/files/CacheFileGuidToInfoPtr.h"
#include "database/tables/LiveDB.h"
#include "database/sqlite/RowFetch.h"
#include "database/tables/Tables.h"

#include <initializer_list>
#include <span>

namespace {

// Runs a statement of the main database whose every value is a bound '?',
// in order; true when it ran to its end.
bool RunBound(CLiveDB& database, const std::string& sql, std::initializer_list<SQLiteWrapper::BindValue> values)
{
    SQLiteWrapper& connection = database.GetConnection();
    const auto lock = connection.Lock();
    auto prepared = connection.PrepareCached(sql);
    return prepared && connection.BindAll(*prepared.statement, std::span(values.begin(), values.size()), false) &&
           connection.Step(*prepared.statement);
}

} // namespace

CFetchAllFilesCmd::CFetchAllFilesCmd(CCacheFileGuidToInfoPtr* map) : m_map(map) {}

int CFetchAllFilesCmd::Execute(CLiveDB& database)
{
    const CT_FileInfo all;
    return FetchRowsIntoMap(database, m_map ? &m_map->Map() : nullptr, all, all.FileGUID, nullptr, {},
                            MapFetchRule::KeepFirst, FetchEnd::Strict);
}

CMarkAllMediaWithTranscodedStateCmd::CMarkAllMediaWithTranscodedStateCmd(int decodeState)
    : m_decodeState(decodeState)
{
}

int CMarkAllMediaWithTranscodedStateCmd::Execute(CLiveDB& database)
{
    const CT_FileInfo file;
    const std::string sql = "UPDATE " + file.GetTableName() + " SET " + file.DecodeState.GetName() + "=? WHERE (" +
                            file.ContentTypeFlag.GetName() + "=? OR " + file.ContentTypeFlag.GetName() + "=?) AND " +
                            file.IsLocalFile.GetName() + "=?";
    return RunBound(database, sql, {m_decodeState, "0002", "0003", 1}) ? 1 : 0;
}

CAddOrUpdateTransGuidCmd::CAddOrUpdateTransGuidCmd(std::string albumGuid, std::string fileGuid,
                                                   std::string transGuid)
    : m_albumGuid(std::move(albumGuid)), m_fileGuid(std::move(fileGuid)), m_transGuid(std::move(transGuid))
{
}

int CAddOrUpdateTransGuidCmd::Execute(CLiveDB& database)
{
    // One statement: the pair of file and album is unique, so a pair that
    // has its row already takes the new TransGUID instead. Its text is built
    // once: a listing runs it for every file.
    static const std::string sql = [] {
        const CT_AlbumFileTrans row;
        return "INSERT INTO " + row.GetTableName() + " (" + row.AlbumGUID.GetName() + "," + row.FileGUID.GetName() +
               "," + row.TransGUID.GetName() + ") VALUES (?,?,?) ON CONFLICT DO UPDATE SET " +
               row.TransGUID.GetName() + "=excluded." + row.TransGUID.GetName();
    }();
    // The outcome is the row as it now is; callers read it when they need it.
    (void)RunBound(database, sql, {m_albumGuid, m_fileGuid, m_transGuid});
    return 1;
}
