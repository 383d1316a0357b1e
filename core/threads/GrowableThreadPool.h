#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class PPL_Thread;

// A unit of work of CGrowableThreadPool. The pool never deletes a unit: its
// owner does, as its concrete type.
class ThreadableBase {
public:
    // Runs the unit with the worker's parameter (fixed for the life of the
    // worker thread).
    [[nodiscard]] virtual int Run(std::uintptr_t param) = 0;
    // Asks a running unit to return; also called for units still queued when
    // the pool shuts down.
    [[nodiscard]] virtual int Stop() = 0;

protected:
    ~ThreadableBase() = default;
};

// Runs units on worker threads started on demand up to a maximum. Workers
// never retire before Shutdown; a pool is not reused after it.
class CGrowableThreadPool {
public:
    CGrowableThreadPool() = default;
    // Shuts the pool down when its owner did not; that waits for the running
    // units, so a long-running unit must have been stopped first.
    virtual ~CGrowableThreadPool();
    CGrowableThreadPool(const CGrowableThreadPool&) = delete;
    CGrowableThreadPool& operator=(const CGrowableThreadPool&) = delete;

    // Starts the initial threads, thread i with params[i] (0 when params is
    // null). A thread that fails to start is not counted and does not fail
    // the call. False when the pool was created already.
    [[nodiscard]]
    bool Create(int initialThreads, int maxThreads, const std::uintptr_t* params, const char* name);

    // Queues a unit; while the started threads number at least the initial
    // count and fewer than the maximum, starts one more with param. False when
    // the pool has shut down (the unit stays with the caller).
    [[nodiscard]] bool QueueWorkItem(ThreadableBase* unit, std::uintptr_t param);

    // Wakes every worker with the stop request (it wins over queued work),
    // waits for all of them, then calls Stop on every unit still queued,
    // without running it. A concurrent or later call waits for the first to
    // finish and answers false.
    [[nodiscard]] bool Shutdown();

    int GetBusyCount() const;
    int GetThreadCount() const;
    bool IsStopping() const;
    const std::string& GetName() const { return m_name; }

private:
    struct Worker {
        CGrowableThreadPool* pool;
        std::uintptr_t param;
    };

    static void WorkerMain(PPL_Thread* self, void* arg);
    // Under m_mutex.
    void StartThreadLocked(std::uintptr_t param);
    // Blocks until the stop request (false) or one unit of work (true).
    [[nodiscard]] bool WaitForWork();
    ThreadableBase* PopWork();

    int m_initialThreads = 0;
    int m_startedThreads = 0;
    int m_maxThreads = 0;
    int m_busy = 0;
    bool m_created = false;
    bool m_stopping = false;   // the stop event
    bool m_closed = false;     // no more units are taken
    bool m_shutDown = false;   // Shutdown has finished
    bool m_shuttingDown = false;
    long m_workCount = 0;      // the work semaphore
    mutable std::mutex m_mutex; // guards everything above and below
    std::condition_variable m_wake;
    std::condition_variable m_shutdownDone;
    std::deque<ThreadableBase*> m_work;
    std::vector<PPL_Thread*> m_threads;
    std::string m_name;
};
