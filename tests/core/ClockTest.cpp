/*
 * Checks the clock interface in its real form and as FakeClock, whose time moves when a test calls
 * Advance. The fake clock's tests start their threads, let AwaitWaiters confirm that these are
 * waiting, and only then advance the time. Without that order the time could move before a thread
 * had set its deadline, and the thread would then wait for a later one.
 */
#include "core/threads/Clock.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using tulk::test::FakeClock;

TEST(Clock, DeadlineSaturatesToNever)
{
    Clock& clock = Clock::Real();
    // Now plus the longest duration would overflow, so the deadline is held at kNever instead of
    // wrapping round into the past.
    EXPECT_EQ(clock.Deadline(Clock::Duration::max()), Clock::kNever);
    EXPECT_LT(clock.Deadline(1h), Clock::kNever);
}

TEST(Clock, RealWaitEndsWhenNotifiedOrAtOnceForAPastDeadline)
{
    Clock& clock = Clock::Real();
    std::mutex mutex;
    std::condition_variable_any cv;
    bool ready = false;
    std::unique_lock lock(mutex);
    // Nobody notifies here: the deadline has passed, so the wait gives the predicate's value,
    // false.
    EXPECT_FALSE(clock.WaitUntil(cv, lock, clock.Now() - 1ms, [&] { return ready; }));

    // This thread still holds the mutex, so the notifier can set ready only once WaitUntil has
    // released it, and the notification cannot come before the wait.
    std::thread notifier([&] {
        const std::lock_guard guard(mutex);
        ready = true;
        cv.notify_all();
    });
    EXPECT_TRUE(clock.WaitUntil(cv, lock, Clock::kNever, [&] { return ready; }));
    lock.unlock();
    notifier.join();
}

TEST(FakeClock, StandsStillUntilAdvancedAndMovesWallTimeAlong)
{
    FakeClock clock;
    const Clock::TimePoint start = clock.Now();
    const Clock::WallTime wallStart = clock.WallNow();
    EXPECT_EQ(clock.Now(), start);
    clock.Advance(1500ms);
    EXPECT_EQ(clock.Now() - start, 1500ms);
    EXPECT_EQ(clock.WallNow() - wallStart, 1500ms);
}

TEST(FakeClock, ConditionWaitEndsOnlyOnceTimePassesItsDeadline)
{
    FakeClock clock;
    std::mutex mutex;
    std::condition_variable_any cv;
    // -1 stands for a wait still going on, to tell it from the 0 of a timeout.
    std::atomic<int> result {-1};
    std::thread waiter([&] {
        std::unique_lock lock(mutex);
        result = clock.WaitFor(cv, lock, 100ms, [] { return false; }) ? 1 : 0;
    });
    ASSERT_TRUE(clock.AwaitWaiters(1));
    clock.Advance(99ms);
    // A notify without the predicate is no reason to leave.
    {
        const std::lock_guard lock(mutex);
        cv.notify_all();
    }
    // The notified waiter finds its predicate false and must go back to waiting. Only then does
    // the last millisecond complete the 100.
    ASSERT_TRUE(clock.AwaitWaiters(1));
    EXPECT_EQ(result, -1);
    clock.Advance(1ms);
    waiter.join();
    EXPECT_EQ(result, 0);
}

TEST(FakeClock, ConditionWaitEndsWhenNotifiedBeforeTheDeadline)
{
    FakeClock clock;
    std::mutex mutex;
    std::condition_variable_any cv;
    bool ready = false;
    bool answer = false;
    std::thread waiter([&] {
        std::unique_lock lock(mutex);
        answer = clock.WaitFor(cv, lock, 1h, [&] { return ready; });
    });
    ASSERT_TRUE(clock.AwaitWaiters(1));
    {
        const std::lock_guard lock(mutex);
        ready = true;
        cv.notify_all();
    }
    waiter.join();
    EXPECT_TRUE(answer);
}

TEST(FakeClock, SleepAndPollEndAtTheirDeadlines)
{
    FakeClock clock;
    // Nothing has been written to the descriptor yet, so only the deadline can end the first poll.
    const int fd = eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::atomic<int> polled {-2};
    std::atomic<bool> slept {false};
    std::thread poller([&] {
        pollfd wait {fd, POLLIN, 0};
        polled = clock.PollUntil(&wait, 1, clock.Deadline(50ms));
    });
    std::thread sleeper([&] {
        clock.SleepFor(80ms);
        slept = true;
    });
    ASSERT_TRUE(clock.AwaitWaiters(2));
    // 50 ms end the poll but leave the sleeper 30 ms short of its 80, so slept can be read without
    // a race.
    clock.Advance(50ms);
    poller.join();
    EXPECT_EQ(polled, 0);
    EXPECT_FALSE(slept);
    clock.Advance(30ms);
    sleeper.join();
    EXPECT_TRUE(slept);

    // A ready descriptor ends the poll without time moving.
    const std::uint64_t one = 1;
    // An eventfd takes writes of 8 bytes, and a counter above 0 makes it readable.
    ASSERT_EQ(write(fd, &one, sizeof(one)), static_cast<ssize_t>(sizeof(one)));
    pollfd wait {fd, POLLIN, 0};
    EXPECT_EQ(clock.PollUntil(&wait, 1, clock.Deadline(1h)), 1);
    EXPECT_TRUE(wait.revents & POLLIN);
    close(fd);
}

// Waiters with staggered deadlines, moved past one by one: each step wakes
// exactly the waiters it reaches, and none is lost between its check and
// its wait.
TEST(FakeClock, EachStepWakesTheWaitersItReaches)
{
    constexpr int kWaiters = 8;
    FakeClock clock;
    std::mutex mutex;
    std::condition_variable_any cv;
    // Finished threads are counted under a mutex of their own with an ordinary condition variable,
    // apart from the wait being tested.
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    int done = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&, i] {
            {
                std::unique_lock lock(mutex);
                clock.WaitFor(cv, lock, (i + 1) * 10ms, [] { return false; });
            }
            const std::lock_guard lock(doneMutex);
            ++done;
            doneChanged.notify_all();
        });
    }
    ASSERT_TRUE(clock.AwaitWaiters(kWaiters));
    for (int step = 1; step <= kWaiters; ++step) {
        clock.Advance(10ms);
        std::unique_lock lock(doneMutex);
        // The 10 seconds are real time and matter only when a waiter is lost. The wait accepts a
        // count that is too high, and the check after it then catches a waiter woken too early.
        EXPECT_TRUE(doneChanged.wait_for(lock, 10s, [&] { return done >= step; })) << "step " << step;
        EXPECT_EQ(done, step);
    }
    clock.Advance(1h);  // frees any waiter a failed step left behind
    for (std::thread& waiter : waiters)
        waiter.join();
}
