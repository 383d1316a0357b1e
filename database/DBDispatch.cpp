#include "database/DBDispatch.h"

#include "core/DispatchThread.h"
#include "core/GrowableThreadPool.h"
#include "core/LiveCmd.h"
#include "core/LiveQueue.h"
#include "core/PPL_Event.h"
#include "core/PPL_Thread.h"
#include "database/DBDispatchThread.h"
#include "database/LiveDB.h"
#include "platform/MessageTarget.h"

#include <new>

namespace {

std::atomic<std::uint64_t> g_nextSerial{1};

// The error state of each dispatcher as the calling thread last left it. A
// few slots are plenty (the program has four dispatchers); the storage is
// trivially destructible, so that a dispatcher torn down at exit never
// reaches a thread's storage that is gone already.
struct ThreadError {
    std::uint64_t serial;
    bool failed;
};
constexpr int kErrorSlots = 8;
thread_local ThreadError t_errors[kErrorSlots];
thread_local int t_nextSlot;

ThreadError* FindError(std::uint64_t serial)
{
    for (ThreadError& error : t_errors) {
        if (error.serial == serial)
            return &error;
    }
    return nullptr;
}

// The barrier of a dispatcher: before it releases its waiter it ends the
// worker's open batch, so that the commands the waiter waited for are
// committed, not merely executed.
class CBatchEndSignalCmd : public CSignalCmd {
public:
    CBatchEndSignalCmd(PPL_Event* event, DispatchThread* worker) : CSignalCmd(event), m_worker(worker) {}

    int Execute() override
    {
        if (m_worker)
            m_worker->EndBatch();
        return CSignalCmd::Execute();
    }

private:
    DispatchThread* m_worker;
};

} // namespace

DBDispatch::DBDispatch() : m_serial(g_nextSerial.fetch_add(1))
{
}

DBDispatch::~DBDispatch()
{
    Teardown();
}

std::unique_ptr<DispatchThread> DBDispatch::CreateWorker()
{
    return std::make_unique<DBDispatchThread>(GetLiveDB());
}

bool DBDispatch::HasFailed() const
{
    const ThreadError* const error = FindError(m_serial);
    return error && error->failed;
}

void DBDispatch::SetFailed(bool failed)
{
    ThreadError* error = FindError(m_serial);
    if (!error) {
        error = &t_errors[t_nextSlot];
        t_nextSlot = (t_nextSlot + 1) % kErrorSlots;
        error->serial = m_serial;
    }
    error->failed = failed;
}

bool DBDispatch::Start()
{
    const std::lock_guard lifecycle(m_lifecycle);
    SetFailed(false);
    if (m_started.load())
        return true;

    try {
        auto queue = std::make_shared<CLiveQueue>(GetQueueName());
        auto pool = std::make_unique<CGrowableThreadPool>();
        auto worker = CreateWorker();
        // The queue's wake event is what the worker sleeps on.
        if (queue->GetEvent() && worker) {
            const auto param = reinterpret_cast<std::uintptr_t>(queue.get());
            if (pool->Create(1, 1, &param, GetPoolName()) && pool->GetThreadCount() == 1 &&
                pool->QueueWorkItem(worker.get(), param)) {
                const std::lock_guard members(m_members);
                m_pool = std::move(pool);
                m_queue = std::move(queue);
                m_worker = std::move(worker);
                m_started.store(1);
                return true;
            }
        }
        // The pool's thread has not run the worker: shutting the pool down
        // before the worker goes is all it takes.
        pool.reset();
    } catch (const std::bad_alloc&) {
    }
    SetFailed(true);
    return false;
}

std::shared_ptr<CLiveQueue> DBDispatch::GetQueue() const
{
    const std::lock_guard members(m_members);
    return m_queue;
}

bool DBDispatch::Post(CLiveCmd* command, bool atHead)
{
    return PostTo(GetQueue().get(), command, atHead);
}

bool DBDispatch::PostTo(CLiveQueue* queue, CLiveCmd* command, bool atHead)
{
    // The queue deletes a refused auto-delete command itself; without a
    // queue it is done here, by the same rule.
    const bool queued = queue ? (atHead ? queue->AddHead(command) : queue->AddTail(command)) != 0 : false;
    if (!queue && command && command->GetAutoDelete())
        delete command;
    SetFailed(!queued);
    return queued;
}

DBDispatch::Barrier DBDispatch::MakeBarrier()
{
    Barrier barrier;
    DispatchThread* worker = nullptr;
    {
        const std::lock_guard members(m_members);
        barrier.queue = m_queue;
        worker = m_worker.get();
    }
    PPL_Event* const event = barrier.queue ? PPL_CreateEvent(false, false) : nullptr;
    if (!event)
        return {};
    try {
        // The worker is freed only after its queue has run every command it
        // took, so a barrier accepted by that queue never outlives it; a
        // refused one never runs.
        barrier.signal = std::make_unique<CBatchEndSignalCmd>(event, worker);
    } catch (const std::bad_alloc&) {
        delete event;
        return {};
    }
    return barrier;
}

bool DBDispatch::AwaitBarrier(Barrier barrier)
{
    // A queue that refuses the barrier has closed, and a closed queue has run
    // every command it took: nothing the caller posted is still pending.
    if (!barrier.signal || !barrier.queue->AddTail(barrier.signal.get())) {
        SetFailed(true);
        return false;
    }
    SetFailed(false);
    barrier.signal->GetEvent()->Wait(PPL_INFINITE);
    return true;
}

bool DBDispatch::RunNow(CLiveCmd* command)
{
    Barrier barrier = MakeBarrier();
    if (!barrier.signal) {
        // Not posted: a kept command stays with the caller, an auto-delete
        // one is freed like any refused command.
        if (command->GetAutoDelete())
            delete command;
        SetFailed(true);
        return false;
    }
    // The command and its barrier go to the same queue, even when the
    // dispatcher is restarted in between.
    if (!PostTo(barrier.queue.get(), command, true))
        return false;
    // A barrier refused now means the queue closed after it took the
    // command, and a queue closes only once it has run everything it took:
    // the command has run.
    AwaitBarrier(std::move(barrier));
    SetFailed(false);
    return true;
}

void DBDispatch::Teardown()
{
    const std::lock_guard lifecycle(m_lifecycle);
    std::unique_ptr<CGrowableThreadPool> pool;
    std::shared_ptr<CLiveQueue> queue;
    DispatchThread* worker = nullptr;
    {
        const std::lock_guard members(m_members);
        pool = std::move(m_pool);
        queue = m_queue;
        worker = m_worker.get();
    }
    if (worker)
        worker->Stop();
    // Shutdown waits for the worker's final drain. Posts still reach the
    // queue meanwhile: the drain runs them, or the closed queue refuses them.
    if (pool) {
        (void)pool->Shutdown(); // false only when another teardown shut it down first
        pool.reset();
    }
    // A worker that never got to run (stopped before its thread took it)
    // drains here instead: every command the queue accepted runs, barriers
    // included, so no waiter is left hanging and nothing taken is lost. For
    // a worker that did run this finds the queue closed and empty.
    if (worker && queue)
        worker->Run(reinterpret_cast<std::uintptr_t>(queue.get()));

    std::unique_ptr<DispatchThread> ownedWorker;
    {
        const std::lock_guard members(m_members);
        m_queue.reset();
        ownedWorker = std::move(m_worker);
        m_started.store(0);
    }
    SetFailed(false);
}

DBDispatch* GetDBDispatch()
{
    // The database object is made first so that it outlives the dispatcher,
    // whose teardown may still run commands at exit.
    GetLiveDB();
    static DBDispatch dispatcher;
    return &dispatcher;
}

bool StartDatabaseDispatch()
{
    return GetDBDispatch()->Start();
}

bool DispatchPostTail(DBDispatch* dispatcher, CLiveCmd* command)
{
    if (!dispatcher) {
        if (command && command->GetAutoDelete())
            delete command;
        return false;
    }
    return dispatcher->Post(command, false);
}

bool DispatchPostHead(DBDispatch* dispatcher, CLiveCmd* command)
{
    if (!dispatcher) {
        if (command && command->GetAutoDelete())
            delete command;
        return false;
    }
    return dispatcher->Post(command, true);
}

bool DispatchWaitIdle(DBDispatch* dispatcher)
{
    return dispatcher && dispatcher->AwaitBarrier(dispatcher->MakeBarrier());
}

bool WaitForDatabaseIdle()
{
    return DispatchWaitIdle(GetDBDispatch());
}

bool RunDbCommandNow(CLiveCmd* command)
{
    return command && GetDBDispatch()->RunNow(command);
}

void DispatchCullByKey(DBDispatch* dispatcher, const std::string& key)
{
    if (!dispatcher || key.empty())
        return;
    if (const std::shared_ptr<CLiveQueue> queue = dispatcher->GetQueue())
        queue->RemoveByKey(key);
}

namespace {

struct TeardownJob {
    DBDispatch* dispatcher;
    std::unique_ptr<PPL_Event> done;
};

} // namespace

void DispatchStop(DBDispatch* dispatcher, platform::MessageTarget* messages)
{
    if (!dispatcher || !dispatcher->IsStarted())
        return;
    if (!messages) {
        dispatcher->Teardown();
        return;
    }
    TeardownJob job{dispatcher, std::unique_ptr<PPL_Event>(PPL_CreateEvent(true, false))};
    std::unique_ptr<PPL_Thread> thread;
    if (job.done) {
        thread.reset(PPL_CreateThread(
            [](PPL_Thread*, void* arg) {
                auto* const teardown = static_cast<TeardownJob*>(arg);
                teardown->dispatcher->Teardown();
                teardown->done->Set();
            },
            &job, "DBDispatchTeardown"));
    }
    if (!thread) {
        dispatcher->Teardown();
        return;
    }
    // Commands being drained may be waiting for the caller's thread (a
    // window they post to), so its messages keep flowing meanwhile.
    do {
        messages->Pump();
    } while (job.done->Wait(10) != PPL_OK);
    thread->Join();
}
