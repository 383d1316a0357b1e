#include "core/threads/ThreadRole.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/Tables.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"
#include "tests/support/Journal.h"
#include "tests/support/JournalCmd.h"
#include "tests/support/StatementTrace.h"
#include "tests/support/WaitFor.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <atomic>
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
        StatementTrace trace(GetLiveDB()->GetConnection().Handle(), StatementTrace::Moment::Finished);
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

// An immediate command's caller waits for that command alone; what it wrote
// is committed when the caller goes on, even inside the worker's batch and
// with commands still waiting behind it.
TEST_F(DBDispatchTest, RunNowCommitsWhatItWroteAndWaitsForNothingBehindIt)
{
    Hold();
    std::promise<void> callerBack;
    std::shared_future<void> back = callerBack.get_future().share();
    // Another thread's work behind it.
    std::async(std::launch::async, [&] {
        ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), new FunctionCmd([back] {
                                         back.wait();
                                         return 1;
                                     })));
        ASSERT_TRUE(DispatchPostTail(GetDBDispatch(), new JournalCmd(&m_journal, "queued")));
    }).get();
    // Let go only once "now" is queued: let go earlier, the worker would be
    // parked in the command behind before the caller asks.
    auto releaser = std::async(std::launch::async, [this] {
        EXPECT_TRUE(WaitFor([this] { return GetDBDispatch()->Queued() == 3; }));
        Release();
    });
    ASSERT_TRUE(RunDbCommandNow(Insert("now")));
    EXPECT_EQ(CommittedRows("FileInfo"), 1); // the worker is parked in the command behind
    EXPECT_EQ(m_journal.Count("queued"), 0);
    callerBack.set_value();
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(m_journal.Count("queued"), 1);
}

// The UI thread and the relay's worker never wait for the whole queue: the
// check stops the program at the first such wait, and lets one command through.
TEST_F(DBDispatchTest, QueueWaitsFromTheUiThreadOrTheRelayWorkerFailTheCheck)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        const ThreadRoleScope ui(ThreadRole::Ui);
        EXPECT_TRUE(RunDbCommandNow(new JournalCmd(&m_journal, "one command")));
        EXPECT_DEATH((void)WaitForDatabaseIdle(), "the UI thread waits for a whole queue");
    }
    {
        const ThreadRoleScope relay(ThreadRole::RelayWorker);
        EXPECT_DEATH((void)WaitForDatabaseIdle(), "the relay's event worker waits for a whole queue");
    }
    EXPECT_TRUE(WaitForDatabaseIdle()); // any other thread may
}

// Code inside a database command that asks for the immediate form would wait
// for its own thread: it is refused at once and the worker goes on.
TEST_F(DBDispatchTest, ImmediateWorkFromInsideACommandIsRefusedNotHung)
{
    const CT_FileInfo files;
    int idle = -1;
    int now = -1;
    int rows = -1;
    FunctionCmd inside([&] {
        idle = WaitForDatabaseIdle() ? 1 : 0;
        now = RunDbCommandNow(new JournalCmd(&m_journal, "nested", &m_deleted)) ? 1 : 0;
        rows = DB_CountAllRows(&files);
        return 1;
    });
    ASSERT_TRUE(GetDBDispatch()->RunNow(inside));
    EXPECT_EQ(idle, 0);
    EXPECT_EQ(now, 0);
    EXPECT_EQ(rows, 0); // not posted
    EXPECT_EQ(m_deleted.load(), 1); // the refused command was handed over: freed
    EXPECT_EQ(m_journal.Count("nested"), 0);
    EXPECT_EQ(DB_CountAllRows(&files), 0); // the worker goes on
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
    EXPECT_FALSE(DispatchPostTail(GetDBDispatch(), &kept));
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
