// The demo that scripts/run starts keeps the client on the loopback network:
// its local discovery broadcasts to a loopback port, its gateway search
// asks the test server's fake gateway and its listeners are on 127.0.0.1.
// Inside the tests' loopback-only network namespace a send anywhere else
// fails and the client logs it.
#include "app/SystemPresence.h"
#include "platform/AppFolders.h"
#include "tests/app/ProgramInstance.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PeerProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using tulk::test::LoopbackServer;
using tulk::test::PeerProgram;
using tulk::test::FreeLoopbackPort;
using tulk::test::ProgramInstance;
using tulk::test::ReadTextFile;
using tulk::test::TempHome;
using tulk::test::WaitFor;

// Whether a socket of the type can take the port on 127.0.0.2: it cannot
// while another listens on the port of every interface.
bool CanBindBesideLoopback(int type, unsigned port)
{
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

TEST(DemoConfinementTest, TheDemoClientSendsToLoopbackAddressesOnly)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const TempHome home;
    LoopbackServer server;
    ASSERT_TRUE(server.IsRunning());
    PeerProgram router({tulk::test::BuildPath("PEER_ROUTER")}, {});
    unsigned routerPort = 0;
    ASSERT_EQ(std::sscanf(router.NextAnswer().c_str(), "READY %u", &routerPort), 1);
    ASSERT_EQ(server.Command("router " + std::to_string(routerPort)), "ok");
    ASSERT_EQ(server.Command("member_scheme http"), "ok");

    const unsigned discoveryPort = FreeLoopbackPort();
    ASSERT_NE(discoveryPort, 0u);
    const std::string broadcast = "127.0.0.1:" + std::to_string(discoveryPort);
    {
        ProgramInstance demoHome(home.path() / "demo-home.log",
                                 {"--gateway", server.HttpUrl("/upnp/rootDesc.xml"), "--discovery", broadcast,
                                  "--listen", "127.0.0.1", server.HttpUrl("/member/alice/directory"), "alice", "wonderland",
                                  "A11CE000000000000000000000000001"},
                                 tulk::test::BuildPath("DEMO_HOME"));
        ASSERT_EQ(demoHome.Wait(), 0) << ReadTextFile(home.path() / "demo-home.log");
    }

    const auto logPath = home.path() / "client.log";
    ProgramInstance client(logPath, {});
    // Signed in: the switchboard listens and local discovery has started.
    ASSERT_TRUE(WaitFor([&] {
        const std::string log = ReadTextFile(logPath);
        return log.find("Created Switchboard listener") != std::string::npos &&
               log.find("Local discovery on port") != std::string::npos;
    })) << ReadTextFile(logPath);
    // The peers' listener and local discovery are on 127.0.0.1 alone.
    unsigned listenPort = 0;
    {
        const std::string log = ReadTextFile(logPath);
        const std::size_t line = log.find("Created Switchboard listener on ");
        ASSERT_EQ(std::sscanf(log.c_str() + line, "Created Switchboard listener on 127.0.0.1 port: %u", &listenPort), 1)
            << log;
    }
    EXPECT_TRUE(CanBindBesideLoopback(SOCK_STREAM, listenPort));
    EXPECT_TRUE(CanBindBesideLoopback(SOCK_DGRAM, discoveryPort));
    ASSERT_TRUE(SystemPresence(platform::ConfigFolder().string()).SendExitRequest());
    // The broadcasts end with the program, so their failures are in the log.
    const std::optional<int> status = client.Wait();
    const std::string log = ReadTextFile(logPath);
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("broadcasting to " + broadcast), std::string::npos) << log;
    EXPECT_EQ(log.find("Local discovery could not send"), std::string::npos) << log;
    EXPECT_EQ(log.find("Searching the local network for a UPnP gateway"), std::string::npos) << log;
}

} // namespace
