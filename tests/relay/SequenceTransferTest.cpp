#include "core/runtime/Log.h"
#include "protocol/SwitchboardHeaders.h"
#include "relay/ISwitchboardEventHandler.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardConnectionStatus.h"
#include "relay/SwitchboardEventDispatcher.h"
#include "relay/SwitchboardPacketBuilders.h"
#include "tests/relay/FaultyLink.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <netinet/in.h>

namespace sequence_transfer_test {

namespace H = SwitchboardHeader;
using namespace std::chrono_literals;
using tulk::test::FakeClock;
using tulk::test::FaultyLink;
using tulk::test::LoopbackAddress;
using tulk::test::WaitFor;

#if defined(__SANITIZE_THREAD__)
// The race detector makes each hop many times slower: on two cores ten
// thousand packets take longer than a test may run, while a quarter of them
// still cross the cut link and every kind of loss.
constexpr int kPackets = 2500;
#else
constexpr int kPackets = 10000;
#endif

std::vector<std::uint8_t> BodyOf(int index, std::size_t size)
{
    std::vector<std::uint8_t> body(size);
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<std::uint8_t>(static_cast<std::size_t>(index) * 31 + i);
    return body;
}

// A's handler: a sequence that lost its way gets it back over the link, as
// the network core prepares a peer route.
class RouteFinder : public ISwitchboardEventHandler {
public:
    RouteFinder(Switchboard& switchboard, PPL_SockAddr link) : m_switchboard(switchboard), m_link(link) {}
    int OnPacket(const SwitchboardPacketPtr&, const std::string&, const std::string&, int) override { return 0; }
    int OnReceiveAck(const std::string&) override { return 0; }
    int OnConnectionLost(const PPL_SockAddr&, int) override { return 0; }
    int OnConnectionRestored(const PPL_SockAddr&) override { return 0; }
    int OnRouteNeeded(const std::string& client) override
    {
        (void)m_switchboard.ConnectIfNew(m_link, 0, 0);
        (void)m_switchboard.RegisterClientAtAddress(m_link, client);
        return 0;
    }

private:
    Switchboard& m_switchboard;
    PPL_SockAddr m_link;
};

// B's handler: what arrived, in order.
class Receiver : public ISwitchboardEventHandler {
public:
    struct Arrival {
        int number;
        int fromSequence;
        std::vector<std::uint8_t> body;
    };
    int OnPacket(const SwitchboardPacketPtr& packet, const std::string&, const std::string&, int fromSequence) override
    {
        int number = -1;
        packet->GetIntHeader(H::SeqNum, number);
        std::lock_guard guard(m_mutex);
        m_arrivals.push_back({number, fromSequence, {packet->GetBody(), packet->GetBody() + packet->GetBodyLength()}});
        return 0;
    }
    int OnReceiveAck(const std::string&) override { return 0; }
    int OnConnectionLost(const PPL_SockAddr&, int) override { return 0; }
    int OnConnectionRestored(const PPL_SockAddr&) override { return 0; }
    int OnRouteNeeded(const std::string&) override { return 0; }

    std::size_t Count()
    {
        std::lock_guard guard(m_mutex);
        return m_arrivals.size();
    }
    std::vector<Arrival> Arrivals()
    {
        std::lock_guard guard(m_mutex);
        return m_arrivals;
    }

private:
    std::mutex m_mutex;
    std::vector<Arrival> m_arrivals;
};

// Drops the log while it lives: the router writes a line per packet it
// forwards and the receiver one per retransmit request, hundreds of
// thousands here.
class QuietLog : public ILogOutHandler {
public:
    void Write(const char*, PPL_LogLevel) override {}

    class Installed {
    public:
        Installed() : m_previous(PPL_GetLog().Handler()) { PPL_GetLog().SetHandler(MakeRefCounted<QuietLog>().get()); }
        ~Installed() { PPL_GetLog().SetHandler(m_previous.get()); }
        Installed(const Installed&) = delete;
        Installed& operator=(const Installed&) = delete;

    private:
        RefPtr<ILogOutHandler> m_previous;
    };
};

// A -> faulty link -> router -> B: every packet arrives once and in order
// although the link loses, doubles and holds back packets, the connection
// through it is cut halfway, and the very last packet's first copy is lost.
// Time moves only when nothing else does, one timer pass at a time.
TEST(SequenceTransfer, ThousandsOfPacketsArriveOnceAndInOrderOverALossyLink)
{
    const QuietLog::Installed quiet;
    FakeClock clock;
    Switchboard router(clock);
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    ASSERT_EQ(router.StartListener(INADDR_LOOPBACK, 0), SwitchboardResult::NoError);
    std::uint16_t routerPort = 0;
    ASSERT_TRUE(router.GetListenPort(routerPort));
    FaultyLink link(routerPort, 7, FaultyLink::Odds{});
    ASSERT_NE(link.Port(), 0);
    link.DropFirstCopyOf(kPackets - 1);
    const PPL_SockAddr linkAddress = LoopbackAddress(link.Port());

    Switchboard a(clock);
    Switchboard b(clock);
    const auto receiver = MakeRefCounted<Receiver>();
    const auto toB = MakeRefCounted<SwitchboardEventDispatcher>();
    toB->SetTarget(receiver.get());
    b.AddLocalClient("B");
    b.SetOptionBits(Switchboard::kLocalClientsOnly | Switchboard::kKeepOtherEndpoints);
    b.SetEventHandler(toB.get());
    const auto finder = MakeRefCounted<RouteFinder>(a, linkAddress);
    const auto toA = MakeRefCounted<SwitchboardEventDispatcher>();
    toA->SetTarget(finder.get());
    a.AddLocalClient("A");
    a.SetOptionBits(Switchboard::kLocalClientsOnly | Switchboard::kKeepOtherEndpoints);
    a.SetEventHandler(toA.get());

    ASSERT_EQ(b.Connect(LoopbackAddress(routerPort), 0, 0), SwitchboardResult::NoError);
    ASSERT_EQ(a.Connect(linkAddress, 0, 0), SwitchboardResult::NoError);
    ASSERT_TRUE(WaitFor([&] {
        return router.IsClientAnnounced("A") == SwitchboardResult::NoError &&
               router.IsClientAnnounced("B") == SwitchboardResult::NoError;
    }));
    ASSERT_EQ(a.RegisterClientAtAddress(linkAddress, "B"), SwitchboardResult::NoError);

    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> sizes(1, 8000);
    std::vector<std::size_t> sent;
    for (int i = 0; i < kPackets; ++i) {
        sent.push_back(sizes(random));
        const std::vector<std::uint8_t> body = BodyOf(i, sent.back());
        SwitchboardPacketPtr packet = NewSwitchboardPacket();
        BuildSequencedDataPacket(*packet, "A", "B", "S", "Message");
        packet->SetBody(body.data(), static_cast<std::uint32_t>(body.size()));
        ASSERT_EQ(a.SendPacket(packet, "A", "B", "S"), SwitchboardResult::NoError);
    }

    Switchboard* const all[] = {&a, &router, &b};
    const auto pass = [&] {
        std::uint64_t before[3];
        for (int i = 0; i < 3; ++i)
            before[i] = all[i]->GetTimerPassCount();
        ASSERT_TRUE(clock.AwaitWaiters(3));
        clock.Advance(4s);
        ASSERT_TRUE(WaitFor([&] {
            for (int i = 0; i < 3; ++i) {
                if (all[i]->GetTimerPassCount() <= before[i])
                    return false;
            }
            return true;
        }));
    };
    // Every byte any of the three has read so far.
    const auto received = [&] {
        std::int64_t bytes = 0;
        for (Switchboard* switchboard : all) {
            std::vector<SwitchboardConnectionStatus> rows;
            switchboard->GetConnectionStatus(rows);
            for (const SwitchboardConnectionStatus& row : rows)
                bytes += row.bytesReceived;
        }
        return bytes;
    };
    // Waits (in real time) for the next delivery or byte on any hop; false
    // when the network stayed quiet. A slow machine still moving queued
    // packets must not see time jump: each jump past the wait for
    // acknowledgements sends the whole window again, and retransmits piling
    // up faster than they drain fill the router's queue to B, where the one
    // packet B waits for is refused round after round.
    const auto progressed = [&] {
        const std::size_t before = receiver->Count();
        const std::int64_t bytes = received();
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(2ms);
            if (receiver->Count() != before)
                return true;
        }
        return received() != bytes;
    };

    // Bounded by progress, not by rounds: a slow machine (a sanitizer on two
    // cores) delivers in more rounds, while a transfer that stalls for good
    // ends after a run of timer passes with no delivery between them.
    bool killed = false;
    int passes = 0;
    int idlePasses = 0;
    std::size_t countAtLastPass = 0;
    while (receiver->Count() < kPackets && idlePasses < 100) {
        if (!killed && receiver->Count() >= kPackets / 2) {
            link.Kill();
            killed = true;
        }
        if (!progressed()) {
            pass();
            ++passes;
            const std::size_t count = receiver->Count();
            idlePasses = count == countAtLastPass ? idlePasses + 1 : 0;
            countAtLastPass = count;
        }
    }
    ASSERT_TRUE(killed);
    RecordProperty("TimerPasses", passes);
    EXPECT_GE(link.Connections(), 2);
    EXPECT_GT(link.Dropped(), 0);
    // Nothing more comes later: no packet twice.
    for (int i = 0; i < 3; ++i)
        pass();

    const std::vector<Receiver::Arrival> arrivals = receiver->Arrivals();
    ASSERT_EQ(arrivals.size(), static_cast<std::size_t>(kPackets));
    for (int i = 0; i < kPackets; ++i) {
        const Receiver::Arrival& arrival = arrivals[static_cast<std::size_t>(i)];
        ASSERT_EQ(arrival.number, i);
        ASSERT_EQ(arrival.fromSequence, 1);
        ASSERT_EQ(arrival.body, BodyOf(i, sent[static_cast<std::size_t>(i)])) << "packet " << i;
    }

    // The sender closes; the receiver ends once it has the last number.
    ASSERT_EQ(b.CountSequenceSinks(), 1u);
    ASSERT_EQ(a.RemoveSequence("A", "B", "S"), SwitchboardResult::NoError);
    EXPECT_TRUE(WaitFor([&] { return b.CountSequenceSinks() == 0; }));
}

} // namespace sequence_transfer_test
