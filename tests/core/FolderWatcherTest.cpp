#include "core/files/FolderWatcher.h"
#include "core/runtime/Check.h"
#include "core/runtime/CurrentInstance.h"
#include "platform/QueueMessageTarget.h"
#include "platform/WindowMessages.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::QueueMessageTarget;

namespace {

constexpr auto kWait = std::chrono::seconds(10);
constexpr std::uint32_t kMessage = CFolderWatcher::kFileChangedMessage;

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A temporary folder, a watcher and two subscribers (as the image viewer and
// the container pane would be), plus a sentinel file both watch. A change
// that must post nothing is checked by changing the sentinel afterwards: the
// worker handles events in order, so the sentinel's message has to be the
// next one. Its name sorts after the other files, so within one check it is
// also posted last.
//
// The watcher times quiet periods on a fake clock, so a writer stalled by a
// busy machine between open, write and close never looks like one that keeps
// its file open: a file goes quiet only when the test moves the clock.
class FolderWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static_assert(kMessage == platform::WM_USER + 3);
        sentinel = (temp.path() / "zz-sentinel").string();
        WriteFile(sentinel, "");
        watcher = CFolderWatcher::Create(CFolderWatcher::kQuietPeriod, clock);
        ASSERT_TRUE(watcher);
        for (const auto& target : {viewer, pane})
            ASSERT_TRUE(watcher->WatchFile(sentinel, target, kMessage));
    }

    // The oldest message of the target is the change of `path`.
    static void ExpectNext(QueueMessageTarget& target, const std::string& path)
    {
        const auto message = target.Wait(kWait);
        ASSERT_TRUE(message) << "no message for " << path;
        EXPECT_EQ(message->id, kMessage);
        EXPECT_EQ(message->wParam, 0u);
        ASSERT_NE(message->lParam, 0u);
        EXPECT_EQ(CFolderWatcher::ChangedPath(message->lParam), path);
    }

    // A new file beside the sentinel, watched by both subscribers. Settles
    // afterwards, so that the event of writing it is handled before the test
    // writes it again.
    std::string MakeWatchedFile(const std::string& name)
    {
        const std::string path = (temp.path() / name).string();
        WriteFile(path, "a");
        EXPECT_TRUE(watcher->WatchFile(path, viewer, kMessage));
        EXPECT_TRUE(watcher->WatchFile(path, pane, kMessage));
        ExpectQuiet();
        return path;
    }

    // Both subscribers hear of the change of `path`, once.
    void ExpectBothOnce(const std::string& path)
    {
        ExpectNext(*viewer, path);
        ExpectNext(*pane, path);
        ExpectQuiet();
    }

    // Nothing but the sentinel's own change reaches either subscriber. The
    // sentinel is replaced by renaming a new file over it: one event, however
    // slowly the new file was written.
    void ExpectQuiet()
    {
        sentinelText += 's';
        WriteFile(sentinel + ".new", sentinelText);
        fs::rename(sentinel + ".new", sentinel);
        ExpectNext(*viewer, sentinel);
        ExpectNext(*pane, sentinel);
        EXPECT_EQ(viewer->Pending(), 0u);
        EXPECT_EQ(pane->Pending(), 0u);
    }

    tulk::test::TempHome temp{false};
    tulk::test::FakeClock clock;
    std::shared_ptr<QueueMessageTarget> viewer = std::make_shared<QueueMessageTarget>();
    std::shared_ptr<QueueMessageTarget> pane = std::make_shared<QueueMessageTarget>();
    std::unique_ptr<CFolderWatcher> watcher;
    std::string sentinel;
    std::string sentinelText;
};

} // namespace

TEST_F(FolderWatcherTest, CreateRewriteRenameAndDeleteAsSeenByTwoSubscribers)
{
    const std::string photo = MakeWatchedFile("photo.jpg");

    // Each subscriber gets a string of its own.
    WriteFile(photo, "bb");
    const auto first = viewer->Wait(kWait);
    const auto second = pane->Wait(kWait);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->lParam, second->lParam);
    EXPECT_EQ(CFolderWatcher::ChangedPath(first->lParam), photo);
    EXPECT_EQ(CFolderWatcher::ChangedPath(second->lParam), photo);
    ExpectQuiet();

    SCOPED_TRACE("creating an unwatched file beside it posts nothing");
    WriteFile(temp.path() / "other.jpg", "x");
    ExpectQuiet();

    SCOPED_TRACE("rewrite");
    WriteFile(photo, "ccc");
    ExpectBothOnce(photo);

    SCOPED_TRACE("saved by renaming a new file over it");
    WriteFile(temp.path() / "photo.jpg.part", "dddd");
    fs::rename(temp.path() / "photo.jpg.part", photo);
    ExpectBothOnce(photo);

    SCOPED_TRACE("deleted: nothing to read, nothing posted");
    fs::remove(photo);
    ExpectQuiet();

    SCOPED_TRACE("created again at the watched path");
    WriteFile(photo, "eeeee");
    ExpectBothOnce(photo);

    SCOPED_TRACE("renamed away, then back unchanged: its time did not change");
    const fs::path moved = temp.path() / "moved.jpg";
    fs::rename(photo, moved);
    ExpectQuiet();
    fs::rename(moved, photo);
    ExpectQuiet();
}

TEST_F(FolderWatcherTest, TimeGoingBackStillNotifies)
{
    // Setting the last-write time alone is a modification that no close
    // follows: it is checked once the file has been quiet.
    const std::string photo = MakeWatchedFile("photo.jpg");
    fs::last_write_time(photo, fs::last_write_time(photo) - std::chrono::hours(24 * 365));
    ASSERT_TRUE(clock.AwaitWaiters(1));
    clock.Advance(CFolderWatcher::kQuietPeriod);
    ExpectBothOnce(photo);
}

TEST_F(FolderWatcherTest, WriterThatKeepsTheFileOpenIsHeardOnceItGoesQuiet)
{
    const std::string photo = MakeWatchedFile("photo.jpg");

    // One write, then the file stays open: no close tells that the writer is
    // done, so the change is checked once the file has been quiet.
    const int fd = open(photo.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "more", 4), 4);
    ASSERT_TRUE(clock.AwaitWaiters(1));  // the quiet period runs
    clock.Advance(CFolderWatcher::kQuietPeriod - std::chrono::milliseconds(1));
    ExpectQuiet();
    clock.Advance(std::chrono::milliseconds(1));
    ExpectNext(*viewer, photo);
    ExpectNext(*pane, photo);
    // Closing it changes nothing more.
    close(fd);
    ExpectQuiet();
}

TEST_F(FolderWatcherTest, UnwatchRemovesOnlyTheCallersSubscription)
{
    const std::string photo = MakeWatchedFile("photo.jpg");
    ASSERT_TRUE(watcher->WatchFile(photo, pane, kMessage));  // the same pair twice

    EXPECT_FALSE(watcher->UnwatchFile(photo, viewer, kMessage + 1));
    EXPECT_FALSE(watcher->UnwatchFile((temp.path() / "never.jpg").string(), viewer, kMessage));
    EXPECT_FALSE(watcher->UnwatchFile("/no/such/folder/photo.jpg", viewer, kMessage));
    EXPECT_TRUE(watcher->UnwatchFile(photo, viewer, kMessage));
    EXPECT_FALSE(watcher->UnwatchFile(photo, viewer, kMessage));

    WriteFile(photo, "bb");
    ExpectNext(*pane, photo);
    ExpectNext(*pane, photo);
    ExpectQuiet();  // the viewer heard nothing

    EXPECT_TRUE(watcher->UnwatchFile(photo, pane, kMessage));
    WriteFile(photo, "ccc");
    ExpectNext(*pane, photo);
    ExpectQuiet();

    // A subscriber that is gone costs nothing; the others still hear.
    ASSERT_TRUE(watcher->WatchFile(photo, viewer, kMessage));
    pane.reset();
    WriteFile(photo, "dddd");
    ExpectNext(*viewer, photo);
    pane = std::make_shared<QueueMessageTarget>();
}

TEST_F(FolderWatcherTest, LastUnwatchDropsTheFolderAndWatchingAgainWorks)
{
    const fs::path folder = temp.path() / "album";
    fs::create_directory(folder);
    const std::string photo = (folder / "photo.jpg").string();
    WriteFile(photo, "a");
    ASSERT_TRUE(watcher->WatchFile(photo, viewer, kMessage));
    EXPECT_EQ(watcher->WatchedFolderCount(), 2u);
    ASSERT_TRUE(watcher->UnwatchFile(photo, viewer, kMessage));
    EXPECT_EQ(watcher->WatchedFolderCount(), 1u);

    WriteFile(photo, "bb");
    ExpectQuiet();

    ASSERT_TRUE(watcher->WatchFile(photo, viewer, kMessage));
    WriteFile(photo, "ccc");
    ExpectNext(*viewer, photo);
    ExpectQuiet();
}

TEST_F(FolderWatcherTest, FolderRemovedAndMadeAgain)
{
    const fs::path folder = temp.path() / "album";
    fs::create_directory(folder);
    const std::string photo = (folder / "photo.jpg").string();
    WriteFile(photo, "a");
    ASSERT_TRUE(watcher->WatchFile(photo, viewer, kMessage));

    // Restored from a backup: a new folder at the same path. Watching again
    // follows the new folder, for the old subscriber too.
    fs::remove_all(folder);
    fs::create_directory(folder);
    WriteFile(photo, "a");
    ASSERT_TRUE(watcher->WatchFile(photo, pane, kMessage));
    WriteFile(photo, "bb");
    ExpectBothOnce(photo);
}

TEST_F(FolderWatcherTest, RefusedWatchesRegisterNothing)
{
    const fs::path folder = temp.path() / "album";
    fs::create_directory(folder);
    EXPECT_FALSE(watcher->WatchFile((folder / "missing.jpg").string(), viewer, kMessage));
    EXPECT_FALSE(watcher->WatchFile("relative.jpg", viewer, kMessage));
    // A folder is no file: no subscriber can be added, so no success either.
    fs::create_directory(folder / "sub");
    EXPECT_FALSE(watcher->WatchFile((folder / "sub").string(), viewer, kMessage));
    EXPECT_EQ(watcher->WatchedFolderCount(), 1u);
}

TEST_F(FolderWatcherTest, NoLimitOnTheNumberOfFolders)
{
    constexpr int kFolders = 70;
    std::string last;
    for (int i = 0; i < kFolders; ++i) {
        const fs::path folder = temp.path() / ("f" + std::to_string(i));
        fs::create_directory(folder);
        last = (folder / "photo.jpg").string();
        WriteFile(last, "a");
        ASSERT_TRUE(watcher->WatchFile(last, viewer, kMessage)) << i;
    }
    EXPECT_EQ(watcher->WatchedFolderCount(), static_cast<std::size_t>(kFolders + 1));
    WriteFile(last, "bb");
    ExpectNext(*viewer, last);
}

TEST_F(FolderWatcherTest, DestroyedWhileFilesKeepChanging)
{
    const std::string photo = (temp.path() / "photo.jpg").string();
    WriteFile(photo, "a");
    ASSERT_TRUE(watcher->WatchFile(photo, viewer, kMessage));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::string text;
        for (int i = 0; i < 2000 && !stop; ++i) {
            text += 'x';
            WriteFile(photo, text);
        }
    });
    // Wait until the worker is busy delivering, then destroy it under way.
    ExpectNext(*viewer, photo);
    watcher.reset();
    stop = true;
    writer.join();
    SUCCEED();
}

TEST(FolderWatcherInstanceDeathTest, CurrentOnlyWhileItsOwnerMakesItSo)
{
    EXPECT_EQ(CFolderWatcher::GetInstance(), nullptr);
    const std::unique_ptr<CFolderWatcher> watcher = CFolderWatcher::Create();
    ASSERT_NE(watcher, nullptr);
    {
        const CurrentInstance<CFolderWatcher>::Scope current(*watcher);
        EXPECT_EQ(CFolderWatcher::GetInstance(), watcher.get());
        if (TULK_CHECKS) {
            // The watcher runs a thread: the child must start afresh, not fork it.
            GTEST_FLAG_SET(death_test_style, "threadsafe");
            EXPECT_DEATH(CurrentInstance<CFolderWatcher>::Scope second(*watcher), "current already");
        }
    }
    EXPECT_EQ(CFolderWatcher::GetInstance(), nullptr);
}

TEST_F(FolderWatcherTest, FolderSubscriberHearsFinishedNewFilesRenamesAndDeletions)
{
    constexpr std::uint32_t kFolderMessage = kMessage + 1;
    using Kind = CFolderWatcher::FolderChangeKind;
    const auto album = std::make_shared<QueueMessageTarget>();
    const fs::path folder = temp.path() / "album";
    fs::create_directories(folder);
    ASSERT_TRUE(watcher->WatchFolder(folder.string(), album, kFolderMessage));
    const auto expectNext = [&](Kind kind, const fs::path& path, const fs::path& newPath = {}) {
        const auto message = album->WaitFor(kFolderMessage, kWait);
        ASSERT_TRUE(message) << "nothing told of " << path;
        const CFolderWatcher::FolderChange& change = CFolderWatcher::ChangedItem(message->lParam);
        EXPECT_EQ(message->wParam, static_cast<std::uintptr_t>(kind));
        EXPECT_EQ(change.kind, kind);
        EXPECT_EQ(change.path, path.string());
        EXPECT_EQ(change.newPath, newPath.string());
    };

    // A new file whose writer keeps it open is told once it went quiet; the
    // close then tells a finished rewrite.
    const fs::path photo = folder / "photo.jpg";
    const int fd = open(photo.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "data", 4), 4);
    // The watcher may read the write's event only after the clock moved on,
    // which starts the quiet period again: move it on once more then.
    for (int round = 0; round < 3 && album->Pending() == 0; ++round) {
        ASSERT_TRUE(clock.AwaitWaiters(1));
        clock.Advance(CFolderWatcher::kQuietPeriod);
        for (int poll = 0; poll < 50 && album->Pending() == 0; ++poll)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    expectNext(Kind::Created, photo);
    close(fd);
    expectNext(Kind::Updated, photo);

    fs::rename(photo, folder / "renamed.jpg");
    expectNext(Kind::Renamed, photo, folder / "renamed.jpg");
    // Into a folder the watcher does not look at: gone, as far as it knows.
    fs::create_directories(temp.path() / "elsewhere");
    fs::rename(folder / "renamed.jpg", temp.path() / "elsewhere" / "away.jpg");
    expectNext(Kind::Deleted, folder / "renamed.jpg");
    WriteFile(folder / "brief.jpg", "x");
    expectNext(Kind::Created, folder / "brief.jpg");
    fs::remove(folder / "brief.jpg");
    expectNext(Kind::Deleted, folder / "brief.jpg");

    EXPECT_TRUE(watcher->UnwatchFolder(folder.string(), album, kFolderMessage));
    EXPECT_FALSE(watcher->UnwatchFolder(folder.string(), album, kFolderMessage));
    WriteFile(folder / "late.jpg", "x");
    ExpectQuiet();
    EXPECT_EQ(album->Pending(), 0u);
}
