/*
 * Hands work items from posting threads to one dispatch thread through a locked queue. Post pushes
 * an item, Run takes batches and executes them outside the queue's lock, and a null item ends the
 * thread. The destructor posts that null, joins, and only then deletes leftovers.
 */
#include "core/threads/ThreadedDispatch.h"

#include "core/runtime/Log.h"
#include "core/threads/PPL_Condition.h"
#include "core/threads/PPL_Lock.h"
#include "core/threads/PPL_Thread.h"

PPL_BlockingQueue::PPL_BlockingQueue() : m_lock(PPL_CreateLock()), m_condition(PPL_CreateCondition())
{
    m_condition->SetLock(m_lock.get());
}

PPL_BlockingQueue::~PPL_BlockingQueue() = default;

bool PPL_BlockingQueue::Push(ThreadWorkItem* item)
{
    PPL_AutoLock guard(m_lock.get());
    if (m_stopped)
        return false;
    // Set under the same lock as the push, so the stop item is the last one in.
    m_stopped = item == nullptr;
    m_items.push_back(item);
    m_condition->Broadcast();
    return true;
}

std::size_t PPL_BlockingQueue::TakeBatch(ThreadWorkItem** items, std::size_t max)
{
    PPL_AutoLock guard(m_lock.get());
    // Checked again after each wake-up, since another taker may have emptied the queue first.
    while (m_items.empty())
        m_condition->Wait(-1);
    std::size_t taken = 0;
    while (taken < max && !m_items.empty()) {
        items[taken++] = m_items.front();
        m_items.pop_front();
    }
    return taken;
}

bool PPL_BlockingQueue::TryPop(ThreadWorkItem** item)
{
    PPL_AutoLock guard(m_lock.get());
    if (m_items.empty())
        return false;
    *item = m_items.front();
    m_items.pop_front();
    return true;
}

// The thread may call Run before this constructor returns, so m_queue has to stay declared ahead
// of m_thread.
ThreadedDispatch::ThreadedDispatch()
    : m_thread(PPL_CreateThread(&ThreadedDispatch::Run, this, "ThreadedDispatch"))
{
}

ThreadedDispatch::~ThreadedDispatch()
{
    // A stop item the owner posted already ends the thread as well.
    if (m_thread && m_thread->IsOtherThread() == 1) {
        (void)m_queue.Push(nullptr);
        if (m_thread->Join() != PPL_OK)
            PPL_LogPrint(4, "ThreadedDispatch: Join/Shutdown failure!");
    }
    DiscardPending();
}

std::unique_ptr<ThreadWorkItem> ThreadedDispatch::Post(std::unique_ptr<ThreadWorkItem> item)
{
    // Only lent to the queue here: a refused push leaves the item with the caller.
    if (!m_thread || !m_queue.Push(item.get()))
        return item;
    (void)item.release(); // the queue has it
    return nullptr;
}

bool ThreadedDispatch::DiscardPending()
{
    ThreadWorkItem* item = nullptr;
    while (m_queue.TryPop(&item))
        delete item;
    return true;
}

void ThreadedDispatch::Run(PPL_Thread*, void* arg)
{
    auto* const self = static_cast<ThreadedDispatch*>(arg);
    ThreadWorkItem* batch[kBatchSize];
    for (;;) {
        // Items already moved into the batch are out of DiscardPending's reach and still run.
        const std::size_t count = self->m_queue.TakeBatch(batch, kBatchSize);
        // Nothing is ever queued behind the stop item.
        for (std::size_t i = 0; i < count; ++i) {
            if (!batch[i])
                return;
            batch[i]->Run();
            delete batch[i];
        }
    }
}
