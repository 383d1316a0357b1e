#include "tests/app/services/SignInClientPair.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace tulk::test {
namespace {

const std::string kCarol = "CA401000000000000000000000000003";
const std::string kTrip = "A1B00000000000000000000000000011";   // public
const std::string kFamily = "A1B00000000000000000000000000012"; // private, granted to nobody at first

// Alice, bob and carol in processes of their own over the album client,
// alice a contact of both others.
class AlbumContactsDemoTest : public SignInClientPair {
protected:
    AlbumContactsDemoTest() : SignInClientPair(true, "ALBUM_CLIENT") {}

    void SetUp() override
    {
        SignInClientPair::SetUp();
        if (HasFatalFailure())
            return;
        m_carol = Client(m_homeC, "carol", "singer");
        ASSERT_EQ(m_carol->NextAnswer(), "READY");
        ASSERT_EQ(m_carol->Command("signin"), "ok 3");
        Befriend(*m_alice, kAlice, "alice", *m_carol, kCarol, "carol");
    }

    // How often the client was sent the peer request by alice.
    static std::size_t Received(PeerProgram& client, const std::string& request)
    {
        return PeerRequestsFrom(client, request, kAlice);
    }

    TempHome m_homeC{false};
    std::unique_ptr<PeerProgram> m_carol;
};

// Adding bob to a private album's access list tells bob alone ("ShareNotify")
// and no contact hears "AlbumUpdate" of it; renaming an album then sends
// "AlbumUpdate" to every online contact, and bob, asking for alice's albums
// again, has the new name.
TEST_F(AlbumContactsDemoTest, APermitTellsOnlyTheNewContactAndARenameTellsEveryOnlineContact)
{
    ASSERT_EQ(m_alice->Command("mkalbum " + kTrip + " public root Trip"), "ok");
    ASSERT_EQ(m_alice->Command("mkalbum " + kFamily + " private root Family"), "ok");

    ASSERT_EQ(m_alice->Command("permitone " + kFamily + " " + kBob), "ok");
    EXPECT_TRUE(WaitFor([&] { return Received(*m_bob, "ShareNotify") > 0; }));

    ASSERT_EQ(m_alice->Command("rename " + kTrip + " Summer trip"), "ok");
    EXPECT_EQ(m_alice->Command("album " + kTrip), "ok " + kAlice + " 0002 Summer trip");
    EXPECT_TRUE(WaitFor([&] { return Received(*m_bob, "AlbumUpdate") > 0; }));
    EXPECT_TRUE(WaitFor([&] { return Received(*m_carol, "AlbumUpdate") > 0; }));
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("album " + kTrip) == "ok " + kAlice + " 0010 Summer trip"; }));
    EXPECT_EQ(m_bob->Command("album " + kFamily), "ok " + kAlice + " 0009 Family") << "granted to him";
    // Alice's sends to carol go in order: what the permit told her would
    // have come before the rename's notice.
    EXPECT_EQ(Received(*m_carol, "ShareNotify"), 0U);
    EXPECT_EQ(Received(*m_bob, "ShareNotify"), 1U);
    EXPECT_EQ(Received(*m_bob, "AlbumUpdate"), 1U) << "the permit sent none";
    EXPECT_EQ(Received(*m_carol, "AlbumUpdate"), 1U) << "the permit sent none";

    EXPECT_TRUE(m_carol->Stop());
    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

} // namespace
} // namespace tulk::test
