#include "relay/Switchboard.h"
#include "tests/support/PeerRig.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tulk::test {
namespace peer_process_test {

const std::string kAlice = PeerRig::kAlice;
const std::string kBob = PeerRig::kBob;

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A UDP port nobody uses now.
std::uint16_t FreeUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// Two members' clients in processes of their own, signed in through the
// router, each knowing the other as behind it.
class PeerProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rig = std::make_unique<PeerRig>();
        ASSERT_TRUE(m_rig->IsRunning()) << "the peer rig did not start";
        ASSERT_EQ(A().Command("signin").rfind("ok " + kAlice + " ", 0), 0u);
        const std::string signedIn = B().Command("signin");
        ASSERT_EQ(signedIn.rfind("ok " + kBob + " ", 0), 0u) << signedIn;
        m_portB = signedIn.substr(signedIn.rfind(' ') + 1);
        ASSERT_EQ(A().Command("identify " + kBob), "ok 0001");
        ASSERT_EQ(B().Command("identify " + kAlice), "ok 0001");
    }

    void TearDown() override
    {
        if (m_rig) {
            EXPECT_TRUE(m_rig->Stop()) << "a program of the rig did not end cleanly";
        }
    }

    LoopbackServer& Server() { return m_rig->Server(); }
    PeerProgram& A() { return m_rig->A(); }
    PeerProgram& B() { return m_rig->B(); }

    std::unique_ptr<PeerRig> m_rig;
    std::string m_portB;
};

TEST_F(PeerProcessTest, SignedQueryCrossesTheRouterAndTheStoredKeyDecidesItsStatus)
{
    struct Case {
        const char* identity;
        int status;
    };
    const Case cases[] = {{"router", 0}, {"wrongkey", 1}, {"nokey", 2}};
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        ASSERT_EQ(Server().Command(std::string("identity ") + c.identity), "ok");
        ASSERT_EQ(B().Command("identify " + kAlice), "ok 0001");
        ASSERT_EQ(A().Command("send " + kBob + " 30 0").rfind("ok ", 0), 0u);
        ++sent;
        // Delivered whatever the signature status, and answered.
        ASSERT_TRUE(B().WaitForEvents("request " + kAlice, sent));
        EXPECT_EQ(B().Events("request " + kAlice).back(),
                  "request " + kAlice + " " + std::to_string(c.status) + " GetOnlineStatus");
        ASSERT_TRUE(A().WaitForEvents("reply " + kBob, sent));
        EXPECT_EQ(A().Events("reply " + kBob).back(), "reply " + kBob + " 0 GetOnlineStatusResponse 0001");
    }
}

TEST_F(PeerProcessTest, DirectRouteIsOpenedAndCarriesLaterMessages)
{
    ASSERT_EQ(Server().Command("identity direct"), "ok");
    ASSERT_EQ(A().Command("identify " + kBob), "ok 0001");
    ASSERT_EQ(A().Command("send " + kBob + " 30 0").rfind("ok ", 0), 0u);
    ASSERT_TRUE(A().WaitForEvents("reply " + kBob));
    // A connection of route priority 1 to B's own port, open.
    EXPECT_TRUE(WaitFor(
        [&] { return (A().Command("connections") + " ").find(" " + m_portB + "/1/4 ") != std::string::npos; }));

    // Without the router only the direct connection reaches B.
    m_rig->Router().Kill();
    ASSERT_EQ(A().Command("send " + kBob + " 30 0").rfind("ok ", 0), 0u);
    ASSERT_TRUE(A().WaitForEvents("reply " + kBob, 2));
    EXPECT_EQ(B().Events("request " + kAlice).size(), 2u);
}

TEST_F(PeerProcessTest, QueryToAKilledPeerFailsAtTheFirstPassAfterItsTimeOut)
{
    B().Kill();
    ASSERT_EQ(A().Command("send " + kBob + " 10 0").rfind("ok ", 0), 0u);
    // The timer passes every 4 s: the one at 8 s finds the query younger
    // than its 10 s, the one at 12 s ends it.
    ASSERT_EQ(A().Command("advance 8"), "ok");
    EXPECT_TRUE(A().Events("failure").empty());
    ASSERT_EQ(A().Command("advance 4"), "ok");
    EXPECT_EQ(A().Events("failure"), std::vector<std::string>{"failure " + kBob + " 38"});

    // The probe sent then waits its 60 s; B then counts as offline.
    ASSERT_EQ(A().Command("advance 60"), "ok");
    EXPECT_EQ(A().Command("status " + kBob), "ok 0001");
    ASSERT_EQ(A().Command("advance 4"), "ok");
    EXPECT_EQ(A().Command("status " + kBob), "ok 0000");
    EXPECT_EQ(A().Events("log Timeout query failed.  Dropping bob.").size(), 1u);
    EXPECT_EQ(A().Events("failure").size(), 1u);
}

TEST_F(PeerProcessTest, UnansweredMessageReachesThePeerAsAServerAction)
{
    ASSERT_EQ(B().Command("signout"), "ok");
    const std::string sent = A().Command("send " + kBob + " 5 1 see you at eight");
    ASSERT_EQ(sent.rfind("ok ", 0), 0u) << sent;
    ASSERT_EQ(A().Command("advance 8"), "ok");
    EXPECT_EQ(A().Events("relayed"), std::vector<std::string>{"relayed " + kBob});
    EXPECT_TRUE(A().Events("failure").empty());

    ASSERT_EQ(B().Command("signin").rfind("ok ", 0), 0u);
    // The relay runs on A's server pool: B finds the action once it ran.
    ASSERT_TRUE(WaitFor([&] { return B().Command("actions") == "ok 1"; }));
    const std::vector<std::string> actions = B().Events("action ");
    ASSERT_FALSE(actions.empty());
    // The action's data is the XML text A sent, from A.
    EXPECT_EQ(actions.back(), "action action-1 3 " + kAlice + " " + sent.substr(3));
    ASSERT_EQ(B().Command("purge action-1"), "ok");
    EXPECT_EQ(B().Command("actions"), "ok 0");
}

TEST_F(PeerProcessTest, LostRouterIsReportedOnceAfterTheReconnectsGiveUp)
{
    m_rig->Router().Kill();
    // Each failed reconnect is reported by the relay's socket thread, in
    // real time: the clock moves until the report came, bounded in real time.
    int advanced = 0;
    ASSERT_TRUE(WaitFor([&] {
        if (!A().Events("proxyerror").empty())
            return true;
        EXPECT_EQ(A().Command("advance 4"), "ok");
        advanced += 4;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return false;
    })) << Joined(A().Events("log"));
    ASSERT_EQ(A().Events("proxyerror"), std::vector<std::string>{"proxyerror 10"});
    // Every reconnect waits more than the retry period after the last.
    EXPECT_GT(advanced, Switchboard::kMaxConnectRetries * Switchboard::kRetrySeconds);
    ASSERT_EQ(A().Command("advance 20"), "ok");
    EXPECT_EQ(A().Events("proxyerror").size(), 1u);
}

TEST_F(PeerProcessTest, MembersOnOneNetworkFindEachOther)
{
    const std::uint16_t port = FreeUdpPort();
    ASSERT_NE(port, 0);
    // Every datagram comes from 127.0.0.1; neither takes it for its own.
    ASSERT_EQ(A().Command("discover " + std::to_string(port) + " 127.0.0.2"), "ok");
    ASSERT_EQ(B().Command("discover " + std::to_string(port) + " 127.0.0.3"), "ok");
    // A listener may not be bound yet when a query goes out: both ask until
    // each has heard the other's answer.
    ASSERT_TRUE(WaitFor([&] {
        EXPECT_EQ(A().Command("query"), "ok");
        EXPECT_EQ(B().Command("query"), "ok");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !A().Events("localpeer " + kBob).empty() && !B().Events("localpeer " + kAlice).empty();
    }));
    EXPECT_EQ(A().Events("localpeer " + kBob).front(), "localpeer " + kBob + " bob bob");
    EXPECT_EQ(B().Events("localpeer " + kAlice).front(), "localpeer " + kAlice + " alice alice");
}

// A peer's answer that waits for the database holds no other peer's
// request: while A answers B's 10,000-file album (its database held by a
// gate), C's "GetOnlineStatus" is answered. The time it takes is measured
// beside the same request with A idle; the check is the order: C's answer
// comes while B's still waits.
TEST_F(PeerProcessTest, ALongAlbumAnswerHoldsNoOtherPeersRequest)
{
    const std::string kCarol = PeerRig::kCarol;
    ASSERT_TRUE(m_rig->StartC());
    PeerProgram& C = m_rig->C();
    ASSERT_EQ(C.Command("signin").rfind("ok " + kCarol + " ", 0), 0u);
    ASSERT_EQ(C.Command("identify " + kAlice), "ok 0001");
    ASSERT_EQ(A().Command("identify " + kCarol), "ok 0001");
    const std::string album = A().Command("album 10000");
    ASSERT_EQ(album.rfind("ok ", 0), 0u) << album;

    using Steady = std::chrono::steady_clock;
    auto statusRoundTrip = [&](std::size_t answered) {
        const auto start = Steady::now();
        EXPECT_EQ(C.Command("send " + kAlice + " 60 0").rfind("ok ", 0), 0u);
        EXPECT_TRUE(C.WaitForEvents("reply " + kAlice, answered));
        return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    };
    const double idleMs = statusRoundTrip(1);

    ASSERT_EQ(A().Command("dbhold"), "ok");
    ASSERT_EQ(B().Command("askalbum " + kAlice + " " + album.substr(3)), "ok");
    ASSERT_TRUE(A().WaitForEvents("request " + kBob));
    const double busyMs = statusRoundTrip(2);
    EXPECT_TRUE(B().Events("albumreply").empty()) << "B's answer came before the database was let go";
    RecordProperty("status_idle_ms", std::to_string(idleMs));
    RecordProperty("status_while_answering_album_ms", std::to_string(busyMs));

    ASSERT_EQ(A().Command("dbrelease"), "ok");
    ASSERT_TRUE(B().WaitForEvents("albumreply " + kAlice)) << Joined(B().Events(""));
    EXPECT_EQ(B().Events("albumreply " + kAlice).front(), "albumreply " + kAlice + " 10000");
}

} // namespace peer_process_test
} // namespace tulk::test
