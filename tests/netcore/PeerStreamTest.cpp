/*
 * Exercises peer streams end to end over real loopback sockets: a core running as client A opens,
 * writes and closes streams towards B, and B does the same towards A, with a router in between.
 * The fixture brings up the router, then B, then the core, and its helpers either call the stream
 * objects or put hand-built packets on B's relay. Results come back asynchronously, so a test
 * usually waits on a recorder (packets seen by B, or the event handlers of either end) before it
 * compares. Recorded packets and downloads pile up for the length of a test, which is why many
 * checks count from an earlier total. Two tests at the end drive a stream manager directly, with
 * no connections at all.
 */
#include "core/threads/PPL_Lock.h"
#include "core/xml/XmlDocument.h"
#include "netcore/streams/IClientSendImageEventHandler.h"
#include "netcore/shared/IVadroNetDatabase.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "netcore/peers/PeerBody.h"
#include "netcore/streams/PeerStreamManager.h"
#include "netcore/streams/StreamWriteWaiter.h"
#include "netcore/VadroNetCore.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/StreamControlMessage.h"
#include "protocol/StreamDescriptor.h"
#include "protocol/SwitchboardHeaders.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardPacketBuilders.h"
#include "tests/support/LoopbackAddress.h"
#include "tests/support/PausableForwarder.h"
#include "tests/support/StreamPeer.h"
#include "tests/support/TransferEvents.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>
#include <thread>
#include <netinet/in.h>

using peer_stream::OpenStream;
using peer_stream::CloseStream;
using peer_stream::RemoteCloseStream;
using peer_stream::SendUpstreamMessage;
using peer_stream::StreamControlMessage;

namespace tulk::test {
namespace peer_stream_test {

namespace H = SwitchboardHeader;
namespace F = NetCoreField;

// The fixture gives A to the core and B to the bare peer. C is never announced to the router and
// has no record in the database, which is what the tests for an unreachable peer rest on.
const std::string kClientA = "0123456789ABCDEF0123456789ABCDEF";
const std::string kClientB = "FEDCBA9876543210FEDCBA9876543210";
const std::string kClientC = "AAAABBBBCCCCDDDDAAAABBBBCCCCDDDD";
// Both the database record for B and the core's own home proxy carry this node id, so the two
// describe the same router.
const std::string kNode = "node-1";

// The same seed gives the same bytes on each run, so a failure can be repeated. A count of 0 gives
// an empty string, which the empty picture case uses.
std::string Bytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// The length comes from the packet, so bodies with zero bytes inside are copied whole.
std::string BodyOf(const SwitchboardPacket& packet)
{
    return std::string(reinterpret_cast<const char*>(packet.GetBody()), packet.GetBodyLength());
}

// The kind of control shows in which child pointer is set after loading: OpenStream, CloseStream,
// RemoteCloseStream or SendUpstreamMessage. Tests check that pointer before they read through it.
StreamControlMessage ControlOf(const SwitchboardPacket& packet)
{
    StreamControlMessage message;
    LoadXmlFromString(BodyOf(packet), message);
    return message;
}

// The text depends on the token alone, so a test can build the descriptor a second time and
// compare it with what B received.
std::string MediaDescriptor(const std::string& token)
{
    ccm::StreamDescriptor descriptor;
    descriptor.MediaStream = std::make_unique<ccm::MediaStream>();
    descriptor.MediaStream->FileGUID = "F0000000000000000000000000000001";
    descriptor.MediaStream->Token = token;
    std::string text;
    SaveXmlToString(descriptor, text);
    return text;
}

// `size` is what the descriptor announces, not what is sent. Tests send fewer or more bytes than
// this to see the receiver reject the picture.
std::string PictureDescriptor(const std::string& token, std::int64_t size)
{
    ccm::StreamDescriptor descriptor;
    descriptor.ImageTransfer = std::make_unique<ccm::ImageTransfer>();
    descriptor.ImageTransfer->FileGUID = "F0000000000000000000000000000002";
    descriptor.ImageTransfer->Size = size;
    descriptor.ImageTransfer->Token = token;
    std::string text;
    SaveXmlToString(descriptor, text);
    return text;
}

// B's peers as the core reads them: behind the one router.
class RouterDatabase : public IVadroNetDatabase {
public:
    explicit RouterDatabase(std::uint16_t routerPort) : m_routerPort(routerPort) {}
    int GetPeerIdentity(const std::string& peerId, int, PeerNetworkIdentity& identity) override
    {
        // Any id but B's has no record, A's own included. That leaves C without a home proxy to
        // route through.
        if (peerId != kClientB)
            return VNC_NoRecord;
        identity.homeProxyHost = "127.0.0.1";
        // The port is chosen at run time, so the database can only be built once the router is
        // listening.
        identity.homeProxyPort = m_routerPort;
        identity.homeProxyNodeId = kNode;
        identity.statusCode = "0001";
        return VNC_OK;
    }
    int UpdatePeerIdentity(const std::string&, int, const PeerNetworkIdentity&) override { return VNC_OK; }
    void GetScreenName(std::string& name) override { name = "Alice"; }

private:
    std::uint16_t m_routerPort;
};

// What a stream's user hears.
class SinkRecorder : public IPeerStreamSink {
public:
    // Only counts. The counter is atomic because a test polls it while a notice may arrive on
    // another thread.
    void OnStreamEvent() override { ++events; }
    void OnStreamText(const std::string* text) override
    {
        std::lock_guard guard(m_mutex);
        // A null text is kept as a visible word, so it cannot be mistaken for an empty message in
        // a comparison.
        m_texts.push_back(text ? *text : "(null)");
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard guard(m_mutex);
        // Hands out a copy made under the lock, so the caller can compare it while more texts
        // arrive.
        return m_texts;
    }
    std::atomic<int> events{0};

private:
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

// Records how a SendImage run ended. Both callbacks end in Set, and the call count lets a test
// tell a run that reported once from one that reported twice with the same code.
class SendOutcome : public IClientSendImageEventHandler {
public:
    void OnComplete(const std::string&) override { Set(VNC_OK); }
    void OnFailure(const std::string&, VNCResult code) override { Set(code); }
    // Empty until the first callback, so "not finished" differs from any result code.
    std::optional<int> Result()
    {
        std::lock_guard guard(m_mutex);
        return m_result;
    }
    int Calls()
    {
        std::lock_guard guard(m_mutex);
        return m_calls;
    }

private:
    void Set(int code)
    {
        // Count and code change under one lock: a caller that has seen Calls() return 1 then reads
        // the code belonging to that call.
        std::lock_guard guard(m_mutex);
        ++m_calls;
        m_result = code;
    }
    std::mutex m_mutex;
    std::optional<int> m_result;
    int m_calls = 0;
};

// The core as client A, a router Switchboard as its home proxy, and B as a
// bare Switchboard with a stream manager of its own behind the router.
class PeerStreamTest : public ::testing::Test {
protected:
    // The order matters. The router must listen before its port can be handed out, B and the core
    // connect to that port, and B's route to A is registered last, once the router knows both
    // clients.
    void SetUp() override
    {
        m_router = std::make_unique<Switchboard>();
        m_router->SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
        // Port 0 lets the system pick a free port, which GetListenPort reads back, so parallel
        // runs do not collide.
        ASSERT_EQ(m_router->StartListener(INADDR_LOOPBACK, 0), SwitchboardResult::NoError);
        ASSERT_TRUE(m_router->GetListenPort(m_routerPort));

        m_peerEvents = MakeRefCounted<TransferEvents>();
        m_peer = std::make_unique<StreamPeer>(kClientB, m_peerEvents.get(), true);
        // This must come after m_routerPort is set, since an override may build its forwarder on
        // that port.
        const std::uint16_t peerPort = PeerRouterPort();
        ASSERT_NE(peerPort, 0);
        ASSERT_EQ(m_peer->Relay().ConnectIfNew(LoopbackAddress(peerPort), 0, 0), SwitchboardResult::NoError);

        m_events = MakeRefCounted<TransferEvents>();
        m_database = MakeRefCounted<RouterDatabase>(m_routerPort);
        ASSERT_EQ(VadroNetCore::Startup(m_events.get(), m_database.get(), NoPeerRequests(), Clock::Real(), &m_core),
                  VNC_OK);
        // The id is set before going online, because the wait below looks for the core at the
        // router under exactly this id.
        Core().SetProperty("ClientGUID", kClientA);
        ASSERT_EQ(Core().GoOnline(0), VNC_OK);
        ASSERT_EQ(Core().SetHomeProxy("127.0.0.1", m_routerPort, kNode), VNC_OK);
        // Connecting and being announced are separate steps. Without this wait a first packet
        // could reach the router before it knows the client it is meant for.
        ASSERT_TRUE(WaitFor([&] {
            return m_router->IsClientAnnounced(kClientA) == SwitchboardResult::NoError &&
                   m_router->IsClientAnnounced(kClientB) == SwitchboardResult::NoError;
        }));
        // B reaches A through the same address it connected to. In the held-peer fixture that is
        // the forwarder, so traffic in both directions between B and the router can be paused.
        ASSERT_EQ(m_peer->Relay().RegisterClientAtAddress(LoopbackAddress(peerPort), kClientA),
                  SwitchboardResult::NoError);
    }

    // The port on which B reaches the router.
    virtual std::uint16_t PeerRouterPort() { return m_routerPort; }

    void TearDown() override
    {
        // The core goes first, while the router and B still exist for whatever it sends on its way
        // out. m_core must not be used after this.
        EXPECT_EQ(VadroNetCore::Shutdown(), VNC_OK);
        m_peer.reset();
        m_router.reset();
    }

    VadroNetCore& Core() { return *m_core; }
    PeerStreamManager& Streams() { return Core().GetStreamManager(); }

    // Waits until B got `count` packets of the type; all of them.
    std::vector<SwitchboardPacketPtr> AtB(const std::string& type, std::size_t count)
    {
        // `count` is a total since the start of the test, not the number of new packets, and the
        // result may hold more than that. EXPECT is used because an ASSERT cannot return from a
        // function with a result.
        EXPECT_TRUE(WaitFor([&] { return m_peer->Packets(type).size() >= count; })) << type << " " << count;
        return m_peer->Packets(type);
    }

    // B's control packets of one stream.
    std::vector<StreamControlMessage> ControlsAtB(const std::string& streamId)
    {
        // Takes what has arrived by now without waiting, so callers first wait for something that
        // proves the packets are in, or wrap the call itself in WaitFor.
        std::vector<StreamControlMessage> found;
        for (const auto& packet : m_peer->Packets(F::StreamCtl))
            if (packet->HeaderOrEmpty(F::StreamID) == streamId)
                found.push_back(ControlOf(*packet));
        return found;
    }

    // A raw stream packet from B on B's sequence named `sequenceId`.
    void SendFromB(const std::string& type, const std::string& streamId, const std::string& body,
                   std::optional<int> number = std::nullopt, std::string sequenceId = "")
    {
        // By default the packet travels on a sequence named after its stream, which is also how
        // the core sends media streams.
        if (sequenceId.empty())
            sequenceId = streamId;
        const SwitchboardPacketPtr packet = NewSwitchboardPacket();
        BuildSequencedDataPacket(*packet, kClientB, kClientA, sequenceId, type);
        packet->AddHeader(F::StreamID, streamId);
        // Control packets leave the number out. Data packets carry it, counted from 0 within the
        // stream.
        if (number)
            packet->AddIntHeader(F::StreamSeqNum, *number);
        packet->SetBody(body.data(), static_cast<std::uint32_t>(body.size()));
        ASSERT_EQ(m_peer->Relay().SendRoutedPacket(packet), SwitchboardResult::NoError);
    }

    void SendControlFromB(const std::string& streamId, const StreamControlMessage& message)
    {
        std::string text;
        SaveXmlToString(message, text);
        SendFromB(F::StreamCtl, streamId, text);
    }

    void OpenFromB(const std::string& streamId, const std::string& descriptor)
    {
        // Exactly one child is filled in, and that child makes the message an open.
        StreamControlMessage open;
        open.OpenStream = std::make_unique<OpenStream>();
        open.OpenStream->Descriptor = descriptor;
        SendControlFromB(streamId, open);
    }

    void CloseFromB(const std::string& streamId, int last, std::optional<std::string> word)
    {
        StreamControlMessage close;
        close.CloseStream = std::make_unique<CloseStream>();
        // `last` is the number of the final data packet, not a count: two packets give 1, and -1
        // says that none was sent. An empty `word` leaves the closing word out altogether, which
        // is different from sending an empty one.
        close.CloseStream->LastSequenceNumber = last;
        close.CloseStream->Descriptor = std::move(word);
        SendControlFromB(streamId, close);
    }

    // Opens a media stream from A to B and waits until B took it.
    RefPtr<OutgoingPeerStream> OpenToB(const std::string& streamId, int chunkSize = 16384)
    {
        RefPtr<OutgoingPeerStream> stream;
        // Counted before the open, so streams B took earlier do not satisfy the wait. With one
        // stream already there the wait ends at two, and the new one is the last in the list.
        const std::size_t before = m_peerEvents->MediaStreams().size();
        EXPECT_EQ(Core().OpenPeerStream(kClientB, MediaDescriptor(streamId), streamId, &chunkSize, &stream, true),
                  VNC_OK);
        EXPECT_TRUE(WaitFor([&] { return m_peerEvents->MediaStreams().size() == before + 1; }));
        return stream;
    }

    // Everything B's incoming stream holds until it is closed and drained.
    static std::string DrainAtB(IncomingPeerStream& stream)
    {
        std::string received;
        std::vector<char> buffer(65536);
        EXPECT_TRUE(WaitFor([&] {
            // The polled condition itself does the reading, so each poll takes up to 65536 bytes;
            // 4 MiB needs at least 64 rounds. Results other than VNC_OK and VNC_Closed just lead
            // to the next poll.
            int count = 0;
            const int result = stream.Read(buffer.data(), static_cast<int>(buffer.size()), count);
            if (result == VNC_OK)
                received.append(buffer.data(), static_cast<std::size_t>(count));
            // VNC_Closed comes only after a stream closed by its peer has given up its buffered
            // bytes, so the loop does not cut off the end.
            return result == VNC_Closed;
        }));
        return received;
    }

    std::unique_ptr<Switchboard> m_router;
    std::uint16_t m_routerPort = 0;
    std::unique_ptr<StreamPeer> m_peer;
    // The handler on B's side: streams and downloads that A sent show up here.
    RefPtr<TransferEvents> m_peerEvents;
    // The handler the core was started with: it sees what B sends and supplies the pictures that A
    // uploads.
    RefPtr<TransferEvents> m_events;
    RefPtr<RouterDatabase> m_database;
    // The core started as A, until TearDown shuts it down.
    VadroNetCore* m_core = nullptr;
};

// Follows one stream through a full and a partial chunk. With a chunk size of 16384, the first
// 10000 bytes are held back, 6384 more complete chunk 0, and the 4 bytes of the tail go out as
// chunk 1 when the stream is closed.
TEST_F(PeerStreamTest, SendingEndGathersChunksAndItsPacketsAreExact)
{
    RefPtr<OutgoingPeerStream> stream = OpenToB("S1");
    const auto opens = AtB(F::StreamCtl, 1);
    EXPECT_EQ(opens[0]->HeaderOrEmpty(H::SrcClient), kClientA);
    EXPECT_EQ(opens[0]->HeaderOrEmpty(H::DstClient), kClientB);
    EXPECT_EQ(opens[0]->HeaderOrEmpty(H::SeqId), "S1");
    EXPECT_EQ(opens[0]->HeaderOrEmpty(F::StreamID), "S1");
    const StreamControlMessage open = ControlOf(*opens[0]);
    ASSERT_TRUE(open.OpenStream);
    EXPECT_EQ(open.OpenStream->Descriptor, MediaDescriptor("S1"));
    int chunk = 16384;
    RefPtr<OutgoingPeerStream> again;
    // The id "S1" is in use while the first stream is open, so a second open under it is refused.
    EXPECT_EQ(Core().OpenPeerStream(kClientB, "", "S1", &chunk, &again, true), VNC_DuplicateId);

    const std::string data = Bytes(16384, 1);
    ASSERT_EQ(stream->Write(data.data(), 10000), VNC_OK);
    // A write larger than the room left is refused as a whole: 10000 are held, 16384 - 10000 =
    // 6384 fit, and none of the second 10000 bytes are taken. The next check would show less room
    // otherwise.
    EXPECT_EQ(stream->Write(data.data() + 10000, 10000), VNC_SizeTooLarge);
    int writable = 0;
    ASSERT_EQ(stream->GetWritable(writable), VNC_OK);
    EXPECT_EQ(writable, 6384);
    // A packet could still be on its way here. The firmer proof follows below, where the first
    // data packet turns out to hold all 16384 bytes.
    EXPECT_TRUE(m_peer->Packets(F::StreamData).empty());
    ASSERT_EQ(stream->Write(data.data() + 10000, 6384), VNC_OK);
    const auto chunks = AtB(F::StreamData, 1);
    EXPECT_EQ(chunks[0]->HeaderOrEmpty(F::StreamSeqNum), "0");
    EXPECT_EQ(chunks[0]->HeaderOrEmpty(H::SeqId), "S1");
    EXPECT_EQ(BodyOf(*chunks[0]), data);

    const std::string tail = "tail";
    ASSERT_EQ(stream->Write(tail.data(), 4), VNC_OK);
    // Close sends the held bytes before the closing control, which then names chunk 1 as the last.
    EXPECT_EQ(stream->Close(&F::Complete), VNC_OK);
    EXPECT_EQ(stream->GetState(), PeerStreamClosedHere);
    EXPECT_EQ(stream->Write(tail.data(), 1), VNC_Closed);
    // A second close of the sending end reports VNC_Closed, whereas the receiving end answers
    // VNC_OK however often it is closed.
    EXPECT_EQ(stream->Close(), VNC_Closed);
    const auto incoming = m_peerEvents->MediaStreams().at(0);
    EXPECT_EQ(DrainAtB(*incoming), data + tail);
    std::string word;
    ASSERT_EQ(incoming->GetCloseDescriptor(word), VNC_OK);
    EXPECT_EQ(word, "Complete");
    // No wait is needed: the drain above ended because B had processed the close, so both controls
    // have arrived.
    const auto controls = ControlsAtB("S1");
    ASSERT_EQ(controls.size(), 2u);
    ASSERT_TRUE(controls[1].CloseStream);
    EXPECT_EQ(controls[1].CloseStream->LastSequenceNumber, 1);

    // A stream that sent nothing closes with -1 and no word.
    RefPtr<OutgoingPeerStream> empty = OpenToB("S2");
    EXPECT_EQ(empty->Close(), VNC_OK);
    ASSERT_TRUE(WaitFor([&] { return ControlsAtB("S2").size() == 2; }));
    const auto controls2 = ControlsAtB("S2");
    const auto& close = controls2[1];
    ASSERT_TRUE(close.CloseStream);
    EXPECT_EQ(close.CloseStream->LastSequenceNumber, -1);
    EXPECT_FALSE(close.CloseStream->Descriptor);
    // The manager has let go of both streams although this test still holds references to them.
    EXPECT_EQ(Streams().OutgoingCount(), 0u);
}

// Covers texts going from the receiver back to the sender, which carry their own numbers and are
// delivered in that order.
TEST_F(PeerStreamTest, UpstreamTextsReachTheSenderInOrderOnce)
{
    RefPtr<OutgoingPeerStream> stream = OpenToB("U1");
    const auto sink = MakeRefCounted<SinkRecorder>();
    stream->SetEventSink(sink.get());
    // Traced: 1 waits, 0 releases "text 0" and "text 1", the second 1 is a repeat and is dropped,
    // 500 is dropped, 2 is delivered, 66 waits (64 above the last delivered), and 3 is delivered.
    // Four texts come out, and 66 still waits for 4.
    for (const int number : {1, 0, 1, 500, 2, 66, 3}) {
        StreamControlMessage upstream;
        upstream.SendUpstreamMessage = std::make_unique<SendUpstreamMessage>();
        upstream.SendUpstreamMessage->SequenceNumber = number;
        upstream.SendUpstreamMessage->MessageBody = "text " + std::to_string(number);
        SendControlFromB("U1", upstream);
    }
    ASSERT_TRUE(WaitFor([&] { return sink->Texts().size() == 4; }));
    // 500 lies beyond the window above the last one delivered and is dropped
    // (66 is within it and waits for the numbers before it).
    EXPECT_EQ(sink->Texts(), (std::vector<std::string>{"text 0", "text 1", "text 2", "text 3"}));

    // B's own stream numbers its texts from 0.
    RefPtr<OutgoingPeerStream> second = OpenToB("U2");
    const auto secondSink = MakeRefCounted<SinkRecorder>();
    second->SetEventSink(secondSink.get());
    // Index 1, because "U1" is the first media stream B took.
    const auto incoming = m_peerEvents->MediaStreams().at(1);
    ASSERT_EQ(incoming->SendUpstream("first"), VNC_OK);
    ASSERT_EQ(incoming->SendUpstream("second"), VNC_OK);
    ASSERT_TRUE(WaitFor([&] { return secondSink->Texts().size() == 2; }));
    EXPECT_EQ(secondSink->Texts(), (std::vector<std::string>{"first", "second"}));
}

// The receiver may end a stream too. The sender then learns of it by its state and an event, and
// has nothing more to tell the receiver.
TEST_F(PeerStreamTest, RemoteCloseStopsTheWriterAndItsCloseSendsNothing)
{
    RefPtr<OutgoingPeerStream> stream = OpenToB("R1");
    const auto sink = MakeRefCounted<SinkRecorder>();
    stream->SetEventSink(sink.get());
    const auto incoming = m_peerEvents->MediaStreams().at(0);
    EXPECT_EQ(incoming->Close(), VNC_OK);
    EXPECT_EQ(incoming->Close(), VNC_OK);
    ASSERT_TRUE(WaitFor([&] { return stream->GetState() == PeerStreamClosedByPeer; }));
    // At least one, not exactly one, because the sink is not promised a fixed number of notices.
    EXPECT_GE(sink->events.load(), 1);
    const char byte = 'x';
    EXPECT_EQ(stream->Write(&byte, 1), VNC_Closed);
    int writable = 0;
    EXPECT_EQ(stream->GetWritable(writable), VNC_Closed);
    // The close word given here goes nowhere: the stream is already closed by the peer, so no
    // CloseStream follows.
    EXPECT_EQ(stream->Close(&F::Complete), VNC_Closed);
    EXPECT_EQ(ControlsAtB("R1").size(), 1u); // the open only

    // B's two closes sent one "RemoteCloseStream", on A's... B's sequence of the stream.
    EXPECT_EQ(Streams().OutgoingCount(), 0u);
}

TEST_F(PeerStreamTest, ReceivingEndKeepsOrderAndTheClosingWord)
{
    OpenFromB("M1", MediaDescriptor("M1"));
    ASSERT_TRUE(WaitFor([&] { return m_events->MediaStreams().size() == 1; }));
    const auto stream = m_events->MediaStreams()[0];
    // Accepted are 0 and 1 only. Number 2 arrives while 1 is expected and is dropped rather than
    // kept for later, and the second 1 is a repeat. What remains is "abc" and "def", and the close
    // names 1 as the last, which matches.
    SendFromB(F::StreamData, "M1", "abc", 0);
    SendFromB(F::StreamData, "M1", "zzz", 2); // out of order: dropped
    SendFromB(F::StreamData, "M1", "def", 1);
    SendFromB(F::StreamData, "M1", "abc", 1); // repeated: dropped
    CloseFromB("M1", 1, "bye");
    // Waiting for the close first puts all data in the buffer, so the read loop below stops at the
    // end of the stream and not at a pause in it.
    ASSERT_TRUE(WaitFor([&] { return stream->GetState() == PeerStreamClosedByPeer; }));
    std::string word;
    ASSERT_EQ(stream->GetCloseDescriptor(word), VNC_OK);
    EXPECT_EQ(word, "bye");
    char buffer[4];
    int count = 0;
    std::string received;
    // Six bytes do not fit a buffer of four, so this also shows that a chunk or the rest of one
    // survives between reads.
    while (stream->Read(buffer, sizeof buffer, count) == VNC_OK)
        received.append(buffer, static_cast<std::size_t>(count));
    EXPECT_EQ(received, "abcdef");
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, count), VNC_Closed);
    int available = 0;
    EXPECT_EQ(stream->GetAvailable(available), VNC_Closed);
    EXPECT_EQ(stream->Close(), VNC_OK); // closed by B already: nothing sent
    EXPECT_EQ(Streams().IncomingCount(), 0u);

    // Closed here twice: one "RemoteCloseStream", on A's sequence named after the stream.
    OpenFromB("M2", MediaDescriptor("M2"));
    ASSERT_TRUE(WaitFor([&] { return m_events->MediaStreams().size() == 2; }));
    const auto second = m_events->MediaStreams()[1];
    std::string none;
    // The closing word can only be asked for after the stream has closed.
    EXPECT_EQ(second->GetCloseDescriptor(none), VNC_InvalidState);
    EXPECT_EQ(second->Close(), VNC_OK);
    EXPECT_EQ(second->Close(), VNC_OK);
    const auto answers = AtB(F::StreamCtl, 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->HeaderOrEmpty(H::SrcClient), kClientA);
    EXPECT_EQ(answers[0]->HeaderOrEmpty(H::SeqId), "M2");
    EXPECT_EQ(answers[0]->HeaderOrEmpty(F::StreamID), "M2");
    EXPECT_TRUE(ControlOf(*answers[0]).RemoteCloseStream);
    // That a second packet does not come cannot be waited for, so this leaves it time to arrive
    // before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_peer->Packets(F::StreamCtl).size(), 1u);
}

TEST_F(PeerStreamTest, DeclinedAndBrokenStreamsAreAnsweredOrDropped)
{
    // With this set the handler declines media streams. The core then answers with a
    // RemoteCloseStream and keeps no stream.
    m_events->refuseMedia = true;
    OpenFromB("D1", MediaDescriptor("D1"));
    const auto answers = AtB(F::StreamCtl, 1);
    EXPECT_EQ(answers[0]->HeaderOrEmpty(H::SeqId), "D1");
    EXPECT_TRUE(ControlOf(*answers[0]).RemoteCloseStream);
    EXPECT_EQ(Streams().IncomingCount(), 0u);

    // A control body that does not parse, and one without any child, change
    // nothing; data for no stream neither.
    SendFromB(F::StreamCtl, "D2", "<StreamControlMessage><OpenStream/>");
    SendControlFromB("D2", StreamControlMessage());
    SendFromB(F::StreamData, "D3", "lost", 0);
    // Accepting again lets "D4" through. A count of exactly one incoming stream then shows that
    // the bad packets for "D2" and "D3" created none, and the unchanged packet count shows that
    // they drew no answer.
    m_events->refuseMedia = false;
    OpenFromB("D4", MediaDescriptor("D4"));
    ASSERT_TRUE(WaitFor([&] { return Streams().IncomingCount() == 1; }));
    EXPECT_EQ(m_peer->Packets(F::StreamCtl).size(), 1u);
}

TEST_F(PeerStreamTest, ForgettingAPeerClosesOnlyItsStreams)
{
    // One stream in each direction with B, so that forgetting B has to deal with both.
    RefPtr<OutgoingPeerStream> toB = OpenToB("F1");
    OpenFromB("F2", MediaDescriptor("F2"));
    ASSERT_TRUE(WaitFor([&] { return Streams().IncomingCount() == 1; }));
    // C is not known: its stream waits for a route, and stays open.
    int chunk = 16384;
    RefPtr<OutgoingPeerStream> toC;
    (void)Core().OpenPeerStream(kClientC, MediaDescriptor("F3"), "F3", &chunk, &toC, true);
    // Only the stream object matters here, so the result of the open is ignored on purpose.
    ASSERT_TRUE(toC);
    EXPECT_EQ(Core().ForgetPeer(kClientB), VNC_OK);
    EXPECT_EQ(toB->GetState(), PeerStreamClosedHere);
    EXPECT_EQ(m_events->MediaStreams().at(0)->GetState(), PeerStreamClosedHere);
    EXPECT_EQ(toC->GetState(), PeerStreamOpen);
    // The one left is "F3" to C.
    EXPECT_EQ(Streams().OutgoingCount(), 1u);
    EXPECT_EQ(Streams().IncomingCount(), 0u);
}

TEST_F(PeerStreamTest, GoingOfflineClosesEveryStreamAndWakesItsUsers)
{
    RefPtr<OutgoingPeerStream> out = OpenToB("O1");
    const auto outSink = MakeRefCounted<SinkRecorder>();
    out->SetEventSink(outSink.get());
    // The picture announces 10 bytes and gets 5 before the core goes offline, so the download is
    // caught halfway.
    OpenFromB("O2", PictureDescriptor("O2", 10));
    SendFromB(F::StreamData, "O2", "half!", 0);
    ASSERT_TRUE(WaitFor([&] {
        const auto downloads = m_events->Downloads();
        return downloads.size() == 1 && downloads[0].bytes == "half!";
    }));
    EXPECT_EQ(Core().GoOffline(), VNC_OK);
    // There is no wait after GoOffline: the streams have reached their final state and the sinks
    // have been told by the time it returns. The state differs from PeerStreamClosedHere, since
    // the sequence below the stream ended and nobody closed the stream itself.
    EXPECT_EQ(out->GetState(), PeerStreamSequenceEnded);
    EXPECT_GE(outSink->events.load(), 1);
    const char byte = 'x';
    EXPECT_EQ(out->Write(&byte, 1), VNC_Closed);
    const auto downloads = m_events->Downloads();
    ASSERT_EQ(downloads.size(), 1u);
    // `success` is optional, and an empty optional does not equal false. This therefore also
    // proves that the download was told of its end.
    EXPECT_EQ(downloads[0].success, false);
    EXPECT_EQ(Streams().OutgoingCount(), 0u);
    EXPECT_EQ(Streams().IncomingCount(), 0u);
}

// A picture send that opens its stream while the core goes offline (its
// source was slow to open) finds no route: it must not wait for room that
// never comes, which held the program's exit for the writer's half minute.
TEST_F(PeerStreamTest, AStreamWithNoRouteToItsPeerHasNoRoomToWaitFor)
{
    EXPECT_EQ(Core().GoOffline(), VNC_OK);
    int chunk = 16384;
    RefPtr<OutgoingPeerStream> stream;
    (void)Streams().OpenStream(kClientB, MediaDescriptor("L1"), "L1", "L1", &chunk, &stream, true);
    ASSERT_TRUE(stream);
    // Starts at -1 so that a value left over cannot pass for a real answer.
    int writable = -1;
    EXPECT_EQ(stream->GetWritable(writable), VNC_CannotTransport);
    const auto started = std::chrono::steady_clock::now();
    // The waiter is not set as the stream's writable sink, because this write must fail at once
    // without waiting for a notice. Five seconds leaves a slow machine ample time and is still far
    // below the full wait.
    const auto waiter = MakeRefCounted<StreamWriteWaiter>(stream.get(), Streams().GetClock());
    const char byte = 'x';
    EXPECT_EQ(waiter->Write(&byte, 1, StreamWriteWaiter::kWaitMs), VNC_CannotTransport);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(PeerStreamTest, WritesWaitUntilTheSequenceIsEstablished)
{
    // The router does not know C: the sequence is never established.
    ASSERT_EQ(Core().GetSwitchboard().RegisterClientAtAddress(LoopbackAddress(m_routerPort), kClientC),
              SwitchboardResult::NoError);
    int chunk = 16384;
    RefPtr<OutgoingPeerStream> stream;
    ASSERT_EQ(Core().OpenPeerStream(kClientC, MediaDescriptor("N1"), "N1", &chunk, &stream, true), VNC_OK);
    // The router may refuse the unknown client at any moment from here on:
    // the stream then has no route (or its sequence has ended), and a write
    // finds no transport instead of no room. Either way nothing is written
    // before the sequence stands.
    const auto refused = [](int result) { return result == VNC_CannotTransport || result == VNC_Closed; };
    // From -1, so the 0 checked below must have been written by the call.
    int writable = -1;
    const int state = stream->GetWritable(writable);
    ASSERT_TRUE(state == VNC_OK || refused(state)) << state;
    if (state == VNC_OK) {
        EXPECT_EQ(writable, 0);
    }
    const char byte = 'x';
    // The refusal may arrive between GetWritable and this write, so the outcome is judged afresh
    // instead of being derived from `state`. With no room even a single byte is too large.
    const int wrote = stream->Write(&byte, 1);
    EXPECT_TRUE(wrote == VNC_SizeTooLarge || refused(wrote)) << wrote;
    const int closed = stream->Close();
    EXPECT_TRUE(closed == VNC_OK || refused(closed)) << closed;
}

// B reaches the router through a forwarder the test can hold still.
class PeerStreamHeldPeerTest : public PeerStreamTest {
protected:
    // SetUp calls this once, when the router's port is known. B then connects to the forwarder
    // while the core connects to the router directly, so a pause holds B still and leaves A's
    // connection alone.
    std::uint16_t PeerRouterPort() override
    {
        m_forwarder = std::make_unique<PausableForwarder>(m_routerPort);
        return m_forwarder->Port();
    }

    // Destroyed with the fixture, after TearDown has taken down B and the router.
    std::unique_ptr<PausableForwarder> m_forwarder;
};

// If the notice that the window has room again needed the core lock, it could not be given while
// this thread holds it, and the waits inside the block would time out.
TEST_F(PeerStreamHeldPeerTest, WindowOpenNoticeComesWithoutTheCoreLock)
{
    RefPtr<OutgoingPeerStream> stream = OpenToB("W1");
    const auto sink = MakeRefCounted<SinkRecorder>();
    stream->SetWritableSink(sink.get());
    {
        // This thread keeps the core lock while the window fills and opens.
        PPL_AutoLock hold(Core().GetLock());
        // B hears nothing, so no acknowledgement opens the window before it
        // is full, however slowly this thread writes.
        m_forwarder->Pause();
        const std::string chunk(16384, 'w');
        int writable = 1;
        int writes = 0;
        // Fills the window until no room is left. The bound of 5000 writes, at most 5000 * 16384 =
        // 81920000 bytes, ends the loop if the window never fills, and the check after it then
        // fails.
        for (; writes < 5000 && writable > 0; ++writes) {
            ASSERT_EQ(stream->GetWritable(writable), VNC_OK);
            if (writable > 0) {
                ASSERT_EQ(stream->Write(chunk.data(), writable), VNC_OK);
            }
        }
        ASSERT_EQ(writable, 0) << writes;
        // Read before Resume, so notices from the filling phase are not taken for the one that
        // matters.
        const int before = sink->events.load();
        m_forwarder->Resume();
        EXPECT_TRUE(WaitFor([&] { return sink->events.load() > before; }));
        // The notice alone is not enough: the room must really be there when the writer asks.
        EXPECT_TRUE(WaitFor([&] { return stream->GetWritable(writable) == VNC_OK && writable > 0; }));
    }
    stream->SetWritableSink(nullptr);
    EXPECT_EQ(stream->Close(), VNC_OK);
}

// A sequence ended from below gives PeerStreamSequenceEnded and not PeerStreamClosedByPeer,
// because no RemoteCloseStream was sent for the stream.
TEST_F(PeerStreamTest, EndedSequenceEndsItsStream)
{
    RefPtr<OutgoingPeerStream> stream = OpenToB("E1");
    const auto sink = MakeRefCounted<SinkRecorder>();
    stream->SetEventSink(sink.get());
    // B drops its receiving end: its close notice ends A's sequence.
    ASSERT_EQ(m_peer->Relay().RemoveSequence(kClientA, kClientB, "E1"), SwitchboardResult::NoError);
    ASSERT_TRUE(WaitFor([&] { return stream->GetState() == PeerStreamSequenceEnded; }));
    EXPECT_GE(sink->events.load(), 1);
    EXPECT_EQ(Streams().OutgoingCount(), 0u);
}

TEST_F(PeerStreamTest, ReceivedPictureCountsOnlyWhenCompleteAndWhole)
{
    struct Case {
        std::string sent;
        std::optional<std::string> word;
        bool success;
    };
    // The announced size is 6. Six bytes pass with "Complete" or with no word at all. Three or
    // seven bytes fail in spite of "Complete", "Canceled" fails in spite of all six bytes, and no
    // bytes fail since 0 is not 6.
    const Case cases[] = {
        {"abcdef", "Complete", true}, {"abcdef", std::nullopt, true},  {"abc", "Complete", false},
        {"abcdef", "Canceled", false}, {"abcdefg", "Complete", false}, {"", std::nullopt, false},
    };
    std::size_t index = 0;
    for (const Case& c : cases) {
        const std::string token = "P" + std::to_string(index);
        OpenFromB(token, PictureDescriptor(token, 6));
        if (!c.sent.empty())
            SendFromB(F::StreamData, token, c.sent, 0);
        // One data packet has number 0, so the close names 0; without data it names -1.
        CloseFromB(token, c.sent.empty() ? -1 : 0, c.word);
        // Waits for the outcome and not just the entry, since a download is listed before its
        // success is known.
        ASSERT_TRUE(WaitFor([&] {
            const auto downloads = m_events->Downloads();
            return downloads.size() == index + 1 && downloads[index].success.has_value();
        }));
        const auto download = m_events->Downloads()[index];
        EXPECT_EQ(download.success, c.success) << index;
        EXPECT_EQ(download.record.Token, token);
        EXPECT_EQ(download.record.Size, 6);
        ++index;
    }
    EXPECT_EQ(Streams().IncomingCount(), 0u);
}

TEST_F(PeerStreamTest, RequestImagesAsksWithOneInfoPerPicture)
{
    // Each picture sets fields the other leaves at their defaults, so a value copied into the
    // wrong entry would show.
    std::vector<ImageRequestItem> pictures(2);
    pictures[0].FileGUID = "F1";
    pictures[0].Token = "T1";
    pictures[0].ResX = 640;
    pictures[1].FileGUID = "F2";
    pictures[1].Token = "T2";
    pictures[1].TransformationGUID = "X2";
    ASSERT_EQ(Core().RequestImages(kClientB, pictures, nullptr, 0), VNC_OK);
    // Unlike stream controls, the request travels as a peer message, so its body has to be
    // unpacked before the XML can be read.
    const auto sent = AtB(F::Message, 1);
    std::string xml;
    SignatureStatus status = SignatureValid;
    ASSERT_EQ(UnpackPeerBody(*sent[0], xml, status, &Core()), VNC_OK);
    ccm::message message;
    LoadXmlFromString(xml, message);
    ASSERT_TRUE(message.request && message.request->Get<ccm::RequestImage>());
    const auto& infos = message.request->Get<ccm::RequestImage>()->RequestImageInfos;
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0]->TransformationGUID, "");
    EXPECT_EQ(infos[0]->ResX, 640);
    EXPECT_EQ(infos[1]->TransformationGUID, "X2");
    EXPECT_EQ(infos[1]->Token, "T2");
    EXPECT_EQ(infos[1]->EndOffset, 0);
}

// A picture sent by A's SendImage, as B's download sink gets it.
class PictureSendTest : public PeerStreamTest {
protected:
    // Sends one picture and returns the code its run ended with. The file id is derived from the
    // token, so a test needs only the token to find both the picture and its packets.
    std::optional<int> Send(const std::string& token, const std::string& bytes)
    {
        m_events->AddPicture("FILE-" + token, bytes);
        std::vector<ImageRequestItem> pictures(1);
        pictures[0].FileGUID = "FILE-" + token;
        pictures[0].Token = token;
        pictures[0].TransformationGUID = "TRANSFORM";
        pictures[0].ResX = 320;
        pictures[0].ResY = 200;
        const auto outcome = MakeRefCounted<SendOutcome>();
        EXPECT_EQ(Core().SendImage(kClientB, pictures, outcome.get()), VNC_OK);
        EXPECT_TRUE(WaitFor([&] { return outcome->Calls() == 1; }));
        // The outcome may be reported before the source is closed. Waiting for the counts to match
        // shows that no upload stays open, whether the send worked or failed.
        EXPECT_TRUE(WaitFor([&] { return m_events->UploadsClosed() == m_events->UploadsOpened(); }));
        return outcome->Result();
    }
};

TEST_F(PictureSendTest, PicturesArriveWholeInChunksOfTheStream)
{
    struct Case {
        std::size_t size;
        int readLimit;
        std::vector<std::size_t> chunks;
    };
    // 25000 bytes make one full chunk and 25000 - 16384 = 8616 more. Limiting reads to 3000 bytes
    // must not change that, because the stream gathers small writes into chunks. An empty picture
    // sends no data packet and still succeeds.
    const Case cases[] = {{25000, 0, {16384, 8616}}, {25000, 3000, {16384, 8616}}, {0, 0, {}}};
    std::size_t index = 0;
    std::size_t chunksSoFar = 0;
    for (const Case& c : cases) {
        const std::string token = "TOKEN" + std::to_string(index);
        const std::string bytes = Bytes(c.size, static_cast<unsigned>(index));
        m_events->readLimit = c.readLimit;
        EXPECT_EQ(Send(token, bytes), VNC_OK);
        ASSERT_TRUE(WaitFor([&] {
            const auto downloads = m_peerEvents->Downloads();
            return downloads.size() == index + 1 && downloads[index].success.has_value();
        }));
        const auto download = m_peerEvents->Downloads()[index];
        EXPECT_EQ(download.success, true);
        // Compared inside EXPECT_TRUE so that a failure does not print thousands of raw bytes.
        EXPECT_TRUE(download.bytes == bytes);
        EXPECT_EQ(download.record.Size, static_cast<std::int64_t>(c.size));
        EXPECT_EQ(download.record.FileGUID, "FILE-" + token);
        EXPECT_EQ(download.record.Signature, "sig-FILE-" + token);
        EXPECT_EQ(download.record.SignatureType, "0001");
        EXPECT_EQ(download.record.Status, "0000");
        EXPECT_EQ(download.record.TransformationGUID, "TRANSFORM");

        const auto data = m_peer->Packets(F::StreamData);
        ASSERT_EQ(data.size(), chunksSoFar + c.chunks.size());
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            const auto& chunk = *data[chunksSoFar + i];
            EXPECT_EQ(chunk.GetBodyLength(), c.chunks[i]);
            // All pictures here share the sequence "BinTx" and are told apart by the stream id,
            // while the chunk number starts at 0 again for each picture.
            EXPECT_EQ(chunk.HeaderOrEmpty(H::SeqId), "BinTx");
            EXPECT_EQ(chunk.HeaderOrEmpty(F::StreamID), token);
            EXPECT_EQ(chunk.HeaderOrEmpty(F::StreamSeqNum), std::to_string(i));
        }
        chunksSoFar += c.chunks.size();
        const auto controls = ControlsAtB(token);
        ASSERT_EQ(controls.size(), 2u);
        ccm::StreamDescriptor descriptor;
        LoadXmlFromString(controls[0].OpenStream->Descriptor, descriptor);
        ASSERT_TRUE(descriptor.ImageTransfer);
        EXPECT_EQ(descriptor.ImageTransfer->ResX, 320);
        EXPECT_EQ(controls[1].CloseStream->Descriptor, "Complete");
        // The last number is the chunk count less one: 2 chunks give 1, and the empty picture
        // gives -1.
        EXPECT_EQ(controls[1].CloseStream->LastSequenceNumber, static_cast<int>(c.chunks.size()) - 1);
        ++index;
    }
    // Picture streams leave their shared sequence in place.
    int room = 0;
    EXPECT_EQ(Core().GetSwitchboard().GetSequenceWindowRoom(kClientA, kClientB, "BinTx", room),
              SwitchboardResult::NoError);
}

TEST_F(PictureSendTest, RefusedDownloadStopsTheSenderWhoseCloseSendsNothing)
{
    m_peerEvents->refuseDownload = true;
    // The sender pauses before its second read until B's refusal has closed
    // its stream, so that the next write meets the closed stream.
    m_events->readLimit = 10000;
    m_events->beforeRead = [this](std::size_t position) {
        if (position > 0) {
            EXPECT_TRUE(WaitFor([&] { return Streams().OutgoingCount() == 0; }));
        }
    };
    EXPECT_EQ(Send("REFUSED", Bytes(50000, 7)), VNC_Closed);
    const auto controls = ControlsAtB("REFUSED");
    // Only the open is there: the sender's own close after the refusal sends nothing.
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_TRUE(controls[0].OpenStream);
    EXPECT_TRUE(m_peer->Packets(F::StreamData).empty());
    EXPECT_TRUE(m_peerEvents->Downloads().empty());
}

// The picture may arrive or fail, depending on what was in flight. What must hold is that a
// download reported as successful has all the bytes, and that a send reported as VNC_OK was
// successful at B.
TEST_F(PictureSendTest, LostRouterNeverPassesACutPictureAsWhole)
{
    const std::string bytes = Bytes(3 << 20, 21);
    std::atomic<bool> killed{false};
    m_events->beforeRead = [&](std::size_t position) {
        // Fires once, at the first read at or past 1 MiB of the 3 MiB. Earlier reads return before
        // the exchange and so do not use up the single shot.
        if (position < (1u << 20) || killed.exchange(true))
            return;
        // The router dies with packets in flight and comes back on its port.
        m_router.reset();
        m_router = std::make_unique<Switchboard>();
        m_router->SetOptionBits(Switchboard::kForwardForOthers | Switchboard::kLocalClientsOnly);
        EXPECT_EQ(m_router->StartListener(INADDR_LOOPBACK, m_routerPort), SwitchboardResult::NoError);
    };
    const std::optional<int> sent = Send("KILLED", bytes);
    ASSERT_TRUE(sent.has_value());
    // Both members reconnect on their own; B hears the close once they have.
    ASSERT_TRUE(WaitFor([&] {
        const auto downloads = m_peerEvents->Downloads();
        return downloads.size() == 1 && downloads[0].success.has_value();
    }));
    const auto download = m_peerEvents->Downloads()[0];
    // A failed download is accepted with whatever bytes it has.
    if (*download.success) {
        EXPECT_TRUE(download.bytes == bytes) << download.bytes.size();
    }
    if (*sent == VNC_OK) {
        EXPECT_TRUE(*download.success);
    }
}

TEST_F(PictureSendTest, RefusedRetainClosesTheStreamCanceledAndTheSource)
{
    m_events->refuseRetain = true;
    // Send also checks that the opened source was closed again, although its data was never sent.
    EXPECT_EQ(Send("RETAIN", Bytes(100, 3)), VNC_Declined);
    ASSERT_TRUE(WaitFor([&] { return ControlsAtB("RETAIN").size() == 2; }));
    const auto controls = ControlsAtB("RETAIN");
    const auto& close = controls[1];
    ASSERT_TRUE(close.CloseStream);
    EXPECT_EQ(close.CloseStream->Descriptor, "Canceled");
    // The stream was opened but the refusal came before any data, hence -1.
    EXPECT_EQ(close.CloseStream->LastSequenceNumber, -1);
    ASSERT_TRUE(WaitFor([&] {
        const auto downloads = m_peerEvents->Downloads();
        return downloads.size() == 1 && downloads[0].success.has_value();
    }));
    EXPECT_EQ(m_peerEvents->Downloads()[0].success, false);
    EXPECT_EQ(Streams().OutgoingCount(), 0u);

    // An unknown picture is skipped, and the run reports its refusal.
    m_events->refuseRetain = false;
    const auto outcome = MakeRefCounted<SendOutcome>();
    std::vector<ImageRequestItem> pictures(1);
    pictures[0].FileGUID = "NO-SUCH-FILE";
    EXPECT_EQ(Core().SendImage(kClientB, pictures, outcome.get()), VNC_OK);
    ASSERT_TRUE(WaitFor([&] { return outcome->Calls() == 1; }));
    EXPECT_EQ(outcome->Result(), VNC_InvalidParameter);
}

// The application decides what the sender may have of a picture by how the
// signature of the request that asked for it held.
TEST_F(PictureSendTest, TheUploadIsToldTheSignatureOfTheAskingRequest)
{
    std::vector<ImageRequestItem> pictures(3);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        pictures[i].FileGUID = "NO-SUCH-FILE";
        // 0, 1 and 2 are simply three different values, so the list checked below shows both the
        // value and the order in which the pictures were asked for.
        pictures[i].SenderSignature = static_cast<int>(i);
    }
    const auto outcome = MakeRefCounted<SendOutcome>();
    EXPECT_EQ(Core().SendImage(kClientB, pictures, outcome.get()), VNC_OK);
    // One report covers the run of three pictures, although each of them is refused.
    ASSERT_TRUE(WaitFor([&] { return outcome->Calls() == 1; }));
    EXPECT_EQ(m_events->UploadSignatures(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ImageRequestItem().SenderSignature, SignatureUnknown) << "not proven unless set";
}

// A picture the application refuses is answered all the same, so that the
// asker need not wait for it: its stream carries the refusal's code as the
// "Status", no bytes, and closes "Canceled".
TEST_F(PictureSendTest, RefusedPictureIsAnsweredWithItsRefusal)
{
    const auto outcome = MakeRefCounted<SendOutcome>();
    std::vector<ImageRequestItem> pictures(1);
    pictures[0].FileGUID = "NO-SUCH-FILE";
    pictures[0].Token = "REFUSAL";
    pictures[0].TransformationGUID = "TRANSFORM";
    pictures[0].ResX = 96;
    pictures[0].ResY = 96;
    EXPECT_EQ(Core().SendImage(kClientB, pictures, outcome.get()), VNC_OK);
    ASSERT_TRUE(WaitFor([&] { return outcome->Calls() == 1; }));
    EXPECT_EQ(outcome->Result(), VNC_InvalidParameter);
    ASSERT_TRUE(WaitFor([&] {
        const auto downloads = m_peerEvents->Downloads();
        return downloads.size() == 1 && downloads[0].success.has_value();
    }));
    const auto download = m_peerEvents->Downloads()[0];
    EXPECT_EQ(download.record.Status, "0020");
    EXPECT_EQ(download.record.Size, 0);
    EXPECT_EQ(download.record.Token, "REFUSAL");
    EXPECT_EQ(download.record.FileGUID, "NO-SUCH-FILE");
    // No bytes were announced and none came, so the size fits; the word "Canceled" is what makes
    // the download fail. An empty picture closed with "Complete" succeeds.
    EXPECT_EQ(download.success, false);
    EXPECT_TRUE(download.bytes.empty());
    // The refusal is answered without a source ever being opened, so there is none to close.
    EXPECT_EQ(m_events->UploadsOpened(), 0u);
    const auto controls = ControlsAtB("REFUSAL");
    ASSERT_EQ(controls.size(), 2u);
    ASSERT_TRUE(controls[1].CloseStream);
    EXPECT_EQ(controls[1].CloseStream->Descriptor, "Canceled");
}

TEST_F(PeerStreamTest, MediaStreamOfSeveralMegabytesArrivesWhileTheWriterWaits)
{
    // 4 MiB is 4194304 bytes. By the sizes asked for, that is 256 full chunks of 16384 with
    // nothing left over, or 41 chunks of 100000 and a rest of 94304 that goes out only with the
    // close.
    for (const int chunkSize : {16384, 100000}) {
        const std::string streamId = "BIG" + std::to_string(chunkSize);
        RefPtr<OutgoingPeerStream> stream = OpenToB(streamId, chunkSize);
        const auto incoming = m_peerEvents->MediaStreams().back();
        const std::string bytes = Bytes(4 << 20, 11);
        std::string received;
        // Reading goes on beside the writing, so the buffer at B is emptied while the writer waits
        // for room. `received` must not be touched until the thread is joined.
        std::thread reader([&] { received = DrainAtB(*incoming); });
        auto waiter = MakeRefCounted<StreamWriteWaiter>(stream.get(), Clock::Real());
        // The waiter learns through this sink that the window has room again. It is taken off
        // before the waiter is let go further down.
        stream->SetWritableSink(waiter.get());
        EXPECT_EQ(waiter->Write(bytes.data(), static_cast<int>(bytes.size()), StreamWriteWaiter::kWaitMs), VNC_OK);
        stream->SetWritableSink(nullptr);
        EXPECT_EQ(stream->Close(&F::Complete), VNC_OK);
        // Let go at once: the sequence named after the stream goes only
        // once what waits on it went out, so the tail still arrives.
        waiter = nullptr;
        stream = nullptr;
        reader.join();
        EXPECT_TRUE(received == bytes) << received.size();
        int room = 0;
        // The sequence goes on its own some time after the last packet was delivered, unlike the
        // shared "BinTx", which stays.
        EXPECT_TRUE(WaitFor([&] {
            return Core().GetSwitchboard().GetSequenceWindowRoom(kClientA, kClientB, streamId, room) ==
                   SwitchboardResult::NotFound;
        }));
    }
}

// The stream manager alone over a relay without connections.
class BareStreamHost : public IPeerStreamHost {
public:
    // Supplies the manager with what it asks of a host. A host has to be declared before its
    // manager, so that it is destroyed after it.
    BareStreamHost() : m_lock(PPL_CreateLock()), m_events(MakeRefCounted<TransferEvents>()) {}
    PPL_Lock* GetLock() override { return m_lock.get(); }
    Switchboard* GetSwitchboard() override { return &m_relay; }
    bool GetOwnId(std::string& id) override
    {
        id = kClientA;
        return true;
    }
    // Makes no route, and the relay neither listens nor connects, so whatever the manager sends
    // stays queued where a test can look for it.
    void PreparePeerRoute(const std::string&) override {}
    IVadroNetEventHandler* GetEventHandler() override { return m_events.get(); }
    TransferEvents& Events() { return *m_events; }
    Switchboard& Relay() { return m_relay; }

private:
    std::unique_ptr<PPL_Lock> m_lock;
    RefPtr<TransferEvents> m_events;
    Switchboard m_relay;
};

// Nobody reads, so the chunks pile up until the stream gives up and closes itself instead of
// growing without end.
TEST(PeerStreamManagerTest, SlowReaderPastTheLimitIsClosedAndFails)
{
    BareStreamHost host;
    PeerStreamManager streams(host, Clock::Real());
    StreamControlMessage open;
    open.OpenStream = std::make_unique<OpenStream>();
    open.OpenStream->Descriptor = MediaDescriptor("SLOW");
    ASSERT_EQ(streams.OnStreamControl(kClientB, "SLOW", open), VNC_OK);
    const auto stream = host.Events().MediaStreams().at(0);
    const std::string chunk(100000, 'x');
    int number = 0;
    int result = VNC_OK;
    // The bound only ends the loop should the limit never take effect.
    while (result == VNC_OK && number < 1000)
        result = streams.OnStreamData(kClientB, "SLOW", reinterpret_cast<const std::uint8_t*>(chunk.data()),
                                      chunk.size(), number++);
    EXPECT_EQ(result, VNC_SizeTooLarge);
    // `number` also counts the refused chunk, hence the + 1. If the limit were 250000, two chunks
    // would fit, the third would be refused, and `number` would be 3.
    EXPECT_EQ(number, static_cast<int>(IncomingPeerStream::kReceiveLimit / chunk.size()) + 1);
    EXPECT_EQ(stream->GetState(), PeerStreamClosedHere);
    char byte = 0;
    int count = 0;
    // Chunks accepted before the limit are no longer readable. After a close by the peer, by
    // contrast, the reader still gets what was buffered.
    EXPECT_EQ(stream->Read(&byte, 1, count), VNC_Closed);
    std::string word;
    ASSERT_EQ(stream->GetCloseDescriptor(word), VNC_OK);
    EXPECT_EQ(word, "Canceled");
    EXPECT_EQ(streams.IncomingCount(), 0u);
    // The close went to the peer's stream sequence (waiting there for a route).
    int room = 0;
    EXPECT_EQ(host.Relay().GetSequenceWindowRoom(kClientA, kClientB, "SLOW", room), SwitchboardResult::NoError);
    // The streams are dropped first, then the manager is taken off the relay, both while the host
    // still exists.
    streams.Clear();
    streams.DetachRelay();
}

TEST(PeerStreamManagerTest, PacketsWithoutTheirHeadersAreRefused)
{
    BareStreamHost host;
    PeerStreamManager streams(host, Clock::Real());
    SwitchboardPacket data;
    data.AddHeader(H::SrcClient, kClientB);
    data.AddHeader(F::StreamID, "X");
    // The packet names a sender and a stream but has no chunk number, which is refused as
    // incomplete. Once the number is added, the same packet is accepted and its data dropped.
    EXPECT_EQ(OnStreamDataPacket(streams, data), 7);
    data.AddHeader(F::StreamSeqNum, "0");
    EXPECT_EQ(OnStreamDataPacket(streams, data), 0); // no such stream: dropped
    SwitchboardPacket control;
    control.AddHeader(H::SrcClient, kClientB);
    control.AddHeader(F::StreamID, "X");
    // A control without a body gets the same answer as one lacking a header, while a body that is
    // present but does not parse gets a different one.
    EXPECT_EQ(OnStreamControlPacket(streams, control), 7);
    control.SetBody("<x", 2);
    EXPECT_EQ(OnStreamControlPacket(streams, control), 1);
    streams.DetachRelay();
}

} // namespace peer_stream_test
} // namespace tulk::test
