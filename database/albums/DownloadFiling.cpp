/*
 * Finds a file's stored record and its target album inside one database command. A null record and
 * an empty album GUID are valid answers; nullopt means that a read failed or could not run.
 */
#include "database/albums/DownloadFiling.h"

#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"

#include <utility>

namespace {

// The EXISTS test picks the type and the lowest rowid of that type wins: a file held by a '0003'
// album goes to the first '0007' album.
constexpr const char* kTargetAlbumSql =
    "SELECT a.AlbumGUID FROM AlbumInfo a WHERE a.AlbumTypeFlag = CASE WHEN EXISTS ("
    "SELECT 1 FROM AlbumToFiles h JOIN AlbumInfo p ON p.AlbumGUID = h.AlbumGUID "
    "WHERE h.FileGUID = ?1 AND p.AlbumTypeFlag IN ('0003', '0007', '0009')) THEN '0007' ELSE '0008' END "
    "ORDER BY a.rowid LIMIT 1";

} // namespace

std::optional<DownloadFiling> DB_ReadDownloadFiling(const std::string& fileGuid)
{
    auto read = DB_Call([&](CLiveDB& database) -> std::optional<DownloadFiling> {
        const std::unique_ptr<CDBQuery> query = database.NewQuery();
        DownloadFiling filing;
        filing.record = std::make_unique<CT_FileInfo>();
        if (fileGuid.empty() || !query || !query->SelectOne(*filing.record, &filing.record->FileGUID, fileGuid))
            return std::nullopt;
        // A select without a match leaves the record empty.
        if (filing.record->FileGUID.GetValue().empty())
            filing.record.reset();
        if (!query->OpenCursorWith(kTargetAlbumSql, {fileGuid}))
            return std::nullopt;
        bool failed = false;
        if (query->NextRow(&failed))
            filing.albumGuid = query->CursorText(0);
        if (failed)
            return std::nullopt;
        return filing;
    });
    // The outer optional is empty when the command did not run, so both kinds of failure become
    // nullopt.
    return read ? std::move(*read) : std::nullopt;
}
