#include "core/files/FolderWatcher.h"

#include "core/runtime/CurrentInstance.h"
#include "core/threads/PPL_Thread.h"
#include "core/files/PathHelpers.h"

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// How long a departure waits for the arrival of its rename (real time: it is
// the kernel's own order), and how many more reads it may take.
constexpr int kArrivalWaitMs = 20;
constexpr int kArrivalTries = 3;

// Writes finished, times set (touch, restore from a backup), files saved by
// renaming a new one over the old, and plain modifications (a write, or the
// last-write time set alone); for the folder subscribers also files made,
// deleted and moved away.
constexpr uint32_t kWatchMask =
    IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;

bool SameTarget(const platform::MessageTargetRef& a, const platform::MessageTargetRef& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

bool CFolderWatcher::FileWriteStamp::operator==(const FileWriteStamp& other) const
{
    return lastWrite.tv_sec == other.lastWrite.tv_sec && lastWrite.tv_nsec == other.lastWrite.tv_nsec &&
           size == other.size && device == other.device && inode == other.inode;
}

std::unique_ptr<CFolderWatcher> CFolderWatcher::Create(std::chrono::milliseconds quietPeriod, Clock& clock)
{
    const int inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0)
        return nullptr;
    const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        close(inotifyFd);
        return nullptr;
    }
    std::unique_ptr<CFolderWatcher> watcher(new CFolderWatcher(inotifyFd, wakeFd, quietPeriod, clock));
    watcher->m_thread.reset(PPL_CreateThread(&CFolderWatcher::ThreadProc, watcher.get(), "FolderWatcher"));
    if (!watcher->m_thread)
        return nullptr;
    return watcher;
}

CFolderWatcher::CFolderWatcher(int inotifyFd, int wakeFd, std::chrono::milliseconds quietPeriod, Clock& clock)
    : m_inotify(inotifyFd), m_wake(wakeFd), m_quietPeriod(quietPeriod), m_clock(clock)
{
}

CFolderWatcher::~CFolderWatcher()
{
    if (m_thread) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof(one));
        // The worker only ever waits in poll, which the wake ends; so the
        // join is bounded and nothing below is freed while it runs.
        m_thread->Join();
    }
    // Closing the inotify descriptor drops every watch with it.
    close(m_inotify);
    close(m_wake);
}

CFolderWatcher* CFolderWatcher::GetInstance()
{
    return CurrentInstance<CFolderWatcher>::Get();
}

const std::string& CFolderWatcher::ChangedPath(std::uintptr_t lParam)
{
    return *reinterpret_cast<const std::string*>(lParam);
}

const CFolderWatcher::FolderChange& CFolderWatcher::ChangedItem(std::uintptr_t lParam)
{
    return *reinterpret_cast<const FolderChange*>(lParam);
}

bool CFolderWatcher::GetFileLastWriteTime(const std::string& path, FileWriteStamp& stamp)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    stamp.lastWrite = info.st_mtim;
    stamp.size = info.st_size;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    return true;
}

bool CFolderWatcher::WatchFile(const std::string& path, const platform::MessageTargetRef& target,
                               std::uint32_t message)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    std::string folder;
    if (!GetParentFolder(path, folder))
        return false;

    const std::lock_guard lock(m_mutex);
    auto found = m_folders.find(folder);
    const bool newFolder = found == m_folders.end();
    if (newFolder) {
        if (!AddFolder(folder))
            return false;
        found = m_folders.find(folder);
    } else if (!AddWatch(found->second, folder)) {
        return false;
    }
    if (!AddSubscriber(found->second, path, target, message)) {
        if (newFolder)
            RemoveFolder(found);
        return false;
    }
    return true;
}

bool CFolderWatcher::UnwatchFile(const std::string& path, const platform::MessageTargetRef& target,
                                 std::uint32_t message)
{
    std::string folderPath;
    if (!GetParentFolder(path, folderPath))
        return false;
    const std::lock_guard lock(m_mutex);
    const auto folder = m_folders.find(folderPath);
    if (folder == m_folders.end())
        return false;
    const auto file = folder->second.files.find(path);
    if (file == folder->second.files.end())
        return false;
    std::vector<Subscriber>& subscribers = file->second.subscribers;
    const auto subscriber = std::find_if(subscribers.begin(), subscribers.end(), [&](const Subscriber& s) {
        return s.message == message && SameTarget(s.target, target);
    });
    if (subscriber == subscribers.end())
        return false;
    subscribers.erase(subscriber);
    if (subscribers.empty())
        folder->second.files.erase(file);
    if (folder->second.Unused())
        RemoveFolder(folder);
    return true;
}

bool CFolderWatcher::WatchFolder(const std::string& folder, const platform::MessageTargetRef& target,
                                 std::uint32_t message)
{
    std::string key = folder;
    EnsureTrailingBackslash(key);
    struct stat info {};
    if (stat(key.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    const std::lock_guard lock(m_mutex);
    auto found = m_folders.find(key);
    if (found == m_folders.end()) {
        if (!AddFolder(key))
            return false;
        found = m_folders.find(key);
    } else if (!AddWatch(found->second, key)) {
        return false;
    }
    found->second.folderSubscribers.push_back({target, message});
    return true;
}

bool CFolderWatcher::UnwatchFolder(const std::string& folder, const platform::MessageTargetRef& target,
                                   std::uint32_t message)
{
    std::string key = folder;
    EnsureTrailingBackslash(key);
    const std::lock_guard lock(m_mutex);
    const auto found = m_folders.find(key);
    if (found == m_folders.end())
        return false;
    std::vector<Subscriber>& subscribers = found->second.folderSubscribers;
    const auto subscriber = std::find_if(subscribers.begin(), subscribers.end(), [&](const Subscriber& s) {
        return s.message == message && SameTarget(s.target, target);
    });
    if (subscriber == subscribers.end())
        return false;
    subscribers.erase(subscriber);
    if (found->second.Unused())
        RemoveFolder(found);
    return true;
}

std::size_t CFolderWatcher::WatchedFolderCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_folders.size();
}

bool CFolderWatcher::AddFolder(const std::string& folder)
{
    FolderRecord record;
    if (!AddWatch(record, folder))
        return false;
    m_folders.emplace(folder, std::move(record));
    return true;
}

bool CFolderWatcher::AddWatch(FolderRecord& record, const std::string& folder)
{
    // Asked again for a folder already watched, the system answers the same
    // watch; a folder removed and made again since gets a new one.
    const int watch = inotify_add_watch(m_inotify, folder.c_str(), kWatchMask);
    if (watch < 0)
        return false;
    const int previous = std::exchange(record.watch, watch);
    if (previous >= 0 && previous != watch)
        ReleaseWatch(previous);
    return true;
}

void CFolderWatcher::ReleaseWatch(int watch)
{
    // Two folder texts naming one folder (through a link) share the
    // system's watch; it goes with the last of them.
    if (std::none_of(m_folders.begin(), m_folders.end(),
                     [watch](const auto& entry) { return entry.second.watch == watch; }))
        inotify_rm_watch(m_inotify, watch);
}

void CFolderWatcher::RemoveFolder(std::map<std::string, FolderRecord>::iterator folder)
{
    const int watch = folder->second.watch;
    m_folders.erase(folder);
    if (watch >= 0)
        ReleaseWatch(watch);
}

bool CFolderWatcher::AddSubscriber(FolderRecord& folder, const std::string& path,
                                   const platform::MessageTargetRef& target, std::uint32_t message)
{
    auto file = folder.files.find(path);
    if (file == folder.files.end()) {
        FileRecord record;
        if (!GetFileLastWriteTime(path, record.stamp))
            return false;
        file = folder.files.emplace(path, std::move(record)).first;
    }
    file->second.subscribers.push_back({target, message});
    return true;
}

void CFolderWatcher::CheckFolder(FolderRecord& folder, const std::string& name, std::vector<PendingPost>& posts)
{
    for (auto& [path, file] : folder.files) {
        // Only the file the event names: a check while some other file of
        // the folder is written must not catch this one half-written.
        if (!name.empty() && name != FindFileNamePart(path.c_str()))
            continue;
        FileWriteStamp stamp;
        // A file that is gone or unreadable keeps its old stamp until it
        // can be read again.
        if (!GetFileLastWriteTime(path, stamp) || stamp == file.stamp)
            continue;
        file.stamp = stamp;
        for (const Subscriber& subscriber : file.subscribers)
            posts.push_back({subscriber.target, subscriber.message, path});
    }
}

void CFolderWatcher::Deliver(std::vector<PendingPost>& posts)
{
    for (PendingPost& post : posts) {
        // Each message owns its own copy of the path. A subscriber that is
        // gone or refuses the post misses this change, nothing more.
        (void)platform::PostMessage(post.target, post.message, 0, std::make_unique<std::string>(std::move(post.path)));
    }
    posts.clear();
}

void CFolderWatcher::Deliver(std::vector<PendingFolderPost>& posts)
{
    for (PendingFolderPost& post : posts) {
        const auto kind = static_cast<std::uintptr_t>(post.change.kind);
        // As with files: a subscriber that is gone or refuses misses it.
        (void)platform::PostMessage(post.target, post.message, kind,
                                    std::make_unique<FolderChange>(std::move(post.change)));
    }
    posts.clear();
}

std::string CFolderWatcher::FolderPathOf(int watch) const
{
    for (const auto& [path, folder] : m_folders) {
        if (watch >= 0 && folder.watch == watch)
            return path;
    }
    return {};
}

void CFolderWatcher::CollectFolderChanges(const Round& round, std::vector<PendingFolderPost>& posts)
{
    struct Place {
        const std::string* path;
        FolderRecord* folder;
    };
    // The subscribed folder records of each watch (two texts may name one
    // folder), gathered once: a round may hold thousands of events.
    std::map<int, std::vector<Place>> subscribed;
    for (auto& [path, folder] : m_folders) {
        if (folder.watch >= 0 && !folder.folderSubscribers.empty())
            subscribed[folder.watch].push_back({&path, &folder});
    }
    if (subscribed.empty())
        return;
    const auto placesOf = [&subscribed](int watch) {
        const auto found = subscribed.find(watch);
        return found == subscribed.end() ? std::vector<Place>() : found->second;
    };
    // One message per subscriber and change in a round: a touch, say, is
    // both an attribute change and a finished write.
    const auto tell = [&posts](const FolderRecord& folder, const FolderChange& change) {
        for (const Subscriber& subscriber : folder.folderSubscribers) {
            const bool told = std::any_of(posts.begin(), posts.end(), [&](const PendingFolderPost& post) {
                return post.message == subscriber.message && SameTarget(post.target, subscriber.target) &&
                       post.change == change;
            });
            if (!told)
                posts.push_back({subscriber.target, subscriber.message, change});
        }
    };
    const auto isFile = [](const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    };
    // A file whose writer is done: new, or rewritten.
    const auto settle = [&](const Place& place, const std::string& name) {
        const std::string path = *place.path + name;
        if (!isFile(path))
            return;  // gone again: its deletion is told, if it was ever told made
        const bool isNew = place.folder->created.erase(name) > 0;
        tell(*place.folder, {isNew ? FolderChangeKind::Created : FolderChangeKind::Updated, path, {}});
    };

    if (round.checkAll) {
        for (auto& [path, folder] : m_folders) {
            if (folder.folderSubscribers.empty())
                continue;
            folder.created.clear();
            std::string text = path;
            if (text.size() > 1)
                text.pop_back();
            tell(folder, {FolderChangeKind::FolderUpdated, text, {}});
        }
    }

    std::vector<bool> paired(round.items.size(), false);
    for (std::size_t i = 0; i < round.items.size(); ++i) {
        const ItemEvent& event = round.items[i];
        if (paired[i])
            continue;
        if (event.mask & IN_MOVED_FROM) {
            std::size_t to = i + 1;
            while (to < round.items.size() &&
                   !((round.items[to].mask & IN_MOVED_TO) && round.items[to].cookie == event.cookie))
                ++to;
            const std::vector<Place> sources = placesOf(event.watch);
            bool wasPending = false;
            for (const Place& source : sources)
                wasPending = source.folder->created.erase(event.name) > 0 || wasPending;
            if (to == round.items.size()) {
                // Moved out of sight: deleted, as far as these folders know.
                if (!wasPending) {
                    for (const Place& source : sources)
                        tell(*source.folder, {FolderChangeKind::Deleted, *source.path + event.name, {}});
                }
                continue;
            }
            paired[to] = true;
            const ItemEvent& arrival = round.items[to];
            const std::vector<Place> targets = placesOf(arrival.watch);
            const std::string oldFolder = FolderPathOf(event.watch);
            const std::string newFolder = FolderPathOf(arrival.watch);
            for (const Place& target : targets)
                target.folder->created.erase(arrival.name);
            if (wasPending || oldFolder.empty()) {
                for (const Place& target : targets)
                    tell(*target.folder, {FolderChangeKind::Created, *target.path + arrival.name, {}});
                continue;
            }
            const FolderChange renamed {FolderChangeKind::Renamed, oldFolder + event.name, newFolder + arrival.name};
            for (const Place& source : sources)
                tell(*source.folder, renamed);
            for (const Place& target : targets)
                tell(*target.folder, renamed);
            continue;
        }
        for (const Place& place : placesOf(event.watch)) {
            const std::string path = *place.path + event.name;
            if (event.mask & IN_CREATE) {
                place.folder->created.insert(event.name);
            } else if (event.mask & IN_DELETE) {
                if (place.folder->created.erase(event.name) == 0)
                    tell(*place.folder, {FolderChangeKind::Deleted, path, {}});
            } else if (event.mask & IN_MOVED_TO) {
                place.folder->created.erase(event.name);
                tell(*place.folder, {FolderChangeKind::Created, path, {}});
            } else if (event.mask & IN_CLOSE_WRITE) {
                settle(place, event.name);
            } else if ((event.mask & IN_ATTRIB) && place.folder->created.count(event.name) == 0 && isFile(path)) {
                tell(*place.folder, {FolderChangeKind::Updated, path, {}});
            }
        }
    }
    for (const Change& change : round.settled) {
        for (const Place& place : placesOf(change.watch))
            settle(place, change.name);
    }
}

void CFolderWatcher::ThreadProc(PPL_Thread*, void* arg)
{
    static_cast<CFolderWatcher*>(arg)->Run();
}

void CFolderWatcher::ReadEvents(Round& round, std::vector<Deferred>& deferred)
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = read(m_inotify, buffer, sizeof(buffer));
        if (length <= 0)
            return;  // drained (EAGAIN), or nothing more to read
        const Clock::TimePoint now = m_clock.Now();
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                round.checkAll = true;
                continue;
            }
            if (event->mask & IN_IGNORED) {
                // The folder is gone; its watch number is dead.
                const std::lock_guard lock(m_mutex);
                for (auto& entry : m_folders) {
                    if (entry.second.watch == event->wd)
                        entry.second.watch = -1;
                }
                continue;
            }
            // The name is zero-padded; empty for an event of the folder itself.
            Change change {event->wd, event->len ? std::string(event->name) : std::string()};
            const bool ofFile = !change.name.empty() && !(event->mask & IN_ISDIR);
            if (ofFile)
                round.items.push_back({event->wd, event->mask, event->cookie, change.name});
            const auto waiting = std::find_if(deferred.begin(), deferred.end(),
                                              [&](const Deferred& d) { return d.change == change; });
            // A new file is not finished before its writer is done with it
            // either; one that is never written goes quiet at once.
            if (event->mask == IN_MODIFY || (ofFile && (event->mask & IN_CREATE))) {
                if (waiting != deferred.end())
                    waiting->due = now + m_quietPeriod;
                else
                    deferred.push_back({std::move(change), now + m_quietPeriod});
                continue;
            }
            // Checked now, which covers a modification still waiting.
            if (waiting != deferred.end())
                deferred.erase(waiting);
            if (std::find(round.changes.begin(), round.changes.end(), change) == round.changes.end())
                round.changes.push_back(std::move(change));
        }
    }
}

void CFolderWatcher::Run()
{
    std::vector<Deferred> deferred;
    std::vector<PendingPost> posts;
    std::vector<PendingFolderPost> folderPosts;
    for (;;) {
        Clock::TimePoint deadline = Clock::kNever;
        for (const Deferred& waiting : deferred)
            deadline = std::min(deadline, waiting.due);
        pollfd waits[2] = {{m_wake, POLLIN, 0}, {m_inotify, POLLIN, 0}};
        if (m_clock.PollUntil(waits, 2, deadline) < 0)
            return;
        if (waits[0].revents)
            return;  // woken to stop

        Round round;
        if (waits[1].revents) {
            ReadEvents(round, deferred);
            // A rename is two events that the kernel queues one after the
            // other, and a read may fall between them: a round ending in a
            // departure waits briefly for its arrival, so that the rename is
            // told as one and not as a removal and a creation.
            for (int tries = 0; tries < kArrivalTries && !round.items.empty() &&
                                (round.items.back().mask & IN_MOVED_FROM) != 0;
                 ++tries) {
                pollfd arrival{m_inotify, POLLIN, 0};
                if (poll(&arrival, 1, kArrivalWaitMs) <= 0)
                    break;
                ReadEvents(round, deferred);
            }
        }
        const Clock::TimePoint now = m_clock.Now();
        for (auto it = deferred.begin(); it != deferred.end();) {
            if (it->due <= now) {
                round.settled.push_back(it->change);
                if (std::find(round.changes.begin(), round.changes.end(), it->change) == round.changes.end())
                    round.changes.push_back(std::move(it->change));
                it = deferred.erase(it);
            } else {
                ++it;
            }
        }
        if (round.changes.empty() && !round.checkAll && round.items.empty())
            continue;
        {
            const std::lock_guard lock(m_mutex);
            for (auto& [folderPath, folder] : m_folders) {
                if (round.checkAll) {
                    CheckFolder(folder, {}, posts);
                    continue;
                }
                for (const Change& change : round.changes) {
                    if (folder.watch >= 0 && change.watch == folder.watch)
                        CheckFolder(folder, change.name, posts);
                }
            }
            CollectFolderChanges(round, folderPosts);
        }
        Deliver(posts);
        Deliver(folderPosts);
    }
}
