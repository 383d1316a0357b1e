/*
 * Runs a pool that adds threads on demand and checks its growth, the order and parameters of its
 * units, its busy count and its shutdown. Units append to a list shared through the fixture, which
 * the tests poll from their own thread. Events hold a unit inside Run where a test needs a worker
 * known to be busy. The pool works with plain pointers to units the test owns, so each test shuts
 * the pool down before those units go away.
 */
#include "PPLTestSupport.h"

#include "core/threads/GrowableThreadPool.h"
#include "core/threads/PPL_Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Records (unit id, worker parameter) of each run; may block until released.
class RecordingUnit : public ThreadableBase {
public:
    // The list and its mutex are borrowed from the fixture and must outlive the unit.
    RecordingUnit(int id, std::vector<std::pair<int, std::uintptr_t>>* runs, std::mutex* mutex)
        : m_id(id), m_runs(runs), m_mutex(mutex)
    {
    }

    int Run(std::uintptr_t param) override
    {
        // Set before blocking, so a test that has waited for it knows a worker is inside Run.
        started->Set();
        // The wait is bounded, so a test that fails before releasing the unit does not hang its
        // worker forever.
        if (m_block)
            release->Wait(kTestWaitMs);
        {
            const std::lock_guard lock(*m_mutex);
            m_runs->emplace_back(m_id, param);
        }
        // Set after the record is added, so whoever sees it true also finds the run in the list.
        finished = true;
        return 0;
    }

    int Stop() override
    {
        ++stops;
        return 0;
    }

    // The flag is not atomic: call this before queueing the unit, while no worker can read it.
    void Block() { m_block = true; }

    std::unique_ptr<PPL_Event> started{PPL_CreateEvent(true, false)};
    std::unique_ptr<PPL_Event> release{PPL_CreateEvent(true, false)};
    std::atomic<bool> finished{false};
    // Counts Stop calls, which tells a unit the pool stopped from one it ran or refused.
    std::atomic<int> stops{0};

private:
    int m_id;
    bool m_block = false;
    std::vector<std::pair<int, std::uintptr_t>>* m_runs;
    std::mutex* m_mutex;
};

class GrowableThreadPoolTest : public ::testing::Test {
protected:
    std::unique_ptr<RecordingUnit> MakeUnit(int id)
    {
        return std::make_unique<RecordingUnit>(id, &runs, &mutex);
    }

    // Returns a copy made under the lock, so callers can look through it while workers still
    // append.
    std::vector<std::pair<int, std::uintptr_t>> Runs()
    {
        const std::lock_guard lock(mutex);
        return runs;
    }

    // Polls about once a millisecond. A timeout records a fatal failure but returns only from this
    // helper; the calling test goes on.
    template <class Predicate>
    static void WaitUntil(Predicate done)
    {
        for (int spins = 0; !done(); ++spins) {
            ASSERT_LT(spins, kTestWaitMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::mutex mutex;
    std::vector<std::pair<int, std::uintptr_t>> runs;
};

} // namespace

TEST_F(GrowableThreadPoolTest, GrowsFromTheInitialCountUpToTheMaximum)
{
    struct Case {
        int initial, maximum, units, threadsAfter;
    };
    const Case cases[] = {
        {1, 1, 5, 1}, // never a second thread
        {1, 2, 1, 2}, // the first unit already adds one
        {1, 3, 5, 3},
        {0, 1, 3, 1},
        {2, 2, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.initial << "/" << c.maximum);
        // No lock is needed here: the previous case's pool has shut down, so no worker is left to
        // append.
        runs.clear();
        CGrowableThreadPool pool;
        ASSERT_TRUE(pool.Create(c.initial, c.maximum, nullptr, "TestPool"));
        EXPECT_EQ(pool.GetThreadCount(), c.initial);
        std::vector<std::unique_ptr<RecordingUnit>> units;
        for (int i = 0; i < c.units; ++i) {
            units.push_back(MakeUnit(i));
            EXPECT_TRUE(pool.QueueWorkItem(units.back().get(), 0));
        }
        WaitUntil([&] { return static_cast<int>(Runs().size()) == c.units; });
        // Checked after all units have run, so threads that fall idle still count. With 1/3 and
        // five units, the pool grows by two and stays at three.
        EXPECT_EQ(pool.GetThreadCount(), c.threadsAfter);
        EXPECT_TRUE(pool.Shutdown());
    }
}

TEST_F(GrowableThreadPoolTest, OneThreadRunsUnitsInOrderWithTheFirstUnitsParameter)
{
    CGrowableThreadPool pool;
    ASSERT_TRUE(pool.Create(0, 1, nullptr, nullptr));
    EXPECT_EQ(pool.GetThreadCount(), 0);
    std::vector<std::unique_ptr<RecordingUnit>> units;
    for (int i = 0; i < 20; ++i) {
        units.push_back(MakeUnit(i));
        // Queueing unit 0 starts the only thread, which keeps 100. Units 1 to 19 pass 101 to 119,
        // but run on that thread and see 100 as well.
        EXPECT_TRUE(pool.QueueWorkItem(units.back().get(), 100 + static_cast<std::uintptr_t>(i)));
    }
    WaitUntil([&] { return Runs().size() == 20; });
    const auto seen = Runs();
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(seen[i].first, static_cast<int>(i));
        EXPECT_EQ(seen[i].second, 100u); // fixed when the thread started
    }
    EXPECT_TRUE(pool.Shutdown());
}

TEST_F(GrowableThreadPoolTest, InitialThreadsGetTheirOwnParameters)
{
    // Both are 7 because either thread may take the unit.
    const std::uintptr_t params[] = {7, 7};
    CGrowableThreadPool pool;
    ASSERT_TRUE(pool.Create(2, 2, params, "TestPool"));
    EXPECT_FALSE(pool.Create(1, 1, nullptr, nullptr));
    auto unit = MakeUnit(0);
    // The pool is already at its maximum of two, so no thread starts with 99 and the unit sees 7.
    EXPECT_TRUE(pool.QueueWorkItem(unit.get(), 99));
    WaitUntil([&] { return Runs().size() == 1; });
    EXPECT_EQ(Runs()[0].second, 7u);
    EXPECT_TRUE(pool.Shutdown());
}

TEST_F(GrowableThreadPoolTest, BusyCountFollowsARunningUnit)
{
    CGrowableThreadPool pool;
    ASSERT_TRUE(pool.Create(1, 1, nullptr, nullptr));
    EXPECT_EQ(pool.GetBusyCount(), 0);
    auto unit = MakeUnit(0);
    unit->Block();
    EXPECT_TRUE(pool.QueueWorkItem(unit.get(), 0));
    // Without this wait the count could be read before the worker has taken the unit.
    ASSERT_EQ(unit->started->Wait(kTestWaitMs), PPL_OK);
    EXPECT_EQ(pool.GetBusyCount(), 1);
    unit->release->Set();
    WaitUntil([&] { return pool.GetBusyCount() == 0; });
    EXPECT_TRUE(unit->finished);
    EXPECT_TRUE(pool.Shutdown());
}

TEST_F(GrowableThreadPoolTest, StopWinsOverQueuedUnitsWhichAreStoppedNotRun)
{
    CGrowableThreadPool pool;
    ASSERT_TRUE(pool.Create(1, 1, nullptr, nullptr));
    auto running = MakeUnit(0);
    running->Block();
    auto queuedBefore = MakeUnit(1);
    EXPECT_TRUE(pool.QueueWorkItem(running.get(), 0));
    ASSERT_EQ(running->started->Wait(kTestWaitMs), PPL_OK);
    // The only thread is held by the first unit, so this one is certain to be still queued when
    // the stop comes.
    EXPECT_TRUE(pool.QueueWorkItem(queuedBefore.get(), 0));

    std::atomic<bool> firstResult{false};
    // Shutdown waits for the running unit, which this test releases later, so it needs a thread of
    // its own.
    auto shutdown = StartPPLThread([&](PPL_Thread*) { firstResult = pool.Shutdown(); });
    WaitUntil([&] { return pool.IsStopping(); });
    auto queuedWhileStopping = MakeUnit(2);
    EXPECT_TRUE(pool.QueueWorkItem(queuedWhileStopping.get(), 0));

    // A second Shutdown while the first waits for the running unit must not
    // return before the pool is really down.
    std::atomic<bool> secondResult{true};
    std::atomic<bool> runningDoneAtSecondReturn{false};
    // Its result starts as true, so the false expected below can only come from this call. It must
    // hold whether the call begins before or after the unit is released.
    auto second = StartPPLThread([&](PPL_Thread*) {
        secondResult = pool.Shutdown();
        runningDoneAtSecondReturn = running->finished.load();
    });

    running->release->Set();
    EXPECT_EQ(shutdown->Join(), PPL_OK);
    EXPECT_EQ(second->Join(), PPL_OK);
    EXPECT_TRUE(firstResult);
    EXPECT_FALSE(secondResult);
    EXPECT_TRUE(runningDoneAtSecondReturn);

    ASSERT_EQ(Runs().size(), 1u); // the running unit finished, nothing more ran
    EXPECT_EQ(running->stops, 0);
    EXPECT_EQ(queuedBefore->stops, 1);
    EXPECT_EQ(queuedWhileStopping->stops, 1);

    // A pool that has shut down takes nothing more.
    auto late = MakeUnit(3);
    EXPECT_FALSE(pool.QueueWorkItem(late.get(), 0));
    // A refused unit is left alone: it is neither run nor stopped.
    EXPECT_EQ(late->stops, 0);
    EXPECT_FALSE(pool.Shutdown());
}
