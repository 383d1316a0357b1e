#pragma once

#include <atomic>
#include <cstdint>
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
// commands of one queue in order. Any thread may post, cull and wait.
//
// Ownership of a posted command: once queued, an auto-delete command belongs
// to the dispatcher. A refused auto-delete command (no queue, stopped, out of
// memory) is deleted at once, since nothing would ever run or free it; a
// command with the flag clear always stays with its creator. Every command
// the queue accepted is executed, also when the dispatcher is stopped: the
// final drain runs what is still queued and only then closes the queue.
//
// The database dispatcher is this class as it stands; dispatchers of the same
// form (watched folders) override the names and the worker.
class DBDispatch {
public:
    DBDispatch();
    // Tears the dispatcher down (see DispatchStop).
    virtual ~DBDispatch();
    DBDispatch(const DBDispatch&) = delete;
    DBDispatch& operator=(const DBDispatch&) = delete;

    // Builds pool, queue and worker and starts the worker; true at once when
    // started already. A failure leaves nothing allocated.
    bool Start();
    int IsStarted() const { return m_started.load(); }
    // True when the calling thread's most recent start, post or barrier on
    // this dispatcher failed. Each thread sees only its own calls: the
    // results of other threads never leak into it.
    bool HasFailed() const;

protected:
    virtual const char* GetQueueName() const { return "<DB_DISPATHCER>"; }
    virtual const char* GetPoolName() const { return "DBDispatchEngine"; }
    // The database worker on the main database.
    virtual std::unique_ptr<DispatchThread> CreateWorker();

private:
    friend bool DispatchPostTail(DBDispatch* dispatcher, CLiveCmd* command);
    friend bool DispatchPostHead(DBDispatch* dispatcher, CLiveCmd* command);
    friend bool DispatchWaitIdle(DBDispatch* dispatcher);
    friend void DispatchCullByKey(DBDispatch* dispatcher, const std::string& key);
    friend bool RunDbCommandNow(CLiveCmd* command);
    friend void DispatchStop(DBDispatch* dispatcher, platform::MessageTarget* messages);

    // A barrier and the queue (of one session) it is for; empty when it
    // could not be made.
    struct Barrier {
        std::shared_ptr<CLiveQueue> queue;
        std::unique_ptr<CSignalCmd> signal;
    };

    bool Post(CLiveCmd* command, bool atHead);
    bool PostTo(CLiveQueue* queue, CLiveCmd* command, bool atHead);
    // The barrier is made before anything is posted, so that a command is
    // never left queued with nobody waiting for it because the barrier could
    // not be made.
    Barrier MakeBarrier();
    bool AwaitBarrier(Barrier barrier);
    bool RunNow(CLiveCmd* command);
    std::shared_ptr<CLiveQueue> GetQueue() const;
    void SetFailed(bool failed);
    // Stops the worker, lets it (or, when it never ran, the calling thread)
    // run every command still queued, then frees pool, queue and worker.
    void Teardown();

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

// The database dispatcher of the open profile (CProfileDatabases makes it
// current); null while no profile is open, and then nothing can be posted
// and StartDatabaseDispatch fails.
DBDispatch* GetDBDispatch();
bool StartDatabaseDispatch();

// Append, or insert before every queued command (it runs right after the
// command executing now). True when queued.
bool DispatchPostTail(DBDispatch* dispatcher, CLiveCmd* command);
bool DispatchPostHead(DBDispatch* dispatcher, CLiveCmd* command);
// Barrier: queues a signal at the tail and waits until the worker reaches it,
// that is until every command queued before it (and every command posted at
// the head meanwhile) has run and what they wrote is committed. False without
// waiting when the barrier could not be queued.
bool DispatchWaitIdle(DBDispatch* dispatcher);
bool WaitForDatabaseIdle();
// The immediate form for a caller's command: posted at the head, then the
// barrier. True once the command has run; false for a null command or when
// it could not be posted (then it did not run).
bool RunDbCommandNow(CLiveCmd* command);
// Removes the queued commands whose cull key is key (deleting the auto-delete
// ones); an empty key removes nothing.
void DispatchCullByKey(DBDispatch* dispatcher, const std::string& key);
// Stops the worker once the commands queued now have run, and tears the
// dispatcher down; later posts are refused. With a message target, the
// teardown runs on a thread of its own while the calling thread keeps
// delivering that target's messages. A stopped dispatcher can start again.
void DispatchStop(DBDispatch* dispatcher, platform::MessageTarget* messages = nullptr);
