#include "tests/support/LoopbackServer.h"
#include "tests/support/PeerProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <memory>
#include <string>

namespace tulk::test {
namespace {

const std::string kAlice = "A11CE000000000000000000000000001";
const std::string kBob = "B0B00000000000000000000000000002";
const std::string kHolidays = "A1B00000000000000000000000000001"; // public, top level
const std::string kBeach = "A1B00000000000000000000000000002";    // public, inside kHolidays
const std::string kFamily = "A1B00000000000000000000000000003";   // private, granted to bob
const std::string kShells = "A1B00000000000000000000000000004";   // public, made between the two lists
const std::string kSurf = "F11E0000000000000000000000000001";     // in kBeach
const std::string kBaby = "F11E0000000000000000000000000002";     // in kFamily

// Two headless clients signed in through the loopback server and the rig's
// router, each in a home of its own.
class PeerAlbumDemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.IsRunning());
        m_router = std::make_unique<PeerProgram>(std::vector<std::string>{TULK_PEER_ROUTER},
                                                 std::vector<std::string>{});
        unsigned port = 0;
        ASSERT_EQ(std::sscanf(m_router->NextAnswer().c_str(), "READY %u", &port), 1);
        ASSERT_EQ(m_server.Command("router " + std::to_string(port)), "ok");
        m_alice = Client(m_homeA, "alice", "wonderland");
        m_bob = Client(m_homeB, "bob", "builder");
        ASSERT_EQ(m_alice->NextAnswer(), "READY");
        ASSERT_EQ(m_bob->NextAnswer(), "READY");
        ASSERT_EQ(m_alice->Command("signin"), "ok 3");
        ASSERT_EQ(m_bob->Command("signin"), "ok 3");
    }

    std::unique_ptr<PeerProgram> Client(const TempHome& home, const std::string& user, const std::string& password)
    {
        return std::make_unique<PeerProgram>(
            std::vector<std::string>{TULK_SIGNIN_CLIENT, m_server.HttpsUrl("/member/" + user + "/directory"),
                                     m_server.CaPath(), user, password},
            std::vector<std::string>{"PROJECTTULK_HOME=" + home.path().string()});
    }

    // Every process ends with status 0.
    void StopAll()
    {
        EXPECT_TRUE(m_bob->Stop());
        EXPECT_TRUE(m_alice->Stop());
        EXPECT_TRUE(m_router->Stop());
    }

    LoopbackServer m_server;
    TempHome m_homeA{false};
    TempHome m_homeB{false};
    std::unique_ptr<PeerProgram> m_router;
    std::unique_ptr<PeerProgram> m_alice;
    std::unique_ptr<PeerProgram> m_bob;
};

// Bob lists alice's albums flat and nested, opens a public and a private
// one and asks for a picture, each answer landing in his database; alice
// takes back his access to her private album and tells her contacts, and
// bob's copy of it goes.
TEST_F(PeerAlbumDemoTest, AContactListsAlbumsAndLosesARevokedOne)
{
    ASSERT_EQ(m_alice->Command("addcontact " + kBob), "ok");
    ASSERT_EQ(m_bob->Command("addcontact " + kAlice), "ok");
    ASSERT_EQ(m_alice->Command("identify " + kBob), "ok");
    ASSERT_EQ(m_bob->Command("identify " + kAlice), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("contact " + kBob) == "ok bob 0002 0001"; }));
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("contact " + kAlice) == "ok alice 0002 0001"; }));
    ASSERT_EQ(m_alice->Command("mkalbum " + kHolidays + " public root Holidays"), "ok");
    ASSERT_EQ(m_alice->Command("mkalbum " + kBeach + " public " + kHolidays + " Beach"), "ok");
    ASSERT_EQ(m_alice->Command("mkalbum " + kFamily + " private root Family"), "ok");
    ASSERT_EQ(m_alice->Command("permit " + kFamily + " " + kBob), "ok");
    ASSERT_EQ(m_alice->Command("addfile " + kBeach + " " + kSurf), "ok");
    ASSERT_EQ(m_alice->Command("addfile " + kFamily + " " + kBaby), "ok");
    EXPECT_EQ(m_alice->Command("album " + kFamily), "ok " + kAlice + " 0003 Family");
    EXPECT_EQ(m_bob->Command("album " + kHolidays), "error none");

    ASSERT_EQ(m_bob->Command("listalbums " + kAlice + " flat"), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("album " + kBeach) == "ok " + kAlice + " 0010 Beach"; }));
    EXPECT_EQ(m_bob->Command("album " + kHolidays), "ok " + kAlice + " 0010 Holidays");
    EXPECT_EQ(m_bob->Command("album " + kFamily), "ok " + kAlice + " 0009 Family");

    // A sub-album made since reaches bob through the nested list.
    ASSERT_EQ(m_alice->Command("mkalbum " + kShells + " public " + kBeach + " Shells"), "ok");
    ASSERT_EQ(m_bob->Command("listalbums " + kAlice + " nested"), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("album " + kShells) == "ok " + kAlice + " 0010 Shells"; }));
    EXPECT_EQ(m_bob->Command("album " + kBeach), "ok " + kAlice + " 0010 Beach");

    // Opening a public and a private album brings their files.
    EXPECT_EQ(m_bob->Command("files " + kBeach), "ok");
    ASSERT_EQ(m_bob->Command("openalbum " + kAlice + " " + kBeach), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("files " + kBeach) == "ok " + kSurf; }));
    ASSERT_EQ(m_bob->Command("openalbum " + kAlice + " " + kFamily), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("files " + kFamily) == "ok " + kBaby; }));

    // Bob asks for a picture of the private album, signed: alice's side
    // takes the request as his.
    ASSERT_EQ(m_bob->Command("pull " + kAlice + " " + kBaby), "ok");
    EXPECT_TRUE(WaitFor([&] {
        return m_alice->Command("calls").find("peer request RequestImage from " + kBob + " at level 0")
               != std::string::npos;
    }));

    ASSERT_EQ(m_alice->Command("revoke " + kFamily), "ok");
    ASSERT_EQ(m_alice->Command("notify"), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("album " + kFamily) == "error none"; }));
    EXPECT_EQ(m_bob->Command("album " + kHolidays), "ok " + kAlice + " 0010 Holidays") << "the public ones stay";
    StopAll();
}

} // namespace
} // namespace tulk::test
