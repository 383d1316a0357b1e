#pragma once

#include "core/threads/Clock.h"
#include "platform/MessageTarget.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

class PPL_Thread;

// Tells windows when a file they show has been rewritten on disk. A window
// watches a file path with its message target and a message number; when the
// file changes, the target receives that message with WPARAM 0 and, as
// LPARAM, the address of a std::string holding the file's full path (read it
// with ChangedPath). The message owns the string, so a message that is never
// handled frees it too. A window may also watch a whole folder and is then
// told of the files created, deleted, rewritten and renamed in it (the
// shell's change kinds). One worker thread, "FolderWatcher", waits on inotify
// for the folders that hold watched files and the watched folders.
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

    // What a folder subscriber is told, as the shell's change notifications
    // say it; the message's WPARAM is the kind too.
    enum class FolderChangeKind : std::uint32_t {
        Created = 1,       // a new file, once its writer closed it (or it went quiet)
        Deleted = 2,       // a file deleted, or moved to a folder not watched
        Updated = 3,       // a file rewritten or its times set
        Renamed = 4,       // path is the old name, newPath the new one
        FolderUpdated = 5, // changes were lost: the folder (path, no trailing
                           // '/') must be looked at again as a whole
    };
    struct FolderChange {
        FolderChangeKind kind = FolderChangeKind::Updated;
        std::string path;
        std::string newPath; // empty unless renamed
        bool operator==(const FolderChange&) const = default;
    };

    // Subscribes {target, message} to the changes of the files directly in
    // the existing folder (not in its sub-folders, and not of folders): the
    // message's LPARAM points at a FolderChange (read it with ChangedItem),
    // which the message owns. A file moved between two watched folders is
    // one rename, told to the subscribers of both. False, with nothing
    // registered, when the folder cannot be watched.
    [[nodiscard]]
    bool WatchFolder(const std::string& folder, const platform::MessageTargetRef& target, std::uint32_t message);
    // Removes one such subscription; false when there was none.
    bool UnwatchFolder(const std::string& folder, const platform::MessageTargetRef& target, std::uint32_t message);
    // The change a folder message carries in LPARAM; valid while the message is.
    static const FolderChange& ChangedItem(std::uintptr_t lParam);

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
        std::vector<Subscriber> folderSubscribers;
        // Names of files created and not yet told (still being written).
        std::set<std::string> created;
        bool Unused() const { return files.empty() && folderSubscribers.empty(); }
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
    // One inotify event on a name of a folder, in the order read.
    struct ItemEvent {
        int watch;
        std::uint32_t mask;
        std::uint32_t cookie;
        std::string name;
    };
    struct PendingFolderPost {
        platform::MessageTargetRef target;
        std::uint32_t message;
        FolderChange change;
    };
    // What one wake of the worker found.
    struct Round {
        std::vector<Change> changes;    // to check now
        std::vector<ItemEvent> items;   // every named event
        std::vector<Change> settled;    // modifications or creations gone quiet
        bool checkAll = false;          // events were lost
    };

    CFolderWatcher(int inotifyFd, int wakeFd, std::chrono::milliseconds quietPeriod, Clock& clock);

    static void ThreadProc(PPL_Thread* self, void* arg);
    void Run();
    // Reads the waiting inotify events into what to check now, what to
    // check once it is quiet, or that every folder needs checking because
    // events were lost.
    void ReadEvents(Round& round, std::vector<Deferred>& deferred);
    // Turns the round's events into the folder subscribers' changes; under
    // the lock.
    void CollectFolderChanges(const Round& round, std::vector<PendingFolderPost>& posts);
    // The text of a folder record of the watch (with its trailing '/');
    // empty when none has it. Under the lock.
    std::string FolderPathOf(int watch) const;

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
    static void Deliver(std::vector<PendingFolderPost>& posts);

    const int m_inotify;
    const int m_wake;
    const std::chrono::milliseconds m_quietPeriod;
    Clock& m_clock;
    mutable std::mutex m_mutex;
    std::map<std::string, FolderRecord> m_folders;
    std::unique_ptr<PPL_Thread> m_thread;
};
