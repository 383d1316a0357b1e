#include "PPLTestSupport.h"

#include "core/threads/PPL_Event.h"
#include "core/threads/PPL_ThreadPool.h"
#include "core/threads/PPL_WorkBatch.h"
#include "core/threads/ThreadedDispatch.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Shared record of which items ran and which were deleted.
struct Ledger {
    std::mutex mutex;
    std::vector<int> ran;
    std::atomic<int> deleted{0};
    std::atomic<int> running{0};
    std::unique_ptr<PPL_Event> release{PPL_CreateEvent(true, false)};

    std::vector<int> Ran()
    {
        const std::lock_guard lock(mutex);
        return ran;
    }
};

class LedgerItem : public ThreadWorkItem {
public:
    LedgerItem(Ledger* ledger, int id, bool block = false) : m_ledger(ledger), m_id(id), m_block(block) {}
    ~LedgerItem() override { ++m_ledger->deleted; }
    void Run() override
    {
        ++m_ledger->running;
        if (m_block)
            m_ledger->release->Wait(kTestWaitMs);
        const std::lock_guard lock(m_ledger->mutex);
        m_ledger->ran.push_back(m_id);
    }

private:
    Ledger* m_ledger;
    int m_id;
    bool m_block;
};

std::unique_ptr<ThreadWorkItem> Item(Ledger* ledger, int id, bool block = false)
{
    return std::make_unique<LedgerItem>(ledger, id, block);
}

// An item that tells its caller it has run, as a server request's answer
// does, while its thread is still inside Run.
struct Answers {
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<int> ran;

    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return answered.wait_for(lock, std::chrono::milliseconds(kTestWaitMs), [&] { return ran.size() >= count; });
    }
};

class AnsweringItem : public ThreadWorkItem {
public:
    AnsweringItem(Answers* answers, int id) : m_answers(answers), m_id(id) {}
    void Run() override
    {
        const std::lock_guard lock(m_answers->mutex);
        m_answers->ran.push_back(m_id);
        m_answers->answered.notify_all();
    }

private:
    Answers* m_answers;
    int m_id;
};

template <class Predicate>
void WaitUntil(Predicate done)
{
    for (int spins = 0; !done(); ++spins) {
        ASSERT_LT(spins, kTestWaitMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

TEST(PPLThreadPool, ZeroToOneThreadRunsTheSecondItemAfterTheFirst)
{
    Ledger ledger;
    PPL_ThreadPool pool(0, 1, "HostedUploadThreadPool");
    EXPECT_EQ(pool.GetThreadCount(), 0);
    EXPECT_EQ(pool.Submit(Item(&ledger, 1, true)), nullptr);
    EXPECT_EQ(pool.GetThreadCount(), 1);
    WaitUntil([&] { return ledger.running == 1; });
    EXPECT_EQ(pool.Submit(Item(&ledger, 2)), nullptr);
    EXPECT_EQ(pool.GetThreadCount(), 1); // the maximum is reached
    ledger.release->Set();
    WaitUntil([&] { return ledger.deleted == 2; });
    EXPECT_EQ(ledger.Ran(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(pool.Shutdown());
}

TEST(PPLThreadPool, GrowsToTheMaximumUnderLoadAndTheRestWait)
{
    Ledger ledger;
    PPL_ThreadPool pool(1, 25, "ClientWorkPoolThread");
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(pool.Submit(Item(&ledger, i, true)), nullptr);
    EXPECT_EQ(pool.GetThreadCount(), 25);
    WaitUntil([&] { return ledger.running == 25; });
    EXPECT_TRUE(ledger.Ran().empty());
    ledger.release->Set();
    WaitUntil([&] { return ledger.deleted == 30; });
    EXPECT_EQ(ledger.Ran().size(), 30u);
    EXPECT_TRUE(pool.Shutdown());
    EXPECT_EQ(pool.GetThreadCount(), 0);
}

TEST(PPLThreadPool, IdleThreadsRetireDownToTheMinimumWhenWokenLate)
{
    Ledger ledger;
    tulk::test::FakeClock clock;
    PPL_ThreadPool pool(1, 3, "ServerConnectionPoolThread", clock);
    pool.SetIdleThreshold(std::chrono::milliseconds(50));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pool.Submit(Item(&ledger, i, true)), nullptr);
    EXPECT_EQ(pool.GetThreadCount(), 3);
    WaitUntil([&] { return ledger.running == 3; });
    ledger.release->Set();
    WaitUntil([&] { return ledger.deleted == 3; });

    // Let all three wait past the threshold; then one item wakes them one by
    // one: two retire and hand the wake-up on, the last (at the minimum) runs
    // the item.
    WaitUntil([&] { return pool.GetIdleThreadCount() == 3; });
    clock.Advance(std::chrono::milliseconds(51));
    EXPECT_EQ(pool.GetThreadCount(), 3); // nobody retires without being woken
    EXPECT_EQ(pool.Submit(Item(&ledger, 9)), nullptr);
    WaitUntil([&] { return ledger.deleted == 4; });
    EXPECT_EQ(pool.GetThreadCount(), 1);
    EXPECT_EQ(ledger.Ran().back(), 9);
    EXPECT_TRUE(pool.Shutdown());
}

TEST(PPLThreadPool, ThreadsWokenWithinTheIdleThresholdStay)
{
    Ledger ledger;
    tulk::test::FakeClock clock;
    PPL_ThreadPool pool(1, 3, "ServerConnectionPoolThread", clock);
    pool.SetIdleThreshold(std::chrono::milliseconds(50));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pool.Submit(Item(&ledger, i, true)), nullptr);
    WaitUntil([&] { return ledger.running == 3; });
    ledger.release->Set();
    WaitUntil([&] { return pool.GetIdleThreadCount() == 3; });

    clock.Advance(std::chrono::milliseconds(50)); // the threshold itself is no overrun
    EXPECT_EQ(pool.Submit(Item(&ledger, 9)), nullptr);
    WaitUntil([&] { return ledger.deleted == 4; });
    EXPECT_EQ(pool.GetThreadCount(), 3);
    EXPECT_TRUE(pool.Shutdown());
}

TEST(PPLThreadPool, SecondShutdownReturnsAtOnceAndQueuedItemsWaitForTheNextThreads)
{
    Ledger ledger;
    auto pool = std::make_unique<PPL_ThreadPool>(1, 1, "TestPool");
    EXPECT_EQ(pool->Submit(Item(&ledger, 1, true)), nullptr);
    EXPECT_EQ(pool->Submit(Item(&ledger, 2)), nullptr);
    WaitUntil([&] { return ledger.running == 1; });

    std::atomic<bool> first{false};
    auto shutdown = StartPPLThread([&](PPL_Thread*) { first = pool->Shutdown(); });
    // A refused submission shows the shutdown is under way: the item comes
    // back to its caller unrun, as a dispatcher's refused command does.
    for (int spins = 0;; ++spins) {
        ASSERT_LT(spins, kTestWaitMs);
        const int deleted = ledger.deleted;
        if (std::unique_ptr<ThreadWorkItem> refused = pool->Submit(Item(&ledger, 100 + spins))) {
            EXPECT_EQ(ledger.deleted, deleted);
            refused.reset();
            EXPECT_EQ(ledger.deleted, deleted + 1);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(pool->Shutdown());
    ledger.release->Set();
    EXPECT_EQ(shutdown->Join(), PPL_OK);
    EXPECT_TRUE(first);
    EXPECT_EQ(ledger.Ran(), (std::vector<int>{1})); // the running item finished
    EXPECT_EQ(pool->GetThreadCount(), 0);

    // The pool takes work again; the new thread also runs what waited.
    EXPECT_EQ(pool->Submit(Item(&ledger, 3)), nullptr);
    WaitUntil([&] {
        const auto ran = ledger.Ran();
        return !ran.empty() && ran.back() == 3;
    });
    EXPECT_EQ(ledger.Ran()[1], 2);
    const int deletedBefore = ledger.deleted;
    pool.reset();
    EXPECT_EQ(ledger.deleted, deletedBefore);
}

TEST(PPLThreadPool, AfterStopTakingAFreedThreadStartsNoQueuedItem)
{
    // An owner cuts its running item short after StopTaking: the thread that
    // comes free must not start the item that waited, before or during the
    // shutdown that follows.
    Ledger ledger;
    PPL_ThreadPool pool(1, 1, "TestPool");
    EXPECT_EQ(pool.Submit(Item(&ledger, 1, true)), nullptr);
    EXPECT_EQ(pool.Submit(Item(&ledger, 2)), nullptr);
    WaitUntil([&] { return ledger.running == 1; });
    pool.StopTaking();
    std::unique_ptr<ThreadWorkItem> refused = pool.Submit(Item(&ledger, 3));
    EXPECT_NE(refused, nullptr);
    ledger.release->Set();
    WaitUntil([&] { return ledger.Ran().size() == 1; });
    EXPECT_TRUE(pool.Shutdown());
    EXPECT_EQ(ledger.Ran(), (std::vector<int>{1}));
    EXPECT_EQ(ledger.running, 1);
}

TEST(PPLThreadPool, ItemsSubmittedAsTheLastAnswersRunOnceEachInOrder)
{
    // Each item is submitted as soon as the one before answered, while its
    // thread is still inside Run or finishing: the finishing thread and the
    // one woken for the item race for it. None may be lost or run twice.
    Answers answers;
    std::vector<int> expected;
    PPL_ThreadPool pool(1, 2, "TestPool");
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(pool.Submit(std::make_unique<AnsweringItem>(&answers, i)), nullptr);
        ASSERT_TRUE(answers.WaitFor(static_cast<std::size_t>(i) + 1)) << "item " << i << " did not run";
        expected.push_back(i);
    }
    EXPECT_EQ(answers.ran, expected);
    EXPECT_LE(pool.GetThreadCount(), 2);
    EXPECT_TRUE(pool.Shutdown());
    EXPECT_EQ(pool.GetThreadCount(), 0);

    // After the shutdown the pool takes work again.
    ASSERT_EQ(pool.Submit(std::make_unique<AnsweringItem>(&answers, 2000)), nullptr);
    EXPECT_TRUE(answers.WaitFor(2001));
    EXPECT_TRUE(pool.Shutdown());
}

TEST(PPLWorkBatch, RunsItemsInOrderAndDeletesEachAfterItRan)
{
    Ledger ledger;
    {
        PPL_WorkBatch batch;
        for (int i = 1; i <= 3; ++i)
            batch.Add(Item(&ledger, i));
        batch.Run();
        EXPECT_TRUE(batch.IsEmpty());
    }
    EXPECT_EQ(ledger.Ran(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ledger.deleted, 3);

    // A batch dropped without running still frees what it accepted.
    {
        PPL_WorkBatch unrun;
        unrun.Add(Item(&ledger, 4));
    }
    EXPECT_EQ(ledger.deleted, 4);
    EXPECT_EQ(ledger.Ran().size(), 3u);
}

TEST(PPLBlockingQueue, TakeBatchMovesAtMostTheAskedNumberInOrder)
{
    Ledger ledger;
    PPL_BlockingQueue queue;
    std::vector<std::unique_ptr<LedgerItem>> items;
    for (int i = 0; i < 100; ++i) {
        items.push_back(std::make_unique<LedgerItem>(&ledger, i));
        ASSERT_TRUE(queue.Push(items.back().get()));
    }
    ThreadWorkItem* batch[ThreadedDispatch::kBatchSize];
    EXPECT_EQ(queue.TakeBatch(batch, ThreadedDispatch::kBatchSize), 64u);
    EXPECT_EQ(batch[0], items[0].get());
    EXPECT_EQ(batch[63], items[63].get());
    EXPECT_EQ(queue.TakeBatch(batch, ThreadedDispatch::kBatchSize), 36u);
    EXPECT_EQ(batch[0], items[64].get());
    ThreadWorkItem* none = nullptr;
    EXPECT_FALSE(queue.TryPop(&none));

    // A taker waits for the next push.
    auto taker = StartPPLThread([&](PPL_Thread*) { EXPECT_EQ(queue.TakeBatch(batch, 64), 1u); });
    ASSERT_TRUE(queue.Push(items[0].get()));
    EXPECT_EQ(taker->Join(), PPL_OK);
}

TEST(ThreadedDispatch, DestroyingRunsEverythingPostedBeforeInOrder)
{
    Ledger ledger;
    auto dispatch = std::make_unique<ThreadedDispatch>();
    EXPECT_EQ(dispatch->Post(Item(&ledger, -1, true)), nullptr);
    WaitUntil([&] { return ledger.running == 1; });
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(dispatch->Post(Item(&ledger, i)), nullptr);
    ledger.release->Set();
    dispatch.reset();
    const auto ran = ledger.Ran();
    ASSERT_EQ(ran.size(), 101u);
    for (std::size_t i = 0; i < 100; ++i)
        EXPECT_EQ(ran[i + 1], static_cast<int>(i));
    EXPECT_EQ(ledger.deleted, 101);
}

TEST(ThreadedDispatch, ItemsPostedAfterTheStopItemComeBackUnrun)
{
    Ledger ledger;
    auto dispatch = std::make_unique<ThreadedDispatch>();
    EXPECT_EQ(dispatch->Post(Item(&ledger, 0, true)), nullptr);
    WaitUntil([&] { return ledger.running == 1; });
    EXPECT_EQ(dispatch->Post(Item(&ledger, 1)), nullptr);
    EXPECT_EQ(dispatch->Post(nullptr), nullptr); // the stop item
    for (int i = 0; i < 70; ++i) {
        std::unique_ptr<ThreadWorkItem> refused = dispatch->Post(Item(&ledger, 100 + i));
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(ledger.deleted, i); // the caller's until it lets it go
    }
    ledger.release->Set();
    dispatch.reset();
    EXPECT_EQ(ledger.Ran(), (std::vector<int>{0, 1}));
    EXPECT_EQ(ledger.deleted, 72);
}

TEST(ThreadedDispatch, DiscardPendingDropsQueuedItemsAndKeepsTheThreadRunning)
{
    Ledger ledger;
    ThreadedDispatch dispatch;
    EXPECT_EQ(dispatch.Post(Item(&ledger, 0, true)), nullptr);
    WaitUntil([&] { return ledger.running == 1; });
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(dispatch.Post(Item(&ledger, i)), nullptr);
    EXPECT_TRUE(dispatch.DiscardPending());
    EXPECT_EQ(ledger.deleted, 5); // the running item is out of the queue's reach
    ledger.release->Set();
    EXPECT_EQ(dispatch.Post(Item(&ledger, 6)), nullptr);
    WaitUntil([&] { return ledger.deleted == 7; });
    EXPECT_EQ(ledger.Ran(), (std::vector<int>{0, 6}));
}
