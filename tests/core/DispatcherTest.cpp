#include "core/threads/DispatchThread.h"
#include "core/threads/Dispatcher.h"
#include "core/threads/LiveCmd.h"
#include "core/runtime/Log.h"
#include "core/threads/PPL_Event.h"
#include "tests/support/FunctionCmd.h"
#include "tests/support/HoldCmd.h"
#include "tests/support/Journal.h"
#include "tests/support/JournalCmd.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace dispatcher_test {

// A dispatcher whose worker journals its end-of-batch hook.
class JournalDispatch : public Dispatcher {
public:
    explicit JournalDispatch(Journal* journal) : Dispatcher("<TEST_DISPATCHER>", "TestDispatch"), m_journal(journal)
    {
    }

protected:
    std::unique_ptr<DispatchThread> CreateWorker() override { return std::make_unique<Worker>(m_journal); }

private:
    class Worker : public DispatchThread {
    public:
        explicit Worker(Journal* journal) : m_journal(journal) {}
        int EndBatch() override
        {
            m_journal->Add("end");
            return 1;
        }

    private:
        Journal* m_journal;
    };
    Journal* m_journal;
};

// Keeps the lines written to the process log, from any thread.
class JournalLogHandler : public ILogOutHandler {
public:
    explicit JournalLogHandler(Journal* journal) : m_journal(journal) {}
    void Write(const char* text, PPL_LogLevel level) override
    {
        m_journal->Add(std::string(PPL_LogLevelWord(level)) + text);
    }

private:
    Journal* m_journal;
};

// Sends the process log to a journal for its lifetime.
class LogCapture {
public:
    explicit LogCapture(Journal* journal)
    {
        auto* const handler = new RefCountImpl<JournalLogHandler>(journal);
        PPL_GetLog().SetHandler(handler);
        handler->Release();
    }
    ~LogCapture() { PPL_GetLog().SetHandler(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dispatcher.Start()); }
    void TearDown() override { dispatcher.Stop(); }

    // Parks the worker inside a command until Release.
    void Hold()
    {
        ASSERT_TRUE(dispatcher.PostTail(hold));
        ASSERT_EQ(hold.started->Wait(kWaitMs), PPL_OK);
    }
    void Release() { hold.release->Set(); }

    std::unique_ptr<CLiveCmd> Cmd(const std::string& name, const std::string& key = kNoCullKey)
    {
        return std::make_unique<JournalCmd>(&journal, name, &deleted, key);
    }
    // What the commands wrote, without the worker's hooks.
    std::vector<std::string> Executed() const
    {
        std::vector<std::string> executed;
        for (const std::string& entry : journal.Entries()) {
            if (entry != "end")
                executed.push_back(entry);
        }
        return executed;
    }

    Journal journal;
    std::atomic<int> deleted{0};
    HoldCmd hold;
    JournalDispatch dispatcher{&journal};
};

TEST_F(DispatcherTest, HeadPostsOvertakeTailPostsAndTheBarrierWaitsForBoth)
{
    Hold();
    for (const char* name : {"tail 1", "tail 2"})
        ASSERT_EQ(dispatcher.PostTail(Cmd(name)), nullptr);
    ASSERT_EQ(dispatcher.PostHead(Cmd("head 1")), nullptr);
    ASSERT_EQ(dispatcher.PostHead(Cmd("head 2")), nullptr); // the latest head post runs first
    auto releaser = std::async(std::launch::async, [this] { Release(); });
    ASSERT_TRUE(dispatcher.WaitIdle());
    EXPECT_FALSE(dispatcher.HasFailed());
    EXPECT_EQ(Executed(), (std::vector<std::string>{"head 2", "head 1", "tail 1", "tail 2"}));
    EXPECT_EQ(deleted.load(), 4); // handed over: freed after they ran
    // Whatever the wakes were, the barrier ended the worker's batch before it
    // let the waiter go.
    EXPECT_EQ(journal.Entries().back(), "end");
}

TEST_F(DispatcherTest, RunNowWaitsForItsOwnCommandAloneAndKeepsItWithTheCaller)
{
    Hold();
    // Another thread's work, with a command that ends only after the caller
    // is back: a caller waiting for the whole queue would never come back.
    std::promise<void> callerBack;
    std::shared_future<void> back = callerBack.get_future().share();
    std::async(std::launch::async, [&] {
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(dispatcher.PostTail(Cmd("queued")), nullptr);
        ASSERT_EQ(dispatcher.PostTail(std::make_unique<FunctionCmd>([this, back] {
                      back.wait();
                      journal.Add("behind");
                      return 1;
                  })),
                  nullptr);
    }).get();
    JournalCmd now(&journal, "now", &deleted);
    // The worker is let go only once the caller's command is queued: let go
    // earlier, it would be inside "behind" before the caller asks.
    auto releaser = std::async(std::launch::async, [this] {
        EXPECT_TRUE(WaitFor([this] { return dispatcher.Queued() == 5; }));
        Release();
    });
    int result = -1;
    ASSERT_TRUE(dispatcher.RunNow(now, &result));
    EXPECT_EQ(result, 1); // what its Execute answered
    EXPECT_EQ(journal.Count("behind"), 0);
    callerBack.set_value();
    ASSERT_TRUE(dispatcher.WaitIdle());
    EXPECT_EQ(Executed(), (std::vector<std::string>{"now", "queued", "queued", "queued", "behind"}));
    EXPECT_EQ(deleted.load(), 3); // the caller's own command is still the caller's
}

// The caller's own queued work keeps its order: the immediate command runs
// right behind it, still ahead of what other threads queued after it.
TEST_F(DispatcherTest, RunNowRunsBehindWhatTheCallerQueuedBefore)
{
    Hold();
    ASSERT_EQ(dispatcher.PostTail(Cmd("mine")), nullptr);
    std::async(std::launch::async, [this] { ASSERT_EQ(dispatcher.PostTail(Cmd("theirs")), nullptr); }).get();
    JournalCmd now(&journal, "now");
    // Let go only once "now" is queued: let go earlier, the worker could run
    // "theirs" before the caller asks.
    auto releaser = std::async(std::launch::async, [this] {
        EXPECT_TRUE(WaitFor([this] { return dispatcher.Queued() == 3; }));
        Release();
    });
    ASSERT_TRUE(dispatcher.RunNow(now));
    ASSERT_TRUE(dispatcher.WaitIdle());
    EXPECT_EQ(Executed(), (std::vector<std::string>{"mine", "now", "theirs"}));
}

// The caller's own work runs while its command waits in the queue (the worker
// is held until that work lets it go), and runs also when the command is
// refused.
TEST_F(DispatcherTest, RunNowWhileDoesTheCallersWorkBesideItsCommand)
{
    Hold();
    JournalCmd now(&journal, "now");
    int result = -1;
    ASSERT_TRUE(dispatcher.RunNowWhile(
        now,
        [this] {
            journal.Add("meanwhile");
            Release();
        },
        &result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Executed(), (std::vector<std::string>{"meanwhile", "now"}));

    dispatcher.Stop();
    bool ran = false;
    EXPECT_FALSE(dispatcher.RunNowWhile(now, [&ran] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(journal.Count("now"), 1);
}

TEST_F(DispatcherTest, CullRemovesOnlyThatKeysCommandsAndFreesOnlyTheHandedOverOnes)
{
    JournalCmd kept(&journal, "kept", &deleted, "Window");
    Hold();
    ASSERT_EQ(dispatcher.PostTail(Cmd("w1", "Window")), nullptr);
    ASSERT_EQ(dispatcher.PostTail(Cmd("other", "window")), nullptr); // keys match exactly
    ASSERT_TRUE(dispatcher.PostTail(kept));
    ASSERT_EQ(dispatcher.PostTail(Cmd("w2", "Window")), nullptr);
    ASSERT_EQ(dispatcher.PostTail(Cmd("empty", "")), nullptr);

    dispatcher.CullByKey(""); // removes nothing, not even the empty key's
    dispatcher.CullByKey("Window");
    EXPECT_EQ(deleted.load(), 2);

    auto releaser = std::async(std::launch::async, [this] { Release(); });
    ASSERT_TRUE(dispatcher.WaitIdle());
    EXPECT_EQ(Executed(), (std::vector<std::string>{"other", "empty"}));
    EXPECT_EQ(deleted.load(), 4);
}

TEST_F(DispatcherTest, StopRunsWhatWasQueuedReleasesWaitersThenRefusesUntilRestarted)
{
    Hold();
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(dispatcher.PostTail(Cmd("queued")), nullptr);
    // A caller already waiting on a barrier when the stop comes is released.
    auto waiter = std::async(std::launch::async, [this] { return dispatcher.WaitIdle(); });
    auto releaser = std::async(std::launch::async, [this] { Release(); });
    dispatcher.Stop();
    EXPECT_EQ(dispatcher.IsStarted(), 0);
    ASSERT_EQ(waiter.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    EXPECT_EQ(journal.Count("queued"), 20);
    EXPECT_EQ(deleted.load(), 20);

    EXPECT_FALSE(dispatcher.WaitIdle()); // nothing to wait for: at once
    EXPECT_TRUE(dispatcher.HasFailed());
    dispatcher.Stop(); // stopped already: nothing to do

    ASSERT_TRUE(dispatcher.Start());
    EXPECT_FALSE(dispatcher.HasFailed());
    JournalCmd again(&journal, "again");
    EXPECT_TRUE(dispatcher.RunNow(again));
    EXPECT_EQ(journal.Count("again"), 1);
}

TEST_F(DispatcherTest, DestroyingARunningDispatcherRunsWhatItTook)
{
    Journal own;
    std::atomic<int> ownDeleted{0};
    {
        JournalDispatch running(&own);
        ASSERT_TRUE(running.Start());
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(running.PostTail(std::make_unique<JournalCmd>(&own, "cmd", &ownDeleted)), nullptr);
    }
    EXPECT_EQ(own.Count("cmd"), 50);
    EXPECT_EQ(ownDeleted.load(), 50);
}

// A refused command is never run. Handed over as a unique_ptr it comes back
// untouched; by reference it stays where it was; through the raw-pointer
// functions an auto-delete one is freed and a kept one is left alone.
TEST_F(DispatcherTest, RefusedCommandsGoBackToTheirOwner)
{
    dispatcher.Stop();

    auto* const raw = new JournalCmd(&journal, "refused", &deleted);
    std::unique_ptr<CLiveCmd> back = dispatcher.PostTail(std::unique_ptr<CLiveCmd>(raw));
    EXPECT_EQ(back.get(), raw);
    EXPECT_TRUE(dispatcher.HasFailed());
    back = dispatcher.PostHead(std::move(back));
    EXPECT_EQ(back.get(), raw);
    EXPECT_EQ(deleted.load(), 0);
    back.reset();
    EXPECT_EQ(deleted.load(), 1);

    JournalCmd kept(&journal, "refused", &deleted);
    EXPECT_FALSE(dispatcher.PostTail(kept));
    EXPECT_FALSE(dispatcher.PostHead(kept));
    EXPECT_FALSE(dispatcher.RunNow(kept));
    EXPECT_EQ(deleted.load(), 1);

    EXPECT_FALSE(DispatchPostTail(&dispatcher, new JournalCmd(&journal, "refused", &deleted)));
    EXPECT_FALSE(DispatchPostTail(nullptr, new JournalCmd(&journal, "refused", &deleted)));
    EXPECT_EQ(deleted.load(), 3); // freed: nothing else would ever free them
    kept.SetAutoDelete(0);
    EXPECT_FALSE(DispatchPostTail(&dispatcher, &kept));
    EXPECT_FALSE(DispatchPostTail(&dispatcher, nullptr));
    EXPECT_FALSE(DispatchWaitIdle(nullptr));
    EXPECT_EQ(deleted.load(), 3); // the kept one is still its creator's
    EXPECT_EQ(journal.Count("refused"), 0);
}

TEST_F(DispatcherTest, RawPointerPostsHandOverAutoDeleteCommandsAndLendKeptOnes)
{
    JournalCmd kept(&journal, "kept", &deleted);
    kept.SetAutoDelete(0);
    ASSERT_TRUE(DispatchPostTail(&dispatcher, new JournalCmd(&journal, "owned", &deleted)));
    ASSERT_TRUE(DispatchPostTail(&dispatcher, &kept));
    ASSERT_TRUE(DispatchWaitIdle(&dispatcher));
    EXPECT_EQ(journal.Count("owned"), 1);
    EXPECT_EQ(journal.Count("kept"), 1);
    EXPECT_EQ(deleted.load(), 1);
}

// A command that waits for its own dispatcher would wait for ever: the wait
// is refused at once with an error in the log, and the worker goes on.
TEST_F(DispatcherTest, WaitingOnTheOwnDispatcherFailsAtOnceWithAnError)
{
    Journal log;
    const LogCapture capture(&log);

    struct Seen {
        int waited = -1;
        int ranNow = -1;
        int inner = 0;
        int failed = -1;
    } seen;
    JournalCmd inner(&journal, "inner", &deleted);
    FunctionCmd selfWaiting([&] {
        seen.waited = dispatcher.WaitIdle() ? 1 : 0;
        seen.ranNow = dispatcher.RunNow(inner) ? 1 : 0;
        seen.failed = dispatcher.HasFailed() ? 1 : 0;
        return 1;
    });
    ASSERT_TRUE(dispatcher.RunNow(selfWaiting));

    EXPECT_EQ(seen.waited, 0);
    EXPECT_EQ(seen.ranNow, 0);
    EXPECT_EQ(seen.failed, 1);
    EXPECT_EQ(journal.Count("inner"), 0); // refused, not posted for later
    EXPECT_FALSE(dispatcher.HasFailed()); // the caller's own state is its own
    EXPECT_EQ(log.CountPrefix("ERROR:    <TEST_DISPATCHER>: wait for idle on the dispatcher's own thread"), 1);
    EXPECT_EQ(log.CountPrefix("ERROR:    <TEST_DISPATCHER>: immediate command on the dispatcher's own thread"), 1);

    // Another dispatcher's thread may wait: that is how image work stores
    // its results in the database.
    Journal otherJournal;
    JournalDispatch other(&otherJournal);
    ASSERT_TRUE(other.Start());
    JournalCmd stored(&journal, "stored");
    FunctionCmd crossWaiting([&] { return dispatcher.RunNow(stored) ? 1 : 0; });
    ASSERT_TRUE(other.RunNow(crossWaiting));
    EXPECT_EQ(journal.Count("stored"), 1);
}

TEST(DispatcherStandalone, ErrorStateBelongsToTheCallingThreadAndDispatcher)
{
    Dispatcher idle("<IDLE>", nullptr); // never started: no queue
    Journal journal;
    std::atomic<int> deleted{0};
    EXPECT_NE(idle.PostTail(std::make_unique<JournalCmd>(&journal, "x", &deleted)), nullptr);
    EXPECT_TRUE(idle.HasFailed());
    EXPECT_EQ(deleted.load(), 1);
    auto other = std::async(std::launch::async, [&idle] { return idle.HasFailed(); });
    EXPECT_FALSE(other.get());

    Dispatcher second("<SECOND>", nullptr);
    EXPECT_FALSE(second.HasFailed()); // one dispatcher's failure is not another's
    EXPECT_FALSE(idle.WaitIdle());
    idle.Stop(); // not started: nothing to do
    EXPECT_EQ(journal.Count("x"), 0);
}

} // namespace dispatcher_test
