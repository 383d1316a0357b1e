#pragma once

#include "core/threads/Clock.h"
#include "core/threads/ThreadWorkItem.h"

#include <chrono>
#include <deque>
#include <memory>
#include <set>
#include <string>

class PPL_Lock;
class PPL_Semaphore;
class PPL_Thread;

// A named pool of PPL threads that grows with the load between a minimum and
// a maximum. A thread that was idle for longer than the idle threshold when
// it is woken retires while the pool has more threads than work and than its
// minimum; a pool that gets no work keeps its threads asleep.
class PPL_ThreadPool {
public:
    // Idle times are measured on `clock`.
    PPL_ThreadPool(int minThreads, int maxThreads, const char* name, Clock& clock = Clock::Real());
    // Shuts down (when the owner did not) and deletes the items still queued.
    ~PPL_ThreadPool();
    PPL_ThreadPool(const PPL_ThreadPool&) = delete;
    PPL_ThreadPool& operator=(const PPL_ThreadPool&) = delete;

    // Takes the item (and deletes it after it ran): null when queued. The
    // item comes back unrun, as a dispatcher's refused command does, during a
    // shutdown and when the pool has no thread and none could be started.
    // When the load wants one more thread that cannot start, the item stays
    // queued for the threads there are.
    [[nodiscard]] std::unique_ptr<ThreadWorkItem> Submit(std::unique_ptr<ThreadWorkItem> item);

    // Stops and joins every thread; running items finish, queued ones stay
    // queued. Afterwards the pool takes items again. False at once when a
    // shutdown is already under way.
    [[nodiscard]] bool Shutdown();
    // The first half of a shutdown, without waiting: no thread takes another
    // item and Submit refuses. An owner that must cut running items short
    // calls it first, so that a thread freed by the cut cannot start a queued
    // item before Shutdown.
    void StopTaking();

    // 10 seconds unless set; tests shorten it.
    void SetIdleThreshold(std::chrono::milliseconds threshold);
    int GetThreadCount() const;
    // Threads waiting for work, their idle time running.
    int GetIdleThreadCount() const;

private:
    static void WorkerMain(PPL_Thread* self, void* arg);
    // Under the pool lock.
    [[nodiscard]] bool StartThreadLocked();
    [[nodiscard]] bool RetireThread(PPL_Thread* self);
    // The first queued item, and the calling thread is busy; null when none
    // is queued or the pool takes no more.
    ThreadWorkItem* PopWork();
    // Ends the calling thread's item: the next queued one while the pool
    // takes work (the thread stays busy), or null (it is no longer busy).
    ThreadWorkItem* FinishAndTakeNext();

    std::unique_ptr<PPL_Lock> m_lock;
    std::unique_ptr<PPL_Semaphore> m_work;
    int m_maxThreads;
    int m_minThreads;
    bool m_stopping = false;
    bool m_joining = false;
    int m_busy = 0;
    int m_idle = 0;
    std::set<PPL_Thread*> m_threads;
    std::deque<ThreadWorkItem*> m_queue;
    std::string m_name;
    std::chrono::milliseconds m_idleThreshold{std::chrono::seconds(10)};
    Clock& m_clock;
};
