#pragma once

#include "core/threads/Clock.h"

#include <cstddef>
#include <vector>

namespace tulk::test {

// A clock that stands still until the test moves it. Sleeps, waits and polls
// that end at a deadline end when Advance reaches it (waits and polls also
// end as they would on the real clock: when notified, when a descriptor is
// ready). Its steady time starts at an arbitrary point, its wall time at
// 2026-01-01 00:00 UTC unless given.
class FakeClock final : public Clock {
public:
    FakeClock();
    explicit FakeClock(WallTime wallStart);

    TimePoint Now() const override;
    WallTime WallNow() const override;
    void SleepUntil(TimePoint deadline) override;
    int PollUntil(pollfd* fds, nfds_t count, TimePoint deadline) override;

    // Moves steady and wall time forward by `step` and wakes every thread
    // whose deadline is reached. It takes the mutex of each condition wait
    // it ends, so the caller holds none of those.
    void Advance(Duration step);

    // Waits (in real time, at most 10 seconds) until at least `count`
    // threads sleep, wait or poll on this clock with a deadline: a test knows
    // a timer is armed before it moves time. False when none came.
    [[nodiscard]] bool AwaitWaiters(std::size_t count) const;
    // The same for threads waiting until exactly `deadline`: a periodic
    // timer is back in its wait for the next period.
    [[nodiscard]] bool AwaitWaitersAt(TimePoint deadline, std::size_t count) const;

protected:
    void WaitOnce(std::condition_variable_any& cv, LockRef& mutex, TimePoint deadline) override;

private:
    // A thread waiting on the clock. Advance wakes a condition waiter by
    // taking its mutex (so the notify cannot fall between the waiter's check
    // and its wait) outside the clock's own mutex; `pins` keeps the waiter,
    // and so its condition and mutex, there until that is done.
    struct Waiter {
        TimePoint deadline;
        std::condition_variable_any* cv = nullptr;
        LockRef* mutex = nullptr;
        int eventFd = -1;
        int pins = 0;
    };

    void AddWaiter(Waiter& waiter);
    void RemoveWaiter(Waiter& waiter);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;  // time moved, a waiter came or a pin went
    TimePoint m_now;
    WallTime m_wallNow;
    std::vector<Waiter*> m_waiters;
};

} // namespace tulk::test
