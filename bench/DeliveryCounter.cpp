#include "bench/DeliveryCounter.h"

void DeliveryCounter::Add(std::uint64_t amount)
{
    m_count += amount;
    // Both sides' accesses are sequentially consistent: a sender that set
    // the flag after this add sees the new count in its own check.
    if (m_waiting.load()) {
        std::lock_guard guard(m_mutex);
        m_changed.notify_one();
    }
}

void DeliveryCounter::WaitBelow(std::uint64_t sent, std::uint64_t bound)
{
    if (sent - m_count.load() < bound)
        return;
    std::unique_lock guard(m_mutex);
    m_waiting = true;
    m_changed.wait(guard, [&] { return sent - m_count.load() < bound; });
    m_waiting = false;
}
