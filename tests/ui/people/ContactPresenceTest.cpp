/*
 * Checks the user's own presence: which status commands the menu offers, how commands map to
 * status codes and icons, and what idling does to the status. The first two tests call pure
 * functions with plain values. The idle test works on the status kept in the session's settings,
 * so it sets a status, enters and leaves idle, and reads the status back after each step.
 */
#include "netcore/requests/OnlineStatus.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/people/ContactPresence.h"

#include <gtest/gtest.h>

#include <string>

using namespace tulk::test;
using S = CContactPresence;

namespace {

TEST(ContactPresenceTest, TheMenuFollowsTheSignInAndTheStatus)
{
    const S::MenuState in = S::GetMenuState(true, false, "0003");
    EXPECT_TRUE(in.onlineChecked);
    EXPECT_FALSE(in.onlineEnabled);
    EXPECT_FALSE(in.offlineChecked);
    EXPECT_TRUE(in.offlineEnabled);
    EXPECT_TRUE(in.chatStatusEnabled);
    // The code "0003" selects the busy entry; signed out, the result is 0 and no status is
    // checked.
    EXPECT_EQ(in.checkedChatStatus, S::kBusy);
    EXPECT_FALSE(in.cancelSignIn);

    const S::MenuState out = S::GetMenuState(false, false, "0000");
    EXPECT_FALSE(out.onlineChecked);
    EXPECT_TRUE(out.onlineEnabled);
    EXPECT_TRUE(out.offlineChecked);
    EXPECT_FALSE(out.offlineEnabled);
    EXPECT_FALSE(out.chatStatusEnabled);
    EXPECT_EQ(out.checkedChatStatus, 0);

    // While a sign-in is running neither going online nor going offline is offered, only its
    // cancelling.
    const S::MenuState signingIn = S::GetMenuState(false, true, "0000");
    EXPECT_FALSE(signingIn.onlineEnabled);
    EXPECT_FALSE(signingIn.offlineEnabled);
    EXPECT_TRUE(signingIn.cancelSignIn);
}

TEST(ContactPresenceTest, CommandsAndHeaderFollowTheStatusCodes)
{
    struct Case {
        int command;
        const char* status;
        int icon;
    };
    for (const Case& c : {Case{S::kAvailable, "0001", 6145}, Case{S::kAway, "0002", 14080},
                          Case{S::kBusy, "0003", 14081}, Case{S::kUnavailable, "0004", 14140}}) {
        EXPECT_EQ(S::StatusOfCommand(c.command), c.status);
        EXPECT_EQ(S::StatusIconId(c.status), c.icon);
    }
    // Going online is a command without a status code of its own, unlike the four in the table.
    EXPECT_EQ(S::StatusOfCommand(S::kOnline), "");
    EXPECT_EQ(S::StatusIconId("0000"), 6144);
}

// The user's own status in the session's settings.
class ContactPresenceIdleTest : public InboxFixture {
protected:
    void SetUp() override
    {
        InboxFixture::SetUp();
        // Both settings start signed out and are registered anew for each test, so no status
        // carries over.
        Settings().RegisterString("OnlineStatus", "Network", "0000", false);
        Settings().RegisterString("StickyOnlineStatus", "Network", "0000", false);
    }
};

TEST_F(ContactPresenceIdleTest, AnAvailableUserIsAwayWhileIdleAndABusyOneStaysBusy)
{
    // Available "0001" becomes away "0002" on entering idle and returns to "0001" on leaving it.
    SetOnlineStatus("0001", false);
    S::OnEnterIdle();
    std::string status;
    GetOnlineStatus(status);
    EXPECT_EQ(status, "0002");
    S::OnExitIdle();
    GetOnlineStatus(status);
    EXPECT_EQ(status, "0001");

    SetOnlineStatus("0003", false);
    S::OnEnterIdle();
    GetOnlineStatus(status);
    EXPECT_EQ(status, "0003");
    // Leaving idle must not make a busy user available: it undoes only an away status that idling
    // itself had set.
    S::OnExitIdle();
    GetOnlineStatus(status);
    EXPECT_EQ(status, "0003");

    // Signed out: idleness changes nothing.
    SetOnlineStatus("0000", true);
    S::OnEnterIdle();
    S::OnExitIdle();
    GetOnlineStatus(status);
    EXPECT_EQ(status, "0000");
}

} // namespace
