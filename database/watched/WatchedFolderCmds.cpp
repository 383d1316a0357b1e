#include "database/watched/WatchedFolderCmds.h"

#include "core/live/MapStringToPtr.h"
#include "database/watched/CacheWatched.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/sqlite/RowFetch.h"
#include "database/tables/Tables.h"

#include <utility>

CGetAllWatchedCmd::CGetAllWatchedCmd(CCacheWatched* cache) : CLiveCmd(kNoCullKey), m_cache(cache) {}

int CGetAllWatchedCmd::Execute()
{
    if (!m_cache)
        return 0;
    CT_WatchedLocalFolderList columns;
    columns.WatchedFolderGUID.SetValue({});
    CMapStringToPtr records;
    const int result = FetchRowsIntoMap(&records, columns, columns.WatchedFolderGUID, nullptr, {},
                                        MapFetchRule::Replace, FetchEnd::Strict);
    // Rows read before a failed step are kept, as a fill straight into the
    // cache would have kept them.
    m_cache->TakeRecords(records);
    return result;
}

CAddOneWatchedCmd::CAddOneWatchedCmd(std::string watchedFolderGuid, std::string watchedReason,
                                     std::string watchedLastDate)
    : CLiveCmd(kNoCullKey), m_watchedFolderGuid(std::move(watchedFolderGuid)),
      m_watchedLastDate(std::move(watchedLastDate)), m_watchedReason(std::move(watchedReason))
{
}

int CAddOneWatchedCmd::Execute()
{
    if (m_watchedFolderGuid.empty())
        return 0;
    CLiveDB* const database = GetLiveDB();
    if (!database)
        return 0;
    CT_WatchedLocalFolderList record;
    record.WatchedFolderGUID.SetValue(m_watchedFolderGuid);
    record.WatchedReason.SetValue(m_watchedReason);
    record.WatchedLastDate.SetValue(m_watchedLastDate);
    return database->Insert(record) ? 1 : 0;
}

int DB_GetAllWatched(CCacheWatched* cache)
{
    CGetAllWatchedCmd command(cache);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_AddOneWatched(const std::string& watchedFolderGuid, const std::string& watchedReason,
                     const std::string& watchedLastDate)
{
    CAddOneWatchedCmd command(watchedFolderGuid, watchedReason, watchedLastDate);
    return RunDbCommandNow(command) ? 1 : 0;
}

int DB_DeleteAllWatched()
{
    const CT_WatchedLocalFolderList record;
    return DB_DeleteTable(&record) ? 1 : 0;
}
