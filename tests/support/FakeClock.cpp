/*
 * Keeps a steady and a wall time that move only through Advance, which also wakes the threads
 * whose deadlines have come. A call blocked on a deadline lists a Waiter from its own stack;
 * sleepers wake through m_changed, pollers through an eventfd, and condition variable waiters
 * through their own variable. m_mutex guards the times, the list and the pins that keep a Waiter
 * alive while Advance still needs it.
 */
#include "tests/support/FakeClock.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tulk::test {

namespace {

// 2026-01-01 00:00:00 UTC.
constexpr std::chrono::seconds kWallStart {1'767'225'600};
// Far from the steady clock's epoch, so that a time-out subtracted from
// Now() stays a valid time.
constexpr std::chrono::hours kSteadyStart {24 * 365};

} // namespace

FakeClock::FakeClock() : FakeClock(WallTime(kWallStart)) {}

FakeClock::FakeClock(WallTime wallStart) : m_now(kSteadyStart), m_wallNow(wallStart) {}

Clock::TimePoint FakeClock::Now() const
{
    const std::lock_guard lock(m_mutex);
    return m_now;
}

Clock::WallTime FakeClock::WallNow() const
{
    const std::lock_guard lock(m_mutex);
    return m_wallNow;
}

// Called with m_mutex held. The notification is for AwaitWaiters and AwaitWaitersAt, which watch
// the list.
void FakeClock::AddWaiter(Waiter& waiter)
{
    m_waiters.push_back(&waiter);
    m_changed.notify_all();
}

// Called with m_mutex held. Removing a waiter that was not added does nothing, which PollUntil
// relies on when its deadline had already passed.
void FakeClock::RemoveWaiter(Waiter& waiter)
{
    std::erase(m_waiters, &waiter);
}

void FakeClock::SleepUntil(TimePoint deadline)
{
    std::unique_lock lock(m_mutex);
    Waiter self {deadline};
    AddWaiter(self);
    m_changed.wait(lock, [&] { return m_now >= deadline; });
    RemoveWaiter(self);
}

void FakeClock::WaitOnce(std::condition_variable_any& cv, LockRef& mutex, TimePoint deadline)
{
    Waiter self {deadline, &cv, &mutex};
    {
        const std::lock_guard lock(m_mutex);
        if (m_now >= deadline)
            return;
        // The caller's mutex is still held here, and Advance locks it before notifying, so the
        // notification cannot fall between this and the start of cv.wait.
        AddWaiter(self);
    }
    // Any wake-up ends this single wait, even a spurious one, so the caller has to check its
    // condition and the time again.
    cv.wait(mutex);
    std::unique_lock lock(m_mutex);
    RemoveWaiter(self);
    if (self.pins > 0) {
        // Advance is about to take the caller's mutex to notify: let it.
        mutex.unlock();
        m_changed.wait(lock, [&] { return self.pins == 0; });
        // Released first to keep one lock order: callers enter the clock holding their own mutex,
        // so waiting for that mutex with m_mutex held could deadlock.
        lock.unlock();
        mutex.lock();
    }
}

int FakeClock::PollUntil(pollfd* fds, nfds_t count, TimePoint deadline)
{
    if (deadline == kNever)
        return poll(fds, count, -1);
    // The descriptors and an eventfd that Advance writes at the deadline;
    // it stays readable, so a write before the poll is not lost.
    Waiter self {deadline};
    self.eventFd = eventfd(0, EFD_CLOEXEC);
    if (self.eventFd < 0)
        return -1;
    std::vector<pollfd> all(fds, fds + count);
    all.push_back({self.eventFd, POLLIN, 0});
    {
        const std::lock_guard lock(m_mutex);
        // At a deadline already reached, the eventfd is dropped again; the sizes are then equal
        // and poll gets a time-out of 0, which only looks at the descriptors.
        if (m_now < deadline)
            AddWaiter(self);
        else
            all.pop_back();
    }
    int ready;
    do {
        ready = poll(all.data(), all.size(), all.size() > count ? -1 : 0);
    } while (ready < 0 && errno == EINTR);
    {
        // Off the list before the eventfd is closed, so Advance cannot write to a descriptor
        // number that has since been reused.
        const std::lock_guard lock(m_mutex);
        RemoveWaiter(self);
    }
    close(self.eventFd);
    if (ready < 0)
        return ready;
    // poll counted the eventfd too. Counting only the caller's descriptors gives 0 at the
    // deadline, as a real time-out would.
    ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = all[i].revents;
        if (fds[i].revents)
            ++ready;
    }
    return ready;
}

void FakeClock::Advance(Duration step)
{
    std::vector<Waiter*> due;
    {
        const std::lock_guard lock(m_mutex);
        m_now += step;
        m_wallNow += std::chrono::duration_cast<WallTime::duration>(step);
        for (Waiter* waiter : m_waiters) {
            // A deadline equal to the new time is due: one 5 s ahead stays asleep after a step of
            // 2 s and wakes after another 3 s.
            if (waiter->deadline > m_now)
                continue;
            if (waiter->eventFd >= 0) {
                const std::uint64_t one = 1;
                [[maybe_unused]] const ssize_t written = write(waiter->eventFd, &one, sizeof(one));
            } else if (waiter->cv) {
                ++waiter->pins;
                due.push_back(waiter);
            }
        }
        m_changed.notify_all();  // the sleepers
    }
    // Notifying happens without m_mutex, because each waiter's mutex has to be taken; the pins
    // keep the waiters from returning meanwhile.
    for (Waiter* waiter : due) {
        waiter->mutex->lock();
        waiter->cv->notify_all();
        waiter->mutex->unlock();
    }
    const std::lock_guard lock(m_mutex);
    for (Waiter* waiter : due)
        --waiter->pins;
    m_changed.notify_all();
}

bool FakeClock::AwaitWaiters(std::size_t count) const
{
    // The bound is ten seconds of real time, since the fake time does not move by itself.
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_waiters.size() >= count; });
}

bool FakeClock::AwaitWaitersAt(TimePoint deadline, std::size_t count) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] {
        return static_cast<std::size_t>(std::count_if(m_waiters.begin(), m_waiters.end(), [&](const Waiter* waiter) {
                   return waiter->deadline == deadline;
               })) >= count;
    });
}

} // namespace tulk::test
