/*
 * Passes messages between threads through one locked queue with two ways out: waiters remove a
 * single match under the lock, while the owner thread's pump empties the queue and runs the
 * handler unlocked. Closing stops new posts but leaves both ways out open.
 */
#include "platform/QueueMessageTarget.h"

#include <algorithm>
#include <utility>

namespace platform {

QueueMessageTarget::QueueMessageTarget(Handler handler) : m_handler(std::move(handler)) {}

bool QueueMessageTarget::IsOwnThread() const
{
    return std::this_thread::get_id() == m_owner;
}

bool QueueMessageTarget::Enqueue(Message message)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        m_queue.push_back(std::move(message));
    }
    // Wakes all waiters, since each may want a different id and a single wake could reach the
    // wrong one.
    m_arrived.notify_all();
    return true;
}

std::size_t QueueMessageTarget::Deliver()
{
    if (!m_handler)
        return 0;
    // Keeps the target alive while its handler runs.
    const std::shared_ptr<QueueMessageTarget> self = weak_from_this().lock();
    std::deque<Message> batch;
    {
        const std::lock_guard lock(m_mutex);
        // Swapping lets the handler post to this target without deadlock; Pending no longer counts
        // the batch.
        batch.swap(m_queue);
    }
    for (const Message& message : batch)
        m_handler(message);
    return batch.size();
}

template <class Match>
std::optional<Message> QueueMessageTarget::Take(Match match, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    std::optional<Message> taken;
    // The predicate runs under the lock, before sleeping and after each wake, so no two waiters
    // take the same message.
    m_arrived.wait_for(lock, timeout, [&] {
        const auto found = std::find_if(m_queue.begin(), m_queue.end(), match);
        if (found != m_queue.end()) {
            taken = std::move(*found);
            m_queue.erase(found);
            return true;
        }
        // On a closed queue no match can still arrive, so waiting ends with nothing taken.
        return m_closed;
    });
    return taken;
}

std::optional<Message> QueueMessageTarget::Wait(std::chrono::milliseconds timeout)
{
    return Take([](const Message&) { return true; }, timeout);
}

std::optional<Message> QueueMessageTarget::WaitFor(std::uint32_t id, std::chrono::milliseconds timeout)
{
    return Take([id](const Message& message) { return message.id == id; }, timeout);
}

void QueueMessageTarget::Close()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_arrived.notify_all();
}

std::size_t QueueMessageTarget::Pending() const
{
    const std::lock_guard lock(m_mutex);
    return m_queue.size();
}

} // namespace platform
