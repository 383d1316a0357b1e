#pragma once

#include "database/watched/CacheWatched.h"
#include "database/watched/WatchedFolderHost.h"

// The session's side of the watched-folder scans: the watched folders, the
// user's own albums collection and the per-user settings.
class CAppWatchedFolderHost : public IWatchedFolderHost {
public:
    explicit CAppWatchedFolderHost(CLiveOption& userSettings) : m_settings(userSettings) {}

    CCacheWatched& WatchedFolders() override { return m_folders; }
    CBaseCollection* LocalAlbums() override;
    CLiveOption& Options() override { return m_settings; }

private:
    CLiveOption& m_settings;
    CCacheWatched m_folders;
};
