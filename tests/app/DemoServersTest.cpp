// The demo's test servers as scripts/run starts them (scripts/demo-servers),
// under members' clients in processes of their own: the router routes on
// however much it logs, and a second start of the servers meets the network
// as the members left it, on the ports it left.
#include "tests/support/DemoServers.h"
#include "tests/app/ProgramInstance.h"
#include "tests/app/services/SignInClientPair.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/PeerProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tulk::test {
namespace {

namespace fs = std::filesystem;

// A member's client of the given build path, signed in at the servers'
// member directory of its user, in a home of its own.
std::unique_ptr<PeerProgram> Client(const char* program, DemoServers& servers, const TempHome& home,
                                    const std::string& user, const std::string& password)
{
    auto client = std::make_unique<PeerProgram>(
        std::vector<std::string>{BuildPath(program), servers.HttpsUrl("/member/" + user + "/directory"),
                                 servers.CaPath(), user, password},
        std::vector<std::string>{"PROJECTTULK_HOME=" + home.path().string()});
    EXPECT_EQ(client->NextAnswer(), "READY");
    return client;
}

// Each message from alice to bob and his reply pass the router, which logs
// both: far more than a pipe holds (64 KiB) that the launcher would read
// only up to the router's READY line. Every request arrives and every reply
// comes back.
TEST(DemoServersTest, TheRouterRoutesTwoThousandPacketsWhateverItLogs)
{
    const TempHome home(false);
    const TempHome homeA(false);
    const TempHome homeB(false);
    DemoServers servers(home.path());
    ASSERT_TRUE(servers.IsRunning());
    const auto alice = Client("PEER_CLIENT", servers, homeA, "alice", "wonderland");
    const auto bob = Client("PEER_CLIENT", servers, homeB, "bob", "builder");
    ASSERT_EQ(alice->Command("signin").rfind("ok " + kAlice, 0), 0u);
    ASSERT_EQ(bob->Command("signin").rfind("ok " + kBob, 0), 0u);
    ASSERT_EQ(alice->Command("identify " + kBob), "ok 0001");
    ASSERT_EQ(bob->Command("identify " + kAlice), "ok 0001");

    constexpr int kMessages = 1000; // each one there and its reply back
    for (int i = 0; i < kMessages; ++i)
        ASSERT_EQ(alice->Command("send " + kBob + " 600 0 note " + std::to_string(i)).rfind("ok ", 0), 0u) << i;
    EXPECT_TRUE(alice->WaitForEvents("reply " + kBob, kMessages)) << alice->Events("reply " + kBob).size();
    // Bob's lines are read from his own output: the last request's line may be
    // read after alice's line of the reply it caused.
    EXPECT_TRUE(bob->WaitForEvents("request " + kAlice, kMessages)) << bob->Events("request " + kAlice).size();
    EXPECT_GT(fs::file_size(servers.Folder() / "router.log"), 4u * 65536u);
    EXPECT_TRUE(alice->Stop());
    EXPECT_TRUE(bob->Stop());
    EXPECT_TRUE(servers.Stop());
}

// Alice chooses an alias in her Options and makes a public album; the
// servers stop, as they do at the end of scripts/run. At the next start the
// network gives bob the alias she chose, and he finds her picture.
TEST(DemoServersTest, ASecondStartMeetsTheNetworkAsTheMembersLeftIt)
{
    const TempHome home(false);
    const TempHome homeA(false);
    const TempHome homeB(false);
    const fs::path harbour = homeA.path() / "Harbour";
    fs::create_directories(harbour);
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(Qt::darkBlue));
    ASSERT_TRUE(picture.save(QString::fromStdString((harbour / "boat.jpg").string()), "JPG"));
    {
        DemoServers servers(home.path());
        ASSERT_TRUE(servers.IsRunning());
        const auto alice = Client("ROAD_CLIENT", servers, homeA, "alice", "wonderland");
        ASSERT_EQ(alice->Command("signin"), "ok 3");
        // A sign-in's own identity answer that lands after the alias is set
        // would put the member's name back before it is sent as the alias.
        SignInClientPair::AwaitOwnAnswers(*alice, kAlice);
        ASSERT_EQ(alice->Command("setalias Alicia"), "ok options upload");
        ASSERT_EQ(alice->Command("scan " + harbour.string() + " public"), "ok scan-options scan-progress");
        ASSERT_TRUE(WaitFor([&] { return servers.Command("public_files " + kAlice).rfind("1 ", 0) == 0; }))
            << servers.Command("public_files " + kAlice);
        EXPECT_TRUE(alice->Stop());
        EXPECT_TRUE(servers.Stop());
    }
    const fs::path state = home.path() / "test-servers" / "state" / "network.json";
    ASSERT_TRUE(fs::exists(state));
    const auto stateText = [&state] {
        std::ifstream in(state);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    DemoServers servers(home.path());
    ASSERT_TRUE(servers.IsRunning());
    const auto bob = Client("ROAD_CLIENT", servers, homeB, "bob", "builder");
    ASSERT_EQ(bob->Command("signin"), "ok 3");
    ASSERT_EQ(bob->Command("addcontact " + kAlice), "ok");
    ASSERT_EQ(bob->Command("identify " + kAlice), "ok");
    EXPECT_TRUE(WaitFor([&] { return bob->Command("aliasof " + kAlice) == "ok Alicia"; }))
        << bob->Command("aliasof " + kAlice) << "\nThe servers' state:\n" << stateText();
    ASSERT_EQ(bob->Command("search net harbour"), "ok");
    std::string found;
    EXPECT_TRUE(WaitFor([&] {
        found = bob->Command("found harbour - Project Tulk Network");
        return found.rfind("ok 1 ", 0) == 0;
    })) << found;
    EXPECT_TRUE(bob->Stop());
    EXPECT_TRUE(servers.Stop());
}

// A listening socket on 127.0.0.1 that holds a port while it lives.
class HeldPort {
public:
    explicit HeldPort(unsigned port) : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        const int on = 1;
        (void)::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        m_held = ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(m_socket, 1) == 0;
    }
    ~HeldPort() { ::close(m_socket); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    bool IsHeld() const { return m_held; }

private:
    int m_socket;
    bool m_held = false;
};

// A second member saves the servers' address in his home: every start of
// the servers is on the ports of the last one, so the address stays good.
// Only a port that something else took meanwhile changes, to a free one, and
// the start after that keeps the new one.
TEST(DemoServersTest, TheServersStartOnTheirLastPortsUnlessOneIsTaken)
{
    const TempHome home(false);
    const auto ports = [](const DemoServers& servers) {
        return std::array<unsigned, 3>{servers.HttpPort(), servers.HttpsPort(), servers.RouterPort()};
    };
    std::array<unsigned, 3> first{};
    {
        DemoServers servers(home.path());
        ASSERT_TRUE(servers.IsRunning());
        first = ports(servers);
        EXPECT_TRUE(servers.Stop());
    }
    {
        DemoServers servers(home.path());
        ASSERT_TRUE(servers.IsRunning());
        EXPECT_EQ(ports(servers), first);
        EXPECT_TRUE(servers.Stop());
    }
    std::array<unsigned, 3> moved{};
    {
        const HeldPort taken(first[0]);
        ASSERT_TRUE(taken.IsHeld());
        DemoServers servers(home.path());
        ASSERT_TRUE(servers.IsRunning());
        moved = ports(servers);
        EXPECT_NE(moved[0], first[0]);
        EXPECT_NE(moved[0], 0u);
        EXPECT_EQ(moved[1], first[1]);
        EXPECT_EQ(moved[2], first[2]);
        EXPECT_TRUE(servers.Stop());
    }
    DemoServers servers(home.path());
    ASSERT_TRUE(servers.IsRunning());
    EXPECT_EQ(ports(servers), moved);
    EXPECT_TRUE(servers.Stop());
}

} // namespace
} // namespace tulk::test
