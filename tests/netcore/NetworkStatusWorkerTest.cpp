/*
 * Drives a NetworkStatusWorker through status changes and network events and checks the effects:
 * requests recorded by the loopback server, changed settings, contacts and calls on the test
 * application. The fixture stores the user's settings before it starts the worker and stops the
 * worker before the base class cleans up. Each test then changes the status or fires an event and
 * waits, since the effects show up some time after the call. Where a test must prove that nothing
 * happened, it waits for the effect of a later event first.
 */
#include "tests/netcore/SignInFixture.h"

#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "netcore/signin/NetworkStatusWorker.h"
#include "netcore/requests/OnlineStatus.h"
#include "tests/support/WaitFor.h"
#include "tests/database/AlbumRows.h"

#include <algorithm>

namespace tulk::test {
namespace network_status_worker_test {

const std::string kAlice = "A11CE000000000000000000000000001";
const std::string kBob = "B0B00000000000000000000000000002";
const std::string kCarol = "CA201000000000000000000000000004";

class NetworkStatusWorkerTest : public SignInTest {
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so this one has to stop by
        // itself before it uses what the base did not set up.
        if (HasFatalFailure())
            return;
        m_app->UserSettings()->SetString("ClientGUID", kAlice, true);
        m_app->UserSettings()->SetString("LocalClientGUID", kAlice, true);
        m_app->UserSettings()->SetString("MachineGUID", "MACHINE0000000000000000000000001", true);
        m_app->UserSettings()->SetString("ISOLanguage", "en", true);
        ASSERT_EQ(m_worker.Start(&Core()), 1);
    }
    void TearDown() override
    {
        // The worker was started with the core, so it has to stop before the base class takes its
        // part down.
        m_worker.Stop();
        SignInTest::TearDown();
    }
    // The field of the first recorded request of the element, or "none".
    std::string FirstOf(const std::string& element, const std::string& field)
    {
        // The count is taken once, so requests that arrive during the search are not looked at.
        const int total = std::stoi(Server().Command("count"));
        for (int i = 0; i < total; ++i) {
            if (Server().Recorded(i, "element") == element)
                return Server().Recorded(i, field);
        }
        return "none";
    }
    bool HasCall(const std::string& line)
    {
        const auto calls = m_app->Calls();
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }

    NetworkStatusWorker m_worker;
};

TEST_F(NetworkStatusWorkerTest, ComingOnlineRunsTheFollowUpWithOneIdentityRequest)
{
    AddContact(kBob, "0003", "0001");   // online already: not asked
    AddContact(kCarol, "0003", "0000"); // offline: asked
    // Two coupons in one string, separated by a semicolon, which is why two ClaimCoupon requests
    // are expected below.
    m_app->UserSettings()->SetString("PendingServerCoupons", "AAA;BBB", true);
    SetOnlineStatus("0001", false);

    // The requests may come in any order, so one wait covers them all. It accepts one or more
    // identity requests, and the exact count is checked afterwards, so that a surplus request
    // fails with its number instead of a timeout.
    ASSERT_TRUE(WaitFor([&] {
        return RequestCount("GetPeerAvatarList") == 1 && RequestCount("ClaimCoupon") == 2 &&
               RequestCount("GetPrePopulatedRoster") == 1 && RequestCount("GetPeerProfile") == 1 &&
               RequestCount("GetPeerNetworkIdentity") >= 1;
    }));
    EXPECT_EQ(RequestCount("GetPeerNetworkIdentity"), 1);
    // The user's own ID comes first, then the offline contact; Bob is left out because his status
    // is already known.
    EXPECT_EQ(FirstOf("GetPeerNetworkIdentity", "asked"), kAlice + " " + kCarol);
    EXPECT_EQ(FirstOf("GetPrePopulatedRoster", "language"), "en");
    EXPECT_EQ(FirstOf("GetPeerProfile", "peer"), kAlice);
    // The answers arrive at the handler: the coupons were answered and leave
    // the list, the identities are stored, profile and avatars handed on.
    EXPECT_TRUE(WaitFor([&] { return m_app->Setting("PendingServerCoupons").empty(); }));
    EXPECT_TRUE(WaitFor([&] { return HasCall("StorePeerProfile " + kAlice) && HasCall("StorePeerAvatarList " + kAlice); }));
    EXPECT_TRUE(WaitFor([&] { return HasCall("ExpandRosterNode"); }));
    EXPECT_TRUE(WaitFor([&] { return HasCall("IndexPublicAlbumFiles"); }));
    EXPECT_TRUE(WaitFor([&] { return m_app->Setting("ScreenName") == "Alice"; }));

    // Both download albums exist under their fixed keys, owned by this user
    // and machine.
    for (const char* guid : {"B0F10CA070944F6EAA254F7485A37D48", "E1912C369E094CCEAA7C3C669D096C04"}) {
        CT_AlbumInfo album;
        ASSERT_TRUE(tulk::test::ReadAlbumRow(guid, &album));
        // The database is left to finish before the fields of the row are compared.
        ASSERT_TRUE(WaitForDatabaseIdle());
        EXPECT_EQ(album.AlbumUserGUID.GetValue(), kAlice) << guid;
    }
}

TEST_F(NetworkStatusWorkerTest, ARefusedCouponLeavesTheList)
{
    // A refusal is an answer as well: the coupon leaves the list as an accepted one does.
    ASSERT_EQ(Server().Command("coupon_refuse 6001"), "ok");
    m_app->UserSettings()->SetString("PendingServerCoupons", "AAA", true);
    SetOnlineStatus("0001", false);
    EXPECT_TRUE(WaitFor([&] { return m_app->Setting("PendingServerCoupons").empty(); }));
}

TEST_F(NetworkStatusWorkerTest, GoingOfflineMarksContactsOfflineAndTakesTheCoreOffline)
{
    SetOnlineStatus("0001", false);
    // Seeing this request means the follow-up of coming online has started before the test goes on
    // to take the user offline.
    ASSERT_TRUE(WaitFor([&] { return RequestCount("GetPeerAvatarList") == 1; }));
    ASSERT_EQ(Core().GoOnline(0), VNC_OK);
    AddContact(kBob, "0003", "0002");
    (void)m_app->Fired(NetEvent::ContactNsStatusChange);

    SetOnlineStatus("0000", true);
    ASSERT_TRUE(WaitFor([&] { return ContactField(kBob, "StatusFlag") == "0000"; }));
    EXPECT_TRUE(WaitFor([&] { return !Core().IsOnline(); }));
    m_app->Fired(NetEvent::ContactNsStatusChange);
    EXPECT_TRUE(HasCall("CONTACT_NS_STATUS_CHANGE " + kBob + " 0"));
}

TEST_F(NetworkStatusWorkerTest, ARoutingFailureSignsOutKeepingTheChosenStatusAndAsksForReconnection)
{
    // A status other than the "0001" used elsewhere, so that the kept value can be told from a
    // common one.
    SetOnlineStatus("0003", false);
    (void)m_app->Fired(NetEvent::StartAutoReconnect);
    m_app->GetEvent(NetEvent::CoRoutingServerFail)->FireEmpty();
    ASSERT_TRUE(WaitFor([&] { return !m_app->Fired(NetEvent::StartAutoReconnect).empty(); }));
    // The current status drops to offline while the sticky one still holds what the user chose,
    // ready for the reconnection.
    EXPECT_EQ(m_app->Setting("OnlineStatus"), "0000");
    EXPECT_EQ(m_app->Setting("StickyOnlineStatus"), "0003");
}

// The home proxy came back while the server did not answer yet: the check
// that failed is asked again within seconds, not after the interval.
TEST_F(NetworkStatusWorkerTest, APresenceCheckThatFoundNoServerIsAskedAgainSoon)
{
    // With the regular interval at 3600, a repeat within the 15 seconds allowed below has to come
    // from the early retry.
    m_app->UserSettings()->SetDWORD("RoutingServerPingFrequency", 3600, true);
    SetOnlineStatus("0001", false);
    ASSERT_TRUE(WaitFor([&] { return RequestCount("GetPeerAvatarList") == 1; }));
    // Coming online may already have sent an identity request, so the test compares with this
    // count and not with zero.
    const int before = RequestCount("GetPeerNetworkIdentity");
    ASSERT_EQ(Server().Command("fault status500"), "ok");
    m_app->GetEvent(NetEvent::HomeProxyRestored)->FireEmpty();
    ASSERT_TRUE(WaitFor([&] { return RequestCount("GetPeerNetworkIdentity") > before; }));
    ASSERT_EQ(Server().Command("fault none"), "ok");
    // Counted anew after the fault is lifted, so that the check which failed is not taken for its
    // own repetition.
    const int failed = RequestCount("GetPeerNetworkIdentity");
    EXPECT_TRUE(WaitFor([&] { return RequestCount("GetPeerNetworkIdentity") > failed; }, std::chrono::seconds(15)));
}

TEST_F(NetworkStatusWorkerTest, AContactGoingOfflineLosesItsLocalFlagAndUnknownGuidsAreIgnored)
{
    AddContact(kCarol, "0005", "0000");
    // The unknown GUID goes first, so a worker that stumbled over it would not get to Carol's
    // change and the wait below would fail.
    FireNetEvent<NetEvent::ContactNsStatusChange>(std::string("FFFF0000000000000000000000000000"), false);
    FireNetEvent<NetEvent::ContactNsStatusChange>(kCarol, false);
    // The worker stores nothing itself; the flag shows in the collection.
    ASSERT_TRUE(WaitFor([&] {
        CLiveObjectPtr<CLiveObject> contact;
        contact.Attach(FindContactObject(kCarol.c_str()));
        auto* const record = dynamic_cast<CLiveContactObject*>(contact.get())->GetTableRecord();
        return record->ThemToMeTypeFlag.GetValue() == "0001";
    }));
}

TEST_F(NetworkStatusWorkerTest, AMemberFoundOnTheLocalNetworkBecomesALocalContactUnlessSearchIsOff)
{
    const auto announce = [&](const std::string& guid, const std::string& name) {
        FireNetEvent<NetEvent::LocalPeerDiscovery>(guid, name, name);
    };
    AddContact(kCarol, "0003", "0000"); // confirmed: stays as it is
    // Carol is announced before Bob, so once Bob's contact shows up, her announcement has had its
    // turn and her unchanged flag means something.
    announce(kCarol, "carol");
    announce(kBob, "bob");
    ASSERT_TRUE(WaitFor([&] { return ContactField(kBob, "ThemToMeTypeFlag") == "0005"; }));
    EXPECT_EQ(ContactField(kCarol, "ThemToMeTypeFlag"), "0003");

    // With the search off nobody is added; the routing failure after it
    // shows when the worker has handled the announcement.
    m_app->UserSettings()->SetDWORD("SearchLocalNetwork", 0, true);
    (void)m_app->Fired(NetEvent::StartAutoReconnect);
    announce("D0000000000000000000000000000005", "dave");
    m_app->GetEvent(NetEvent::CoRoutingServerFail)->FireEmpty();
    ASSERT_TRUE(WaitFor([&] { return !m_app->Fired(NetEvent::StartAutoReconnect).empty(); }));
    EXPECT_EQ(ContactField("D0000000000000000000000000000005", "Username"), std::nullopt);
    // Carol and Bob; the third member announced was not added.
    EXPECT_EQ(m_contacts->GetCount(), 2);
}

} // namespace network_status_worker_test
} // namespace tulk::test
