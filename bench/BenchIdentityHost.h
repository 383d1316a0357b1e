#pragma once

#include "database/watched/CacheWatched.h"
#include "database/watched/WatchedFolderHost.h"
#include "core/settings/LiveOption.h"

// The application side that the scan and listing benchmarks need: the
// session's identity (machine and client GUIDs), which every record written
// carries, no watched folders until given, options at their defaults and no
// album views.
class BenchIdentityHost : public IWatchedFolderHost {
public:
    BenchIdentityHost();
    CCacheWatched& WatchedFolders() override { return m_watched; }
    CBaseCollection* LocalAlbums() override { return nullptr; }
    CLiveOption& Options() override { return m_options; }

private:
    CCacheWatched m_watched;
    CLiveOption m_options;
};
