#include "core/threads/DispatchThread.h"

#include "core/threads/LiveCmd.h"
#include "core/threads/LiveQueue.h"
#include "core/threads/PPL_Event.h"

#include <memory>

namespace {

// The worker whose Run the calling thread is inside, if any.
thread_local DispatchThread* t_running = nullptr;

// Marks the calling thread as running a worker for the life of the object;
// the previous mark comes back after, for a drain run inside another.
class RunningMark {
public:
    explicit RunningMark(DispatchThread* worker) : m_previous(t_running) { t_running = worker; }
    ~RunningMark() { t_running = m_previous; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    DispatchThread* m_previous;
};

} // namespace

bool DispatchThread::RunsOnCallingThread() const
{
    return t_running == this;
}

DispatchThread* DispatchThread::Current()
{
    return t_running;
}

int DispatchThread::RunCommand(CLiveCmd& command)
{
    return command.Execute();
}

int DispatchThread::Run(std::uintptr_t param)
{
    auto* const queue = reinterpret_cast<CLiveQueue*>(param);
    if (!queue)
        return 0;
    m_queue.store(queue);
    PPL_Event* const wake = queue->GetEvent();
    const RunningMark running(this);

    for (;;) {
        // A stop before the first wake still drains what was queued.
        if (!m_stop.load() && wake && queue->GetCount() == 0)
            (void)wake->Wait(PPL_INFINITE);
        EndBatch();
        while (queue->GetCount() > 0) {
            CLiveCmd* command = queue->RemoveHead();
            if (queue->GetCount() > 1)
                BeginBatch();
            if (!command)
                continue;
            // Read before the run: a command cannot change its fate while it
            // executes, and a kept command may be freed by its waiting
            // creator as soon as it has run.
            const std::unique_ptr<CLiveCmd> owned(command->GetAutoDelete() ? command : nullptr);
            (void)RunCommand(*command);
        }
        EndBatch();
        // Closing only when empty means every command the queue took is run,
        // and every later one is refused instead of left behind.
        if (m_stop.load() && queue->CloseIfEmpty())
            return 1;
        // A cleared queue has no wake event to wait on: nothing more can come.
        if (!wake && queue->CloseIfEmpty())
            return 1;
    }
}

int DispatchThread::Stop()
{
    m_stop.store(1);
    CLiveQueue* const queue = m_queue.load();
    PPL_Event* const wake = queue ? queue->GetEvent() : nullptr;
    return wake && wake->Set() == PPL_OK ? 1 : 0;
}
