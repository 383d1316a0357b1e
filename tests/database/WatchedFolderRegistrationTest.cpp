#include "core/files/FolderWatcher.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/watched/CacheWatched.h"
#include "database/watched/WatchedFolderHost.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/watched/WatchedFolderCmds.h"
#include "database/watched/WatchedFolderRegistration.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/DispatchFixture.h"
#include "tests/database/RunNow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace tulk::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kShellChange = 3025;
constexpr auto kWait = 90s;

// The window thread's call queue: the database's answers wait here until the
// test runs them, as a window's would until its thread takes them.
class CallQueue {
public:
    DbCallPoster Poster()
    {
        return [this](std::function<void()> call) {
            const std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
            m_ready.notify_all();
            return true;
        };
    }
    // Runs the calls that arrive until the condition holds; false when it
    // did not within the wait.
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!done()) {
            std::function<void()> call;
            {
                std::unique_lock lock(m_mutex);
                if (!m_ready.wait_until(lock, deadline, [this] { return !m_calls.empty(); }))
                    return false;
                call = std::move(m_calls.front());
                m_calls.pop_front();
            }
            call();
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_calls;
};

class WatchedFolderRegistrationTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        ASSERT_NE(m_watcher, nullptr);
        for (const fs::path& folder : {First(), Second()})
            fs::create_directories(folder);
    }

    fs::path First() const { return m_home.path() / "Pictures" / "Holiday"; }
    fs::path Second() const { return m_home.path() / "Work" / "Holiday"; }

    static void Watch(const fs::path& folder)
    {
        std::string pathGuid;
        ASSERT_TRUE(DB_GetPathGuid(folder.string() + "/", pathGuid));
        ASSERT_EQ(tulk::test::RunNow<CAddOneWatchedCmd>(pathGuid, "0001", "20260101 00:00:00"), 1);
    }

    // Registers and waits for the answer to be applied.
    void Register(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(m_registration.Register());
        ASSERT_TRUE(m_calls.RunUntil([this] { return !m_registration.Busy(); }));
    }

    // The next change told to the window: its kind and the paths' names.
    std::string NextChange()
    {
        const std::optional<platform::Message> message = m_window->WaitFor(kShellChange, kWait);
        if (!message)
            return "none";
        const CFolderWatcher::FolderChange& change = CFolderWatcher::ChangedItem(message->lParam);
        std::string text = std::to_string(message->wParam) + " " + fs::path(change.path).filename().string();
        if (!change.newPath.empty())
            text += " " + fs::path(change.newPath).filename().string();
        return text;
    }

    const std::unique_ptr<CFolderWatcher> m_watcher = CFolderWatcher::Create(50ms);
    const std::shared_ptr<platform::QueueMessageTarget> m_window = std::make_shared<platform::QueueMessageTarget>();
    CallQueue m_calls;
    CWatchedFolderRegistration m_registration{[this] { return m_watcher.get(); }, m_window, kShellChange, m_calls.Poster()};
};

TEST_F(WatchedFolderRegistrationTest, EachWatchedFolderTellsTheChangesOfItsOwnFiles)
{
    Watch(First());
    Watch(Second());
    Watch(m_home.path() / "Gone"); // no such folder: not watched
    Register(3);                   // requests made meanwhile come to one more read
    EXPECT_EQ(m_registration.Folders(),
              (std::vector<std::string>{First().string() + "/", Second().string() + "/"}));

    std::ofstream(First() / "a.jpg") << "picture";
    EXPECT_EQ(NextChange(), "1 a.jpg");
    {
        std::ofstream append(First() / "a.jpg", std::ios::app);
        append << "more";
    }
    EXPECT_EQ(NextChange(), "3 a.jpg");
    fs::rename(First() / "a.jpg", First() / "b.jpg");
    EXPECT_EQ(NextChange(), "4 a.jpg b.jpg");
    fs::remove(First() / "b.jpg");
    EXPECT_EQ(NextChange(), "2 b.jpg");

    // A sub-folder and its files are not told; the next file of the folder is.
    fs::create_directories(First() / "sub");
    std::ofstream(First() / "sub" / "c.jpg") << "picture";
    std::ofstream(Second() / "d.jpg") << "picture";
    EXPECT_EQ(NextChange(), "1 d.jpg");
}

TEST_F(WatchedFolderRegistrationTest, AnEmptyListRemovesEveryWatch)
{
    Watch(First());
    Register();
    ASSERT_EQ(m_registration.Folders().size(), 1u);

    ASSERT_TRUE(DB_ReplaceWatchedFolders({}).empty());
    Register();
    EXPECT_TRUE(m_registration.Folders().empty());
    // Another subscriber of the folder hears the file; the window does not.
    const auto other = std::make_shared<platform::QueueMessageTarget>();
    ASSERT_TRUE(m_watcher->WatchFolder(First().string(), other, kShellChange));
    std::ofstream(First() / "a.jpg") << "picture";
    ASSERT_TRUE(other->WaitFor(kShellChange, kWait).has_value());
    EXPECT_EQ(m_window->Pending(), 0u);
    EXPECT_TRUE(m_watcher->UnwatchFolder(First().string(), other, kShellChange));
}

// A session that starts with folders watched before applies their changes:
// the scans check a changed folder against the session's list, which each
// registration reads anew with the watches.
TEST_F(WatchedFolderRegistrationTest, ARegistrationRefillsTheSessionsListOfWatchedFolders)
{
    class Session : public IWatchedFolderHost {
    public:
        CCacheWatched& WatchedFolders() override { return folders; }
        CBaseCollection* LocalAlbums() override { return nullptr; }
        CLiveOption& Options() override { return options; }
        CCacheWatched folders;
        CLiveOption options;
    } session;
    const CurrentInstance<IWatchedFolderHost>::Scope current(session);
    Watch(First());
    Watch(Second());
    std::string first;
    std::string second;
    ASSERT_TRUE(DB_GetPathGuid(First().string() + "/", first));
    ASSERT_TRUE(DB_GetPathGuid(Second().string() + "/", second));
    Register();
    EXPECT_TRUE(session.folders.ContainsFolder(first));
    EXPECT_TRUE(session.folders.ContainsFolder(second));

    // A folder no longer watched leaves the list too.
    ASSERT_EQ(DB_ReplaceWatchedFolders({Second().string()}).size(), 1u);
    Register();
    EXPECT_FALSE(session.folders.ContainsFolder(first));
    EXPECT_TRUE(session.folders.ContainsFolder(second));
}

} // namespace
