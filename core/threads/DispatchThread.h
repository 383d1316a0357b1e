#pragma once

#include "core/threads/GrowableThreadPool.h"

#include <atomic>
#include <cstdint>

class CLiveCmd;
class CLiveQueue;

// The worker of a dispatcher: runs inside a CGrowableThreadPool, takes the
// dispatcher's CLiveQueue as the worker parameter and executes its commands
// one at a time, in queue order, until stopped. Subclasses may bracket the
// work with the batch hooks (the database dispatcher opens and commits
// transactions there).
class DispatchThread : public ThreadableBase {
public:
    DispatchThread() = default;
    virtual ~DispatchThread() = default;
    DispatchThread(const DispatchThread&) = delete;
    DispatchThread& operator=(const DispatchThread&) = delete;

    // param is the CLiveQueue*. 0 at once for a null queue; otherwise drains
    // the queue on every wake until stopped, runs every command still queued,
    // closes the queue and answers 1.
    [[nodiscard]] int Run(std::uintptr_t param) override;
    // Sets the stop flag and wakes the loop: 1 when the wake event was set,
    // 0 when there is no queue yet (Run then drains and returns at once).
    [[nodiscard]] int Stop() override;

    // True while the calling thread is inside this worker's Run: a wait for
    // this worker's dispatcher would then wait for itself.
    bool RunsOnCallingThread() const;
    // The worker whose Run the calling thread is inside; null elsewhere.
    static DispatchThread* Current();

    // Executes one command of this worker's queue, or one run in place on its
    // thread. A worker that hands its commands what they work on (the
    // database worker hands database commands its database) overrides it.
    virtual int RunCommand(CLiveCmd& command);

    // Called when more than one further command waits after a take.
    virtual int BeginBatch() { return 1; }
    // Called at the start and at the end of every wake.
    virtual int EndBatch() { return 1; }
    // Called after an immediate command ran and before its caller is let go:
    // the database worker commits an open batch that holds writes, so that
    // what the caller waited for is in the file.
    virtual void SettleCall() {}

private:
    std::atomic<int> m_stop{0};
    std::atomic<CLiveQueue*> m_queue{nullptr};
};
