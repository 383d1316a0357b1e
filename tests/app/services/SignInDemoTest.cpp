#include "tests/support/LoopbackServer.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/PeerProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace tulk::test {
namespace sign_in_demo_test {

const std::string kAlice = "A11CE000000000000000000000000001";
const std::string kBob = "B0B00000000000000000000000000002";

// The rig's router in a process of its own; its port, or 0.
std::unique_ptr<PeerProgram> StartRouter(unsigned& port)
{
    auto router = std::make_unique<PeerProgram>(std::vector<std::string>{BuildPath("PEER_ROUTER")}, std::vector<std::string>{});
    port = 0;
    if (std::sscanf(router->NextAnswer().c_str(), "READY %u", &port) != 1)
        port = 0;
    return router;
}

// The headless client signs in through the sign-in controller, handles what
// the server holds for it, reconnects when its router goes and comes back
// elsewhere, and signs out; its settings and database show each step.
TEST(SignInDemoTest, SignInActionsReconnectionAndSignOut)
{
    LoopbackServer server;
    ASSERT_TRUE(server.IsRunning());
    unsigned routerPort = 0;
    auto router = StartRouter(routerPort);
    ASSERT_NE(routerPort, 0u);
    ASSERT_EQ(server.Command("router " + std::to_string(routerPort)), "ok");
    TempHome home{false};
    PeerProgram client({BuildPath("SIGNIN_CLIENT"), server.HttpsUrl("/member/alice/directory"), server.CaPath(), "alice",
                        "wonderland"},
                       {"PROJECTTULK_HOME=" + home.path().string()});
    ASSERT_EQ(client.NextAnswer(), "READY");

    // Sign-in: directory, ClientLogin, the reply applied, the follow-up run.
    ASSERT_EQ(client.Command("signin"), "ok 3");
    EXPECT_EQ(client.Events("state "), (std::vector<std::string>{"state 1", "state 2", "state 3"}));
    EXPECT_EQ(client.Command("setting ClientGUID"), "ok " + kAlice);
    EXPECT_EQ(client.Command("setting OnlineStatus"), "ok 0001");
    EXPECT_EQ(client.Command("setting HomeProxyPort"), "ok " + std::to_string(routerPort));
    EXPECT_TRUE(client.WaitForEvents("event NS_STATUS_CHANGE 1"));
    // The follow-up asked for the user's own identity, which names them.
    EXPECT_TRUE(WaitFor([&] { return client.Command("setting ScreenName") == "ok alice"; }));

    // What the server holds: a relayed request, a server message to show, a
    // roster to fetch.
    ASSERT_EQ(server.Command("action relayed r1 " + kBob), "ok");
    ASSERT_EQ(server.Command("action urgent m1"), "ok");
    ASSERT_EQ(server.Command("action roster ro1"), "ok");
    ASSERT_EQ(client.Command("poll"), "ok");
    EXPECT_TRUE(WaitFor([&] { return client.Command("processed") == "ok m1 r1 ro1"; }));
    EXPECT_TRUE(WaitFor([&] {
        const std::string calls = client.Command("calls");
        return calls.find("peer request GetOnlineStatus from " + kBob + " at level 0") != std::string::npos &&
               calls.find("server message shown: Restart now") != std::string::npos &&
               calls.find("roster entry Cats") != std::string::npos && calls.find("roster expanded") != std::string::npos;
    }));
    // The next poll purges them on the server.
    ASSERT_EQ(client.Command("poll"), "ok");
    EXPECT_TRUE(WaitFor([&] { return server.Command("actions") == "none"; }));

    // The router shuts down and another takes its place: the client hears
    // its home proxy go, signs out, is asked to reconnect and signs in again.
    unsigned newPort = 0;
    auto newRouter = StartRouter(newPort);
    ASSERT_NE(newPort, 0u);
    ASSERT_EQ(server.Command("router " + std::to_string(newPort)), "ok");
    EXPECT_EQ(router->Command("close"), "ok");
    EXPECT_TRUE(client.WaitForEvents("event CO_ROUTING_SERVER_FAIL"));
    EXPECT_TRUE(client.WaitForEvents("event START_AUTO_RECONNECT"));
    EXPECT_TRUE(client.WaitForEvents("state 3", 2));
    EXPECT_TRUE(WaitFor([&] { return client.Command("setting OnlineStatus") == "ok 0001"; }));
    EXPECT_TRUE(WaitFor([&] { return client.Command("setting HomeProxyPort") == "ok " + std::to_string(newPort); }));

    EXPECT_TRUE(router->Stop());
    ASSERT_EQ(client.Command("signout"), "ok");
    EXPECT_EQ(client.Command("setting OnlineStatus"), "ok 0000");
    EXPECT_TRUE(client.Stop());
    EXPECT_TRUE(newRouter->Stop());
}

} // namespace sign_in_demo_test
} // namespace tulk::test
