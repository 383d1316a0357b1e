// Two members' clients in processes of their own, contacts of each other,
// under the demo's test servers (scripts/demo-servers) as scripts/run starts
// them. The servers restart, or the network server forgets who is signed in,
// as a real network's do: each client finds out by itself (when its relay
// connection comes back, or by asking the server now and then), signs in
// again and both see each other online within a minute, without the member
// signing out.
#include "tests/app/services/SignInClientPair.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DemoServers.h"
#include "tests/support/PeerProgram.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tulk::test {
namespace {

// How soon both must see each other again once the servers are back: a
// loaded machine may take longer to restart the servers than the relay
// keeps trying, and then the periodic question brings them back.
constexpr auto kBackWithin = std::chrono::seconds(90);

class NetworkReturnRigTest : public ::testing::Test {
protected:
    // How often the clients ask the server whether it still knows them
    // ("RoutingServerPingFrequency", a minute by default): here after half a
    // minute, so that a relay connection that came back is what makes them
    // ask at once, and the periodic question is left for a relay that gave up
    // before the servers were back.
    virtual int CheckSeconds() const { return 30; }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartServers());
        m_alice = SignedIn(m_homeA, "alice", "wonderland");
        m_bob = SignedIn(m_homeB, "bob", "builder");
        ASSERT_NO_FATAL_FAILURE(SignInClientPair::Befriend(*m_alice, kAlice, "alice", *m_bob, kBob, "bob"));
    }

    void TearDown() override
    {
        for (auto* client : {&m_alice, &m_bob}) {
            if (*client) {
                EXPECT_TRUE((*client)->Stop());
            }
        }
        if (m_servers) {
            EXPECT_TRUE(m_servers->Stop());
        }
    }

    // The servers on the ports of their last start, with the network's state
    // (accounts, members) kept in their home but nobody signed in.
    void StartServers()
    {
        m_servers = std::make_unique<DemoServers>(m_serverHome.path());
        ASSERT_TRUE(m_servers->IsRunning());
    }

    void RestartServers()
    {
        ASSERT_TRUE(m_servers->Stop());
        m_servers.reset();
        ASSERT_NO_FATAL_FAILURE(StartServers());
    }

    // A member's client started in its home and signed in at the servers'
    // member directory of its user (on the plain port, as scripts/run saves it).
    std::unique_ptr<PeerProgram> SignedIn(const TempHome& home, const std::string& user, const std::string& password)
    {
        auto client = std::make_unique<PeerProgram>(
            std::vector<std::string>{BuildPath("SIGNIN_CLIENT"), m_servers->HttpUrl("/member/" + user + "/directory"),
                                     m_servers->CaPath(), user, password},
            std::vector<std::string>{"PROJECTTULK_HOME=" + home.path().string()});
        EXPECT_EQ(client->NextAnswer(), "READY");
        EXPECT_EQ(client->Command("set RoutingServerPingFrequency " + std::to_string(CheckSeconds())), "ok");
        EXPECT_EQ(client->Command("signin"), "ok 3");
        return client;
    }

    // Each sees the other online within the bound.
    void ExpectBothOnline()
    {
        const auto online = [](PeerProgram& client, const std::string& guid, const std::string& name) {
            return client.Command("contact " + guid) == "ok " + name + " 0002 0001";
        };
        const auto deadline = std::chrono::steady_clock::now() + kBackWithin;
        while (!(online(*m_alice, kBob, "bob") && online(*m_bob, kAlice, "alice")) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(m_alice->Command("contact " + kBob), "ok bob 0002 0001");
        EXPECT_EQ(m_bob->Command("contact " + kAlice), "ok alice 0002 0001");
    }

    TempHome m_serverHome{false};
    TempHome m_homeA{false};
    TempHome m_homeB{false};
    std::unique_ptr<DemoServers> m_servers;
    std::unique_ptr<PeerProgram> m_alice;
    std::unique_ptr<PeerProgram> m_bob;
};

// The router is killed and the servers restart under both clients, whose
// relay connections come back to the new router by themselves; bob then
// signs out and in. The new server knew neither as signed in: alice finds
// that out and signs in again, and each sees the other online.
TEST_F(NetworkReturnRigTest, AfterTheRouterIsKilledAndTheServersRestartBothSeeEachOtherOnline)
{
    ASSERT_EQ(::kill(m_servers->RouterPid(), SIGKILL), 0);
    ASSERT_NO_FATAL_FAILURE(RestartServers());
    ASSERT_EQ(m_bob->Command("signout"), "ok");
    ASSERT_EQ(m_bob->Command("signin"), "ok 3");
    ExpectBothOnline();
    // Alice was never signed out by hand: she signed in again by herself.
    EXPECT_FALSE(m_alice->Events("event START_AUTO_RECONNECT").empty());
}

// Alice signs out and ends her client, and the servers restart with her
// next start, as scripts/run does; bob's client stays. The new server knew
// bob as offline: he finds that out and signs in again, and both see each
// other online.
TEST_F(NetworkReturnRigTest, AfterAMemberAndTheServersRestartBothSeeEachOtherOnline)
{
    ASSERT_EQ(m_alice->Command("signout contacts"), "ok");
    ASSERT_TRUE(m_alice->Stop());
    ASSERT_NO_FATAL_FAILURE(RestartServers());
    m_alice = SignedIn(m_homeA, "alice", "wonderland");
    ExpectBothOnline();
    EXPECT_FALSE(m_bob->Events("event START_AUTO_RECONNECT").empty());
}

// The clients ask the server every ten seconds whether it still knows them.
class ServerForgetsRigTest : public NetworkReturnRigTest {
protected:
    int CheckSeconds() const override { return 10; }
};

// The network server forgets who is signed in, as a restarted one does,
// while the router and both relay connections stay; bob then signs out and
// in. Alice finds out by asking the server and signs in again, and each sees
// the other online.
TEST_F(ServerForgetsRigTest, AServerThatForgotTheSignInsIsToldAgainWithinTheCheck)
{
    ASSERT_EQ(m_servers->Command("forget_sign_ins"), "ok");
    ASSERT_EQ(m_bob->Command("signout"), "ok");
    ASSERT_EQ(m_bob->Command("signin"), "ok 3");
    ExpectBothOnline();
    EXPECT_FALSE(m_alice->Events("event START_AUTO_RECONNECT").empty());
}

} // namespace
} // namespace tulk::test
