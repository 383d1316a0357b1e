#include "core/threads/RankedMutex.h"
#include "fuzz/bodies/SequenceFuzzBody.h"
#include "protocol/SwitchboardHeaders.h"
#include "relay/ISequenceListener.h"
#include "relay/SequenceRegistry.h"
#include "relay/SequenceSink.h"
#include "relay/SequenceSource.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardPacketBuilders.h"
#include "tests/relay/EventRecorder.h"
#include "tests/relay/LogCapture.h"
#include "tests/relay/RawPeer.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <netinet/in.h>

namespace {

namespace H = SwitchboardHeader;
using namespace std::chrono_literals;
using tulk::test::EventRecorder;
using tulk::test::FakeClock;
using tulk::test::LogCapture;
using tulk::test::LoopbackAddress;
using tulk::test::RawListener;
using tulk::test::RawPeer;
using tulk::test::WaitFor;
using T = SwitchboardPacketType;
using Packets = std::vector<SwitchboardPacketPtr>;

int IntHeader(const SwitchboardPacketPtr& packet, const std::string& name)
{
    int value = INT_MIN;
    packet->GetIntHeader(name, value);
    return value;
}

// An SDTA as a sender would put it on the wire.
SwitchboardPacketPtr Data(int number, const std::string& sequenceId = "S")
{
    SwitchboardPacketPtr packet = NewSwitchboardPacket();
    BuildSequencedDataPacket(*packet, "A", "B", sequenceId, "Message");
    packet->AddIntHeader(H::SeqNum, number);
    return packet;
}

// Sends a client query and reads up to its answer: every packet the
// Switchboard sent before answering, so a test sees all it did and nothing
// more. CANN and PING are skipped.
Packets ReadUntilFence(RawPeer& peer, const std::string& client)
{
    SwitchboardPacket query;
    query.SetType(T::CQRY);
    query.AddHeader(H::Client, client);
    EXPECT_TRUE(peer.Send(query));
    Packets seen;
    for (int i = 0; i < 10000; ++i) {
        SwitchboardPacketPtr packet = peer.Read();
        if (!packet) {
            ADD_FAILURE() << "no answer to the fence";
            break;
        }
        if (packet->IsType(T::CQYR))
            break;
        if (!packet->IsType(T::CANN) && !packet->IsType(T::PING))
            seen.push_back(packet);
    }
    return seen;
}

std::vector<T> Types(const Packets& packets)
{
    std::vector<T> types;
    for (const auto& packet : packets)
        types.push_back(packet->Type());
    return types;
}

// Counts the listener's calls; takes a lock of the network core's rank first,
// as the core's listeners do, so a call made under the Switchboard's lock
// aborts the checked build.
class CountingListener : public ISequenceListener {
public:
    explicit CountingListener(Switchboard& switchboard) : m_switchboard(switchboard) {}
    void OnSequenceClosed() override
    {
        std::lock_guard guard(m_coreLock);
        ++closed;
    }
    void OnWindowOpen() override
    {
        std::lock_guard guard(m_coreLock);
        int room = 0;
        (void)m_switchboard.GetSequenceWindowRoom("A", "B", "S", room);
        thread = std::this_thread::get_id();
        ++opened;
    }
    std::atomic<int> closed{0};
    std::atomic<int> opened{0};
    std::atomic<std::thread::id> thread;

private:
    Switchboard& m_switchboard;
    RankedRecursiveMutex m_coreLock{LockRanks::kNetCore};
};

// Client A on a fake clock, connected to a raw peer that plays the router
// and the far end of every sequence; B is reached over that connection.
class SourceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_a.AddLocalClient("A");
        m_a.SetOptionBits(Switchboard::kLocalClientsOnly | Switchboard::kKeepOtherEndpoints);
        m_a.SetEventHandler(m_recorder.get());
        ASSERT_EQ(m_a.Connect(LoopbackAddress(m_listener.Port()), 0, 0), SwitchboardResult::NoError);
        m_peer.emplace(m_listener.Accept());
        ASSERT_TRUE(RawListener::AnswerLogin(*m_peer));
        ASSERT_EQ(m_a.RegisterClientAtAddress(LoopbackAddress(m_listener.Port()), "B"), SwitchboardResult::NoError);
    }

    // Moves the clock once the timer waits and returns when its pass is done.
    void Pass(std::chrono::seconds step = 4s)
    {
        const std::uint64_t before = m_a.GetTimerPassCount();
        ASSERT_TRUE(m_clock.AwaitWaiters(1));
        m_clock.Advance(step);
        ASSERT_TRUE(WaitFor([&] { return m_a.GetTimerPassCount() > before; }));
    }

    SwitchboardResult Send(std::size_t count)
    {
        SwitchboardResult result = SwitchboardResult::NoError;
        for (std::size_t i = 0; i < count; ++i) {
            SwitchboardPacketPtr packet = NewSwitchboardPacket();
            BuildSequencedDataPacket(*packet, "A", "B", "S", "Message");
            result = m_a.SendPacket(packet, "A", "B", "S");
        }
        return result;
    }

    // Answers the sequence's SEQI with SQAK.
    void Establish()
    {
        SwitchboardPacket ack;
        BuildSequenceInitAckPacket(ack, "B", "A", "S");
        ASSERT_TRUE(m_peer->Send(ack));
    }

    void SendUpstream(T type, const std::string& header = "", int value = 0)
    {
        SwitchboardPacket packet;
        packet.SetType(type);
        packet.AddHeader(H::SrcClient, "B");
        packet.AddHeader(H::DstClient, "A");
        packet.AddHeader(H::SeqId, "S");
        if (!header.empty())
            packet.AddIntHeader(header, value);
        ASSERT_TRUE(m_peer->Send(packet));
    }

    FakeClock m_clock;
    RefPtr<EventRecorder> m_recorder = MakeRefCounted<EventRecorder>();
    RawListener m_listener;
    std::optional<RawPeer> m_peer;
    Switchboard m_a{m_clock};
};

// Client B listening, with a raw peer logged in that plays A's side.
class SinkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_b.AddLocalClient("B");
        m_b.SetOptionBits(Switchboard::kLocalClientsOnly | Switchboard::kKeepOtherEndpoints);
        m_b.SetEventHandler(m_recorder.get());
        ASSERT_EQ(m_b.StartListener(INADDR_LOOPBACK, 0), SwitchboardResult::NoError);
        std::uint16_t port = 0;
        ASSERT_TRUE(m_b.GetListenPort(port));
        ASSERT_TRUE(m_peer.Connect(port));
        ASSERT_TRUE(m_peer.LogIn());
    }

    void Send(const SwitchboardPacketPtr& packet) { ASSERT_TRUE(m_peer.Send(*packet)); }

    SwitchboardPacketPtr Init(const std::string& sequenceId = "S")
    {
        SwitchboardPacketPtr packet = NewSwitchboardPacket();
        BuildSequenceInitPacket(*packet, "A", "B", sequenceId, 30);
        return packet;
    }

    SwitchboardPacketPtr Downstream(T type, const std::string& header, int value)
    {
        SwitchboardPacketPtr packet = NewSwitchboardPacket();
        packet->SetType(type);
        packet->AddHeader(H::SrcClient, "A");
        packet->AddHeader(H::DstClient, "B");
        packet->AddHeader(H::SeqId, "S");
        packet->AddIntHeader(header, value);
        return packet;
    }

    std::vector<int> Delivered()
    {
        std::vector<int> numbers;
        for (const auto& delivered : m_recorder->Packets()) {
            EXPECT_EQ(delivered.fromSequence, 1);
            numbers.push_back(IntHeader(delivered.packet, H::SeqNum));
        }
        return numbers;
    }

    std::size_t SinkCount() { return m_b.CountSequenceSinks(); }

    RefPtr<EventRecorder> m_recorder = MakeRefCounted<EventRecorder>();
    Switchboard m_b;
    RawPeer m_peer;
};

} // namespace

TEST_F(SourceFixture, OpensWithInitThenFillsTheWindowAndWaitsForAcknowledgement)
{
    ASSERT_EQ(Send(31), SwitchboardResult::NoError);
    // Nothing moves before the receiver accepts the sequence.
    Packets seen = ReadUntilFence(*m_peer, "A");
    ASSERT_EQ(Types(seen), std::vector<T>{T::SEQI});
    EXPECT_EQ(seen[0]->HeaderOrEmpty(H::MaxOutPkt), "30");
    EXPECT_EQ(seen[0]->HeaderOrEmpty(H::SrcClient), "A");
    EXPECT_EQ(seen[0]->HeaderOrEmpty(H::DstClient), "B");

    Establish();
    seen = ReadUntilFence(*m_peer, "A");
    // Packets 0 to 29 go, 30 waits behind a full window and one AKWN asks.
    ASSERT_EQ(seen.size(), 31u);
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(seen[static_cast<std::size_t>(i)]->IsType(T::SDTA));
        EXPECT_EQ(IntHeader(seen[static_cast<std::size_t>(i)], H::SeqNum), i);
    }
    ASSERT_TRUE(seen[30]->IsType(T::AKWN));
    EXPECT_EQ(IntHeader(seen[30], H::LastDispSeqNum), 29);
    int room = -1;
    ASSERT_EQ(m_a.GetSequenceWindowRoom("A", "B", "S", room), SwitchboardResult::NoError);
    EXPECT_EQ(room, 0);

    // At most one AKWN per 5 seconds: none at 4 s, the next at 8 s.
    Pass();
    EXPECT_TRUE(ReadUntilFence(*m_peer, "A").empty());
    Pass();
    seen = ReadUntilFence(*m_peer, "A");
    ASSERT_EQ(Types(seen), std::vector<T>{T::AKWN});

    // An acknowledgement opens the window; a lower one later does not
    // close it again.
    SendUpstream(T::SACK, H::LastRecvSeqNum, 20);
    seen = ReadUntilFence(*m_peer, "A");
    ASSERT_EQ(Types(seen), std::vector<T>{T::SDTA});
    EXPECT_EQ(IntHeader(seen[0], H::SeqNum), 30);
    SendUpstream(T::SACK, H::LastRecvSeqNum, 3);
    ASSERT_EQ(m_a.GetSequenceWindowRoom("A", "B", "S", room), SwitchboardResult::NoError);
    EXPECT_EQ(room, 30);
}

TEST_F(SourceFixture, RetransmitsOnRequestAndEndsOnARequestItCannotServe)
{
    LogCapture* capture = new RefCountImpl<LogCapture>();
    const RefPtr<LogCapture> log = RefPtr<LogCapture>::Adopt(capture);
    LogCapture::Installed installed(log.get());
    ASSERT_EQ(Send(5), SwitchboardResult::NoError);
    Establish();
    EXPECT_EQ(ReadUntilFence(*m_peer, "A").size(), 6u);

    SendUpstream(T::SEQR, H::SeqNum, 3);
    Packets seen = ReadUntilFence(*m_peer, "A");
    ASSERT_EQ(Types(seen), std::vector<T>{T::SDTA});
    EXPECT_EQ(IntHeader(seen[0], H::SeqNum), 3);
    EXPECT_TRUE(log->Contains("Retransmit requested - retransmitting packet # 3."));

    // Packet 1 was let go by this acknowledgement: the request ends the
    // sequence, whose end the receiver hears of.
    SendUpstream(T::SACK, H::LastRecvSeqNum, 2);
    SendUpstream(T::SEQR, H::SeqNum, 1);
    seen = ReadUntilFence(*m_peer, "A");
    ASSERT_EQ(Types(seen), std::vector<T>{T::SCLS});
    EXPECT_EQ(IntHeader(seen[0], H::LastSeqNum), 4);
    EXPECT_TRUE(log->Contains("Retransmit requested - unable to retransmit packet # 1."));
    int room = 0;
    EXPECT_EQ(m_a.GetSequenceWindowRoom("A", "B", "S", room), SwitchboardResult::NotFound);
}

TEST_F(SourceFixture, ATailThatWasNeverAcknowledgedIsAskedAboutFromTheTimer)
{
    ASSERT_EQ(Send(3), SwitchboardResult::NoError);
    Establish();
    EXPECT_EQ(ReadUntilFence(*m_peer, "A").size(), 4u);
    // The window is far from full; only the silence makes the sender ask.
    Pass();
    EXPECT_TRUE(ReadUntilFence(*m_peer, "A").empty());
    Pass();
    Packets seen = ReadUntilFence(*m_peer, "A");
    ASSERT_EQ(Types(seen), std::vector<T>{T::AKWN});
    EXPECT_EQ(IntHeader(seen[0], H::LastDispSeqNum), 2);
    // Once all is acknowledged the timer has nothing to ask. The
    // acknowledgement is read on the reactor thread, in order with the
    // fence after it: the timer runs only once the sender has taken it.
    SendUpstream(T::SACK, H::LastRecvSeqNum, 2);
    (void)ReadUntilFence(*m_peer, "A");
    Pass();
    Pass();
    Pass();
    EXPECT_EQ(Types(ReadUntilFence(*m_peer, "A")), std::vector<T>{});
}

TEST_F(SourceFixture, AnUnansweredSequenceRepeatsItsInitAndGivesUpAfter300Seconds)
{
    const auto listener = MakeRefCounted<CountingListener>(m_a);
    ASSERT_EQ(m_a.AddSequenceListener("A", "B", "S", listener.get()), SwitchboardResult::NoError);
    ASSERT_EQ(Send(1), SwitchboardResult::NoError);
    EXPECT_EQ(Types(ReadUntilFence(*m_peer, "A")), std::vector<T>{T::SEQI});
    Pass();
    EXPECT_TRUE(ReadUntilFence(*m_peer, "A").empty());
    Pass();
    EXPECT_EQ(Types(ReadUntilFence(*m_peer, "A")), std::vector<T>{T::SEQI});

    // The peer speaks now and then (the fence), as a live relay pings, so
    // the connection is kept; the init goes out again on every pass.
    for (const std::chrono::seconds step : {120s, 120s, 40s}) {
        Pass(step);
        EXPECT_EQ(Types(ReadUntilFence(*m_peer, "A")), std::vector<T>{T::SEQI});
    }
    int room = 0;
    EXPECT_EQ(m_a.GetSequenceWindowRoom("A", "B", "S", room), SwitchboardResult::NoError);
    Pass(14s);
    EXPECT_EQ(m_a.GetSequenceWindowRoom("A", "B", "S", room), SwitchboardResult::NotFound);
    const Packets seen = ReadUntilFence(*m_peer, "A");
    ASSERT_EQ(Types(seen), std::vector<T>{T::SCLS});
    EXPECT_EQ(IntHeader(seen[0], H::LastSeqNum), 0);
    ASSERT_TRUE(WaitFor([&] { return listener->closed == 1; }));
}

TEST_F(SourceFixture, ListenersHearOfRoomOnTheirOwnThreadOutsideTheRelayLock)
{
    const auto listener = MakeRefCounted<CountingListener>(m_a);
    ASSERT_EQ(m_a.AddSequenceListener("A", "B", "S", listener.get()), SwitchboardResult::NoError);
    ASSERT_EQ(Send(1), SwitchboardResult::NoError);
    EXPECT_EQ(Types(ReadUntilFence(*m_peer, "A")), std::vector<T>{T::SEQI});
    Establish();
    ASSERT_TRUE(WaitFor([&] { return listener->opened > 0; }));
    EXPECT_NE(listener->thread.load(), std::this_thread::get_id());

    // The receiver closes: the sending end goes without SCLS.
    SendUpstream(T::SUCL);
    ASSERT_TRUE(WaitFor([&] { return listener->closed == 1; }));
    EXPECT_EQ(Types(ReadUntilFence(*m_peer, "A")), std::vector<T>{T::SDTA});
}

TEST_F(SourceFixture, AWriterThatWaitsForRoomHasTheSequenceOpenedAtOnce)
{
    // The writer registers, finds no room and waits: the SEQI goes without
    // any data and without a timer pass, and its answer brings the room.
    const auto listener = MakeRefCounted<CountingListener>(m_a);
    ASSERT_EQ(m_a.AddSequenceListener("A", "B", "S", listener.get()), SwitchboardResult::NoError);
    int room = -1;
    ASSERT_EQ(m_a.GetSequenceSendRoom("A", "B", "S", room), SwitchboardResult::NoError);
    EXPECT_EQ(room, 0);
    EXPECT_EQ(Types(ReadUntilFence(*m_peer, "A")), std::vector<T>{T::SEQI});
    // A second registration does not ask again before the repeat interval.
    const auto second = MakeRefCounted<CountingListener>(m_a);
    ASSERT_EQ(m_a.AddSequenceListener("A", "B", "S", second.get()), SwitchboardResult::NoError);
    EXPECT_TRUE(ReadUntilFence(*m_peer, "A").empty());
    Establish();
    ASSERT_TRUE(WaitFor([&] { return listener->opened > 0; }));
    ASSERT_EQ(m_a.GetSequenceSendRoom("A", "B", "S", room), SwitchboardResult::NoError);
    EXPECT_EQ(room, SequenceSource::kWindow);
    EXPECT_EQ(m_a.GetTimerPassCount(), 0u);
    (void)m_a.RemoveSequenceListener("A", "B", "S", second.get());
    (void)m_a.RemoveSequenceListener("A", "B", "S", listener.get());
}

TEST_F(SourceFixture, WithoutARouteTheSequenceAsksForOneAndSendsOnceThereIs)
{
    m_a.UnregisterClient("B");
    ASSERT_EQ(Send(2), SwitchboardResult::NoError);
    ASSERT_EQ(m_recorder->RoutesNeeded(), (std::vector<std::string>{"B", "B"}));
    Pass(6s);
    EXPECT_EQ(m_recorder->RoutesNeeded().size(), 3u);
    ASSERT_EQ(m_a.RegisterClientAtAddress(LoopbackAddress(m_listener.Port()), "B"), SwitchboardResult::NoError);
    Pass(6s);
    Establish();
    const Packets seen = ReadUntilFence(*m_peer, "A");
    EXPECT_EQ(Types(seen), (std::vector<T>{T::SEQI, T::SDTA, T::SDTA}));
}

TEST_F(SourceFixture, DataRefusedByAFullConnectionQueueGoesOnOnceTheConnectionDrains)
{
    ASSERT_EQ(Send(1), SwitchboardResult::NoError);
    Establish();
    EXPECT_EQ(Types(ReadUntilFence(*m_peer, "A")), (std::vector<T>{T::SEQI, T::SDTA}));
    SendUpstream(T::SACK, H::LastRecvSeqNum, 0);
    EXPECT_TRUE(ReadUntilFence(*m_peer, "A").empty());
    // Nobody reads on the far side: unsequenced traffic fills the socket and
    // then the connection's data queue, which refuses the next sequence packet.
    const std::string body(800000, 'q');
    int fillers = 0;
    for (;; ++fillers) {
        SwitchboardPacketPtr filler = NewSwitchboardPacket();
        BuildUnsequencedDataPacket(*filler, "A", {"B"}, "Message");
        filler->SetBody(body.data(), static_cast<std::uint32_t>(body.size()));
        const SwitchboardResult result = m_a.SendPacket(filler, "A", "B", "");
        if (result == SwitchboardResult::BufferFull)
            break;
        ASSERT_EQ(result, SwitchboardResult::NoError);
        ASSERT_LT(fillers, 1000);
    }
    SwitchboardPacketPtr refused = NewSwitchboardPacket();
    BuildSequencedDataPacket(*refused, "A", "B", "S", "Message");
    refused->SetBody(body.data(), static_cast<std::uint32_t>(body.size()));
    ASSERT_EQ(m_a.SendPacket(refused, "A", "B", "S"), SwitchboardResult::BufferFull);

    // Reading frees the connection, which hands on what was refused; no
    // acknowledgement comes and the clock stands still.
    int unsequenced = 0;
    for (;;) {
        const SwitchboardPacketPtr packet = m_peer->Read();
        ASSERT_TRUE(packet);
        if (packet->IsType(T::UDTA)) {
            ++unsequenced;
            continue;
        }
        ASSERT_TRUE(packet->IsType(T::SDTA));
        EXPECT_EQ(IntHeader(packet, H::SeqNum), 1);
        break;
    }
    EXPECT_EQ(unsequenced, fillers);
}

TEST_F(SinkFixture, PutsDataInOrderAsksForGapsOnceAndClosesOnTheLastNumber)
{
    Send(Init());
    EXPECT_EQ(Types(ReadUntilFence(m_peer, "B")), std::vector<T>{T::SQAK});

    Send(Data(0));
    Send(Data(2));
    EXPECT_TRUE(ReadUntilFence(m_peer, "B").empty());
    Send(Data(3));
    Packets seen = ReadUntilFence(m_peer, "B");
    ASSERT_EQ(Types(seen), std::vector<T>{T::SEQR});
    EXPECT_EQ(IntHeader(seen[0], H::SeqNum), 1);
    EXPECT_EQ(seen[0]->HeaderOrEmpty(H::SrcClient), "B");
    // 1 was asked for already; only 4 is new.
    Send(Data(5));
    Send(Data(3));
    seen = ReadUntilFence(m_peer, "B");
    ASSERT_EQ(Types(seen), std::vector<T>{T::SEQR});
    EXPECT_EQ(IntHeader(seen[0], H::SeqNum), 4);
    EXPECT_EQ(Delivered(), std::vector<int>{0});

    // An AKWN clears what was asked: everything above 0 is asked again.
    Send(Downstream(T::AKWN, H::LastDispSeqNum, 5));
    seen = ReadUntilFence(m_peer, "B");
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_TRUE(seen[0]->IsType(T::SACK));
    EXPECT_EQ(IntHeader(seen[0], H::LastRecvSeqNum), 0);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(IntHeader(seen[static_cast<std::size_t>(i)], H::SeqNum), i);

    Send(Downstream(T::SCLS, H::LastSeqNum, 8));
    for (const int number : {1, 4, 6, 7})
        Send(Data(number));
    // Seven delivered since the last acknowledgement.
    seen = ReadUntilFence(m_peer, "B");
    EXPECT_EQ(Delivered(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(Types(seen), std::vector<T>{T::SACK});
    EXPECT_EQ(IntHeader(seen[0], H::LastRecvSeqNum), 7);
    EXPECT_EQ(SinkCount(), 1u);
    // The last number ends the sequence without SUCL.
    Send(Data(8));
    EXPECT_TRUE(ReadUntilFence(m_peer, "B").empty());
    EXPECT_EQ(SinkCount(), 0u);
    EXPECT_EQ(Delivered().size(), 9u);
}

TEST_F(SinkFixture, DataWithoutInitStartsWhereItBegins)
{
    Send(Data(12));
    const Packets seen = ReadUntilFence(m_peer, "B");
    ASSERT_EQ(Types(seen), std::vector<T>{T::SACK});
    EXPECT_EQ(IntHeader(seen[0], H::LastRecvSeqNum), 12);
    EXPECT_EQ(Delivered(), std::vector<int>{12});
}

TEST_F(SinkFixture, HostileNumbersFarAheadAreDroppedWithoutFloodingRequests)
{
    Send(Init());
    Send(Data(0));
    EXPECT_EQ(Types(ReadUntilFence(m_peer, "B")), std::vector<T>{T::SQAK});

    Send(Data(INT_MAX - 1));
    Send(Data(-5));
    EXPECT_TRUE(ReadUntilFence(m_peer, "B").empty());
    std::size_t buffered = 1;
    std::size_t requested = 1;
    ASSERT_TRUE(m_b.GetSequenceSinkBacklog("A", "B", "S", buffered, requested));
    EXPECT_EQ(buffered, 0u);
    EXPECT_EQ(requested, 0u);

    // An AKWN claiming that far is asked about only as far as a sender can
    // have in flight.
    Send(Downstream(T::AKWN, H::LastDispSeqNum, INT_MAX - 1));
    const Packets seen = ReadUntilFence(m_peer, "B");
    ASSERT_EQ(seen.size(), 1u + SequenceSink::kAcceptAhead);
    EXPECT_TRUE(seen[0]->IsType(T::SACK));
    EXPECT_EQ(IntHeader(seen.back(), H::SeqNum), SequenceSink::kAcceptAhead);
    ASSERT_TRUE(m_b.GetSequenceSinkBacklog("A", "B", "S", buffered, requested));
    EXPECT_EQ(requested, static_cast<std::size_t>(SequenceSink::kAcceptAhead));
    // Data within reach still flows.
    Send(Data(1));
    Send(Data(2));
    (void)ReadUntilFence(m_peer, "B");
    EXPECT_EQ(Delivered(), (std::vector<int>{0, 1, 2}));
}

TEST_F(SinkFixture, OneSenderOpensOnlySoManySequences)
{
    const std::size_t tried = SequenceRegistry::kMaxSinksPerSource + 20;
    for (std::size_t i = 0; i < tried; ++i)
        Send(Init("S" + std::to_string(i)));
    const Packets seen = ReadUntilFence(m_peer, "B");
    EXPECT_EQ(seen.size(), SequenceRegistry::kMaxSinksPerSource);
    EXPECT_EQ(SinkCount(), SequenceRegistry::kMaxSinksPerSource);
}

TEST_F(SinkFixture, ASecondInitRestartsAndARemovedSinkSendsItsCloseNotice)
{
    Send(Init());
    Send(Data(0));
    Send(Data(1));
    Send(Init());
    EXPECT_EQ(Types(ReadUntilFence(m_peer, "B")), (std::vector<T>{T::SQAK, T::SQAK}));
    // The fresh sequence starts at 0 again.
    Send(Data(0));
    EXPECT_TRUE(ReadUntilFence(m_peer, "B").empty());
    EXPECT_EQ(Delivered(), (std::vector<int>{0, 1, 0}));

    ASSERT_EQ(m_b.RemoveSequence("A", "B", "S"), SwitchboardResult::NoError);
    const Packets seen = ReadUntilFence(m_peer, "B");
    ASSERT_EQ(Types(seen), std::vector<T>{T::SUCL});
    EXPECT_EQ(seen[0]->HeaderOrEmpty(H::SrcClient), "B");
    EXPECT_EQ(seen[0]->HeaderOrEmpty(H::DstClient), "A");
    EXPECT_EQ(seen[0]->HeaderOrEmpty(H::SeqId), "S");
}

// The seeds of the sequence receiver's fuzzer pass its check in the normal
// test run.
TEST(SequenceFuzzCorpus, EveryInputPassesItsCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "sequence_sink", &FuzzSequenceSink);
}
