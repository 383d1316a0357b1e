#include "core/runtime/CurrentInstance.h"
#include "core/settings/Prompter.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/ScriptedPromptView.h"
#include "tests/support/WaitFor.h"
#include "transfers/ShowDecodeFailedMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kFile = "F11E0000000000000000000000000001";
const std::string kPathGuid = "9A7B0000000000000000000000000001";

// Calls posted to the test's thread, as a window's queue takes them; run
// when the test pumps.
class PostedCalls {
public:
    std::function<bool(std::function<void()>)> Poster()
    {
        return [this](std::function<void()> call) {
            const std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
            return true;
        };
    }
    std::size_t Run()
    {
        std::vector<std::function<void()>> calls;
        {
            const std::lock_guard lock(m_mutex);
            calls.swap(m_calls);
        }
        for (const auto& call : calls)
            call();
        return calls.size();
    }

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_calls;
};

class DecodeFailedMessageTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        m_folder = std::filesystem::path(MainPath()).parent_path().string() + "/";
        CT_LocalPaths path;
        path.PathGUID.SetValue(kPathGuid);
        path.PathName.SetValue(m_folder);
        ASSERT_EQ(DB_AddRecord(&path), 1);
        CT_LocalFiles local;
        local.PathGUID.SetValue(kPathGuid);
        local.Filename.SetValue("broken.jpg");
        local.FileGUID.SetValue(kFile);
        ASSERT_EQ(DB_AddRecord(&local), 1);
        ASSERT_TRUE(WaitForDatabaseIdle());
    }

    std::string m_folder;
    ScriptedPromptView m_view;
    CPrompter m_prompter{m_view, nullptr};
    CurrentInstance<CPrompter>::Scope m_current{m_prompter};
    PostedCalls m_calls;
};

// A picture that cannot be decoded is named to the member when it is a
// stored file of ours; another (a contact's, or none) gets the short notice.
TEST_F(DecodeFailedMessageTest, NamesTheStoredFileOrSaysItShort)
{
    ShowDecodeFailedMessage(kFile, m_calls.Poster());
    ShowDecodeFailedMessage("F11E0000000000000000000000000009", m_calls.Poster());
    ShowDecodeFailedMessage("", m_calls.Poster());
    std::size_t ran = 0;
    ASSERT_TRUE(WaitFor([&] { return (ran += m_calls.Run()) == 2; }));
    ASSERT_EQ(m_view.shown.size(), 3u);
    EXPECT_EQ(m_view.shown[0].Text(), "Failed to decode file.") << "no file: at once";
    EXPECT_EQ(m_view.shown[1].Text(), "Failed to decode file:\n\n" + m_folder +
                                          "broken.jpg\n\nThe file may be damaged or is not a valid media file");
    EXPECT_EQ(m_view.shown[2].Text(), "Failed to decode file.");
    for (const Prompt& prompt : m_view.shown) {
        EXPECT_EQ(prompt.kind, PromptKind::Notice);
        EXPECT_TRUE(prompt.key.empty()) << "always shown";
    }
}

// The viewer's thread does not wait for the database: while the database
// worker is busy the call returns, and the notice comes with the answer.
TEST_F(DecodeFailedMessageTest, TheCallerGoesOnWhileTheDatabaseIsBusy)
{
    Hold();
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = true;
        Release();
    });
    ShowDecodeFailedMessage(kFile, m_calls.Poster());
    EXPECT_FALSE(released) << "the call waited for the database";
    EXPECT_TRUE(m_view.shown.empty());
    releaser.join();
    ASSERT_TRUE(WaitFor([&] { return m_calls.Run() == 1; }));
    ASSERT_EQ(m_view.shown.size(), 1u);
    EXPECT_NE(m_view.shown[0].Text().find("broken.jpg"), std::string::npos);
}

// A window that went before the answer came hears nothing.
TEST_F(DecodeFailedMessageTest, NothingIsAskedForAWindowThatWent)
{
    ShowDecodeFailedMessage(kFile, [](std::function<void()>) { return false; });
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_TRUE(m_view.shown.empty());
}

} // namespace
