/*
 * Keeps one flag under a mutex: Set raises it and wakes waiters, Wait blocks until it is up, Reset
 * lowers it. The flag outlasts the notify, so a Set made before the Wait still counts.
 */
#include "core/threads/PPL_Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

class PPL_Win32Event final : public PPL_Event {
public:
    PPL_Win32Event(bool manualReset, bool initialState, Clock& clock)
        : m_clock(clock), m_manualReset(manualReset), m_signalled(initialState)
    {
    }

    int Wait(int ms) override
    {
        std::unique_lock lock(m_mutex);
        const auto ready = [this] { return m_signalled; };
        if (ms < 0)
            m_cond.wait(lock, ready);
        else if (!m_clock.WaitFor(m_cond, lock, std::chrono::milliseconds(ms), ready))
            return PPL_TIMEOUT;
        // Cleared under the lock hold that saw it set, so one Set cannot pass two waiters; two
        // Sets before a Wait also pass only one.
        if (!m_manualReset)
            m_signalled = false;
        return PPL_OK;
    }

    int Set() override
    {
        // Notified under the mutex: a woken waiter may destroy the event at
        // once (a barrier's creator does), and the notify must be done by then.
        const std::lock_guard lock(m_mutex);
        m_signalled = true;
        if (m_manualReset)
            m_cond.notify_all();
        else
            m_cond.notify_one();
        return PPL_OK;
    }

    int Reset() override
    {
        const std::lock_guard lock(m_mutex);
        m_signalled = false;
        return PPL_OK;
    }

private:
    // Held by reference, so the clock must outlive the event.
    Clock& m_clock;
    std::mutex m_mutex;
    std::condition_variable_any m_cond;
    const bool m_manualReset;
    bool m_signalled;
};

} // namespace

PPL_Event* PPL_CreateEvent(bool manualReset, bool initialState, Clock& clock)
{
    return new PPL_Win32Event(manualReset, initialState, clock);
}
