#include "protocol/SwitchboardHeaders.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardConnection.h"
#include "relay/SwitchboardConnectionStatus.h"
#include "relay/SwitchboardPacketBuilders.h"
#include "tests/relay/EventRecorder.h"
#include "tests/relay/RawPeer.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>
#include <netinet/in.h>

namespace {

using namespace std::chrono_literals;
using tulk::test::EventRecorder;
using tulk::test::FakeClock;
using tulk::test::LoopbackAddress;
using tulk::test::RawListener;
using tulk::test::RawPeer;
using tulk::test::WaitFor;
using T = SwitchboardPacketType;

// A Switchboard on a fake clock whose timer passes the test runs one by one.
class TimerFixture : public ::testing::Test {
protected:
    // Moves the clock by `step` once the timer waits, and returns when the
    // pass it starts is done.
    void Pass(std::chrono::seconds step = 4s)
    {
        const std::uint64_t before = m_switchboard.GetTimerPassCount();
        ASSERT_TRUE(m_clock.AwaitWaiters(1));
        m_clock.Advance(step);
        ASSERT_TRUE(WaitFor([&] { return m_switchboard.GetTimerPassCount() > before; }));
    }

    std::vector<SwitchboardConnectionStatus> Status()
    {
        std::vector<SwitchboardConnectionStatus> status;
        m_switchboard.GetConnectionStatus(status);
        return status;
    }

    bool AllOpen(std::size_t count)
    {
        const auto rows = Status();
        if (rows.size() != count)
            return false;
        for (const auto& row : rows) {
            if (row.state != SwitchboardConnection::StateOpen)
                return false;
        }
        return true;
    }

    FakeClock m_clock;
    Switchboard m_switchboard{m_clock};
    RefPtr<EventRecorder> m_recorder = MakeRefCounted<EventRecorder>();
};

} // namespace

TEST_F(TimerFixture, IdleConnectionsCloseAndQuietOnesArePinged)
{
    RawListener quiet;
    RawListener idle;
    ASSERT_EQ(m_switchboard.Connect(LoopbackAddress(quiet.Port()), 1, 0), SwitchboardResult::NoError);
    ASSERT_EQ(m_switchboard.Connect(LoopbackAddress(idle.Port()), 0, 15), SwitchboardResult::NoError);
    RawPeer quietPeer = quiet.Accept();
    RawPeer idlePeer = idle.Accept();
    ASSERT_TRUE(RawListener::AnswerLogin(quietPeer));
    ASSERT_TRUE(RawListener::AnswerLogin(idlePeer));
    ASSERT_TRUE(WaitFor([&] { return AllOpen(2); }));

    // PINGs from the peer are no activity: the idle connection closes on
    // the first pass more than 15 s after it was made.
    for (int i = 0; i < 3; ++i) {
        SwitchboardPacket ping;
        BuildPingPacket(ping);
        ASSERT_TRUE(idlePeer.Send(ping));
        Pass();
    }
    EXPECT_EQ(Status().size(), 2u);
    Pass();
    SwitchboardPacketPtr close = idlePeer.Read();
    ASSERT_TRUE(close && close->IsType(T::CLSE));
    EXPECT_TRUE(idlePeer.WaitClosed());
    ASSERT_TRUE(WaitFor([&] { return Status().size() == 1; }));

    // The keep-alive pass comes more than 60 s after the timer started.
    for (int i = 0; i < 12; ++i)
        Pass();
    Pass();
    SwitchboardPacketPtr ping = quietPeer.Read();
    ASSERT_TRUE(ping && ping->IsType(T::PING));
    EXPECT_EQ(Status().size(), 1u);
}

TEST_F(TimerFixture, SilentPeersAreDroppedAfterTheLoginTimeOut)
{
    ASSERT_EQ(m_switchboard.StartListener(INADDR_LOOPBACK, 0), SwitchboardResult::NoError);
    std::uint16_t port = 0;
    ASSERT_TRUE(m_switchboard.GetListenPort(port));
    RawPeer silent;
    ASSERT_TRUE(silent.Connect(port));
    ASSERT_TRUE(WaitFor([&] { return Status().size() == 1; }));
    EXPECT_EQ(Status()[0].state, SwitchboardConnection::StateAwaitingOpen);
    for (int i = 0; i < 7; ++i)
        Pass();
    EXPECT_EQ(Status().size(), 1u);
    Pass();  // 32 s
    EXPECT_TRUE(silent.WaitClosed());
    EXPECT_TRUE(Status().empty());
}

TEST_F(TimerFixture, ReconnectsGiveUpAfterTheSixthFailedRetry)
{
    m_switchboard.SetEventHandler(m_recorder.get());
    const tulk::test::ClosedPort closed;
    const PPL_SockAddr nowhere = LoopbackAddress(closed.Port());
    ASSERT_EQ(m_switchboard.Connect(nowhere, 0, 15), SwitchboardResult::NoError);
    ASSERT_TRUE(WaitFor([&] { return Status().empty(); }));
    for (int retry = 1; retry <= 5; ++retry) {
        Pass(5s);
        ASSERT_TRUE(WaitFor([&] { return Status().empty(); }));
        // A recorded address is not connected again from outside.
        ASSERT_EQ(m_switchboard.ConnectIfNew(nowhere, 0, 15), SwitchboardResult::NoError);
        EXPECT_TRUE(Status().empty());
    }
    EXPECT_TRUE(m_recorder->LostConnections().empty());
    Pass(5s);
    ASSERT_TRUE(WaitFor([&] { return m_recorder->LostConnections().size() == 1; }));
    EXPECT_EQ(m_recorder->LostConnections()[0].address, nowhere);
    EXPECT_EQ(m_recorder->LostConnections()[0].graceful, 0);
    Pass(5s);
    Pass(5s);
    EXPECT_TRUE(Status().empty());
    EXPECT_EQ(m_recorder->LostConnections().size(), 1u);
}

TEST_F(TimerFixture, AbruptCloseReconnectsAndGracefulCloseIsReported)
{
    m_switchboard.SetEventHandler(m_recorder.get());
    RawListener far;
    const PPL_SockAddr address = LoopbackAddress(far.Port());
    ASSERT_EQ(m_switchboard.Connect(address, 0, 0), SwitchboardResult::NoError);
    {
        RawPeer first = far.Accept();
        ASSERT_TRUE(RawListener::AnswerLogin(first));
        ASSERT_TRUE(WaitFor([&] { return AllOpen(1); }));
    }  // dropped without CLSE
    ASSERT_TRUE(WaitFor([&] { return Status().empty(); }));
    Pass(5s);
    RawPeer second = far.Accept();
    ASSERT_GE(second.Handle(), 0);
    ASSERT_TRUE(RawListener::AnswerLogin(second));
    ASSERT_TRUE(WaitFor([&] { return AllOpen(1); }));
    EXPECT_TRUE(m_recorder->LostConnections().empty());

    // A CLSE from the far end: CLSE back, then the loss is reported.
    SwitchboardPacket close;
    BuildClosePacket(close);
    ASSERT_TRUE(second.Send(close));
    SwitchboardPacketPtr answer = second.Read();
    ASSERT_TRUE(answer && answer->IsType(T::CLSE));
    ASSERT_TRUE(WaitFor([&] { return m_recorder->LostConnections().size() == 1; }));
    EXPECT_EQ(m_recorder->LostConnections()[0].graceful, 1);
    Pass(5s);
    EXPECT_TRUE(Status().empty());
}

// A relay pings every connection it has sent nothing on for a keep-alive
// period, so one that stays silent for two has stopped (a stalled process
// keeps its connections open): the outgoing connection to it is given up
// and its loss reported, without a reconnect that would meet the same
// silence.
TEST_F(TimerFixture, AnOutgoingConnectionWhoseRelayFallsSilentIsGivenUp)
{
    m_switchboard.SetEventHandler(m_recorder.get());
    RawListener far;
    const PPL_SockAddr address = LoopbackAddress(far.Port());
    ASSERT_EQ(m_switchboard.Connect(address, 0, 0), SwitchboardResult::NoError);
    RawPeer relay = far.Accept();
    ASSERT_TRUE(RawListener::AnswerLogin(relay));
    ASSERT_TRUE(WaitFor([&] { return AllOpen(1); }));

    // A live relay's PINGs, a keep-alive period and a pass apart, keep it.
    for (int ping = 0; ping < 3; ++ping) {
        for (int i = 0; i < 16; ++i)
            Pass();
        const std::int64_t before = Status().at(0).bytesReceived;
        SwitchboardPacket packet;
        BuildPingPacket(packet);
        ASSERT_TRUE(relay.Send(packet));
        // Read before the next pass, so that it counts at this time.
        ASSERT_TRUE(WaitFor([&] { return Status().at(0).bytesReceived > before; }));
    }
    EXPECT_TRUE(m_recorder->LostConnections().empty());
    ASSERT_EQ(Status().size(), 1u);

    // Then nothing: 33 passes (132 s) keep it, the next gives it up.
    for (int i = 0; i < 33; ++i)
        Pass();
    EXPECT_EQ(Status().size(), 1u);
    EXPECT_TRUE(m_recorder->LostConnections().empty());
    Pass();
    EXPECT_TRUE(relay.WaitClosed());
    ASSERT_TRUE(WaitFor([&] { return m_recorder->LostConnections().size() == 1; }));
    EXPECT_EQ(m_recorder->LostConnections()[0].address, address);
    EXPECT_EQ(m_recorder->LostConnections()[0].graceful, 0);
    Pass(5s);
    Pass(5s);
    EXPECT_TRUE(Status().empty()) << "not connected again";
}

// A relay that takes the connection and never answers the login: the
// connection is dropped after the login time-out and its loss reported, so
// that a member whose home proxy it was signs in again.
TEST_F(TimerFixture, AnOutgoingLoginThatIsNeverAnsweredIsReportedLost)
{
    m_switchboard.SetEventHandler(m_recorder.get());
    RawListener far;
    const PPL_SockAddr address = LoopbackAddress(far.Port());
    ASSERT_EQ(m_switchboard.Connect(address, 0, 0), SwitchboardResult::NoError);
    RawPeer mute = far.Accept();
    ASSERT_GE(mute.Handle(), 0);
    SwitchboardPacketPtr open = mute.Read();
    ASSERT_TRUE(open && open->IsType(T::OPEN));
    for (int i = 0; i < 7; ++i)
        Pass();
    EXPECT_EQ(Status().size(), 1u);
    Pass(); // 32 s
    EXPECT_TRUE(mute.WaitClosed());
    ASSERT_TRUE(WaitFor([&] { return m_recorder->LostConnections().size() == 1; }));
    EXPECT_EQ(m_recorder->LostConnections()[0].address, address);
    EXPECT_EQ(m_recorder->LostConnections()[0].graceful, 0);
    Pass(5s);
    Pass(5s);
    EXPECT_TRUE(Status().empty()) << "not connected again";
}
