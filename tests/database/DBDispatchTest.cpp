#include "database/DBDispatch.h"
#include "database/DBDispatchThread.h"
#include "database/DBFrontEnd.h"
#include "database/LiveDB.h"
#include "database/RecordCmds.h"
#include "database/Tables.h"
#include "platform/QueueMessageTarget.h"
#include "tests/database/DispatchFixture.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

class DBDispatchTest : public DispatchFixture {
protected:
    // An insert of one FileInfo row whose record the test keeps alive.
    CLiveCmd* Insert(const std::string& name)
    {
        auto record = std::make_unique<CT_FileInfo>();
        record->FileGUID.SetValue(std::string(32 - name.size(), '0') + name);
        record->Name.SetValue(name);
        m_records.push_back(std::move(record));
        return new CSimpleAddCmd(GetLiveDB(), m_records.back().get());
    }

    Journal m_journal;
    std::atomic<int> m_deleted{0};
    std::vector<std::unique_ptr<CT_FileInfo>> m_records;
};

} // namespace

// One or two commands in a wake run in autocommit mode; three or more share
// one transaction, committed before the worker sleeps again.
TEST_F(DBDispatchTest, BurstsAreBatchedAndCommittedWithinTheirWake)
{
    struct Case {
        int commands;
        int transactions;
    };
    for (const Case& burst : {Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{5, 1}, Case{40, 1}}) {
        SCOPED_TRACE(burst.commands);
        const int before = CommittedRows("FileInfo");
        LockedTrace trace(GetLiveDB()->GetConnection().Handle());
        Hold();
        for (int i = 0; i < burst.commands; ++i)
            ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), Insert(std::to_string(before + i))));
        Release();
        // No barrier and no stop: the wake itself must commit what it began.
        EXPECT_TRUE(WaitFor([&] {
            return trace.CountPrefix("INSERT") == burst.commands && trace.Count("commit") == burst.transactions;
        }));
        EXPECT_EQ(CommittedRows("FileInfo"), before + burst.commands);
        EXPECT_EQ(trace.Count("begin"), burst.transactions);
        EXPECT_EQ(trace.Count("commit"), burst.transactions);
        EXPECT_EQ(GetLiveDB()->GetConnection().GetDepth(), 0);
        m_hold.release->Reset();
        m_hold.started->Reset();
    }
}

TEST_F(DBDispatchTest, BarrierReturnsOnlyWhenTheWorkBeforeItIsCommitted)
{
    Hold();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), Insert(std::to_string(i))));
    auto releaser = std::async(std::launch::async, [this] { Release(); });
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_FALSE(GetDBDispatch()->HasFailed());
    EXPECT_EQ(CommittedRows("FileInfo"), 5);
}

TEST_F(DBDispatchTest, HeadPostsOvertakeAndTheBarrierWaitsForThem)
{
    Hold();
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), new JournalCmd(&m_journal, name)));
    ASSERT_TRUE(DispatchPostHead(GetDBDispatch(), new JournalCmd(&m_journal, "head")));
    auto releaser = std::async(std::launch::async, [this] { Release(); });
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"head", "a", "b", "c"}));
}

TEST_F(DBDispatchTest, RunNowReturnsAfterTheCommandsAlreadyWaiting)
{
    Hold();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), new JournalCmd(&m_journal, "queued")));
    auto releaser = std::async(std::launch::async, [this] { Release(); });
    ASSERT_TRUE(RunDbCommandNow(new JournalCmd(&m_journal, "now")));
    EXPECT_EQ(m_journal.Count("queued"), 10);
    EXPECT_EQ(m_journal.Count("now"), 1);
}

TEST_F(DBDispatchTest, CullRemovesOnlyThatKeysCommands)
{
    JournalCmd kept(&m_journal, "kept", nullptr, "Window");
    kept.SetAutoDelete(0);
    Hold();
    ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), new JournalCmd(&m_journal, "w1", &m_deleted, "Window")));
    ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), new JournalCmd(&m_journal, "other", &m_deleted, "Other")));
    ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), &kept));
    ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), new JournalCmd(&m_journal, "w2", &m_deleted, "Window")));
    ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), new JournalCmd(&m_journal, "plain", &m_deleted)));

    DispatchCullByKey(GetDBDispatch(), "");
    DispatchCullByKey(GetDBDispatch(), "Window");
    EXPECT_EQ(m_deleted.load(), 2); // the kept one stays with its owner

    auto releaser = std::async(std::launch::async, [this] { Release(); });
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"other", "plain"}));
    EXPECT_EQ(m_deleted.load(), 4);
}

TEST_F(DBDispatchTest, StopDrainsTheQueueAndRefusesLaterPosts)
{
    Hold();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), Insert(std::to_string(i))));
    // A caller already waiting on a barrier when the stop comes is released.
    auto waiter = std::async(std::launch::async, [] { return WaitForDatabaseIdle(); });
    auto releaser = std::async(std::launch::async, [this] { Release(); });
    DispatchStop(GetDBDispatch());
    EXPECT_EQ(GetDBDispatch()->IsStarted(), 0);
    ASSERT_EQ(waiter.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    EXPECT_EQ(CommittedRows("FileInfo"), 20);

    EXPECT_FALSE(DispatchPostTail(GetDBDispatch(), new JournalCmd(&m_journal, "late", &m_deleted)));
    EXPECT_TRUE(GetDBDispatch()->HasFailed());
    EXPECT_EQ(m_deleted.load(), 1); // refused and freed
    JournalCmd kept(&m_journal, "kept", &m_deleted);
    kept.SetAutoDelete(0);
    EXPECT_FALSE(DispatchPostHead(GetDBDispatch(), &kept));
    EXPECT_EQ(m_deleted.load(), 1); // a kept command stays with its creator
    EXPECT_FALSE(WaitForDatabaseIdle());
    EXPECT_FALSE(RunDbCommandNow(new JournalCmd(&m_journal, "late", &m_deleted)));
    EXPECT_EQ(m_deleted.load(), 2);
    EXPECT_FALSE(DB_PostCommand(new JournalCmd(&m_journal, "late", &m_deleted)));
    EXPECT_EQ(m_deleted.load(), 3);
    EXPECT_EQ(m_journal.Count("late"), 0);

    // The next session starts it again.
    ASSERT_TRUE(StartDatabaseDispatch());
    EXPECT_FALSE(GetDBDispatch()->HasFailed());
    EXPECT_TRUE(RunDbCommandNow(new JournalCmd(&m_journal, "again")));
    EXPECT_EQ(m_journal.Count("again"), 1);
}

// Stands for a command that needs the stopping thread's window: it posts a
// message there and waits until the message was handled.
class AskWindowCmd : public CLiveCmd {
public:
    AskWindowCmd(platform::MessageTargetRef window, PPL_Event* answered, std::atomic<int>* result)
        : CLiveCmd(kNoCullKey), m_window(std::move(window)), m_answered(answered), m_result(result)
    {
    }
    int Execute() override
    {
        *m_result = platform::PostMessage(m_window, 1, 0, 0) && m_answered->Wait(kWaitMs) == PPL_OK ? 1 : 0;
        return *m_result;
    }

private:
    platform::MessageTargetRef m_window;
    PPL_Event* m_answered;
    std::atomic<int>* m_result;
};

TEST_F(DBDispatchTest, StopKeepsTheCallersMessagesFlowing)
{
    std::unique_ptr<PPL_Event> answered(PPL_CreateEvent(true, false));
    auto window = std::make_shared<platform::QueueMessageTarget>(
        [&answered](const platform::Message&) { answered->Set(); });
    std::atomic<int> result{-1};
    Hold();
    ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), new AskWindowCmd(window, answered.get(), &result)));
    Release();
    DispatchStop(GetDBDispatch(), window.get());
    EXPECT_EQ(result.load(), 1); // answered while the stop waited, not given up
    EXPECT_EQ(GetDBDispatch()->IsStarted(), 0);
}

TEST_F(DBDispatchTest, StartTwiceChangesNothing)
{
    ASSERT_TRUE(StartDatabaseDispatch());
    EXPECT_EQ(GetDBDispatch()->IsStarted(), 1);
    EXPECT_TRUE(RunDbCommandNow(new JournalCmd(&m_journal, "one")));
    EXPECT_EQ(m_journal.Entries(), (std::vector<std::string>{"one"}));
}

TEST(DBDispatchStandalone, ErrorStateBelongsToTheCallingThread)
{
    DBDispatch idle; // never started: no queue
    Journal journal;
    std::atomic<int> deleted{0};
    EXPECT_FALSE(DispatchPostTail(&idle, new JournalCmd(&journal, "x", &deleted)));
    EXPECT_TRUE(idle.HasFailed());
    EXPECT_EQ(deleted.load(), 1);
    auto other = std::async(std::launch::async, [&idle] { return idle.HasFailed(); });
    EXPECT_FALSE(other.get());

    DBDispatch second;
    EXPECT_FALSE(second.HasFailed()); // one dispatcher's failure is not another's
    EXPECT_FALSE(DispatchWaitIdle(&idle));
    EXPECT_FALSE(DispatchPostTail(nullptr, new JournalCmd(&journal, "x", &deleted)));
    EXPECT_EQ(deleted.load(), 2);
    DispatchStop(&idle); // not started: nothing to do
    EXPECT_EQ(journal.Count("x"), 0);
}

// A dispatcher of the same form whose worker journals its hooks.
class JournalDispatch : public DBDispatch {
public:
    explicit JournalDispatch(Journal* journal) : m_journal(journal) {}

protected:
    const char* GetQueueName() const override { return "<TEST_DISPATCHER>"; }
    const char* GetPoolName() const override { return "TestDispatch"; }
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

TEST(DBDispatchStandalone, DestroyingARunningDispatcherRunsWhatItTook)
{
    Journal journal;
    std::atomic<int> deleted{0};
    {
        JournalDispatch dispatcher(&journal);
        ASSERT_TRUE(dispatcher.Start());
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(DispatchPostTail(&dispatcher, new JournalCmd(&journal, "cmd", &deleted)));
    }
    EXPECT_EQ(journal.Count("cmd"), 50);
    EXPECT_EQ(deleted.load(), 50);
}

TEST(DBDispatchStandalone, BarrierEndsTheWorkersBatchBeforeReleasing)
{
    Journal journal;
    JournalDispatch dispatcher(&journal);
    ASSERT_TRUE(dispatcher.Start());
    ASSERT_TRUE(DispatchPostTail(&dispatcher, new JournalCmd(&journal, "cmd")));
    ASSERT_TRUE(DispatchWaitIdle(&dispatcher));
    const std::vector<std::string> seen = journal.Entries();
    // Whatever the wakes were, an "end" lies between the command and the
    // moment the waiter was let go.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), "end");
    DispatchStop(&dispatcher);
}

// Posters on several threads race a stop: every command is either run or
// refused, every one is freed once, and no waiter is left hanging.
TEST_F(DBDispatchTest, PostsRacingAStopAreRunOrRefusedNeverLost)
{
    constexpr int kThreads = 4;
    constexpr int kPosts = 300;
    std::atomic<int> accepted{0};
    std::atomic<int> executed{0};
    std::atomic<int> deleted{0};
    class CountCmd : public CLiveCmd {
    public:
        CountCmd(std::atomic<int>* executed, std::atomic<int>* deleted)
            : CLiveCmd(kNoCullKey), m_executed(executed), m_deleted(deleted)
        {
        }
        ~CountCmd() override { ++*m_deleted; }
        int Execute() override { return ++*m_executed; }

    private:
        std::atomic<int>* m_executed;
        std::atomic<int>* m_deleted;
    };
    std::vector<std::future<void>> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.push_back(std::async(std::launch::async, [&, t] {
            for (int i = 0; i < kPosts; ++i) {
                const bool now = (i + t) % 7 == 0;
                auto* command = new CountCmd(&executed, &deleted);
                if (now ? RunDbCommandNow(command) : DB_PostCommand(command))
                    ++accepted;
            }
            WaitForDatabaseIdle();
        }));
    }
    DispatchStop(GetDBDispatch());
    for (auto& poster : posters)
        ASSERT_EQ(poster.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    EXPECT_EQ(executed.load(), accepted.load());
    EXPECT_EQ(deleted.load(), kThreads * kPosts);
}
