/*
 * Drives queued server actions through the poll, the handler and the database, then checks two
 * records: the lines the fake application noted and the ids the database lists as processed. The
 * test server is steered by text commands that put actions into its queue or into its sign-in
 * reply. The polled cases wait for a condition before they assert. The cases that pass a reply to
 * m_handler themselves assert straight after the call.
 */
#include "tests/netcore/SignInFixture.h"

#include "core/threads/Dispatcher.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDB.h"
#include "database/search/SignatureFrontEnd.h"
#include "netcore/requests/SendFunctions.h"
#include "platform/AppFolders.h"
#include "protocol/AccountMessages.h"
#include "protocol/CsmMessage.h"
#include "protocol/RosterMessages.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <filesystem>

namespace tulk::test {
namespace {

const std::string kPeer = "0123456789ABCDEF0123456789ABCDEF";

class PendingActionCycleTest : public SignInTest {
protected:
    // Sorting frees the comparisons from the order in which the database returns the ids. A failed
    // read marks the test as failed but still returns the list, so a WaitFor around this call
    // simply tries again.
    std::vector<std::string> Processed()
    {
        std::vector<std::string> ids;
        EXPECT_TRUE(DB_GetProcessedActions(&ids));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    bool HasCall(const std::string& line)
    {
        const auto calls = m_app->Calls();
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }
    // Whole lines are compared, never prefixes. "DownloadRelayedPackage " with its trailing blank
    // therefore matches only a record whose file name was empty.
    int CountCalls(const std::string& line)
    {
        const auto calls = m_app->Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), line));
    }
};

TEST_F(PendingActionCycleTest, EveryKindQueuedOnTheServerIsHandledOnceAcrossARestart)
{
    const char* kinds[] = {"invite", "view", "publish", "failure", "delivery", "roster", "expiry", "inbox",
                           "urgent", "badpriority", "relay", "profile", "malformed", "empty", "other"};
    // Counted up before use, so the ids run from k1 for "invite" to k15 for "other". A repeated id
    // would make the later count of processed ids too small.
    int n = 0;
    for (const char* kind : kinds)
        ASSERT_EQ(Server().Command(std::string("action ") + kind + " k" + std::to_string(++n)), "ok");
    ASSERT_EQ(Server().Command("action relayed r1 " + kPeer), "ok");

    PollPendingActions();
    // 15 kinds plus r1 make 16. The malformed, empty and unknown kinds count too: an action that
    // leads to no call must still be listed as processed.
    ASSERT_TRUE(WaitFor([&] { return Processed().size() == 16; }));
    EXPECT_TRUE(HasCall("PeerInvite"));
    EXPECT_TRUE(HasCall("InviteViewNotification"));
    EXPECT_EQ(CountCalls("InviteAction"), 3); // publish, failure, expiry
    EXPECT_TRUE(HasCall("InviteRecipientStatus R1"));
    EXPECT_TRUE(HasCall("InviteRecipientStatus R2"));
    EXPECT_TRUE(HasCall("Inbox Welcome aboard|Team|https://x/n|https://x/n")) << "an empty link name takes the address";
    EXPECT_TRUE(HasCall("Show Restart now"));
    EXPECT_TRUE(HasCall("DownloadRelayedPackage pkg.zip"));
    EXPECT_EQ(CountCalls("DownloadRelayedPackage "), 0) << "a package without a file name is skipped";
    EXPECT_TRUE(HasCall("PeerRequest " + kPeer + " 0"));
    EXPECT_TRUE(WaitFor([&] { return RequestCount("GetPrePopulatedRoster") == 1; })) << "the roster action asks again";
    ASSERT_TRUE(WaitFor([&] { return HasCall("ExpandRosterNode"); })) << "and its answer has been applied";
    // The baseline is taken only after ExpandRosterNode, the last line a roster answer records.
    // Taken earlier, the late roster lines would look like actions handled again after the
    // restart.
    const std::size_t handled = m_app->Calls().size();

    // The profile is closed and opened again: what was handled stays handled.
    m_handler.Stop();
    // The handler stops before the database dispatch, and the dispatch before the databases close.
    // The restart runs in the opposite order. Core and application stay up, so m_app keeps the
    // lines recorded before.
    DispatchStop(GetDBDispatch());
    CloseDatabases();
    ASSERT_TRUE(OpenDatabases(m_home.path().string()));
    ASSERT_TRUE(StartDatabaseDispatch());
    ASSERT_EQ(m_handler.Start(&Core()), 1);
    ASSERT_EQ(Server().Command("action inbox new1"), "ok");

    PollPendingActions(); // purges the 16, then fetches the queue again
    // The exact list is compared, not its size, because the 16 old ids have to be gone as well.
    ASSERT_TRUE(WaitFor([&] { return Processed() == std::vector<std::string>{"new1"}; }));
    // A handled action stays in the server's queue until a later poll purges it, so new1 is still
    // there.
    EXPECT_EQ(Server().Command("actions"), "new1");
    // One line comes from k8 before the restart and one from new1, which carries the same text.
    EXPECT_EQ(CountCalls("Inbox Welcome aboard|Team|https://x/n|https://x/n"), 2);
    // Exactly one call more than the baseline shows that none of the 16 ran a second time.
    EXPECT_EQ(m_app->Calls().size(), handled + 1);
}

TEST_F(PendingActionCycleTest, ARelayedFileOfTheServerReachesTheApplication)
{
    ASSERT_EQ(Server().Command("relay_file rf1 beach.png /relay/picture.png Holiday"), "ok");
    PollPendingActions();
    ASSERT_TRUE(WaitFor([&] { return Processed() == std::vector<std::string>{"rf1"}; }));
    // The application is told the file name, not the path on the server.
    EXPECT_TRUE(HasCall("DownloadRelayedPackage beach.png"));
}

TEST_F(PendingActionCycleTest, ActionsDeliveredWithTheSignInAreHandledAsWell)
{
    ASSERT_EQ(Server().Command("login_action urgent L1"), "ok");
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    auto& login = message->request->Add<csm::ClientLogin>();
    login.Username = "alice";
    login.Password = "wonderland";
    csm::message reply;
    ASSERT_EQ(Sync_SendServerMessage(*message, reply), VNC_OK);
    EXPECT_EQ(message->request->Get<csm::ClientLogin>()->Username, "alice") << "the request stays the caller's";
    ASSERT_TRUE(reply.response);
    // The checks below do not wait, so the call and the processed id both have to be recorded by
    // the time this returns.
    m_handler.HandleResponse(message->request.get(), reply.response.get(), 0);
    EXPECT_TRUE(HasCall("Show Restart now"));
    EXPECT_EQ(Processed(), std::vector<std::string>{"L1"});
}

TEST_F(PendingActionCycleTest, RosterImagesAreDownloadedOnceUnderSafeNames)
{
    csm::GetPrePopulatedRoster* roster = nullptr;
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    roster = &message->request->Add<csm::GetPrePopulatedRoster>();
    roster->ISOLanguage = "en";
    csm::message reply;
    ASSERT_EQ(Sync_SendServerMessage(*message, reply), VNC_OK);
    m_handler.HandleResponse(message->request.get(), reply.response.get(), 0);

    const std::filesystem::path folder = GetDownloadedPackagesFolder();
    EXPECT_EQ(folder, platform::DataFolder() / "DownloadedPackages");
    // Each image is named after its size in bytes, so a size check also shows that the right
    // content went under the right name.
    EXPECT_EQ(std::filesystem::file_size(folder / "64"), 64u);
    EXPECT_EQ(std::filesystem::file_size(folder / "96"), 96u) << "the query is no part of the name";
    // The whole list is compared, so order counts: old entries go first, then the new ones are
    // added, then the node is expanded.
    EXPECT_EQ(m_app->Calls(),
              (std::vector<std::string>{"RemovePrePopulatedEntries", "AddPrePopulatedEntry Cats 1 " + (folder / "64").string(),
                                        "AddPrePopulatedEntry Dogs 0 " + (folder / "96").string(), "ExpandRosterNode"}));

    // A second roster finds the files and downloads nothing.
    ASSERT_EQ(Server().Command("clear"), "ok");
    m_handler.HandleResponse(message->request.get(), reply.response.get(), 0);
    // The server's record was cleared just before the second pass, so even one repeated download
    // would show here.
    EXPECT_EQ(Server().Command("count"), "0");
    // Four calls for each pass make 8: the entries are rebuilt even though no file is fetched.
    EXPECT_EQ(m_app->Calls().size(), 8u);
}

TEST_F(PendingActionCycleTest, TheServersRefusalSwitchesAnswerEverySignIn)
{
    for (const char* code : {"4002", "4003"}) {
        ASSERT_EQ(Server().Command(std::string("login_refuse ") + code), "ok");
        auto message = std::make_unique<csm::message>();
        message->request = std::make_unique<csm::request>();
        message->request->Add<csm::ClientLogin>().Username = "alice";
        csm::message reply;
        // A refused sign-in is still a completed exchange. The result is VNC_OK, and the refusal
        // is found only in the ACK of the reply.
        ASSERT_EQ(Sync_SendServerMessage(*message, reply), VNC_OK);
        ASSERT_TRUE(reply.response);
        const csm::ACK* const ack = reply.response->Get<csm::ACK>();
        ASSERT_TRUE(ack != nullptr && !ack->Errors.empty());
        EXPECT_EQ(std::to_string(ack->Errors.front()->ErrorCode), code);
    }
}

} // namespace
} // namespace tulk::test
