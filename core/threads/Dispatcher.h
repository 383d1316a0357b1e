#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CGrowableThreadPool;
class CLiveCmd;
class CLiveQueue;
class CSignalCmd;
class DispatchThread;

namespace platform {
class MessageTarget;
}

// A command dispatcher: one worker, alone in a pool of its own, executes the
// commands of one queue in order. Any thread may post, cull and wait. The
// database, watched-folder and image dispatchers are this class with their
// own names and worker.
//
// Ownership: a command posted as a unique_ptr belongs to the dispatcher once
// queued and is freed after it ran (or when culled); a refused one comes back
// to the caller. A command posted or run by reference stays with its caller,
// who keeps it alive until it ran. Every command the queue accepted is
// executed, also when the dispatcher is stopped: the final drain runs what is
// still queued and only then closes the queue.
class Dispatcher {
public:
    // poolName may be null: the pool's thread is then unnamed.
    Dispatcher(std::string queueName, const char* poolName);
    // Tears the dispatcher down (see Stop).
    virtual ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // Builds pool, queue and worker and starts the worker; true at once when
    // started already. A failure leaves nothing allocated.
    [[nodiscard]] bool Start();
    int IsStarted() const { return m_started.load(); }
    // True when the calling thread's most recent start, post or wait on this
    // dispatcher failed. Each thread sees only its own calls: the results of
    // other threads never leak into it.
    bool HasFailed() const;

    // Append, or insert before every queued command (it runs right after the
    // command executing now). Null when queued; the command itself when the
    // dispatcher is not running.
    [[nodiscard]] std::unique_ptr<CLiveCmd> PostTail(std::unique_ptr<CLiveCmd> command);
    [[nodiscard]] std::unique_ptr<CLiveCmd> PostHead(std::unique_ptr<CLiveCmd> command);
    // The same for a command the caller keeps; true when queued.
    [[nodiscard]] bool PostTail(CLiveCmd& command);
    [[nodiscard]] bool PostHead(CLiveCmd& command);
    // Barrier: queues a signal at the tail and waits until the worker reaches
    // it, that is until every command queued before it (and every command
    // posted at the head meanwhile) has run and the worker's batch is ended.
    // False without waiting when the barrier could not be queued, and when
    // called on the worker's own thread (it would wait for itself).
    [[nodiscard]] bool WaitIdle();
    // Immediate: queued right behind the commands the calling thread queued
    // before and that still wait (at the head when there are none), ahead of
    // every other thread's; the caller waits for that command alone, not for
    // other threads' work. A command that wrote is committed before the
    // caller goes on. True once the command has run,
    // with what its Execute answered in *result when given; false when it
    // could not be posted (then it did not run) or on the worker's own
    // thread (then it is not posted).
    [[nodiscard]] bool RunNow(CLiveCmd& command, int* result = nullptr);
    // RunNow that calls meanwhile on the calling thread while the worker
    // runs the command, for a caller with work of its own that the command
    // does not touch. meanwhile is called also when the command is refused,
    // and must not throw (the command is waited for after it returns).
    [[nodiscard]] bool RunNowWhile(CLiveCmd& command, const std::function<void()>& meanwhile, int* result = nullptr);
    // In place: on the worker's own thread (inside another of its commands)
    // runs the command at once as the worker runs its queue's commands. True
    // once it ran, with what its Execute answered in *result when given;
    // false on any other thread (then it does not run).
    [[nodiscard]] bool RunInPlace(CLiveCmd& command, int* result = nullptr);
    // Removes the queued commands whose cull key is key (freeing the ones the
    // dispatcher owns); an empty key removes nothing.
    void CullByKey(const std::string& key);
    // Stops the worker once the commands queued now have run, and tears the
    // dispatcher down; later posts are refused. With a message target, the
    // teardown runs on a thread of its own while the calling thread keeps
    // delivering that target's messages. A stopped dispatcher can start again.
    void Stop(platform::MessageTarget* messages = nullptr);
    // True on the thread that runs this dispatcher's commands.
    bool OnWorkerThread() const;
    // The commands waiting in the queue (not the one running); 0 while the
    // dispatcher is not running.
    std::size_t Queued() const;

protected:
    // The worker; the base one has empty batch hooks.
    virtual std::unique_ptr<DispatchThread> CreateWorker();
    // The queue of the running dispatcher; null while it is not running.
    std::shared_ptr<CLiveQueue> GetQueue() const;

private:
    // A barrier and the queue (of one session) it is for; empty when there
    // is no queue.
    struct Barrier {
        std::shared_ptr<CLiveQueue> queue;
        std::unique_ptr<CSignalCmd> signal;
    };

    // The barrier is made before anything is posted, so that a command is
    // never left queued with nobody waiting for it because the barrier could
    // not be made.
    Barrier MakeBarrier();
    bool AwaitBarrier(Barrier barrier);
    // Logs and fails a wait that the worker would make on itself.
    bool RefuseSelfWait(const char* what);
    void SetFailed(bool failed);
    // Stops the worker, lets it (or, when it never ran, the calling thread)
    // run every command still queued, then frees pool, queue and worker.
    void Teardown();

    const std::string m_queueName;
    const char* const m_poolName;
    // Serialises Start and Teardown.
    std::mutex m_lifecycle;
    // Guards the queue and worker pointers that posting threads read.
    mutable std::mutex m_members;
    std::unique_ptr<CGrowableThreadPool> m_pool;
    // Shared with posting threads, which may still hold it while the
    // dispatcher tears down: a queue taken away is closed and refuses them.
    std::shared_ptr<CLiveQueue> m_queue;
    std::unique_ptr<DispatchThread> m_worker;
    std::atomic<int> m_started{0};
    // Keys this dispatcher's entries in the per-thread error states.
    const std::uint64_t m_serial;
};

// The functions shared by every dispatcher, over raw pointers. A command
// with its auto-delete flag set is handed over (and freed when refused); one
// with the flag clear is lent and stays with its creator either way. A null
// dispatcher refuses like a stopped one; a null command is refused.
bool DispatchPostTail(Dispatcher* dispatcher, CLiveCmd* command);
bool DispatchWaitIdle(Dispatcher* dispatcher);
void DispatchCullByKey(Dispatcher* dispatcher, const std::string& key);
void DispatchStop(Dispatcher* dispatcher, platform::MessageTarget* messages = nullptr);
