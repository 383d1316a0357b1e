#pragma once

#include "database/dispatch/DbCall.h"
#include "platform/MessageTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFolderWatcher;

// The watches of the watched folders: one per folder, of the files directly
// in it (not its sub-folders), in the folder watcher's table, each posting
// its changes to one window's target as one message. Lives on that window's
// thread, which never waits for the database: a registration reads the
// watched folders in one queued command and applies them when the answer
// comes back on the thread `post` delivers to.
//
// The watcher is asked for each time (the session's, which goes with the
// session and its watches): watches made with a watcher that is no longer
// the current one are gone with it and are not touched.
class CWatchedFolderRegistration {
public:
    using WatcherSource = std::function<CFolderWatcher*()>;

    CWatchedFolderRegistration(WatcherSource watcher, platform::MessageTargetRef target, std::uint32_t message,
                               DbCallPoster post);
    // Removes every watch it made.
    ~CWatchedFolderRegistration();
    CWatchedFolderRegistration(const CWatchedFolderRegistration&) = delete;
    CWatchedFolderRegistration& operator=(const CWatchedFolderRegistration&) = delete;

    // Asks for the watched folders; their watches then replace the current
    // ones. The same read refills the session's list of watched folders
    // (IWatchedFolderHost::WatchedFolders), by which the told changes are
    // applied. Requests made while one is out come to one more read after it,
    // so a burst of them costs two reads. False when the read could not be
    // queued (no profile open): the watches stay as they were.
    bool Register();
    // Removes every watch; a read still out is dropped when it answers.
    void Unregister();
    // The folders watched now, each ending in '/'.
    const std::vector<std::string>& Folders() const { return m_folders; }
    // Registrations asked for and not yet applied.
    bool Busy() const { return m_reading; }

private:
    void Apply(std::vector<std::string> folders);

    WatcherSource m_watcher;
    CFolderWatcher* m_watchedWith = nullptr; // compared only, never used: it may be gone
    platform::MessageTargetRef m_target;
    std::uint32_t m_message;
    DbCallPoster m_post;
    std::vector<std::string> m_folders;
    bool m_reading = false;
    bool m_again = false;
    int m_generation = 0; // an Unregister makes the answers of older reads stale
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
