#include "tests/app/services/SignInClientPair.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tulk::test {
namespace {

const std::string kTrip = "A1B00000000000000000000000000010"; // alice's public album
constexpr int kFiles = 50;

std::string FileOf(int i)
{
    const std::string number = std::to_string(i);
    return "F11E" + std::string(28 - number.size(), '0') + number;
}

// Alice's clients and bob's in processes of their own, signed in through
// the loopback server and the rig's router; bob's view of alice's album of
// 50 pictures takes its thumbnails from her as the program's views do.
class RemotePullRigTest : public SignInClientPair {
protected:
    RemotePullRigTest() : SignInClientPair(true) {}

    void SetUp() override
    {
        SignInClientPair::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_alice->Command("mkalbum " + kTrip + " public root Trip"), "ok");
        for (int i = 1; i <= kFiles; ++i)
            ASSERT_EQ(m_alice->Command("addfile " + kTrip + " " + FileOf(i)), "ok");
        ASSERT_EQ(m_bob->Command("listalbums " + kAlice + " flat"), "ok");
        ASSERT_TRUE(WaitFor([&] { return m_bob->Command("album " + kTrip) == "ok " + kAlice + " 0010 Trip"; }));
        ASSERT_EQ(m_bob->Command("openalbum " + kAlice + " " + kTrip), "ok");
        ASSERT_TRUE(WaitFor([&] { return m_bob->Command("thumbrows " + kTrip) == "ok 0 " + std::to_string(kFiles); }))
            << m_bob->Command("thumbrows " + kTrip) << ": bob knows alice's files, without thumbnails";
    }

    // The picture requests alice took from bob so far.
    std::size_t RequestsAtAlice()
    {
        const std::string calls = m_alice->Command("calls");
        const std::string request = "peer request RequestImage from " + kBob;
        std::size_t count = 0;
        for (std::size_t at = calls.find(request); at != std::string::npos; at = calls.find(request, at + 1))
            ++count;
        return count;
    }

    // Bob's view of the album asked, and alice holding every upload source:
    // two pulls are under way and wait for her, the third is queued.
    void ViewWhileAliceHolds()
    {
        ASSERT_EQ(m_alice->Command("hold"), "ok");
        ASSERT_EQ(m_bob->Command("view " + kTrip), "ok " + std::to_string(kFiles));
        ASSERT_TRUE(m_alice->WaitForEvents("held "));
        // Two pulls at once from bob's pool for her; the third waits.
        ASSERT_TRUE(WaitFor([&] { return RequestsAtAlice() == 2; })) << RequestsAtAlice();
        EXPECT_EQ(m_bob->Command("transfers").rfind("ok 0 ", 0), std::string::npos) << "bob's pulls wait";
    }
};

// Bob's view pulls the 50 thumbnails from alice in three requests (24, 24
// and 2), shows each and stores it in his thumbnail database; alice sends
// each as an unwatermarked thumbnail and keeps no history of them. The next
// view shows them all from what bob has and asks alice nothing.
TEST_F(RemotePullRigTest, AViewPullsInRequestsOf24AndTheNextAsksNothing)
{
    const std::string all = "ok " + std::to_string(kFiles) + " " + std::to_string(kFiles);
    ASSERT_EQ(m_bob->Command("view " + kTrip), "ok " + std::to_string(kFiles));
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("shown") == all; })) << m_bob->Command("shown");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("thumbrows " + kTrip) == all; }))
        << m_bob->Command("thumbrows " + kTrip);
    EXPECT_EQ(RequestsAtAlice(), 3u);
    EXPECT_TRUE(WaitFor([&] { return m_alice->Command("uploads") == "ok 50 0 0 0"; }))
        << m_alice->Command("uploads") << ": thumbnails only, none left active, none in the history";
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("transfers") == "ok 0 0"; })) << m_bob->Command("transfers");

    ASSERT_EQ(m_bob->Command("view " + kTrip), "ok " + std::to_string(kFiles));
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("shown") == all; }));
    EXPECT_EQ(RequestsAtAlice(), 3u) << "the second view asked alice";
    EXPECT_TRUE(m_bob->Events("log Transfer failure").empty());

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_alice->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// Alice dies while bob's pulls wait for her: once their time is up (bob's
// clock moved), each fails with the log line, no download stays, and bob
// goes on: he signs out and ends cleanly.
TEST_F(RemotePullRigTest, AnOwnerKilledMidPullFailsThePullsAndBobGoesOn)
{
    ViewWhileAliceHolds();
    m_alice->Kill();
    // The third pull asks only when one of the two before has ended.
    EXPECT_TRUE(WaitFor([&] {
        return m_bob->Command("advance 30") == "ok" && m_bob->Command("transfers") == "ok 0 0";
    })) << m_bob->Command("transfers");
    EXPECT_FALSE(m_bob->Events("log Transfer failure: timed out").empty());
    EXPECT_EQ(m_bob->Command("shown"), "ok 0 " + std::to_string(kFiles));
    EXPECT_EQ(m_bob->Command("thumbrows " + kTrip), "ok 0 " + std::to_string(kFiles));
    EXPECT_EQ(m_bob->Command("signout"), "ok");
    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_router->Stop());
}

// Bob signs out while two pulls wait for alice and a third is queued: the
// sign-out returns, the running pulls' downloads are cancelled and the
// queued one never asks. (Alice, still holding, is killed with the test.)
TEST_F(RemotePullRigTest, SignOutWithPullsWaitingFreesThem)
{
    ViewWhileAliceHolds();
    EXPECT_EQ(m_bob->Command("signout"), "ok");
    EXPECT_TRUE(WaitFor([&] { return m_bob->Command("transfers") == "ok 0 0"; })) << m_bob->Command("transfers");
    EXPECT_EQ(RequestsAtAlice(), 2u) << "the queued pull asked";
    EXPECT_TRUE(m_bob->Events("log Transfer failure").empty());
    EXPECT_EQ(m_bob->Command("shown"), "ok 0 " + std::to_string(kFiles));
    EXPECT_EQ(m_bob->Command("view " + kTrip), "ok " + std::to_string(kFiles));
    EXPECT_EQ(RequestsAtAlice(), 2u) << "a view after the sign-out pulled";

    EXPECT_TRUE(m_bob->Stop());
    EXPECT_TRUE(m_router->Stop());
}

} // namespace
} // namespace tulk::test
