#pragma once

#include "core/Clock.h"
#include "platform/MessageTarget.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

class PPL_Thread;

// Tells windows when a file they show has been rewritten on disk. A window
// watches a file path with its message target and a message number; when the
// file changes, the target receives that message with WPARAM 0 and, as
// LPARAM, the address of a std::string holding the file's full path (read it
// with ChangedPath). The message owns the string, so a message that is never
// handled frees it too. One worker thread, "FolderWatcher", waits on inotify
// for the folders that hold watched files.
class CFolderWatcher {
public:
    // The message the image viewer and the container pane watch with
    // (WM_USER + 3).
    static constexpr std::uint32_t kFileChangedMessage = 1027;

    // What "changed" is judged by: the last-write time, and, because that
    // time is only as fine as the kernel's clock tick, also the size and the
    // file's identity (a file saved by renaming a new one over it).
    struct FileWriteStamp {
        timespec lastWrite {};
        off_t size = 0;
        dev_t device = 0;
        ino_t inode = 0;

        bool operator==(const FileWriteStamp& other) const;
    };

    // How long a file that is being modified must stay quiet before it is
    // checked, unless its writer closes it first: a window reloads a file
    // when the writer is done with it, not half-way through.
    static constexpr std::chrono::milliseconds kQuietPeriod {200};

    // A watcher with its worker running, timing quiet periods on `clock`;
    // null when inotify or the thread cannot be had.
    static std::unique_ptr<CFolderWatcher> Create(std::chrono::milliseconds quietPeriod = kQuietPeriod,
                                                  Clock& clock = Clock::Real());
    // Stops the worker and waits for it to end before anything is freed.
    ~CFolderWatcher();
    CFolderWatcher(const CFolderWatcher&) = delete;
    CFolderWatcher& operator=(const CFolderWatcher&) = delete;

    // The watcher of the user session (CUserSession makes and owns it); null
    // while no session is open.
    static CFolderWatcher* GetInstance();

    // The path a change message carries in LPARAM; valid while the message is.
    static const std::string& ChangedPath(std::uintptr_t lParam);

    // Subscribes {target, message} to changes of the existing regular file at
    // `path` (a full path). False, with nothing registered, when the file is
    // missing, is no regular file, or its folder cannot be watched. The same
    // pair may subscribe twice and is then told twice.
    [[nodiscard]]
    bool WatchFile(const std::string& path, const platform::MessageTargetRef& target, std::uint32_t message);

    // Removes one subscription of {target, message} to the file; the other
    // subscribers stay. The folder stops being watched with its last file.
    // False when there was no such subscription.
    bool UnwatchFile(const std::string& path, const platform::MessageTargetRef& target, std::uint32_t message);

    // How many folders are watched now.
    std::size_t WatchedFolderCount() const;

    // The stamp of an existing regular file; false when it cannot be read.
    [[nodiscard]] static bool GetFileLastWriteTime(const std::string& path, FileWriteStamp& stamp);

private:
    struct Subscriber {
        platform::MessageTargetRef target;
        std::uint32_t message;
    };
    struct FileRecord {
        std::vector<Subscriber> subscribers;
        FileWriteStamp stamp;
    };
    struct FolderRecord {
        int watch = -1;  // -1 once the system dropped the watch (folder gone)
        std::map<std::string, FileRecord> files;
    };
    // A file (by name; empty for the folder itself) that an event named.
    struct Change {
        int watch;
        std::string name;
        bool operator==(const Change&) const = default;
    };
    // A modification waiting for its file to go quiet.
    struct Deferred {
        Change change;
        Clock::TimePoint due;
    };
    struct PendingPost {
        platform::MessageTargetRef target;
        std::uint32_t message;
        std::string path;
    };

    CFolderWatcher(int inotifyFd, int wakeFd, std::chrono::milliseconds quietPeriod, Clock& clock);

    static void ThreadProc(PPL_Thread* self, void* arg);
    void Run();
    // Reads the waiting inotify events into what to check now, what to
    // check once it is quiet, or that every folder needs checking because
    // events were lost.
    void ReadEvents(std::vector<Change>& changes, std::vector<Deferred>& deferred, bool& checkAll);

    [[nodiscard]] bool AddFolder(const std::string& folder);
    // Watches the folder (again) and keeps the system's watch in the record.
    [[nodiscard]] bool AddWatch(FolderRecord& record, const std::string& folder);
    // Drops the system's watch unless another folder record still uses it.
    void ReleaseWatch(int watch);
    void RemoveFolder(std::map<std::string, FolderRecord>::iterator folder);
    [[nodiscard]]
    static bool AddSubscriber(FolderRecord& folder, const std::string& path, const platform::MessageTargetRef& target,
                              std::uint32_t message);
    // Collects a post for every subscriber of each file of the folder called
    // `name` (every file for an empty name) whose stamp changed; the posts
    // are made after the lock is released.
    static void CheckFolder(FolderRecord& folder, const std::string& name, std::vector<PendingPost>& posts);
    static void Deliver(std::vector<PendingPost>& posts);

    const int m_inotify;
    const int m_wake;
    const std::chrono::milliseconds m_quietPeriod;
    Clock& m_clock;
    mutable std::mutex m_mutex;
    std::map<std::string, FolderRecord> m_folders;
    std::unique_ptr<PPL_Thread> m_thread;
};
