#include "core/threads/PPL_Condition.h"

#include "core/threads/PPL_Lock.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace {

class PPL_Win32Condition final : public PPL_Condition {
public:
    explicit PPL_Win32Condition(Clock& clock) : m_clock(clock) {}

    int SetLock(PPL_Lock* lock) override
    {
        m_lock = lock;
        return PPL_OK;
    }

    int Wait(int ms) override
    {
        std::unique_lock guard(m_mutex);
        ++m_waiters;
        // A broadcast wakes the threads that wait at the time it is made. A
        // waiter that leaves and comes back before the others have left must
        // not take the same broadcast again, so each waiter remembers the
        // broadcast generation it started in.
        const std::uint64_t generation = m_broadcastGeneration;
        if (m_lock)
            m_lock->Unlock();

        const auto woken = [&] { return m_signalled || m_broadcastGeneration != generation; };
        bool signalled = true;
        if (ms < 0)
            m_cond.wait(guard, woken);
        else
            signalled = m_clock.WaitFor(m_cond, guard, std::chrono::milliseconds(ms), woken);

        --m_waiters;
        if (signalled && m_broadcastGeneration == generation)
            m_signalled = false; // the signal lets exactly one waiter through
        guard.unlock();

        if (m_lock)
            m_lock->Lock();
        return signalled ? PPL_OK : PPL_TIMEOUT;
    }

    // Both notify under the mutex, so a woken waiter may destroy the
    // condition as soon as it has returned.
    int Broadcast() override
    {
        const std::lock_guard guard(m_mutex);
        if (m_waiters > 0) {
            ++m_broadcastGeneration;
            m_cond.notify_all();
        }
        return PPL_OK;
    }

    int Signal() override
    {
        const std::lock_guard guard(m_mutex);
        if (m_waiters > 0) {
            m_signalled = true;
            m_cond.notify_one();
        }
        return PPL_OK;
    }

private:
    Clock& m_clock;
    PPL_Lock* m_lock = nullptr;
    int m_waiters = 0;
    std::mutex m_mutex; // guards the count and the two wake states
    std::condition_variable_any m_cond;
    bool m_signalled = false;
    std::uint64_t m_broadcastGeneration = 0;
};

} // namespace

PPL_Condition* PPL_CreateCondition(Clock& clock)
{
    return new PPL_Win32Condition(clock);
}
