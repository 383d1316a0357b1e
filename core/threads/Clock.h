#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <poll.h>

// The time of every timer, time-out and quiet period: steady time to measure
// and schedule by, wall time to show and stamp, and the waits that end at a
// steady deadline. Code that times something takes a Clock& (Clock::Real()
// unless given another), so that tests move a fake clock by hand instead of
// sleeping.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;
    using WallTime = std::chrono::system_clock::time_point;

    // The deadline of a wait without a time-out.
    static constexpr TimePoint kNever = TimePoint::max();

    // The system's steady and wall clocks.
    static Clock& Real();

    virtual ~Clock() = default;

    virtual TimePoint Now() const = 0;
    virtual WallTime WallNow() const = 0;

    // Now() + timeout, or kNever when that would not fit.
    TimePoint Deadline(Duration timeout) const;

    // Blocks the calling thread until the deadline has passed.
    virtual void SleepUntil(TimePoint deadline) = 0;
    void SleepFor(Duration duration) { SleepUntil(Deadline(duration)); }

    // Waits on cv, with the caller holding `lock`, until `ready` answers true
    // or the deadline passes; answers ready(). The lock is let go while
    // waiting, as in std::condition_variable_any::wait_until.
    template <class Mutex, class Predicate>
    bool WaitUntil(std::condition_variable_any& cv, std::unique_lock<Mutex>& lock, TimePoint deadline,
                   Predicate ready)
    {
        LockRef mutex(*lock.mutex());
        while (!ready()) {
            if (Now() >= deadline)
                return ready();
            WaitOnce(cv, mutex, deadline);
        }
        return true;
    }

    template <class Mutex, class Predicate>
    bool WaitFor(std::condition_variable_any& cv, std::unique_lock<Mutex>& lock, Duration timeout, Predicate ready)
    {
        return WaitUntil(cv, lock, Deadline(timeout), ready);
    }

    // poll(2) until a descriptor is ready or the deadline passes: poll's
    // answer, 0 at the deadline.
    virtual int PollUntil(pollfd* fds, nfds_t count, TimePoint deadline) = 0;

protected:
    // Any mutex, seen through lock and unlock only, so that one virtual
    // wait serves every mutex type.
    class LockRef {
    public:
        template <class Mutex>
        explicit LockRef(Mutex& mutex)
            : m_mutex(&mutex), m_lock([](void* m) { static_cast<Mutex*>(m)->lock(); }),
              m_unlock([](void* m) { static_cast<Mutex*>(m)->unlock(); })
        {
        }
        void lock() { m_lock(m_mutex); }
        void unlock() { m_unlock(m_mutex); }

    private:
        void* m_mutex;
        void (*m_lock)(void*);
        void (*m_unlock)(void*);
    };

    // Waits on cv once, letting go of the held `mutex` meanwhile: returns when
    // notified, at the deadline, or for no reason.
    virtual void WaitOnce(std::condition_variable_any& cv, LockRef& mutex, TimePoint deadline) = 0;
};
