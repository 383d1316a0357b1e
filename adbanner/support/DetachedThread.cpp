#include "adbanner/support/DetachedThread.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace {

// The threads started and not yet joined. A finished thread is joined at
// the next start or wait, so that no thread of the library still runs its
// code once a wait said none is left.
class DetachedThreads {
public:
    void Start(DetachedThreadFunction function, void* argument)
    {
        std::unique_lock lock(m_mutex);
        JoinFinished(lock);
        Entry& entry = m_entries.emplace_back();
        entry.thread = std::thread([this, &entry, function, argument] {
            (void)function(argument); // the exit code has no reader here
            const std::lock_guard done(m_mutex);
            entry.done = true;
            m_changed.notify_all();
        });
    }

    bool Wait(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        const bool allDone = m_changed.wait_for(lock, limit, [this] {
            for (const Entry& entry : m_entries) {
                if (!entry.done)
                    return false;
            }
            return true;
        });
        JoinFinished(lock);
        return allDone;
    }

private:
    struct Entry {
        std::thread thread;
        bool done = false;
    };

    // A finished thread only has its last steps left; joining it with the
    // lock let go lets it take the lock for them.
    void JoinFinished(std::unique_lock<std::mutex>& lock)
    {
        std::list<Entry> finished;
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            const auto next = std::next(it);
            if (it->done)
                finished.splice(finished.end(), m_entries, it);
            it = next;
        }
        lock.unlock();
        for (Entry& entry : finished)
            entry.thread.join();
        lock.lock();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::list<Entry> m_entries;
};

// Never destroyed: a thread still running past its wait when the process
// ends must not find its list gone.
DetachedThreads& Threads()
{
    static DetachedThreads* const threads = new DetachedThreads;
    return *threads;
}

} // namespace

void startDetachedThread(DetachedThreadFunction function, void* argument)
{
    if (function)
        Threads().Start(function, argument);
}

bool waitForDetachedThreads(std::chrono::milliseconds limit)
{
    return Threads().Wait(limit);
}
