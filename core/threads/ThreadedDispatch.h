#pragma once

#include "core/threads/ThreadWorkItem.h"

#include <cstddef>
#include <deque>
#include <memory>

class PPL_Condition;
class PPL_Lock;
class PPL_Thread;

// An unbounded queue of work items; a null item is legal and means stop:
// once it is in, the queue takes nothing more.
class PPL_BlockingQueue {
public:
    PPL_BlockingQueue();
    ~PPL_BlockingQueue();
    PPL_BlockingQueue(const PPL_BlockingQueue&) = delete;
    PPL_BlockingQueue& operator=(const PPL_BlockingQueue&) = delete;

    // False, the item not taken, once the stop item is in.
    [[nodiscard]] bool Push(ThreadWorkItem* item);
    // Waits while the queue is empty, then moves up to max items from the
    // front into items, in order; answers how many.
    std::size_t TakeBatch(ThreadWorkItem** items, std::size_t max);
    [[nodiscard]] bool TryPop(ThreadWorkItem** item);

private:
    std::unique_ptr<PPL_Lock> m_lock;
    std::unique_ptr<PPL_Condition> m_condition;
    std::deque<ThreadWorkItem*> m_items;
    bool m_stopped = false;
};

// One thread, "ThreadedDispatch", that runs posted items strictly in order,
// taking them in batches of at most 64 per lock round.
class ThreadedDispatch {
public:
    static constexpr std::size_t kBatchSize = 64;

    ThreadedDispatch();
    // Must run on another thread than the dispatch thread: ends the thread
    // after the items posted so far, then deletes whatever is still queued.
    virtual ~ThreadedDispatch();
    ThreadedDispatch(const ThreadedDispatch&) = delete;
    ThreadedDispatch& operator=(const ThreadedDispatch&) = delete;

    // Takes the item: null when queued (a null item is the stop item). When
    // the dispatch thread could not be started, or the stop item is queued
    // already, nothing would run it, and the item comes back unrun, as a
    // dispatcher's refused command does.
    [[nodiscard]] std::unique_ptr<ThreadWorkItem> Post(std::unique_ptr<ThreadWorkItem> item);
    // Deletes every queued item unrun.
    bool DiscardPending();

private:
    static void Run(PPL_Thread* self, void* arg);

    PPL_BlockingQueue m_queue;
    std::unique_ptr<PPL_Thread> m_thread;
};
