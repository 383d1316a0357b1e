/*
 * Passes messages with their argument lists from posting threads to a waiting one, in arrival
 * order under one mutex. What a list owns moves along with it: from the poster to the queued
 * entry, then to the caller of Wait, or it is released by Purge or the destructor. Exactly one of
 * these must release it.
 */
#include "core/live/ArgListQueue.h"

#include <chrono>
#include <mutex>

ArgListQueue::~ArgListQueue()
{
    for (Entry& entry : m_entries)
        entry.args.Release();
}

void ArgListQueue::Post(std::uint32_t message, const ArgList& args)
{
    {
        const std::lock_guard lock(m_mutex);
        m_entries.push_back({message, args});
    }
    // Notified after the lock is gone, so the woken thread need not wait for this one to leave the
    // mutex.
    m_posted.notify_one();
}

void ArgListQueue::PostEmpty(std::uint32_t message)
{
    Post(message, ArgList());
}

int ArgListQueue::Peek(std::uint32_t* message, ArgList* args) const
{
    const std::lock_guard lock(m_mutex);
    if (m_entries.empty())
        return 0;
    *message = m_entries.front().message;
    *args = m_entries.front().args;
    return 1;
}

int ArgListQueue::Wait(std::uint32_t* message, ArgList* args, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // Checked again on each wake-up, because a wait can wake with no entry there or after another
    // thread took it.
    const auto ready = [this] { return !m_entries.empty(); };
    if (timeoutMs < 0) {
        m_posted.wait(lock, ready);
    } else if (!m_clock.WaitFor(m_posted, lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return 0;
    }
    *message = m_entries.front().message;
    *args = std::move(m_entries.front().args);
    // ArgList has no move operations, so the line above copied the list; destroying the entry here
    // runs no cleanup, which leaves the caller as sole owner.
    m_entries.pop_front();
    return 1;
}

void ArgListQueue::Purge(std::uint32_t message, const CLiveEvent* event)
{
    const auto address = reinterpret_cast<std::uintptr_t>(event);
    std::deque<Entry> kept;
    std::deque<Entry> dropped;
    {
        const std::lock_guard lock(m_mutex);
        for (Entry& entry : m_entries) {
            // The empty test guards front(): an entry from PostEmpty has no first value and is
            // kept.
            const bool matches =
                entry.message == message && !entry.args.empty() && entry.args.front() == address;
            (matches ? dropped : kept).push_back(std::move(entry));
        }
        m_entries.swap(kept);
    }
    // Released outside the queue's lock: a cleanup entry may drop an event's
    // last reference, and queue code never runs event code under its lock.
    for (Entry& entry : dropped)
        entry.args.Release();
}

std::size_t ArgListQueue::GetCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}
