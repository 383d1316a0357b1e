/*
 * Implements the clock over std::chrono, the standard condition variable and poll(2). Waits take
 * absolute steady deadlines, so one resumed after an early wake keeps its original end; kNever
 * takes a separate path in each.
 */
#include "core/threads/Clock.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

class RealClock final : public Clock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    WallTime WallNow() const override { return std::chrono::system_clock::now(); }

    void SleepUntil(TimePoint deadline) override
    {
        if (deadline == kNever) {
            // Nothing ends such a sleep; sleep in long steps for ever.
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(24));
        }
        std::this_thread::sleep_until(deadline);
    }

    int PollUntil(pollfd* fds, nfds_t count, TimePoint deadline) override
    {
        for (;;) {
            int timeoutMs = -1;
            if (deadline != kNever) {
                // Rounded up: 0.3 ms left polls for 1 ms, where rounding down would give 0 and
                // spin until the deadline.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now()).count();
                // A passed deadline gives 0, one look without blocking; the upper bound keeps the
                // value within int.
                timeoutMs = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left, 0, 1'000'000'000));
            }
            const int ready = poll(fds, count, timeoutMs);
            // An interrupted poll, or one that woke early because the
            // time-out was clamped, waits for what is left.
            if (ready < 0 && errno != EINTR)
                return ready;
            if (ready > 0 || (ready == 0 && Now() >= deadline))
                return ready;
        }
    }

protected:
    void WaitOnce(std::condition_variable_any& cv, LockRef& mutex, TimePoint deadline) override
    {
        if (deadline == kNever)
            cv.wait(mutex);
        else
            cv.wait_until(mutex, deadline);
    }
};

} // namespace

Clock& Clock::Real()
{
    static RealClock clock;
    return clock;
}

Clock::TimePoint Clock::Deadline(Duration timeout) const
{
    const TimePoint now = Now();
    // Compared by subtraction because now + timeout could overflow: with 10 ticks left before
    // kNever, a time-out of 10 or more gives kNever.
    if (timeout >= kNever - now)
        return kNever;
    return now + timeout;
}
