#include "core/threads/Dispatcher.h"

#include "core/threads/Completion.h"
#include "core/threads/DispatchThread.h"
#include "core/threads/GrowableThreadPool.h"
#include "core/threads/LiveCmd.h"
#include "core/threads/LiveQueue.h"
#include "core/runtime/Log.h"
#include "core/threads/PPL_Event.h"
#include "core/threads/PPL_Thread.h"
#include "platform/MessageTarget.h"

namespace {

constexpr PPL_LogLevel kLogError = 3;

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

// An immediate command as the queue holds it: runs the caller's command,
// lets the worker settle (the database commits a batch that holds writes),
// then wakes the caller, who waits for nothing else. Never culled: its
// caller is waiting for it.
class CCallCmd : public CLivePersistentCmd {
public:
    explicit CCallCmd(CLiveCmd& command) : m_command(command) {}

    int Execute() override
    {
        // The worker running the call hands the command what it works on.
        DispatchThread* const worker = DispatchThread::Current();
        const int result = worker ? worker->RunCommand(m_command) : m_command.Execute();
        m_result = result;
        if (worker)
            worker->SettleCall();
        // The waiter may return and free this call at once: nothing of it is
        // touched after the signal.
        m_done.Signal();
        return result;
    }
    int Wait()
    {
        m_done.Wait();
        return m_result;
    }

private:
    CLiveCmd& m_command;
    Completion m_done;
    int m_result = 0;
};

} // namespace

Dispatcher::Dispatcher(std::string queueName, const char* poolName)
    : m_queueName(std::move(queueName)), m_poolName(poolName), m_serial(g_nextSerial.fetch_add(1))
{
}

Dispatcher::~Dispatcher()
{
    Teardown();
}

std::unique_ptr<DispatchThread> Dispatcher::CreateWorker()
{
    return std::make_unique<DispatchThread>();
}

bool Dispatcher::HasFailed() const
{
    const ThreadError* const error = FindError(m_serial);
    return error && error->failed;
}

void Dispatcher::SetFailed(bool failed)
{
    ThreadError* error = FindError(m_serial);
    if (!error) {
        error = &t_errors[t_nextSlot];
        t_nextSlot = (t_nextSlot + 1) % kErrorSlots;
        error->serial = m_serial;
    }
    error->failed = failed;
}

bool Dispatcher::Start()
{
    const std::lock_guard lifecycle(m_lifecycle);
    SetFailed(false);
    if (m_started.load())
        return true;

    auto queue = std::make_shared<CLiveQueue>(m_queueName);
    auto pool = std::make_unique<CGrowableThreadPool>();
    auto worker = CreateWorker();
    // The queue's wake event is what the worker sleeps on.
    if (queue->GetEvent() && worker) {
        const auto param = reinterpret_cast<std::uintptr_t>(queue.get());
        if (pool->Create(1, 1, &param, m_poolName) && pool->GetThreadCount() == 1 &&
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
    SetFailed(true);
    return false;
}

std::shared_ptr<CLiveQueue> Dispatcher::GetQueue() const
{
    const std::lock_guard members(m_members);
    return m_queue;
}

std::size_t Dispatcher::Queued() const
{
    const std::shared_ptr<CLiveQueue> queue = GetQueue();
    return queue ? queue->GetCount() : 0;
}

bool Dispatcher::OnWorkerThread() const
{
    const std::lock_guard members(m_members);
    return m_worker && m_worker->RunsOnCallingThread();
}

std::unique_ptr<CLiveCmd> Dispatcher::PostTail(std::unique_ptr<CLiveCmd> command)
{
    const std::shared_ptr<CLiveQueue> queue = GetQueue();
    if (queue)
        command = queue->AddTail(std::move(command));
    SetFailed(!queue || command);
    return command;
}

std::unique_ptr<CLiveCmd> Dispatcher::PostHead(std::unique_ptr<CLiveCmd> command)
{
    const std::shared_ptr<CLiveQueue> queue = GetQueue();
    if (queue)
        command = queue->AddHead(std::move(command));
    SetFailed(!queue || command);
    return command;
}

bool Dispatcher::PostTail(CLiveCmd& command)
{
    const std::shared_ptr<CLiveQueue> queue = GetQueue();
    const bool queued = queue && queue->AddTail(command);
    SetFailed(!queued);
    return queued;
}

bool Dispatcher::PostHead(CLiveCmd& command)
{
    const std::shared_ptr<CLiveQueue> queue = GetQueue();
    const bool queued = queue && queue->AddHead(command);
    SetFailed(!queued);
    return queued;
}

Dispatcher::Barrier Dispatcher::MakeBarrier()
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
    // The worker is freed only after its queue has run every command it took,
    // so a barrier accepted by that queue never outlives it; a refused one
    // never runs.
    barrier.signal = std::make_unique<CBatchEndSignalCmd>(event, worker);
    return barrier;
}

bool Dispatcher::AwaitBarrier(Barrier barrier)
{
    // A queue that refuses the barrier has closed, and a closed queue has run
    // every command it took: nothing the caller posted is still pending.
    if (!barrier.signal || !barrier.queue->AddTail(*barrier.signal)) {
        SetFailed(true);
        return false;
    }
    SetFailed(false);
    (void)barrier.signal->GetEvent()->Wait(PPL_INFINITE);
    return true;
}

bool Dispatcher::RefuseSelfWait(const char* what)
{
    if (!OnWorkerThread())
        return false;
    PPL_LogPrint(kLogError, "%s: %s on the dispatcher's own thread refused: it would wait for itself",
                 m_queueName.c_str(), what);
    SetFailed(true);
    return true;
}

bool Dispatcher::WaitIdle()
{
    if (RefuseSelfWait("wait for idle"))
        return false;
    return AwaitBarrier(MakeBarrier());
}

bool Dispatcher::RunNow(CLiveCmd& command, int* result)
{
    return RunNowWhile(command, {}, result);
}

bool Dispatcher::RunNowWhile(CLiveCmd& command, const std::function<void()>& meanwhile, int* result)
{
    const auto runMeanwhile = [&meanwhile] {
        if (meanwhile)
            meanwhile();
    };
    if (RefuseSelfWait("immediate command")) {
        runMeanwhile();
        return false;
    }
    CCallCmd call(command);
    const std::shared_ptr<CLiveQueue> queue = GetQueue();
    if (!queue || !queue->AddAfterOwn(call)) {
        SetFailed(true);
        runMeanwhile();
        return false;
    }
    runMeanwhile();
    // A queue runs every command it took, its final drain included, so the
    // call always ends.
    const int answer = call.Wait();
    if (result)
        *result = answer;
    SetFailed(false);
    return true;
}

bool Dispatcher::RunInPlace(CLiveCmd& command, int* result)
{
    DispatchThread* worker = nullptr;
    {
        const std::lock_guard members(m_members);
        worker = m_worker.get();
    }
    if (!worker || !worker->RunsOnCallingThread())
        return false;
    const int answer = worker->RunCommand(command);
    if (result)
        *result = answer;
    return true;
}

void Dispatcher::CullByKey(const std::string& key)
{
    if (key.empty())
        return;
    if (const std::shared_ptr<CLiveQueue> queue = GetQueue())
        queue->RemoveByKey(key);
}

void Dispatcher::Teardown()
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

namespace {

struct TeardownJob {
    Dispatcher* dispatcher;
    std::unique_ptr<PPL_Event> done;
};

} // namespace

void Dispatcher::Stop(platform::MessageTarget* messages)
{
    if (!IsStarted())
        return;
    if (!messages) {
        Teardown();
        return;
    }
    TeardownJob job{this, std::unique_ptr<PPL_Event>(PPL_CreateEvent(true, false))};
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
        Teardown();
        return;
    }
    // Commands being drained may be waiting for the caller's thread (a
    // window they post to), so its messages keep flowing meanwhile.
    do {
        messages->Pump();
    } while (job.done->Wait(10) != PPL_OK);
    thread->Join();
}

bool DispatchPostTail(Dispatcher* dispatcher, CLiveCmd* command)
{
    if (command && command->GetAutoDelete()) {
        std::unique_ptr<CLiveCmd> owned(command);
        // A refused command comes back and is freed here.
        return dispatcher && !dispatcher->PostTail(std::move(owned));
    }
    return dispatcher && command && dispatcher->PostTail(*command);
}

bool DispatchWaitIdle(Dispatcher* dispatcher)
{
    return dispatcher && dispatcher->WaitIdle();
}

void DispatchCullByKey(Dispatcher* dispatcher, const std::string& key)
{
    if (dispatcher)
        dispatcher->CullByKey(key);
}

void DispatchStop(Dispatcher* dispatcher, platform::MessageTarget* messages)
{
    if (dispatcher)
        dispatcher->Stop(messages);
}
