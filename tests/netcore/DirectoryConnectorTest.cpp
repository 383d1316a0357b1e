/*
 * Runs the network directory fetch against the test server and checks what a dialog window gets to
 * see. The server is told which directory to serve, FetchNetworkDirectoryForWindow starts the
 * fetch, and DialogWindow takes the posted messages from its queue until the one that ends the
 * fetch. Update questions are answered from inside that loop, as the asking side waits for the
 * answer. Afterwards the tests look at the message order, the contacts and the settings.
 */
#include "tests/netcore/SignInFixture.h"

#include "netcore/signin/NetworkDirectoryEventConnector.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/WaitFor.h"

#include <thread>

namespace tulk::test {
namespace {

// A dialog window: records the messages as lines and answers the update
// question with the given answer.
struct DialogWindow {
    std::shared_ptr<platform::QueueMessageTarget> target = std::make_shared<platform::QueueMessageTarget>();

    std::vector<std::string> Run(bool startUpdate)
    {
        std::vector<std::string> lines;
        // Wait gives nothing after kWaitMs, so a fetch that never ends yields a short list and a
        // failed comparison, not a hang.
        while (auto message = target->Wait(std::chrono::milliseconds(kWaitMs))) {
            std::string line = std::to_string(message->id);
            if (message->id == UiBridge::kUpdateOffered) {
                const auto* question = reinterpret_cast<const UiBridge::UpdateQuestion*>(message->lParam);
                // The address is kept from its last slash on, so the server's host and port stay
                // out of the expected text.
                line += std::string(question->required ? " required " : " optional ") +
                        question->url.substr(question->url.rfind('/'));
                question->answer.set_value(startUpdate);
            } else if (message->id == UiBridge::kServerMessage) {
                line += " " + *reinterpret_cast<const std::string*>(message->lParam) + " " +
                        std::to_string(message->wParam);
            }
            lines.push_back(line);
            if (message->id == UiBridge::kFetchOver)
                break;
        }
        return lines;
    }
};

using DirectoryConnectorTest = SignInTest;

TEST_F(DirectoryConnectorTest, MustNotContinueUnlessBothTheMessageAndTheVersionAllow)
{
    struct Case {
        const char* variant;
        bool startUpdate;
        std::vector<std::string> lines;
    };
    // 1038 is a server message followed by its text and wParam, 1037 the update offer, 1036 the
    // end of the fetch, and 1035 the word that the client must not continue. 1035 comes when
    // wParam is 0, when a required update is refused or when an update is started. In
    // message_newer, refusing the optional update doesn't lift the 0 of the message.
    const Case cases[] = {
        {"plain", false, {"1036"}},
        {"message", false, {"1038 Maintenance tonight 0", "1035", "1036"}},
        {"message_go", false, {"1038 Maintenance tonight 1", "1037 optional /update", "1036"}},
        {"message_go", true, {"1038 Maintenance tonight 1", "1037 optional /update", "1035", "1036"}},
        {"message_newer", false, {"1038 Maintenance tonight 0", "1037 optional /update", "1035", "1036"}},
        {"required", false, {"1037 required /update", "1035", "1036"}},
        {"newer10", false, {"1037 optional /update", "1036"}}, // 10 is newer than 2, whatever the text order
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Server().Command(std::string("directory ") + c.variant), "ok");
        DialogWindow window;
        ASSERT_TRUE(FetchNetworkDirectoryForWindow(&Core(), window.target));
        EXPECT_EQ(window.Run(c.startUpdate), c.lines) << c.variant << (c.startUpdate ? " (update started)" : "");
    }
}

TEST_F(DirectoryConnectorTest, TheInitialContactIsAddedOncePerProfileAndNeverTheUserThemself)
{
    m_app->UserSettings()->SetString("ClientGUID", "A11CE000000000000000000000000001", true);
    ASSERT_EQ(Server().Command("directory initial_self"), "ok");
    DialogWindow self;
    ASSERT_TRUE(FetchNetworkDirectoryForWindow(&Core(), self.target));
    (void)self.Run(false);
    // Run returns at the end of the fetch, so the count is final. The flag stays 0, which leaves
    // the profile open for a later initial contact.
    EXPECT_EQ(m_contacts->GetCount(), 0);
    EXPECT_EQ(m_app->Number("InitialContactAdded"), 0u);

    // An id that is no client id never becomes a contact.
    ASSERT_EQ(Server().Command("directory initial_bogus"), "ok");
    DialogWindow bogus;
    ASSERT_TRUE(FetchNetworkDirectoryForWindow(&Core(), bogus.target));
    (void)bogus.Run(false);
    EXPECT_EQ(m_contacts->GetCount(), 0);
    // Clears whatever the bogus run left in the flag, so the next fetches meet a profile without
    // an initial contact.
    m_app->UserSettings()->SetDWORD("InitialContactAdded", 0, true);

    ASSERT_EQ(Server().Command("directory plain"), "ok");
    for (int i = 0; i < 2; ++i) {
        DialogWindow window;
        ASSERT_TRUE(FetchNetworkDirectoryForWindow(&Core(), window.target));
        (void)window.Run(false);
    }
    EXPECT_EQ(m_contacts->GetCount(), 1);
    EXPECT_EQ(ContactField("C0FFEE00000000000000000000000003", "ThemToMeTypeFlag"), "0003");
    EXPECT_EQ(m_app->Number("InitialContactAdded"), 1u);
    EXPECT_EQ(m_app->Setting("RedirectURL").empty(), false);
}

TEST_F(DirectoryConnectorTest, AnUpdateQuestionToAClosedWindowIsAnsweredNo)
{
    auto target = std::make_shared<platform::QueueMessageTarget>();
    target->Close();
    EXPECT_FALSE(UiBridge(target).AskUpdate(true, "https://x/update"));
    // A window that drops the question unanswered.
    auto dropping = std::make_shared<platform::QueueMessageTarget>();
    // AskUpdate blocks the test's thread until the question is settled, so another thread has to
    // take the message out and let it go.
    std::thread window([&] { (void)dropping->Wait(std::chrono::milliseconds(kWaitMs)); });
    EXPECT_FALSE(UiBridge(dropping).AskUpdate(false, "https://x/update"));
    // Joined before dropping goes out of scope, which the thread uses by reference; a std::thread
    // still joinable when destroyed would end the program.
    window.join();
}

} // namespace
} // namespace tulk::test
