#include "core/DispatchThread.h"

#include "core/LiveCmd.h"
#include "core/LiveQueue.h"
#include "core/PPL_Event.h"

int DispatchThread::Run(std::uintptr_t param)
{
    auto* const queue = reinterpret_cast<CLiveQueue*>(param);
    if (!queue)
        return 0;
    m_queue.store(queue);
    PPL_Event* const wake = queue->GetEvent();

    for (;;) {
        // A stop before the first wake still drains what was queued.
        if (!m_stop.load() && wake)
            wake->Wait(PPL_INFINITE);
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
            const int autoDelete = command->GetAutoDelete();
            command->Execute();
            if (autoDelete)
                delete command;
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
