#include "database/watched/WatchedFolderRegistration.h"

#include "core/files/FolderWatcher.h"
#include "core/runtime/Log.h"
#include "database/watched/CacheWatched.h"
#include "database/watched/WatchedFolderCmds.h"
#include "database/watched/WatchedFolderHost.h"

#include <algorithm>
#include <utility>

CWatchedFolderRegistration::CWatchedFolderRegistration(WatcherSource watcher, platform::MessageTargetRef target,
                                                       std::uint32_t message, DbCallPoster post)
    : m_watcher(watcher), m_target(std::move(target)), m_message(message), m_post(std::move(post))
{
}

CWatchedFolderRegistration::~CWatchedFolderRegistration()
{
    Unregister();
}

namespace {

// The session's list of watched folders is what the scans of the changes
// told check a folder against: it is read anew with the folders watched, so
// that a session that starts with folders watched before applies their
// changes too.
std::vector<std::string> ReadWatchedFoldersIntoSession(CLiveDB& database)
{
    if (IWatchedFolderHost* const host = GetWatchedFolderHost()) {
        CCacheWatched& cache = host->WatchedFolders();
        cache.RemoveAll();
        CGetAllWatchedCmd fill(&cache);
        (void)fill.Execute(database);
    }
    return ReadWatchedFolderPaths(database);
}

} // namespace

bool CWatchedFolderRegistration::Register()
{
    if (m_reading) {
        m_again = true;
        return true;
    }
    const std::weak_ptr<int> alive = m_alive;
    const int generation = m_generation;
    m_reading = DB_CallThen(&ReadWatchedFoldersIntoSession, m_post,
                            [this, alive, generation](std::vector<std::string> folders) {
                                // A read from before an Unregister answers for nothing.
                                if (alive.expired() || generation != m_generation)
                                    return;
                                m_reading = false;
                                if (m_again) {
                                    m_again = false;
                                    (void)Register(); // the newer list comes with the next answer
                                    return;
                                }
                                Apply(std::move(folders));
                            });
    return m_reading;
}

void CWatchedFolderRegistration::Unregister()
{
    ++m_generation;
    m_reading = false;
    m_again = false;
    Apply({});
}

void CWatchedFolderRegistration::Apply(std::vector<std::string> folders)
{
    CFolderWatcher* const watcher = m_watcher ? m_watcher() : nullptr;
    if (watcher && watcher == m_watchedWith) {
        for (const std::string& folder : m_folders)
            (void)watcher->UnwatchFolder(folder, m_target, m_message); // a folder gone meanwhile has none
    }
    m_folders.clear();
    m_watchedWith = watcher;
    if (!watcher)
        return;
    for (std::string& folder : folders) {
        if (folder.back() != '/')
            folder += '/';
        // A folder that is gone or cannot be watched is left out, and one
        // listed twice is watched once.
        if (std::find(m_folders.begin(), m_folders.end(), folder) == m_folders.end() &&
            watcher->WatchFolder(folder, m_target, m_message))
            m_folders.push_back(std::move(folder));
    }
    PPL_LogPrint(1, "Watching %zu folders for changes", m_folders.size());
}
