#pragma once

#include "core/live/ArgList.h"
#include "core/threads/Clock.h"
#include "core/threads/RankedMutex.h"

#include <condition_variable>
#include <cstdint>
#include <deque>

class CLiveEvent;

// The queue a worker thread waits on: (message id, argument list) entries in
// arrival order. Live events post their delivery messages here; owners post
// their own ids (a stop request). Every operation is safe from any thread and
// never takes an event's lock.
class ArgListQueue {
public:
    // Wait's time-outs run on `clock`.
    explicit ArgListQueue(Clock& clock = Clock::Real()) : m_clock(clock) {}
    // Releases the lists still queued, so the event references that delivery
    // messages carry are given back.
    ~ArgListQueue();
    ArgListQueue(const ArgListQueue&) = delete;
    ArgListQueue& operator=(const ArgListQueue&) = delete;

    // Queues a copy of the list; the copy now owns what the list owned.
    void Post(std::uint32_t message, const ArgList& args);
    void PostEmpty(std::uint32_t message);

    // Copies the oldest entry without taking it: 0 when the queue is empty.
    // The entry and what it owns stay the queue's: never release the copy.
    [[nodiscard]] int Peek(std::uint32_t* message, ArgList* args) const;

    // Takes the oldest entry: 1 when one was taken (the caller releases its
    // list), 0 when none came within timeoutMs (at once for 0; PPL_INFINITE
    // waits for ever). On 0 the outputs are left as they were.
    [[nodiscard]] int Wait(std::uint32_t* message, ArgList* args, int timeoutMs);

    // Drops, releasing them, the entries with this message id whose first
    // value is the event's address; the rest keep their order.
    void Purge(std::uint32_t message, const CLiveEvent* event);

    std::size_t GetCount() const;

private:
    struct Entry {
        std::uint32_t message;
        ArgList args;
    };

    Clock& m_clock;
    mutable RankedMutex m_mutex {LockRanks::kArgListQueue};
    std::condition_variable_any m_posted;
    std::deque<Entry> m_entries;
};
