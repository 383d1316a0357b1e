#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>
#include <vector>

class CCacheWatched;

// Commands on the list of watched folders (table WatchedLocalFolderList).

// Reads every row into the cache, one new record per row under its
// WatchedFolderGUID (a record of a key already cached is replaced). The rows
// are read first and handed to the cache under its lock afterwards, so the
// cache's lock is never held across the query. 0 for a null cache or a
// failed read (rows read before it are kept), 1 otherwise.
class CGetAllWatchedCmd : public CDatabaseCmd {
public:
    explicit CGetAllWatchedCmd(CCacheWatched* cache);
    int Execute(CLiveDB& database) override;

private:
    CCacheWatched* m_cache;
};

// Adds one row; 0 for an empty WatchedFolderGUID or a failed insert (a
// folder listed already breaks the unique index).
class CAddOneWatchedCmd : public CDatabaseCmd {
public:
    CAddOneWatchedCmd(std::string watchedFolderGuid, std::string watchedReason, std::string watchedLastDate);
    int Execute(CLiveDB& database) override;

private:
    std::string m_watchedFolderGuid;
    std::string m_watchedLastDate;
    std::string m_watchedReason;
};

// Immediate front-end: 1 once the command has run (whatever it achieved),
// 0 when it could not be run.
[[nodiscard]] int DB_GetAllWatched(CCacheWatched* cache);

// On the database thread: the path of every watched folder (ending in '/'),
// in the order the folders were added; folders without a path are left out.
std::vector<std::string> ReadWatchedFolderPaths(CLiveDB& database);
// The list replaced by the given folders ('/' appended where missing), each
// added now with reason "0001", in one command. A folder that cannot be
// given a PathGUID or a row (one listed twice) is passed over. The folders
// stored, in order; none when the command could not run.
std::vector<std::string> DB_ReplaceWatchedFolders(const std::vector<std::string>& folders);
