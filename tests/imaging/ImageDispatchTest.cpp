#include "core/runtime/CurrentInstance.h"
#include "core/threads/LiveCmd.h"
#include "core/threads/PPL_Event.h"
#include "database/dispatch/DBDispatch.h"
#include "imaging/ImageDispatch.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/HoldCmd.h"
#include "tests/support/Journal.h"
#include "tests/support/JournalCmd.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// Picture work that, once let go, hands a follow-up to the database, as the
// decoding of a thumbnail hands over its storing.
class PostToDatabaseCmd : public HoldCmd {
public:
    explicit PostToDatabaseCmd(Journal* journal) : m_journal(journal) {}
    int Execute() override
    {
        HoldCmd::Execute();
        return DispatchPostTail(GetDBDispatch(), new JournalCmd(m_journal, "stored"));
    }

private:
    Journal* m_journal;
};

// The local image dispatcher made current beside the database fixture, as a
// user session does.
class ImageDispatchTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        ASSERT_TRUE(StartImageDispatch());
    }
    void TearDown() override
    {
        DispatchStop(GetImageDispatch());
        DispatchFixture::TearDown();
    }

    ImageDispatch m_images;
    CurrentInstance<ImageDispatch>::Scope m_imagesCurrent{m_images};
};

} // namespace

TEST_F(ImageDispatchTest, CancellingDropsTheWindowsWorkWithoutWaitingForWhatRuns)
{
    Journal journal;
    std::atomic<int> deleted{0};
    PostToDatabaseCmd running(&journal);
    ASSERT_TRUE(DispatchPostTail(GetImageDispatch(), &running));
    ASSERT_EQ(running.started->Wait(kWaitMs), PPL_OK);
    for (const char* name : {"pane 1", "pane 2"})
        ASSERT_TRUE(DispatchPostTail(GetImageDispatch(), new JournalCmd(&journal, name, &deleted, "AlbumPaneCuller")));
    ASSERT_TRUE(DispatchPostTail(GetImageDispatch(), new JournalCmd(&journal, "dialog", nullptr, "CFilePickerDlg")));

    // Returns with the worker still held: the pane's work is gone, the other
    // window's stays queued.
    CancelImageJobs("AlbumPaneCuller");
    EXPECT_EQ(deleted.load(), 2);
    EXPECT_TRUE(journal.Entries().empty());

    running.release->Set();
    ASSERT_TRUE(SyncImageDispatch());
    ASSERT_TRUE(WaitForDatabaseIdle());
    std::vector<std::string> seen = journal.Entries();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"dialog", "stored"}));
    EXPECT_FALSE(GetImageDispatch()->HasFailed());
}

TEST_F(ImageDispatchTest, TheBarrierWaitsForQueuedPictureWork)
{
    Journal journal;
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(DispatchPostTail(GetImageDispatch(), new JournalCmd(&journal, name)));
    ASSERT_TRUE(SyncImageDispatch());
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"a", "b", "c"}));

    DispatchStop(GetImageDispatch());
    EXPECT_FALSE(SyncImageDispatch()); // nothing to wait for: returns at once
    EXPECT_TRUE(GetImageDispatch()->HasFailed());
    CancelImageJobs("AlbumPaneCuller"); // a stopped dispatcher holds no work
}

namespace {

// Both picture dispatchers current, as a user session makes them.
class TwoImageDispatchersTest : public ImageDispatchTest {
protected:
    void SetUp() override
    {
        ImageDispatchTest::SetUp();
        ASSERT_TRUE(m_remote.Start());
    }
    void TearDown() override
    {
        DispatchStop(&m_remote);
        ImageDispatchTest::TearDown();
    }

    RemoteImageDispatch m_remote;
    CurrentInstance<RemoteImageDispatch>::Scope m_remoteCurrent{m_remote};
};

} // namespace

TEST_F(TwoImageDispatchersTest, ASlowPullNeverHoldsUpLocalPictures)
{
    ASSERT_EQ(GetRemoteImageDispatch(), &m_remote);
    Journal journal;
    HoldCmd pull;
    ASSERT_TRUE(DispatchPostTail(GetRemoteImageDispatch(), &pull));
    ASSERT_EQ(pull.started->Wait(kWaitMs), PPL_OK);
    // Behind the held pull, later requests go to the front.
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(GetRemoteImageDispatch()->PostHead(std::make_unique<JournalCmd>(&journal, name)), nullptr);
    ASSERT_TRUE(DispatchPostTail(GetImageDispatch(), new JournalCmd(&journal, "local")));
    ASSERT_TRUE(SyncImageDispatch());
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"local"}));
    pull.release->Set();
    ASSERT_TRUE(DispatchWaitIdle(GetRemoteImageDispatch()));
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"local", "c", "b", "a"}));
}

TEST_F(TwoImageDispatchersTest, AStoppedDispatcherRefusesAndFreesWhatIsPosted)
{
    Journal journal;
    std::atomic<int> deleted{0};
    DispatchStop(GetRemoteImageDispatch());
    EXPECT_FALSE(DispatchPostTail(GetRemoteImageDispatch(), new JournalCmd(&journal, "late", &deleted)));
    EXPECT_NE(GetRemoteImageDispatch()->PostHead(std::make_unique<JournalCmd>(&journal, "later", &deleted)), nullptr);
    EXPECT_EQ(deleted.load(), 2);
    EXPECT_TRUE(journal.Entries().empty());
    DispatchStop(GetRemoteImageDispatch()); // stopping again does nothing
    // The local one goes on.
    ASSERT_TRUE(DispatchPostTail(GetImageDispatch(), new JournalCmd(&journal, "local")));
    ASSERT_TRUE(SyncImageDispatch());
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"local"}));
}
