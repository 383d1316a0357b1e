#include "PPLTestSupport.h"

#include "core/DispatchThread.h"
#include "core/GrowableThreadPool.h"
#include "core/Guid.h"
#include "core/LiveCmd.h"
#include "core/LiveImageDescriptor.h"
#include "core/LiveQueue.h"
#include "core/PPL_Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

class Journal {
public:
    void Add(std::string entry)
    {
        const std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    std::vector<std::string> Entries()
    {
        const std::lock_guard lock(m_mutex);
        return m_entries;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// Writes its name to the journal when executed and counts its deletion.
class JournalCmd : public CLiveCmd {
public:
    JournalCmd(Journal* journal, std::string name, std::atomic<int>* deleted,
               std::string key = "_NO_CULL_")
        : CLiveCmd(std::move(key)), m_journal(journal), m_name(std::move(name)),
          m_deleted(deleted)
    {
    }
    ~JournalCmd() override { ++*m_deleted; }

    int Execute() override
    {
        m_journal->Add(m_name);
        return 0;
    }

private:
    Journal* m_journal;
    std::string m_name;
    std::atomic<int>* m_deleted;
};

// An image command: carries the descriptor of the image it produces.
class ImageCmd : public JournalCmd {
public:
    ImageCmd(Journal* journal, std::atomic<int>* deleted, const CLiveImageDescriptor& descriptor)
        : JournalCmd(journal, "image", deleted, "AlbumPaneCuller"), m_descriptor(descriptor)
    {
    }
    const CLiveImageDescriptor* GetImageDescriptor() const override { return &m_descriptor; }

private:
    CLiveImageDescriptor m_descriptor;
};

// Holds the dispatch thread inside Execute until released.
class BlockingCmd : public JournalCmd {
public:
    using JournalCmd::JournalCmd;
    int Execute() override
    {
        started->Set();
        release->Wait(kTestWaitMs);
        return JournalCmd::Execute();
    }
    std::unique_ptr<PPL_Event> started{PPL_CreateEvent(true, false)};
    std::unique_ptr<PPL_Event> release{PPL_CreateEvent(true, false)};
};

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
    void StartDispatch()
    {
        runner = StartPPLThread([this](PPL_Thread*) {
            runResult = dispatch.Run(reinterpret_cast<std::uintptr_t>(&queue));
        });
    }

    int StopDispatch()
    {
        dispatch.Stop();
        EXPECT_EQ(runner->Join(), PPL_OK);
        return runResult;
    }

    CLiveCmd* Cmd(const std::string& name, const std::string& key = "_NO_CULL_")
    {
        return new JournalCmd(&journal, name, &deleted, key);
    }

    // Starts the dispatch thread and holds it inside a first command.
    BlockingCmd* HoldDispatch()
    {
        auto* blocker = new BlockingCmd(&journal, "blocker", &deleted);
        blocker->SetAutoDelete(0);
        held.reset(blocker);
        queue.AddTail(blocker);
        StartDispatch();
        EXPECT_EQ(blocker->started->Wait(kTestWaitMs), PPL_OK);
        return blocker;
    }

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
        if (i > 0 && entries[i] == "end")
            break;
    }
    return wake;
}

} // namespace

TEST_F(DispatchThreadTest, BurstRunsInOrderWithBeginHookOnlyWhileTwoMoreWait)
{
    BlockingCmd* blocker = HoldDispatch();
    for (const char* name : {"one", "two", "three"})
        queue.AddTail(Cmd(name));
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

TEST_F(DispatchThreadTest, SingleAndPairedCommandsNeedNoBeginHook)
{
    StartDispatch();
    queue.AddTail(Cmd("alone"));
    EXPECT_EQ(StopDispatch(), 1);
    for (const auto& entry : journal.Entries())
        EXPECT_NE(entry, "begin");
    EXPECT_EQ(deleted, 1);
}

TEST_F(DispatchThreadTest, HeadCommandOvertakesWaitingTailCommands)
{
    BlockingCmd* blocker = HoldDispatch();
    queue.AddTail(Cmd("tail1"));
    queue.AddTail(Cmd("tail2"));
    queue.AddHead(Cmd("head"));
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
        queue.AddTail(Cmd("queued" + std::to_string(i)));
    dispatch.Stop();
    blocker->release->Set();
    EXPECT_EQ(runner->Join(), PPL_OK);
    EXPECT_EQ(runResult, 1);
    EXPECT_EQ(deleted, 5);
    EXPECT_EQ(queue.GetCount(), 0u);

    // After the final drain nothing would run a posted command: it is
    // refused, and an auto-delete one is freed rather than left behind.
    EXPECT_EQ(queue.AddTail(Cmd("late")), 0);
    EXPECT_EQ(queue.AddHead(Cmd("late head")), 0);
    EXPECT_EQ(deleted, 7);
    JournalCmd kept(&journal, "kept", &deleted);
    kept.SetAutoDelete(0);
    EXPECT_EQ(queue.AddTail(&kept), 0); // stays with its creator
    EXPECT_EQ(deleted, 7);
    EXPECT_EQ(queue.GetCount(), 0u);
}

TEST_F(DispatchThreadTest, NullQueueAnswersZeroAndStopBeforeRunDrains)
{
    EXPECT_EQ(dispatch.Run(0), 0);

    queue.AddTail(Cmd("before start"));
    dispatch.Stop();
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
    first.release->Set();
    queue.AddTail(&first);
    ASSERT_EQ(first.started->Wait(kTestWaitMs), PPL_OK);
    for (int i = 0; i < 100; ++i)
        queue.AddTail(Cmd(std::to_string(i)));
    dispatch.Stop(); // before Shutdown, or the shutdown would wait for ever
    EXPECT_TRUE(pool.Shutdown());
    EXPECT_EQ(deleted, 100);
    std::vector<std::string> executed;
    for (const auto& entry : journal.Entries()) {
        if (entry != "begin" && entry != "end")
            executed.push_back(entry);
    }
    ASSERT_EQ(executed.size(), 101u);
    EXPECT_EQ(executed[0], "first");
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(executed[static_cast<std::size_t>(i) + 1], std::to_string(i));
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
    ASSERT_EQ(queue.AddTail(nullptr), 1); // tolerated

    queue.RemoveByKey("");
    EXPECT_EQ(queue.GetCount(), 5u);
    queue.RemoveByKey("CFilePickerDlg");
    EXPECT_EQ(queue.GetCount(), 3u);
    EXPECT_EQ(deleted, 1); // only the auto-delete one; the key match is exact

    EXPECT_EQ(queue.RemoveHead(), emptyKey);
    EXPECT_EQ(queue.RemoveHead(), other);
    EXPECT_EQ(queue.RemoveHead(), nullptr);
    EXPECT_EQ(queue.RemoveHead(), nullptr); // empty now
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

    CGuid file(0);
    file.SetText("0123456789ABCDEF0123456789ABCDEF");
    CLiveImageDescriptor queued;
    queued.SetFileGuid(file);
    queued.SetRequestedSize(160, 120);
    queued.SetRotation(90);
    queued.SetImageSize(160, 90);
    queued.SetQuality(75);

    struct Case {
        const char* what;
        std::function<void(CLiveImageDescriptor&)> change;
        int expected;
    };
    const auto setFile = [](const char* text) {
        return [text](CLiveImageDescriptor& d) {
            CGuid guid(0);
            guid.assign(text);
            d.SetFileGuid(guid); // stored upper-cased
        };
    };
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
    queue.AddTail(nullptr);
    queue.AddTail(new JournalCmd(&journal, "db", &deleted)); // no descriptor
    queue.AddTail(new ImageCmd(&journal, &deleted, queued));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLiveImageDescriptor wanted = queued;
        c.change(wanted);
        EXPECT_EQ(queue.ContainsImageRequest(wanted), c.expected);
    }
    EXPECT_EQ(queue.ContainsImageRequest(fresh), 0);
    // The destructor frees what the queue still holds for the dispatcher.
}
