#include "core/text/ContactStringIds.h"
#include "core/text/StringIds.h"
#include "tests/app/services/SignInClientPair.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace tulk::test {
namespace {

// The crowd member n of the loopback server's directory.
std::string Crowd(int n)
{
    char guid[33];
    std::snprintf(guid, sizeof guid, "C0DE00000000000000000000000000%02X", n);
    return guid;
}

// Alice and bob in processes of their own over the people client, signed in
// through the loopback server and the router; contacts of each other only
// when the test says so.
class PeopleDemoTest : public SignInClientPair {
protected:
    explicit PeopleDemoTest(bool befriend = false) : SignInClientPair(befriend, "PEOPLE_CLIENT") {}

    // How often the client was sent the peer request by alice.
    static std::size_t Received(PeerProgram& client, const std::string& request)
    {
        return PeerRequestsFrom(client, request, kAlice);
    }

    // The FindPeer requests the server has recorded.
    int FindRequests()
    {
        const int count = std::stoi(m_server.Command("count"));
        int found = 0;
        for (int index = 0; index < count; ++index)
            found += m_server.Command("get " + std::to_string(index) + " element") == "FindPeer" ? 1 : 0;
        return found;
    }

    // The field of the last FindPeer request; "none" without one.
    std::string LastFind(const std::string& field)
    {
        for (int index = std::stoi(m_server.Command("count")) - 1; index >= 0; --index) {
            if (m_server.Command("get " + std::to_string(index) + " element") == "FindPeer")
                return m_server.Command("get " + std::to_string(index) + " " + field);
        }
        return "none";
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_bob->Stop());
        EXPECT_TRUE(m_alice->Stop());
        EXPECT_TRUE(m_router->Stop());
    }
};

class FriendsDemoTest : public PeopleDemoTest {
protected:
    FriendsDemoTest() : PeopleDemoTest(true) {}

    void ToldBobIsOnline();
};

// The member directory by e-mail and by name: a bad address is refused
// before anything is sent; a name that 42 members match lists every one of
// them but alice herself and the member she ignores, with the notice of the
// directory's maximum; a server error is told in words.
TEST_F(PeopleDemoTest, TheDirectoryListsEveryMatchButTheMemberHimselfAndTheIgnored)
{
    EXPECT_EQ(m_alice->Command("find email crowd07@example"), "error refused 8205");
    EXPECT_EQ(m_alice->Command("find name "), "error refused 8142");
    EXPECT_EQ(FindRequests(), 0) << "nothing was sent";

    EXPECT_EQ(m_alice->Command("find email BOB@example.net"), "ok " + std::to_string(IDS_FIND_COMPLETE) + " " + kBob);
    EXPECT_EQ(FindRequests(), 1);
    EXPECT_EQ(LastFind("code"), "0002");
    EXPECT_EQ(LastFind("text"), "BOB@example.net");
    EXPECT_EQ(LastFind("online"), "false");

    ASSERT_EQ(m_server.Command("find_member " + kAlice + " crowd00 crowd00@example.net Alice of the crowd"), "ok");
    ASSERT_EQ(m_alice->Command("ignore " + Crowd(7)), "ok");
    std::string expected = "ok " + std::to_string(IDS_FIND_MAXIMUM);
    for (int n = 1; n <= 41; ++n) {
        if (n != 7)
            expected += " " + Crowd(n);
    }
    EXPECT_EQ(m_alice->Command("find name CROWD"), expected) << "42 found, 40 listed";
    EXPECT_EQ(LastFind("code"), "0005");

    ASSERT_EQ(m_server.Command("find_refuse 5005"), "ok");
    const std::string refused = m_alice->Command("find name crowd");
    EXPECT_EQ(refused.rfind("error ", 0), 0U) << refused;
    EXPECT_GT(refused.size(), std::string("error ").size()) << "the member is told why";
}

// An unknown member and a casual contact become confirmed contacts and are
// told so (NotifyContactAction reaches bob); a confirmed contact is only
// said to be on the list already; alice cannot add herself.
TEST_F(PeopleDemoTest, FoundMembersBecomeConfirmedContactsAndAreTold)
{
    EXPECT_EQ(m_alice->Command("addfound " + kAlice + " alice Alice"), "ok nothing");
    EXPECT_EQ(m_alice->Command("contact " + kBob), "error none");

    EXPECT_EQ(m_alice->Command("addfound " + kBob + " bob Bob"), "ok added");
    EXPECT_EQ(m_alice->Command("contact " + kBob).substr(0, 12), "ok bob 0003 ");
    EXPECT_TRUE(WaitFor([&] { return Received(*m_bob, "NotifyContactAction") == 1; }));
    EXPECT_EQ(m_alice->Command("addfound " + kBob + " bob Bob"), "ok listed");

    const std::string casual = Crowd(3);
    ASSERT_EQ(m_alice->Command("casual " + casual + " crowd03"), "ok");
    EXPECT_EQ(m_alice->Command("contact " + casual).substr(0, 16), "ok crowd03 0004 ");
    EXPECT_EQ(m_alice->Command("addfound " + casual + " crowd03 Crowd"), "ok added");
    EXPECT_EQ(m_alice->Command("contact " + casual).substr(0, 16), "ok crowd03 0003 ");
    EXPECT_EQ(Received(*m_bob, "NotifyContactAction"), 1U) << "told once";
}

// The permissions of a contact: a newly granted album tells bob once
// (ShareNotify), granting it again tells him nothing new; a group is never
// told; every OK sends "AlbumUpdate" to the online contacts.
TEST_F(FriendsDemoTest, OnlyAnAlbumNewToAContactTellsHim)
{
    const std::string family = "A1B00000000000000000000000000012";
    const std::string group = "3A000000000000000000000000000001";
    ASSERT_EQ(m_alice->Command("mkalbum " + family + " private root Family"), "ok");

    ASSERT_EQ(m_alice->Command("permits contact " + kBob + " " + family), "ok");
    EXPECT_TRUE(WaitFor([&] { return Received(*m_bob, "AlbumUpdate") == 1; }));
    EXPECT_EQ(Received(*m_bob, "ShareNotify"), 1U);
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("album " + family) == "ok " + kAlice + " 0009 Family"; }))
        << "he may see it";

    ASSERT_EQ(m_alice->Command("permits contact " + kBob + " " + family), "ok");
    ASSERT_EQ(m_alice->Command("permits group " + group + " " + family), "ok");
    EXPECT_TRUE(WaitFor([&] { return Received(*m_bob, "AlbumUpdate") == 3; }));
    EXPECT_EQ(Received(*m_bob, "ShareNotify"), 1U);
}

// A new contact pane counts every contact offline until its presence is
// told: alice learns again where bob is.
void FriendsDemoTest::ToldBobIsOnline()
{
    ASSERT_EQ(m_alice->Command("identify " + kBob), "ok");
    ASSERT_TRUE(WaitFor([&] { return m_alice->Command("contact " + kBob) == "ok bob 0002 0001"; }));
}

// Alice's contact pane over bob's albums: the first opening of bob's row
// asks him once for his album list and shows its albums from the answer,
// each once, a sub-album below its album; opening the row again asks
// nothing. The adult album shows only in a pane made with
// "ShowAdultContent" 1.
TEST_F(FriendsDemoTest, TheFirstOpeningOfAContactAsksOnceForItsAlbums)
{
    ASSERT_EQ(m_bob->Command("mkalbum A1B00000000000000000000000000021 public root Trip"), "ok");
    ASSERT_EQ(m_bob->Command("mkalbum A1B00000000000000000000000000022 public A1B00000000000000000000000000021 Beach"),
              "ok");
    ASSERT_EQ(m_bob->Command("mkalbum A1B00000000000000000000000000023 public+adult root Night"), "ok");

    ASSERT_EQ(m_alice->Command("pane 0"), "ok");
    ToldBobIsOnline();
    EXPECT_EQ(m_alice->Command("expand " + kBob), "ok 1 Trip Trip/Beach");
    EXPECT_EQ(m_alice->Command("expand " + kBob), "ok 1 Trip Trip/Beach");
    EXPECT_EQ(Received(*m_bob, "GetAlbumInfoList"), 1U);

    ASSERT_EQ(m_alice->Command("pane 1"), "ok");
    ToldBobIsOnline();
    EXPECT_EQ(m_alice->Command("expand " + kBob), "ok 1 Night Trip Trip/Beach");
    EXPECT_EQ(Received(*m_bob, "GetAlbumInfoList"), 2U);
}

} // namespace
} // namespace tulk::test
