/*
 * Runs all of a window's timers on one thread that sleeps until the earliest deadline. Start, Stop
 * and StopAll change the map under the mutex, raise m_generation and wake the thread, which then
 * looks for the earliest deadline anew. The destructor sets m_quit and waits for the thread to
 * end.
 */
#include "app/FrameTimers.h"

#include "core/threads/PPL_Thread.h"

#include <algorithm>
#include <vector>

// m_thread is the last member, so Main starts only once the mutex, map and flags exist.
CFrameTimers::CFrameTimers(Clock& clock, std::function<void(int id)> due)
    : m_clock(clock), m_due(std::move(due)), m_thread([this] { Main(); })
{
}

CFrameTimers::~CFrameTimers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CFrameTimers::Start(int id, std::chrono::milliseconds period)
{
    // As the window system's timers: never shorter than 10 ms.
    period = std::max(period, std::chrono::milliseconds(10));
    {
        const std::lock_guard lock(m_mutex);
        m_timers[id] = {period, m_clock.Deadline(period)};
        ++m_generation;
    }
    m_changed.notify_all();
}

void CFrameTimers::Stop(int id)
{
    {
        const std::lock_guard lock(m_mutex);
        m_timers.erase(id);
        ++m_generation;
    }
    m_changed.notify_all();
}

void CFrameTimers::StopAll()
{
    {
        const std::lock_guard lock(m_mutex);
        m_timers.clear();
        ++m_generation;
    }
    m_changed.notify_all();
}

bool CFrameTimers::IsRunning(int id) const
{
    const std::lock_guard lock(m_mutex);
    return m_timers.contains(id);
}

std::chrono::milliseconds CFrameTimers::Period(int id) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_timers.find(id);
    return found == m_timers.end() ? std::chrono::milliseconds(0) : found->second.period;
}

void CFrameTimers::Main()
{
    PPL_SetThreadName("FrameTimers");
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        Clock::TimePoint next = Clock::kNever;
        for (const auto& [id, timer] : m_timers)
            next = std::min(next, timer.next);
        // Any change wakes the wait so that the earliest deadline is taken again.
        const std::uint64_t seen = m_generation;
        (void)m_clock.WaitUntil(m_changed, lock, next, [&] { return m_quit || m_generation != seen; });
        if (m_quit)
            break;
        if (m_generation != seen)
            continue;
        const Clock::TimePoint now = m_clock.Now();
        std::vector<int> due;
        for (auto& [id, timer] : m_timers) {
            if (timer.next <= now) {
                due.push_back(id);
                // Counted from now, not from the missed deadline: with a period of 100 ms, due at
                // 1000 and seen at 1350, there is one call and the next is due at 1450.
                timer.next = now + timer.period;
            }
        }
        // Called unlocked so that `due` may call Start or Stop; an id gathered above is still
        // reported if Stop comes in between.
        lock.unlock();
        for (const int id : due)
            m_due(id);
        lock.lock();
    }
}
