// Two members' clients in processes of their own, contacts of each other,
// homed at the rig's router, which stalls (stopped, as a router blocked on a
// full pipe is) or restarts under them. Neither member signs out: each
// client notices its home proxy is lost, signs in again by itself and meets
// the other again once the router answers.
#include "tests/app/services/SignInClientPair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace tulk::test {
namespace {

// A stalled router is noticed by its silence, over two keep-alive periods:
// the waits for it are bounded further than the tests' usual bound.
template <class Condition>
bool WaitLong(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(6);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

class RouterOutageRigTest : public SignInClientPair {
protected:
    RouterOutageRigTest() : SignInClientPair(true) {}

    static void ExpectRequestReaches(PeerProgram& from, const std::string& fromGuid, PeerProgram& to,
                                     const std::string& toGuid)
    {
        const std::size_t before = PeerRequestsFrom(to, "GetAlbumInfoList", fromGuid);
        ASSERT_EQ(from.Command("listalbums " + toGuid), "ok");
        EXPECT_TRUE(WaitFor([&] { return PeerRequestsFrom(to, "GetAlbumInfoList", fromGuid) > before; }))
            << to.Command("calls");
    }

    // Each sees the other online again, and a request of each reaches the
    // other; with `signedInAgain` each client got there by signing in again
    // by itself, else without.
    void ExpectTogetherAgain(bool signedInAgain)
    {
        EXPECT_TRUE(WaitLong([&] { return m_alice->Command("contact " + kBob) == "ok bob 0002 0001"; }))
            << m_alice->Command("contact " + kBob);
        EXPECT_TRUE(WaitLong([&] { return m_bob->Command("contact " + kAlice) == "ok alice 0002 0001"; }))
            << m_bob->Command("contact " + kAlice);
        ExpectRequestReaches(*m_alice, kAlice, *m_bob, kBob);
        ExpectRequestReaches(*m_bob, kBob, *m_alice, kAlice);
        // Nobody signed out.
        for (PeerProgram* client : {m_alice.get(), m_bob.get()})
            EXPECT_EQ(client->Events("event START_AUTO_RECONNECT").empty(), !signedInAgain);
    }
};

// The router stops for longer than its keep-alive allows; requests meanwhile
// time out and each member drops the other. Once it answers again both are
// back together, without a sign-out.
TEST_F(RouterOutageRigTest, AStalledRouterThatResumesCostsNoSignOut)
{
    ASSERT_EQ(::kill(m_router->GetPid(), SIGSTOP), 0);
    ASSERT_EQ(m_bob->Command("listalbums " + kAlice), "ok");
    ASSERT_EQ(m_alice->Command("listalbums " + kBob), "ok");
    // Each client gives its silent home proxy up and starts signing in
    // again; the attempts cannot end while the router is stopped.
    EXPECT_TRUE(WaitLong([&] {
        return !m_alice->Events("event CO_ROUTING_SERVER_FAIL").empty() &&
               !m_bob->Events("event CO_ROUTING_SERVER_FAIL").empty();
    }));
    ASSERT_EQ(::kill(m_router->GetPid(), SIGCONT), 0);
    ExpectTogetherAgain(true);
}

// The router stops long enough that each member's request and then its
// probe of the other go unanswered, so each drops the other, but answers
// again before either gives it up: each asks the dropped contact again and
// both are back together, without a sign-out or a new sign-in.
TEST_F(RouterOutageRigTest, ContactsDroppedDuringAStallAreBackWhenTheRouterAnswersAgain)
{
    ASSERT_EQ(::kill(m_router->GetPid(), SIGSTOP), 0);
    ASSERT_EQ(m_bob->Command("listalbums " + kAlice), "ok");
    ASSERT_EQ(m_alice->Command("listalbums " + kBob), "ok");
    const auto dropped = [&] {
        return m_alice->Command("contact " + kBob) == "ok bob 0002 0000"
            && m_bob->Command("contact " + kAlice) == "ok alice 0002 0000";
    };
    const bool bothDropped = WaitLong(dropped);
    ASSERT_EQ(::kill(m_router->GetPid(), SIGCONT), 0);
    ASSERT_TRUE(bothDropped);
    ASSERT_TRUE(m_alice->Events("event CO_ROUTING_SERVER_FAIL").empty());
    ASSERT_TRUE(m_bob->Events("event CO_ROUTING_SERVER_FAIL").empty());
    ExpectTogetherAgain(false);
}

// The router ends and a new one starts, on a port of its own: each client
// retries the old one, gives it up, signs in again and is homed at the new.
TEST_F(RouterOutageRigTest, ARestartedRouterCostsNoSignOut)
{
    m_router->Kill();
    m_router = std::make_unique<PeerProgram>(std::vector<std::string>{BuildPath("PEER_ROUTER")},
                                             std::vector<std::string>{});
    unsigned port = 0;
    ASSERT_EQ(std::sscanf(m_router->NextAnswer().c_str(), "READY %u", &port), 1);
    ASSERT_EQ(m_server.Command("router " + std::to_string(port)), "ok");
    EXPECT_TRUE(WaitLong([&] {
        return !m_alice->Events("event CO_ROUTING_SERVER_FAIL").empty() &&
               !m_bob->Events("event CO_ROUTING_SERVER_FAIL").empty();
    }));
    ExpectTogetherAgain(true);
}

} // namespace
} // namespace tulk::test
