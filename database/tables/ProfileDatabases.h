#pragma once

#include "core/runtime/CurrentInstance.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDB.h"

#include <optional>

// The database side of one open profile: the three database objects and the
// database dispatcher that works on them. While it lives they are current
// (GetLiveDB, GetLiveThumbDB, GetLiveCacheDB and GetDBDispatch answer them);
// OpenDatabases and StartDatabaseDispatch still do the opening and starting.
// The user session holds one; database-only tests use it alone.
class CProfileDatabases {
public:
    CProfileDatabases();
    // Teardown order: stop the dispatcher (its final drain runs every
    // command still queued), forget it, commit and close the databases
    // (main, thumbnails, cache), forget them; then the objects are freed.
    ~CProfileDatabases();
    CProfileDatabases(const CProfileDatabases&) = delete;
    CProfileDatabases& operator=(const CProfileDatabases&) = delete;

private:
    // Declared so that each object outlives its scope, and the databases
    // outlive the dispatcher whose worker uses the main one.
    CLiveDB m_main;
    CLiveThumbDB m_thumbs;
    CLiveCacheDB m_cache;
    DBDispatch m_dispatcher{m_main};
    std::optional<CurrentInstance<CLiveDB>::Scope> m_mainCurrent;
    std::optional<CurrentInstance<CLiveThumbDB>::Scope> m_thumbsCurrent;
    std::optional<CurrentInstance<CLiveCacheDB>::Scope> m_cacheCurrent;
    std::optional<CurrentInstance<DBDispatch>::Scope> m_dispatcherCurrent;
};
