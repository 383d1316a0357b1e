/*
 * Tests the command queue and the thread that drains it, through one journal that records both
 * executed commands and batch hooks, and a counter of deleted commands. The fixture runs the
 * dispatcher on its own thread; to get a fixed order, a test parks that thread inside a blocking
 * command, fills the queue, releases the command and then stops and joins. Only after the join are
 * the journal and the counts final. The queue tests at the end need no thread: they check culling
 * by key, the search for a queued image request, and who owns a command that is accepted, lent or
 * refused.
 */
#include "PPLTestSupport.h"

#include "core/threads/DispatchThread.h"
#include "core/threads/GrowableThreadPool.h"
#include "core/text/Guid.h"
#include "core/threads/LiveCmd.h"
#include "core/live/LiveImageDescriptor.h"
#include "core/threads/LiveQueue.h"
#include "core/threads/PPL_Event.h"
#include "tests/support/Journal.h"
#include "tests/support/JournalCmd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// An image command: carries the descriptor of the image it produces.
class ImageCmd : public JournalCmd {
public:
    ImageCmd(Journal* journal, std::atomic<int>* deleted, const CLiveImageDescriptor& descriptor)
        : JournalCmd(journal, "image", deleted, "AlbumPaneCuller"), m_descriptor(descriptor)
    {
    }
    // Points into the command itself, so the descriptor is valid only while the command lives.
    const CLiveImageDescriptor* GetImageDescriptor() const override { return &m_descriptor; }

private:
    CLiveImageDescriptor m_descriptor;
};

// Holds the dispatch thread inside Execute until released.
class BlockingCmd : public JournalCmd {
public:
    using JournalCmd::JournalCmd;
    // Reports that it has started before it waits, or the test could not tell when the thread is
    // parked. The wait is bounded, so a missing release delays the run instead of hanging it. The
    // journal entry is written only after the release.
    int Execute() override
    {
        started->Set();
        release->Wait(kTestWaitMs);
        return JournalCmd::Execute();
    }
    std::unique_ptr<PPL_Event> started{PPL_CreateEvent(true, false)};
    std::unique_ptr<PPL_Event> release{PPL_CreateEvent(true, false)};
};

// Writes its hooks to the same journal as the commands, which makes their order relative to each
// command visible.
class JournalDispatch : public DispatchThread {
public:
    explicit JournalDispatch(Journal* journal) : m_journal(journal) {}
    int BeginBatch() override
    {
        m_journal->Add("begin");
        return 1;
    }
    int EndBatch() override
    {
        m_journal->Add("end");
        return 1;
    }

private:
    Journal* m_journal;
};

class DispatchThreadTest : public ::testing::Test {
protected:
    // The thread's lambda uses the fixture through this, so a test that calls this must join the
    // runner before it ends.
    void StartDispatch()
    {
        runner = StartPPLThread([this](PPL_Thread*) {
            runResult = dispatch.Run(reinterpret_cast<std::uintptr_t>(&queue));
        });
    }

    int StopDispatch()
    {
        // 0 when the runner has not reached Run yet; Run then drains at once.
        (void)dispatch.Stop();
        // The join comes before the read of runResult, which stays -1 until Run has returned.
        EXPECT_EQ(runner->Join(), PPL_OK);
        return runResult;
    }

    // The caller gets a raw pointer and is expected to queue it at once; an auto-delete command is
    // then freed by the dispatcher after it ran, or by the queue on refusal.
    CLiveCmd* Cmd(const std::string& name, const std::string& key = "_NO_CULL_")
    {
        return new JournalCmd(&journal, name, &deleted, key);
    }

    // Starts the dispatch thread and holds it inside a first command.
    BlockingCmd* HoldDispatch()
    {
        auto* blocker = new BlockingCmd(&journal, "blocker", &deleted);
        // Must be set before the command is queued: held owns it, and a delete by the dispatcher
        // would free it twice.
        blocker->SetAutoDelete(0);
        held.reset(blocker);
        // Queued before the thread starts, so it is the first command taken. Once started is set
        // it has left the queue, and whatever the test adds next piles up behind it.
        EXPECT_EQ(queue.AddTail(blocker), 1);
        StartDispatch();
        EXPECT_EQ(blocker->started->Wait(kTestWaitMs), PPL_OK);
        return blocker;
    }

    // Order matters: members are destroyed from the bottom up, so the journal and the counter
    // outlive the queue and the commands it may still free.
    Journal journal;
    std::atomic<int> deleted{0};
    CLiveQueue queue{"<TEST_DISPATCHER>"};
    JournalDispatch dispatch{&journal};
    std::unique_ptr<PPL_Thread> runner;
    std::atomic<int> runResult{-1};
    std::unique_ptr<BlockingCmd> held;
};

// Entries up to and including the end hook that closes the given command's
// wake; later wakes only add pairs of end hooks.
std::vector<std::string> FirstWake(const std::vector<std::string>& entries)
{
    std::vector<std::string> wake;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        wake.push_back(entries[i]);
        // The journal opens with an "end" at index 0, before the blocker's entry; it must not
        // close the wake, so the search starts at index 1.
        if (i > 0 && entries[i] == "end")
            break;
    }
    return wake;
}

} // namespace

TEST_F(DispatchThreadTest, BurstRunsInOrderWithBeginHookOnlyWhileTwoMoreWait)
{
    BlockingCmd* blocker = HoldDispatch();
    // The blocker is taken with nothing behind it, so it gets no begin hook. After "two" is taken
    // only "three" waits, so there is no second one either.
    for (const char* name : {"one", "two", "three"})
        EXPECT_EQ(queue.AddTail(Cmd(name)), 1);
    blocker->release->Set();
    EXPECT_EQ(StopDispatch(), 1);

    const auto entries = journal.Entries();
    const std::vector<std::string> expected = {"end", "blocker", "one", "two", "three", "end"};
    // The begin hook comes after taking "one" (two more wait), before it runs.
    const std::vector<std::string> expectedWithBegin = {"end", "blocker", "begin", "one", "two", "three", "end"};
    EXPECT_EQ(FirstWake(entries), expectedWithBegin);
    for (std::size_t i = expectedWithBegin.size(); i < entries.size(); ++i)
        EXPECT_EQ(entries[i], "end"); // later wakes find nothing
    EXPECT_EQ(deleted, 3); // the kept blocker is not deleted
}

// The stop may come before or after the command is taken, even before Run is entered. The command
// must run in each case, so the test checks only what holds for all these timings.
TEST_F(DispatchThreadTest, SingleAndPairedCommandsNeedNoBeginHook)
{
    StartDispatch();
    EXPECT_EQ(queue.AddTail(Cmd("alone")), 1);
    EXPECT_EQ(StopDispatch(), 1);
    for (const auto& entry : journal.Entries())
        EXPECT_NE(entry, "begin");
    EXPECT_EQ(deleted, 1);
}

TEST_F(DispatchThreadTest, HeadCommandOvertakesWaitingTailCommands)
{
    BlockingCmd* blocker = HoldDispatch();
    EXPECT_EQ(queue.AddTail(Cmd("tail1")), 1);
    EXPECT_EQ(queue.AddTail(Cmd("tail2")), 1);
    // The blocker has already left the queue, so the head post can pass only the two tail
    // commands.
    EXPECT_EQ(queue.AddHead(Cmd("head")), 1);
    blocker->release->Set();
    StopDispatch();
    std::vector<std::string> executed;
    for (const auto& entry : journal.Entries()) {
        if (entry != "begin" && entry != "end")
            executed.push_back(entry);
    }
    EXPECT_EQ(executed, (std::vector<std::string>{"blocker", "head", "tail1", "tail2"}));
}

TEST_F(DispatchThreadTest, StopRunsEveryQueuedCommandThenRefusesAndFreesLatePosts)
{
    BlockingCmd* blocker = HoldDispatch();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(queue.AddTail(Cmd("queued" + std::to_string(i))), 1);
    // Stopped while the thread is still parked, so all five commands are certain to be waiting
    // when the stop arrives. The answer is 1 because Run already has its queue.
    EXPECT_EQ(dispatch.Stop(), 1);
    blocker->release->Set();
    EXPECT_EQ(runner->Join(), PPL_OK);
    EXPECT_EQ(runResult, 1);
    EXPECT_EQ(deleted, 5);
    EXPECT_EQ(queue.GetCount(), 0u);

    // After the final drain nothing would run a posted command: it is
    // refused, and an auto-delete one is freed rather than left behind.
    EXPECT_EQ(queue.AddTail(Cmd("late")), 0);
    EXPECT_EQ(queue.AddHead(Cmd("late head")), 0);
    // Five that ran plus the two refused ones.
    EXPECT_EQ(deleted, 7);
    JournalCmd kept(&journal, "kept", &deleted);
    // The command lives on the stack, so the queue must not delete it.
    kept.SetAutoDelete(0);
    EXPECT_EQ(queue.AddTail(&kept), 0); // stays with its creator
    EXPECT_EQ(deleted, 7);
    EXPECT_EQ(queue.GetCount(), 0u);
}

TEST_F(DispatchThreadTest, NullQueueAnswersZeroAndStopBeforeRunDrains)
{
    EXPECT_EQ(dispatch.Run(0), 0);

    EXPECT_EQ(queue.AddTail(Cmd("before start")), 1);
    EXPECT_EQ(dispatch.Stop(), 0); // no queue yet
    // Runs on the test's own thread, and returns only because the earlier stop is remembered; the
    // queued command is still run first.
    EXPECT_EQ(dispatch.Run(reinterpret_cast<std::uintptr_t>(&queue)), 1);
    EXPECT_EQ(deleted, 1);
}

TEST_F(DispatchThreadTest, RunsInsideTheGrowablePoolUntilStoppedBeforeShutdown)
{
    CGrowableThreadPool pool;
    const std::uintptr_t params[] = {reinterpret_cast<std::uintptr_t>(&queue)};
    ASSERT_TRUE(pool.Create(1, 1, params, "TestDispatchEngine"));
    ASSERT_TRUE(pool.QueueWorkItem(&dispatch, params[0]));
    // Stop is for a dispatch thread that runs: the pool's stop request would
    // otherwise win over the queued unit.
    BlockingCmd first(&journal, "first", &deleted);
    first.SetAutoDelete(0);
    // Released in advance, so Execute does not block; here only its started event is of use, as
    // proof that the pool has entered Run.
    first.release->Set();
    EXPECT_EQ(queue.AddTail(&first), 1);
    ASSERT_EQ(first.started->Wait(kTestWaitMs), PPL_OK);
    // These posts race with the running worker, so batches may fall anywhere; the order of
    // execution must still be the order of posting.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(queue.AddTail(Cmd(std::to_string(i))), 1);
    EXPECT_EQ(dispatch.Stop(), 1); // before Shutdown, or the shutdown would wait for ever
    EXPECT_TRUE(pool.Shutdown());
    EXPECT_EQ(deleted, 100);
    std::vector<std::string> executed;
    for (const auto& entry : journal.Entries()) {
        if (entry != "begin" && entry != "end")
            executed.push_back(entry);
    }
    // Stops the test here if the size is wrong, as the loop below indexes up to element 100.
    ASSERT_EQ(executed.size(), 101u);
    EXPECT_EQ(executed[0], "first");
    for (std::size_t i = 0; i < 100; ++i)
        EXPECT_EQ(executed[i + 1], std::to_string(i));
}

TEST(LiveQueue, RemoveByKeyDeletesAutoDeleteAndUnlinksKeptCommands)
{
    Journal journal;
    std::atomic<int> deleted{0};
    CLiveQueue queue("<TEST>");
    auto* dropped = new JournalCmd(&journal, "dropped", &deleted, "CFilePickerDlg");
    JournalCmd kept(&journal, "kept", &deleted, "CFilePickerDlg");
    kept.SetAutoDelete(0);
    auto* emptyKey = new JournalCmd(&journal, "empty", &deleted, "");
    auto* other = new JournalCmd(&journal, "other", &deleted, "cfilepickerdlg");
    for (CLiveCmd* command : {static_cast<CLiveCmd*>(dropped), static_cast<CLiveCmd*>(&kept),
                              static_cast<CLiveCmd*>(emptyKey), static_cast<CLiveCmd*>(other)})
        ASSERT_EQ(queue.AddTail(command), 1);
    // The null is stored as an entry of its own, which brings the count to five.
    ASSERT_EQ(queue.AddTail(nullptr), 1); // tolerated

    queue.RemoveByKey("");
    EXPECT_EQ(queue.GetCount(), 5u);
    queue.RemoveByKey("CFilePickerDlg");
    // Both commands with the key leave the queue, 5 - 2 = 3, though only one of them is deleted.
    EXPECT_EQ(queue.GetCount(), 3u);
    EXPECT_EQ(deleted, 1); // only the auto-delete one; the key match is exact

    EXPECT_EQ(queue.RemoveHead(), emptyKey);
    EXPECT_EQ(queue.RemoveHead(), other);
    // This null is the stored entry, while the next one means an empty queue; the return value
    // alone cannot tell them apart.
    EXPECT_EQ(queue.RemoveHead(), nullptr);
    EXPECT_EQ(queue.RemoveHead(), nullptr); // empty now
    // RemoveHead hands the command over, so the test has to free it.
    delete emptyKey;
    delete other;
}

TEST(LiveQueue, ContainsImageRequestComparesWhatWasAskedFor)
{
    const CLiveImageDescriptor fresh;
    int width = 0, height = 0;
    fresh.GetRequestedSize(width, height);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_EQ(fresh.GetTransformGuid(), kNullGuidText);

    CLiveImageDescriptor queued;
    queued.SetFileGuidText("0123456789ABCDEF0123456789ABCDEF");
    queued.SetRequestedSize(160, 120);
    queued.SetRotation(90);
    queued.SetImageSize(160, 90);
    queued.SetQuality(75);

    struct Case {
        const char* what;
        std::function<void(CLiveImageDescriptor&)> change;
        int expected;
    };
    // Keeps only the pointer, which is enough because the cases pass string literals.
    const auto setFile = [](const char* text) {
        return [text](CLiveImageDescriptor& d) {
            d.SetFileGuidText(text); // stored upper-cased
        };
    };
    // File, transform, requested size and rotation decide a match; actual size and quality do not.
    // Rotation counts modulo a full turn: 450 - 360 = 90, the queued angle.
    const Case cases[] = {
        {"same request", [](CLiveImageDescriptor&) {}, 1},
        {"other actual size and quality",
         [](CLiveImageDescriptor& d) {
             d.SetImageSize(1, 1);
             d.SetQuality(10);
         },
         1},
        {"other file", setFile("F123456789ABCDEF0123456789ABCDEF"), 0},
        {"file in lower case", setFile("0123456789abcdef0123456789abcdef"), 1},
        {"watermarked", [](CLiveImageDescriptor& d) { d.SetTransformGuidText("FEDCBA9876543210FEDCBA9876543210"); }, 0},
        {"other width", [](CLiveImageDescriptor& d) { d.SetRequestedSize(161, 120); }, 0},
        {"other height", [](CLiveImageDescriptor& d) { d.SetRequestedSize(160, 121); }, 0},
        {"original size", [](CLiveImageDescriptor& d) { d.SetRequestedSize(-1, -1); }, 0},
        {"other rotation", [](CLiveImageDescriptor& d) { d.SetRotation(180); }, 0},
        {"same rotation a turn later", [](CLiveImageDescriptor& d) { d.SetRotation(450); }, 1},
    };

    Journal journal;
    std::atomic<int> deleted{0};
    CLiveQueue queue("<IMAGE>");
    // The null and the command without a descriptor stand in front, so the search has to step over
    // both to reach the image command.
    EXPECT_EQ(queue.AddTail(nullptr), 1);
    EXPECT_EQ(queue.AddTail(new JournalCmd(&journal, "db", &deleted)), 1); // no descriptor
    EXPECT_EQ(queue.AddTail(new ImageCmd(&journal, &deleted, queued)), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case, so one case's change does not carry into the next.
        CLiveImageDescriptor wanted = queued;
        c.change(wanted);
        EXPECT_EQ(queue.ContainsImageRequest(wanted), c.expected);
    }
    EXPECT_EQ(queue.ContainsImageRequest(fresh), 0);
    // The destructor frees what the queue still holds for the dispatcher.
}

TEST(LiveQueue, OwnsWhatIsHandedOverAndNeverWhatIsLent)
{
    Journal journal;
    std::atomic<int> deleted{0};
    JournalCmd lent(&journal, "lent", &deleted);
    {
        CLiveQueue queue("<TEST>");
        // A null return means accepted: the queue now owns the command. A refusal would give the
        // pointer back.
        ASSERT_EQ(queue.AddTail(std::make_unique<JournalCmd>(&journal, "owned", &deleted)), nullptr);
        ASSERT_TRUE(queue.AddHead(lent));
        // Lending by reference clears the auto-delete flag, and that keeps the queue's destructor
        // from freeing a stack object.
        EXPECT_EQ(lent.GetAutoDelete(), 0);
    } // dropped unrun: the owned one is freed, the lent one is not
    EXPECT_EQ(deleted.load(), 1);

    CLiveQueue closed("<TEST>");
    // Closing works here because the queue is empty; from then on it refuses posts.
    ASSERT_EQ(closed.CloseIfEmpty(), 1);
    auto* const raw = new JournalCmd(&journal, "refused", &deleted);
    const std::unique_ptr<CLiveCmd> back = closed.AddHead(std::unique_ptr<CLiveCmd>(raw));
    EXPECT_EQ(back.get(), raw); // comes back to the caller, who still owns it
    EXPECT_FALSE(closed.AddTail(lent));
    // Still 1, since back holds the refused command until the test ends.
    EXPECT_EQ(deleted.load(), 1);
    EXPECT_EQ(journal.Entries().size(), 0u);
}
