/*
 * Runs live Switchboards over loopback sockets and checks what comes out of them: packets read at
 * the far end, recorded events, log lines, status rows and result codes. A test usually starts a
 * listener on a free port, connects full clients or raw peers that speak the wire format by hand,
 * and logs them in. A client must also be announced at the router before others can send to it
 * through the router. Results arrive asynchronously, so the tests poll with WaitFor or block in a
 * peer's read before they look. Log counts add up within a test, so a later step expects the sum
 * of the earlier ones and its own.
 */
#include "protocol/SwitchboardHeaders.h"
#include "relay/SequenceSource.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardConnection.h"
#include "relay/SwitchboardConnectionStatus.h"
#include "relay/SwitchboardEventDispatcher.h"
#include "relay/SwitchboardPacketBuilders.h"
#include "tests/relay/EventRecorder.h"
#include "tests/relay/LogCapture.h"
#include "tests/relay/RawPeer.h"
#include "tests/relay/RelayTestClient.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>
#include <netinet/in.h>

namespace {

namespace H = SwitchboardHeader;
using tulk::test::EventRecorder;
using tulk::test::FakeClock;
using tulk::test::LogCapture;
using tulk::test::LoopbackAddress;
using tulk::test::RawListener;
using tulk::test::RawPeer;
using tulk::test::WaitFor;
using T = SwitchboardPacketType;

// Port 0 lets the system pick a free port, which is then read back, so tests never compete for a
// fixed one. The checks are EXPECT and not ASSERT because a fatal assertion needs a function that
// returns void.
std::uint16_t Listen(Switchboard& switchboard)
{
    EXPECT_EQ(switchboard.StartListener(INADDR_LOOPBACK, 0), SwitchboardResult::NoError);
    std::uint16_t port = 0;
    EXPECT_TRUE(switchboard.GetListenPort(port));
    return port;
}

// The rows are a snapshot taken at the call. A state that is still changing has to be fetched anew
// on each poll, as the WaitFor conditions do.
std::vector<SwitchboardConnectionStatus> Status(Switchboard& switchboard)
{
    std::vector<SwitchboardConnectionStatus> status;
    switchboard.GetConnectionStatus(status);
    return status;
}

// The ErrId header of a PERR carries the code as decimal text, so expected codes are turned into
// the same form before they are compared.
std::string ErrIdOf(SwitchboardErrorCode code)
{
    return std::to_string(static_cast<std::uint32_t>(code));
}

// A UDTA of `bodySize` body bytes from `source` to `destination`.
SwitchboardPacketPtr Data(const std::string& source, const std::string& destination, std::size_t bodySize = 5)
{
    // The default of five bytes gives the body "bbbbb", which the first test compares literally.
    // Tests that need a packet id or a receipt add those headers themselves.
    SwitchboardPacketPtr packet = NewSwitchboardPacket();
    BuildUnsequencedDataPacket(*packet, source, {destination}, "Message");
    const std::string body(bodySize, 'b');
    packet->SetBody(body.data(), static_cast<std::uint32_t>(body.size()));
    return packet;
}

// Appends the value with its most significant byte first: 300 becomes 0, 0, 1, 44. The shift is
// signed so that the loop can end, as it runs 24, 16, 8, 0 and stops at -8.
void PutU32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A frame written by hand, its headers in the order given: a router that
// wrote the packet anew would put them in order of their names.
std::vector<std::uint8_t> HandFrame(T type, const std::vector<std::pair<std::string, std::string>>& headers,
                                    std::size_t bodySize)
{
    // The header records are built first because the frame's total length, which stands ahead of
    // them, depends on their size.
    std::vector<std::uint8_t> head;
    for (const auto& [name, value] : headers) {
        // A record's length counts itself and the two length fields after it, 12 bytes in all,
        // plus both texts. For "Extra" and "kept" that is 12 + 5 + 4 = 21.
        PutU32(head, static_cast<std::uint32_t>(12 + name.size() + value.size()));
        PutU32(head, static_cast<std::uint32_t>(name.size()));
        head.insert(head.end(), name.begin(), name.end());
        PutU32(head, static_cast<std::uint32_t>(value.size()));
        head.insert(head.end(), value.begin(), value.end());
    }
    std::vector<std::uint8_t> frame;
    PutU32(frame, SwitchboardPacket::kMagic);
    // The total covers the whole frame: four fields of 4 bytes (magic, length, type, header count)
    // make 16, then come the records and the body. A body of 100 bytes without headers would give
    // 116.
    PutU32(frame, static_cast<std::uint32_t>(16 + head.size() + bodySize));
    PutU32(frame, static_cast<std::uint32_t>(type));
    PutU32(frame, static_cast<std::uint32_t>(headers.size()));
    frame.insert(frame.end(), head.begin(), head.end());
    // The bytes follow a pattern, cut to 8 bits: index 36 gives 252 and index 37 gives 259 - 256 =
    // 3. Neighbouring bytes always differ, so a body that lost or gained a byte on the way does
    // not compare equal.
    for (std::size_t i = 0; i < bodySize; ++i)
        frame.push_back(static_cast<std::uint8_t>(i * 7));
    return frame;
}

using Client = tulk::test::RelayTestClient;

// Connects A and B to the router and waits until it has their announcements.
::testing::AssertionResult JoinRouter(Switchboard& router, const PPL_SockAddr& routerAddress, Client& a, Client& b)
{
    // Connect returning NoError says only that the attempt was accepted. Login and announcement
    // follow later, which is why the wait below is needed.
    if (a.switchboard.Connect(routerAddress, 0, 0) != SwitchboardResult::NoError ||
        b.switchboard.Connect(routerAddress, 0, 0) != SwitchboardResult::NoError)
        return ::testing::AssertionFailure() << "connect refused";
    // Both ids must be known before a test sends. A packet for B that overtook B's announcement
    // would be refused as having no endpoint, and the test would fail by chance.
    if (!WaitFor([&] {
            return router.IsClientAnnounced("A") == SwitchboardResult::NoError &&
                   router.IsClientAnnounced("B") == SwitchboardResult::NoError;
        }))
        return ::testing::AssertionFailure() << "A and B not announced";
    return ::testing::AssertionSuccess();
}

} // namespace

// Follows one packet from A through the router to B and its receipt back to A, then reads the
// routes and status rows that this left behind. Last, it sends to a client the router does not
// know and watches A drop its route.
TEST(Switchboard, RelaysThroughARouterAndAcknowledgesReceipt)
{
    Switchboard router;
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    const PPL_SockAddr routerAddress = LoopbackAddress(Listen(router));
    Client a("A");
    Client b("B");
    ASSERT_TRUE(JoinRouter(router, routerAddress, a, b));

    SwitchboardPacketPtr packet = Data("A", "B");
    // The receipt is asked for by header and names the packet by its PktId, so the "1" set here is
    // what A's recorder must show.
    packet->AddHeader(H::ReqRecvAck, H::TrueValue);
    packet->AddHeader(H::PktId, "1");
    ASSERT_EQ(a.switchboard.SendToAddress(packet, routerAddress), SwitchboardResult::NoError);
    // The receipt and the delivery travel on different connections and may come in either order,
    // so the wait is for both.
    ASSERT_TRUE(WaitFor([&] { return b.recorder->Packets().size() == 1 && a.recorder->Acks().size() == 1; }));

    EXPECT_EQ(a.recorder->Acks()[0], "1");
    const EventRecorder::Packet delivered = b.recorder->Packets()[0];
    EXPECT_EQ(delivered.destination, "B");
    EXPECT_EQ(delivered.type, "Message");
    // Events are raised on a thread other than the one running the test, so a handler must not
    // count on the caller's thread.
    EXPECT_NE(delivered.thread, std::this_thread::get_id());
    // The request for a receipt is gone by the time B sees the packet, since it has been answered
    // on the way.
    EXPECT_FALSE(delivered.packet->HasHeader(H::ReqRecvAck));
    EXPECT_EQ(delivered.packet->HeaderOrEmpty(H::SrcClient), "A");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(delivered.packet->GetBody()), 5), "bbbbb");
    // B learned the way back to A.
    EXPECT_EQ(b.switchboard.IsClientReachable("A"), SwitchboardResult::NoError);
    // A route learned from a packet's source makes A reachable but is no announcement, so the two
    // queries differ here.
    EXPECT_EQ(b.switchboard.IsClientAnnounced("A"), SwitchboardResult::NotFound);

    const auto routerRows = Status(router);
    ASSERT_EQ(routerRows.size(), 2u);
    // The order of the rows is not relied on: the ids are gathered in a set and compared as a
    // whole.
    std::set<std::string> served;
    for (const auto& row : routerRows) {
        EXPECT_EQ(row.state, SwitchboardConnection::StateOpen);
        EXPECT_FALSE(row.outgoing);
        // Connections the router accepted show priority 1, while A's outgoing one below shows the
        // 0 that was passed to Connect.
        EXPECT_EQ(row.routePriority, 1);
        EXPECT_NE(row.connectedSince, 0);
        EXPECT_GT(row.bytesReceived, 0);
        ASSERT_EQ(row.clientIds.size(), 1u);
        served.insert(*row.clientIds.begin());
    }
    EXPECT_EQ(served, (std::set<std::string>{"A", "B"}));
    // A destination the router does not reach: A hears PERR EPNA for the
    // packet and a CUAN that removes the route it had to that client.
    const auto log = MakeRefCounted<LogCapture>();
    const LogCapture::Installed installed(log.get());
    // Gives A a route to C by way of the router, although the router has never heard of C. Without
    // it SendPacket would find no route and fail at A, and nothing would reach the router to be
    // refused.
    ASSERT_EQ(a.switchboard.RegisterClientAtAddress(routerAddress, "C"), SwitchboardResult::NoError);
    ASSERT_EQ(a.switchboard.IsClientReachable("C"), SwitchboardResult::NoError);
    SwitchboardPacketPtr lost = Data("A", "C");
    lost->AddHeader(H::PktId, "9");
    ASSERT_EQ(a.switchboard.SendPacket(lost, "A", "C", ""), SwitchboardResult::NoError);
    // The PERR is sent ahead of the CUAN on the same connection, so once the route is gone the
    // PERR has been handled and its log line can be checked without another wait.
    ASSERT_TRUE(WaitFor([&] { return a.switchboard.IsClientReachable("C") == SwitchboardResult::NotFound; }));
    std::uint16_t routerPort = 0;
    routerAddress.GetPort(routerPort);
    // The log names the connection by its remote address. The port differs from run to run, so the
    // expected text is put together here.
    const std::string routerName = "127.0.0.1:" + std::to_string(routerPort);
    EXPECT_TRUE(log->Contains("Received PERR on: " + routerName + " - Code: Endpoint Not Available ()"));

    const auto aRows = Status(a.switchboard);
    ASSERT_EQ(aRows.size(), 1u);
    EXPECT_TRUE(aRows[0].outgoing);
    EXPECT_EQ(aRows[0].routePriority, 0);
    EXPECT_EQ(aRows[0].peerAddress, routerAddress);
    EXPECT_GT(aRows[0].bytesSent, 0);
}

// An application thread's burst of small packets goes out in few writes: the
// thread sends whole batches itself and the reactor the rest. Nothing is left
// for the sender's timer, which never passes here.
TEST(Switchboard, ABurstFromAnApplicationThreadArrivesWholeAndInOrder)
{
    Switchboard router;
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    const PPL_SockAddr routerAddress = LoopbackAddress(Listen(router));
    // This clock is never advanced, so A's timer cannot help to send anything. It is declared
    // before the client that is given it, and so is destroyed after that client.
    FakeClock stopped;
    Client a("A", stopped);
    Client b("B");
    ASSERT_TRUE(JoinRouter(router, routerAddress, a, b));

    // Below the router's queue to B, so that none is dropped there.
    constexpr int kPackets = 300;
    for (int i = 0; i < kPackets; ++i) {
        SwitchboardPacketPtr packet = Data("A", "B");
        // The number is padded with spaces to 1024 bytes and later read back up to the first
        // space: packet 42 carries "42" and 1022 spaces. All 300 bodies make 307,200 bytes.
        std::string body = std::to_string(i);
        body.resize(1024, ' ');
        packet->SetBody(body.data(), static_cast<std::uint32_t>(body.size()));
        ASSERT_EQ(a.switchboard.SendToAddress(packet, routerAddress), SwitchboardResult::NoError);
    }
    ASSERT_TRUE(WaitFor([&] { return b.recorder->Packets().size() == kPackets; }));
    const auto packets = b.recorder->Packets();
    // Packet i must hold number i, so a lost, doubled or swapped packet shows up at its own place.
    for (int i = 0; i < kPackets; ++i) {
        const SwitchboardPacket& packet = *packets[static_cast<std::size_t>(i)].packet;
        const std::string body(reinterpret_cast<const char*>(packet.GetBody()), packet.GetBodyLength());
        EXPECT_EQ(body.substr(0, body.find(' ')), std::to_string(i));
    }
}

// Drives a router with a raw peer to see its exact answers. An unknown destination and an unknown
// client id leave the connection usable, as the following steps run on it, while an announce with
// an empty id closes it.
TEST(Switchboard, RefusesWhatItCannotDeliver)
{
    Switchboard router;
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    // The local client gives the router something to announce after login and an id that the query
    // for "R" can find.
    router.AddLocalClient("R");
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(Listen(router)));
    ASSERT_TRUE(peer.LogIn());
    // Takes the router's own announcement off the stream, past any PING, so that the next read
    // returns the answer to the packet sent below.
    ASSERT_TRUE(peer.ReadSkipping(T::PING)->IsType(T::CANN));

    // An unknown destination: EPNA for the packet id, and CUAN for the id.
    SwitchboardPacketPtr packet = Data("P", "C");
    packet->AddHeader(H::PktId, "2");
    ASSERT_TRUE(peer.Send(*packet));
    SwitchboardPacketPtr error = peer.Read();
    ASSERT_TRUE(error && error->IsType(T::PERR));
    EXPECT_EQ(error->HeaderOrEmpty(H::ErrId), ErrIdOf(SwitchboardErrorCode::EPNA));
    EXPECT_EQ(error->HeaderOrEmpty(H::PktId), "2");
    SwitchboardPacketPtr unannounce = peer.Read();
    ASSERT_TRUE(unannounce && unannounce->IsType(T::CUAN));
    EXPECT_EQ(unannounce->HeaderOrEmpty(H::Client), "C");

    // Client queries: answered with the id only when it is served here.
    for (const char* id : {"R", "Q"}) {
        SwitchboardPacket query;
        query.SetType(T::CQRY);
        query.AddHeader(H::Client, id);
        ASSERT_TRUE(peer.Send(query));
        SwitchboardPacketPtr answer = peer.Read();
        ASSERT_TRUE(answer && answer->IsType(T::CQYR));
        EXPECT_EQ(answer->HeaderOrEmpty(H::Client), std::string(id) == "R" ? "R" : "");
    }

    // An announce without a client id ends the connection.
    SwitchboardPacket announce;
    BuildClientAnnouncePacket(announce, "");
    ASSERT_TRUE(peer.Send(announce));
    error = peer.Read();
    ASSERT_TRUE(error && error->IsType(T::PERR));
    EXPECT_EQ(error->HeaderOrEmpty(H::ErrId), ErrIdOf(SwitchboardErrorCode::IHVL));
    EXPECT_TRUE(peer.WaitClosed());
}

// A client that is sent a packet for another id answers EPNA and keeps the connection: the packets
// for A that follow go over the same socket and are delivered.
TEST(Switchboard, ClientRefusesPacketsForOthers)
{
    Client a("A");
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(Listen(a.switchboard)));
    ASSERT_TRUE(peer.LogIn());
    SwitchboardPacketPtr packet = Data("P", "X");
    packet->AddHeader(H::PktId, "3");
    ASSERT_TRUE(peer.Send(*packet));
    // A's announcement may lie ahead of the error in the stream, so CANN packets are skipped.
    SwitchboardPacketPtr error = peer.ReadSkipping(T::CANN);
    ASSERT_TRUE(error && error->IsType(T::PERR));
    EXPECT_EQ(error->HeaderOrEmpty(H::ErrId), ErrIdOf(SwitchboardErrorCode::EPNA));
    // Delivered to the local client, in the order sent, though all three
    // arrive in one write.
    std::vector<std::uint8_t> three;
    for (int i = 0; i < 3; ++i) {
        SwitchboardPacketPtr mine = Data("P", "A");
        // The packets are unsequenced. The number serves only as a mark by which the order of
        // delivery can be checked.
        mine->AddIntHeader(H::SeqNum, i);
        const std::vector<std::uint8_t> bytes = tulk::test::Serialized(*mine);
        three.insert(three.end(), bytes.begin(), bytes.end());
    }
    ASSERT_TRUE(peer.SendBytes(three));
    ASSERT_TRUE(WaitFor([&] { return a.recorder->Packets().size() == 3; }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.recorder->Packets()[static_cast<std::size_t>(i)].packet->HeaderOrEmpty(H::SeqNum),
                  std::to_string(i));
}

// Sends one listener a series of faulty streams and first packets, each on a new connection, and
// checks which error the peer hears and whether the close is abrupt or graceful. The listener must
// outlast them all: the last step logs in normally.
TEST(Switchboard, BrokenStreamsAndLoginsEndTheConnection)
{
    Switchboard switchboard;
    const std::uint16_t port = Listen(switchboard);
    const auto log = MakeRefCounted<LogCapture>();
    const LogCapture::Installed installed(log.get());

    // A stream that cannot be framed ends at once, abruptly.
    RawPeer badMagic;
    ASSERT_TRUE(badMagic.Connect(port));
    ASSERT_TRUE(badMagic.SendBytes({'G', 'A', 'R', 'B', 'A', 'G', 'E', '!'}));
    EXPECT_TRUE(badMagic.WaitClosed());
    EXPECT_TRUE(WaitFor([&] { return log->CountStarting("Closing connection (abruptly)") == 1; }));
    // Counted without a wait, since the error must already be logged when the line about the close
    // appears.
    EXPECT_EQ(log->CountStarting("Error (N/A) on connection: 127.0.0.1:"), 1u);

    // A peer that vanishes in the middle of a frame larger than a read block
    // leaves nothing behind but its close.
    {
        RawPeer vanishing;
        ASSERT_TRUE(vanishing.Connect(port));
        ASSERT_TRUE(vanishing.LogIn());
        const std::vector<std::uint8_t> big = HandFrame(T::UDTA, {{H::DstClient, "X"}}, 600000);
        // Sends 400,000 bytes of a frame that announces more than 600,000. The end of the block
        // then drops the peer while the switchboard still waits for the rest.
        ASSERT_TRUE(vanishing.SendBytes({big.begin(), big.begin() + 400000}));
    }
    EXPECT_TRUE(WaitFor([&] { return log->CountStarting("Remote socket close on connection: 127.0.0.1:") == 1; }));
    // The count is 2 because the bad magic above already closed one connection abruptly.
    EXPECT_TRUE(WaitFor([&] { return log->CountStarting("Closing connection (abruptly)") == 2; }));

    // A frame that does not parse draws IPKT; so does one whose length is
    // too short to hold even the head, which still frames.
    SwitchboardPacket bad;
    bad.SetType(T::UDTA);
    bad.AddHeader("a", "b");
    std::vector<std::uint8_t> lying = tulk::test::Serialized(bad);
    // The first header record starts at byte 16, after the head, so byte 19 is the low byte of its
    // length. The true value is 12 + 1 + 1 = 14, and 15 no longer agrees with the name and value
    // inside.
    lying[19] = 15;  // record length 15 instead of 14
    // The length field says 4, less than the 16 bytes of a head. The frame can still be cut from
    // the stream, so the peer gets an error packet where the bad magic above got none.
    const std::vector<std::uint8_t> tiny = {0x15, 0xAC, 0x9D, 0xA8, 0, 0, 0, 4};
    SwitchboardPacketPtr error;
    for (const std::vector<std::uint8_t>& bytes : {lying, tiny}) {
        RawPeer unparsable;
        ASSERT_TRUE(unparsable.Connect(port));
        ASSERT_TRUE(unparsable.LogIn());
        ASSERT_TRUE(unparsable.SendBytes(bytes));
        error = unparsable.Read();
        ASSERT_TRUE(error && error->IsType(T::PERR)) << bytes.size();
        EXPECT_EQ(error->HeaderOrEmpty(H::ErrId), ErrIdOf(SwitchboardErrorCode::IPKT));
        EXPECT_TRUE(unparsable.WaitClosed());
    }

    struct Case {
        const char* what;
        SwitchboardPacket* first;
        SwitchboardErrorCode code;
    };
    SwitchboardPacket noVersion;
    noVersion.SetType(T::OPEN);
    SwitchboardPacket ping;
    BuildPingPacket(ping);
    for (const Case& c : {Case{"OPEN without version", &noVersion, SwitchboardErrorCode::MHDR},
                          Case{"no OPEN first", &ping, SwitchboardErrorCode::IPKS}}) {
        RawPeer peer;
        ASSERT_TRUE(peer.Connect(port));
        ASSERT_TRUE(peer.Send(*c.first));
        error = peer.Read();
        ASSERT_TRUE(error && error->IsType(T::PERR)) << c.what;
        EXPECT_EQ(error->HeaderOrEmpty(H::ErrId), ErrIdOf(c.code)) << c.what;
        // Never logged in: no CUAN or CLSE follows, and the close is graceful.
        EXPECT_FALSE(peer.Read()) << c.what;
    }
    // Four graceful closes: the two unparsable frames and the two wrong first packets. The
    // connections closed abruptly are logged with another text and do not count here.
    EXPECT_TRUE(WaitFor([&] { return log->CountStarting("Closing connection (gracefully)") == 4; }));

    // Any version text opens the connection; the answer says "1.0".
    RawPeer other;
    ASSERT_TRUE(other.Connect(port));
    SwitchboardPacket open;
    open.SetType(T::OPEN);
    open.AddHeader(H::ProtVer, "2.7");
    ASSERT_TRUE(other.Send(open));
    SwitchboardPacketPtr answer = other.Read();
    ASSERT_TRUE(answer && answer->IsType(T::OPRS));
    EXPECT_EQ(answer->HeaderOrEmpty(H::ProtVer), "1.0");
}

// Checks the limit to the byte on a connection whose login is left unanswered, so that whatever is
// accepted stays queued. Answering the login then releases the queue in order and makes room
// again.
TEST(Switchboard, DataQueueHoldsExactlyOneMillionBytesUntilLogin)
{
    Switchboard switchboard;
    RawListener listener;
    const PPL_SockAddr address = LoopbackAddress(listener.Port());
    ASSERT_EQ(switchboard.Connect(address, 1, 0), SwitchboardResult::NoError);
    RawPeer peer = listener.Accept();
    ASSERT_GE(peer.Handle(), 0);
    // Waits until the OPEN is out and unanswered. In this state data packets are held back, which
    // makes the sums below exact.
    ASSERT_TRUE(WaitFor([&] {
        const auto rows = Status(switchboard);
        return rows.size() == 1 && rows[0].state == SwitchboardConnection::StateAwaitingOpenResponse;
    }));

    // Serialised sizes: 16 bytes of head, the rest body.
    auto sized = [](std::uint32_t size) {
        // The size must be at least 16, as size - 16 is unsigned and would wrap below that. A size
        // of 17 gives a body of one byte.
        SwitchboardPacketPtr packet = NewSwitchboardPacket();
        BuildPingPacket(*packet);
        const std::vector<std::uint8_t> body(size - 16, 'z');
        packet->SetBody(body.data(), size - 16);
        return packet;
    };
    EXPECT_EQ(switchboard.SendToAddress(sized(1'000'001), address), SwitchboardResult::BufferFull);
    EXPECT_EQ(switchboard.SendToAddress(sized(999'983), address), SwitchboardResult::NoError);
    // 999,983 + 18 = 1,000,001 is one byte too many, while 17 more make exactly 1,000,000 and fit.
    // A refused packet takes up no room, or the 17 would fail as well.
    EXPECT_EQ(switchboard.SendToAddress(sized(18), address), SwitchboardResult::BufferFull);
    EXPECT_EQ(switchboard.SendToAddress(sized(17), address), SwitchboardResult::NoError);

    // Nothing a receiver would refuse is sent.
    EXPECT_EQ(switchboard.SendToAddress(sized(SwitchboardPacket::kMaxTotalLength + 1), address),
              SwitchboardResult::InvalidPacket);
    SwitchboardPacketPtr crowded = NewSwitchboardPacket();
    BuildUnsequencedDataPacket(*crowded, "S", {}, "Message");
    // With 255 destinations on top of the headers the builder has set, the packet holds more than
    // 255 headers and is refused for their number, not its size.
    for (int i = 0; i < 255; ++i)
        crowded->AddHeader(H::DstClient, std::to_string(i));
    EXPECT_EQ(switchboard.SendToAddress(crowded, address), SwitchboardResult::InvalidPacket);

    ASSERT_TRUE(RawListener::AnswerLogin(peer));
    SwitchboardPacketPtr first = peer.Read();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetSerializedSize(), 999'983u);
    SwitchboardPacketPtr second = peer.Read();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetSerializedSize(), 17u);
    // A single packet of the full limit is accepted now, as the two earlier ones have left the
    // queue.
    EXPECT_EQ(switchboard.SendToAddress(sized(1'000'000), address), SwitchboardResult::NoError);
    const tulk::test::ClosedPort closed;
    // SendToAddress uses an existing connection and opens none, so an address without one gives
    // NotFound.
    EXPECT_EQ(switchboard.SendToAddress(Data("S", "D"), LoopbackAddress(closed.Port())),
              SwitchboardResult::NotFound);
}

// Pins down the result codes of a switchboard without listener, connections or handler. A
// destination without a route gives NotFound, while a packet that names no destination at all
// gives NoDestination.
TEST(Switchboard, ListenerAndSendingWithoutRoutes)
{
    Switchboard switchboard;
    EXPECT_EQ(switchboard.StopListener(), SwitchboardResult::NotRunning);
    EXPECT_TRUE(Status(switchboard).empty());
    EXPECT_EQ(switchboard.SendPacket(Data("S", "D"), "S", "D", ""), SwitchboardResult::NotFound);
    SwitchboardPacketPtr undirected = NewSwitchboardPacket();
    BuildPingPacket(*undirected);
    EXPECT_EQ(switchboard.SendRoutedPacket(undirected), SwitchboardResult::NoDestination);
    RefPtr<ISwitchboardEventHandler> handler;
    EXPECT_EQ(switchboard.GetEventHandler(handler), SwitchboardResult::NotRegistered);
    Listen(switchboard);
    EXPECT_EQ(switchboard.StopListener(), SwitchboardResult::NoError);
}

// One packet for three destinations is split by the router: each reachable one gets its own copy,
// and the unreachable D does not hold up the others.
TEST(Switchboard, ForwardsOneCopyPerDestination)
{
    Switchboard router;
    router.SetOptionBits(Switchboard::kForwardForOthers);
    const std::uint16_t port = Listen(router);
    std::vector<RawPeer> receivers(2);
    const char* ids[] = {"B", "C"};
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        ASSERT_TRUE(receivers[i].Connect(port));
        ASSERT_TRUE(receivers[i].LogIn());
        SwitchboardPacket announce;
        BuildClientAnnouncePacket(announce, ids[i]);
        ASSERT_TRUE(receivers[i].Send(announce));
    }
    // The announcements travel on other connections than the sender's packet, so nothing but this
    // wait ensures that the router knows B and C first.
    ASSERT_TRUE(WaitFor([&] {
        return router.IsClientAnnounced("B") == SwitchboardResult::NoError &&
               router.IsClientAnnounced("C") == SwitchboardResult::NoError;
    }));
    RawPeer sender;
    ASSERT_TRUE(sender.Connect(port));
    ASSERT_TRUE(sender.LogIn());
    SwitchboardPacket packet;
    BuildUnsequencedDataPacket(packet, "S", {"B", "C", "D"}, "Message");
    packet.AddHeader(H::ReqRecvAck, H::TrueValue);
    packet.AddHeader(H::PktId, "7");
    ASSERT_TRUE(sender.Send(packet));
    // The receipt goes back first; D has no endpoint, B and C still get theirs.
    SwitchboardPacketPtr ack = sender.Read();
    ASSERT_TRUE(ack && ack->IsType(T::RVAK));
    EXPECT_EQ(ack->HeaderOrEmpty(H::RecvPktId), "7");
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        SwitchboardPacketPtr copy = receivers[i].Read();
        ASSERT_TRUE(copy && copy->IsType(T::UDTA));
        // A copy names just its own receiver. If it kept the whole list, a receiver that relays
        // packets in turn could send them to the others a second time.
        EXPECT_EQ(copy->GetHeaders(H::DstClient), std::vector<std::string>{ids[i]});
        EXPECT_FALSE(copy->HasHeader(H::ReqRecvAck));
        EXPECT_EQ(copy->HeaderOrEmpty(H::PktId), "7");
    }
}

// A packet for a single destination must pass through the router byte for byte, header order and
// unknown headers included. The frames are therefore written by hand and compared raw, not as
// parsed packets.
TEST(Switchboard, ForwardsFramesAsTheyCame)
{
    Switchboard router;
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    const std::uint16_t port = Listen(router);
    RawPeer receiver;
    ASSERT_TRUE(receiver.Connect(port));
    ASSERT_TRUE(receiver.LogIn());
    SwitchboardPacket announce;
    BuildClientAnnouncePacket(announce, "B");
    ASSERT_TRUE(receiver.Send(announce));
    ASSERT_TRUE(WaitFor([&] { return router.IsClientAnnounced("B") == SwitchboardResult::NoError; }));
    RawPeer sender;
    ASSERT_TRUE(sender.Connect(port));
    ASSERT_TRUE(sender.LogIn());

    // Headers out of order, a small and a large body, both in one write.
    const std::vector<std::pair<std::string, std::string>> headers = {
        {H::Type, "Message"}, {H::SrcClient, "S"}, {H::DstClient, "B"}, {"Extra", "kept"}};
    const std::vector<std::vector<std::uint8_t>> frames = {HandFrame(T::UDTA, headers, 100),
                                                           HandFrame(T::UDTA, headers, 300000)};
    // Joining the frames makes the router find the border between them itself, with the start of
    // the large frame possibly in the same read as the small one.
    std::vector<std::uint8_t> both = frames[0];
    both.insert(both.end(), frames[1].begin(), frames[1].end());
    ASSERT_TRUE(sender.SendBytes(both));
    for (const auto& sent : frames) {
        std::vector<std::uint8_t> received;
        ASSERT_TRUE(receiver.ReadFrame(received));
        EXPECT_TRUE(received == sent) << "a frame of " << sent.size() << " bytes changed on the way";
    }
}

// B accepts a sequence from A and then stops reading: A's window closes
// and stays closed, the router drops nothing for want of room, and A still
// reaches C through the same router. Once B reads and acknowledges again,
// the rest arrives in order.
TEST(Switchboard, AReaderThatStopsReadingClosesTheWindowAndStallsNobodyElse)
{
    Switchboard router;
    router.SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
    const std::uint16_t port = Listen(router);
    const PPL_SockAddr routerAddress = LoopbackAddress(port);
    const auto log = MakeRefCounted<LogCapture>();
    const LogCapture::Installed installed(log.get());
    RawPeer stalled;
    RawPeer other;
    // The peers are entered by pointer because they must stay open after the loop. Each
    // announcement is awaited before the next peer joins.
    for (const auto& entry : {std::pair{&stalled, "B"}, std::pair{&other, "C"}}) {
        RawPeer* const peer = entry.first;
        const char* const id = entry.second;
        ASSERT_TRUE(peer->Connect(port));
        ASSERT_TRUE(peer->LogIn());
        SwitchboardPacket announce;
        BuildClientAnnouncePacket(announce, id);
        ASSERT_TRUE(peer->Send(announce));
        ASSERT_TRUE(WaitFor([&] { return router.IsClientAnnounced(id) == SwitchboardResult::NoError; }));
    }
    Client a("A");
    ASSERT_EQ(a.switchboard.Connect(routerAddress, 0, 0), SwitchboardResult::NoError);
    ASSERT_TRUE(WaitFor([&] { return router.IsClientAnnounced("A") == SwitchboardResult::NoError; }));
    // A needs these routes because SendPacket looks up the destination by id, and the raw peers'
    // announcements are known to the router, not necessarily to A.
    ASSERT_EQ(a.switchboard.RegisterClientAtAddress(routerAddress, "B"), SwitchboardResult::NoError);
    ASSERT_EQ(a.switchboard.RegisterClientAtAddress(routerAddress, "C"), SwitchboardResult::NoError);

    const std::string body(60000, 'd');
    const auto send = [&] {
        SwitchboardPacketPtr packet = NewSwitchboardPacket();
        BuildSequencedDataPacket(*packet, "A", "B", "S", "Message");
        packet->SetBody(body.data(), static_cast<std::uint32_t>(body.size()));
        return a.switchboard.SendPacket(packet, "A", "B", "S");
    };
    const auto room = [&] {
        // Starting at -1 means that a failed call which leaves the value alone counts as no room,
        // so the sending loop below ends and does not spin.
        int free = -1;
        EXPECT_EQ(a.switchboard.GetSequenceSendRoom("A", "B", "S", free), SwitchboardResult::NoError);
        return free;
    };
    // The first packet opens the sequence: B is sent a SEQI before any data, and the data waits
    // until B accepts. It counts as packet 0, which is why sent starts at 1.
    ASSERT_EQ(send(), SwitchboardResult::NoError);
    const SwitchboardPacketPtr init = stalled.Read();
    ASSERT_TRUE(init && init->IsType(T::SEQI));
    SwitchboardPacket accept;
    BuildSequenceInitAckPacket(accept, "B", "A", "S");
    ASSERT_TRUE(stalled.Send(accept));
    ASSERT_TRUE(WaitFor([&] { return room() > 0; }));
    int sent = 1;
    // The loop ends because B acknowledges nothing, so room is used up and not given back.
    while (room() > 0) {
        ASSERT_EQ(send(), SwitchboardResult::NoError);
        ++sent;
    }
    // More than a window was written: what the window holds back waits at A.
    EXPECT_GT(static_cast<std::uint64_t>(sent) * body.size(), SequenceSource::kWindowBytes);

    // C is reached through the router meanwhile. Its packet went after the
    // sequence's on the same connection, so the router handled all of those
    // by then, and dropped none.
    ASSERT_EQ(a.switchboard.SendToAddress(Data("A", "C"), routerAddress), SwitchboardResult::NoError);
    const SwitchboardPacketPtr toC = other.Read();
    ASSERT_TRUE(toC && toC->IsType(T::UDTA));
    EXPECT_EQ(toC->HeaderOrEmpty(H::DstClient), "C");
    EXPECT_EQ(log->CountStarting("Error routing packet"), 0u);
    // Still no room after C was served: traffic to another client does not open B's window.
    EXPECT_EQ(room(), 0);

    // B reads again and acknowledges what it has; everything comes, once and in order.
    for (int expected = 0; expected < sent; ++expected) {
        const SwitchboardPacketPtr data = stalled.Read();
        ASSERT_TRUE(data && data->IsType(T::SDTA)) << expected;
        ASSERT_EQ(data->HeaderOrEmpty(H::SeqNum), std::to_string(expected));
        SwitchboardPacket ack;
        // Acknowledging each number as it is read opens the window step by step, and that lets A
        // send what it held back. Without these acknowledgements the reads would run dry after the
        // first window.
        BuildSequenceAckPacket(ack, "B", "A", "S", expected);
        ASSERT_TRUE(stalled.Send(ack));
    }
    EXPECT_EQ(log->CountStarting("Error routing packet"), 0u);
}
