/*
 * Moves the list of watched folders between the database and memory: one command fills a cache,
 * another inserts a row, and two functions read the folders' paths or replace the whole list. Code
 * already on the database thread calls Execute on a command directly, while DB_GetAllWatched and
 * DB_ReplaceWatchedFolders go through the dispatcher. Rows hold a PathGUID rather than a path, so
 * reading joins LocalPaths and replacing first resolves each folder to its GUID.
 */
#include "database/watched/WatchedFolderCmds.h"

#include "core/live/MapStringToPtr.h"
#include "core/text/TextFormat.h"
#include "database/watched/CacheWatched.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/GenericCmds.h"
#include "database/files/LocalPathCmds.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/sqlite/RowFetch.h"
#include "database/tables/Tables.h"

#include <memory>
#include <utility>

CGetAllWatchedCmd::CGetAllWatchedCmd(CCacheWatched* cache) : m_cache(cache) {}

// Does not empty the cache first: a caller that wants entries no longer in the table gone calls
// RemoveAll before it, as the registration does.
int CGetAllWatchedCmd::Execute(CLiveDB& database)
{
    if (!m_cache)
        return 0;
    CT_WatchedLocalFolderList columns;
    columns.WatchedFolderGUID.SetValue({});
    CMapStringToPtr records;
    const int result = FetchRowsIntoMap(database, &records, columns, columns.WatchedFolderGUID, nullptr, {},
                                        MapFetchRule::Replace, FetchEnd::Strict);
    // Rows read before a failed step are kept, as a fill straight into the
    // cache would have kept them.
    m_cache->TakeRecords(records);
    return result;
}

CAddOneWatchedCmd::CAddOneWatchedCmd(std::string watchedFolderGuid, std::string watchedReason,
                                     std::string watchedLastDate)
    : m_watchedFolderGuid(std::move(watchedFolderGuid)),
      m_watchedLastDate(std::move(watchedLastDate)), m_watchedReason(std::move(watchedReason))
{
}

int CAddOneWatchedCmd::Execute(CLiveDB& database)
{
    if (m_watchedFolderGuid.empty())
        return 0;
    CT_WatchedLocalFolderList record;
    record.WatchedFolderGUID.SetValue(m_watchedFolderGuid);
    record.WatchedReason.SetValue(m_watchedReason);
    record.WatchedLastDate.SetValue(m_watchedLastDate);
    return database.Insert(record) ? 1 : 0;
}

int DB_GetAllWatched(CCacheWatched* cache)
{
    CGetAllWatchedCmd command(cache);
    return RunDbCommandNow(command) ? 1 : 0;
}

std::vector<std::string> ReadWatchedFolderPaths(CLiveDB& database)
{
    std::vector<std::string> paths;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    const CT_WatchedLocalFolderList watched;
    const CT_LocalPaths path;
    if (!query)
        return paths;
    // The join drops a watched row whose GUID has no LocalPaths row; the loop below drops those
    // with an empty path.
    const std::string sql = "SELECT p." + std::string(path.PathName.GetName()) + " FROM " +
                            watched.GetTableName() + " w, " + path.GetTableName() + " p WHERE p." +
                            path.PathGUID.GetName() + " = w." + watched.WatchedFolderGUID.GetName() +
                            " ORDER BY w.rowid";
    // A failed query gives the same empty list as a table without rows.
    if (!query->OpenCursorWith(sql, {}))
        return paths;
    while (query->NextRow(nullptr)) {
        std::string folder = query->CursorText(0);
        if (!folder.empty())
            paths.push_back(std::move(folder));
    }
    return paths;
}

std::vector<std::string> DB_ReplaceWatchedFolders(const std::vector<std::string>& folders)
{
    return DB_Call([&folders](CLiveDB& database) {
               std::vector<std::string> stored;
               const CT_WatchedLocalFolderList table;
               CDeleteTableCmd clear(&table);
               // Stops before any insert, so new rows are not added to a list that could not be
               // cleared.
               if (clear.Execute(database) == 0)
                   return stored;
               const std::string now = GetUtcTimestampNow();
               // Copied on purpose: the lookup rewrites the folder in place, and that form is
               // returned. Given "/p" and "/p/", both become "/p/", the second insert fails, and
               // the result holds "/p/" once.
               for (std::string folder : folders) {
                   const std::string pathGuid = GetFolderPathGuidInPlace(database, folder);
                   if (pathGuid.empty())
                       continue;
                   CAddOneWatchedCmd add(pathGuid, "0001", now);
                   if (add.Execute(database) != 0)
                       stored.push_back(std::move(folder));
               }
               return stored;
           })
        .value_or(std::vector<std::string>{});
}
