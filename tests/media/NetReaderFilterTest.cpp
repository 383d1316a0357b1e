/*
 * Drives a stream reader filter end to end over a loopback peer stream and checks what reaches its
 * pins, its status calls and the sending side. The fixture plays the owner: helpers build framed
 * packets byte by byte, Send pushes them through the channel, and the reader turns them into pins
 * and samples for capture renderers. Commands travel the other way and land in an upstream
 * recorder. A test first sends a header and the pin descriptions, then calls ReadStreamSetup,
 * connects renderers, runs the filters and only then sends samples. Reading happens in the
 * background, so results are polled with WaitFor rather than read once, except where a call must
 * have taken effect on return.
 */
#include "core/threads/Clock.h"
#include "fuzz/bodies/media/NetReaderFuzzBody.h"
#include "media/streaming/NetReaderFilter.h"
#include "media/streaming/NetReaderOutputPin.h"
#include "media/streaming/PeerStreamChannel.h"
#include "media/streaming/StreamPackets.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "platform/QueueMessageTarget.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/MediaType.h"
#include "protocol/VNCResult.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/CaptureRenderer.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/GoldenPackets.h"
#include "tests/support/StreamPeerPair.h"
#include "tests/support/UpstreamRecorder.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using namespace media_packets;

namespace tulk::test {
namespace {

// SetUp hands this id to the reader along with the window, and Notified waits for the same id, so
// the two have to stay equal.
constexpr std::uint32_t kNotify = 0x8001;
// REFERENCE_TIME counts units of 100 ns, so one second is 10,000,000 of them and the kSecond / 25
// used between samples is 400,000, or 40 ms.
constexpr REFERENCE_TIME kSecond = 10000000;

using Bytes = std::vector<std::uint8_t>;

// Reads a stored packet from the fixture directory that the build configures, so a test can check
// the reader against fixed bytes and not just against what the serializers here produce.
Bytes Golden(const std::string& name)
{
    return ReadGoldenPacket(std::string(BuildPath("STREAM_PACKET_FIXTURES")) + "/" + name);
}

// Builds a framed header that promises `pins` descriptions. The count is not checked here, which
// lets the refusal cases ask for nine. Duration and stop are both 120 s, or 1,200,000,000 units.
Bytes HeaderPacket(std::uint16_t pins)
{
    StreamHeader header;
    header.pinCount = pins;
    header.capabilities = AM_SEEKING_CanSeekAbsolute;
    header.duration = 120 * kSecond;
    header.stopPosition = 120 * kSecond;
    header.timeFormat = TIME_FORMAT_MEDIA_TIME;
    Bytes payload;
    SerializeStreamHeader(header, payload);
    return FramePacket(StreamHeaderPacket, payload);
}

// The description points at a media type on this function's stack. That works because the type is
// serialized into the payload before the function returns. A bitrate of 0 stands for a pin without
// a hint.
Bytes PinPacket(std::uint16_t pin, std::uint32_t bitrate, const GUID& major)
{
    CMediaType type(major);
    Bytes payload;
    EXPECT_TRUE(SerializePinDescription({pin, bitrate, &type}, payload));
    return FramePacket(PinDescriptionPacket, payload);
}

// Low byte first: 0x0102 is written as 02 01. Sample payloads are put together by hand with these
// helpers, so tests can also build samples that break the rules.
void Put16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low byte first, as in Put16. The cast to unsigned comes before the shift, so a negative time is
// cut into its eight bytes without shifting a signed value.
void Put64(Bytes& out, std::int64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

// A sample with both times; its data is `length` bytes of `fill`.
Bytes SamplePacketOf(std::uint16_t pin, REFERENCE_TIME start, std::size_t length, std::uint8_t fill)
{
    // Pin, flags and the two times take 2 + 2 + 8 + 8 = 20 bytes ahead of the data. Tests that
    // compare held byte counts rely on this number. The stop time is 40 ms after the start.
    Bytes payload;
    Put16(payload, pin);
    Put16(payload, HasStartTime | HasStopTime | SyncPoint);
    Put64(payload, start);
    Put64(payload, start + kSecond / 25);
    payload.insert(payload.end(), length, fill);
    return FramePacket(SamplePacket, payload);
}

// A segment from `start` to 120 s at normal rate. After a seek the reader drops a pin's samples
// until one of these arrives, so tests send it ahead of the samples they expect to see rendered.
Bytes NewSegmentPacketOf(std::uint16_t pin, REFERENCE_TIME start)
{
    Bytes payload;
    SerializeNewSegment({pin, start, 120 * kSecond, 1.0}, payload);
    return FramePacket(NewSegmentPacket, payload);
}

// The payload is just the pin index, which is not checked against the pins a test set up; one
// failure case uses that to name pin 5.
Bytes EndOfStreamPacketOf(std::uint16_t pin)
{
    Bytes payload;
    SerializePinIndex(pin, payload);
    return FramePacket(EndOfStreamPacket, payload);
}

// A viewer's reader over a real peer stream from an owner on loopback; the
// owner writes packets through the channel a network sink would use and
// hears the reader's playback commands.
class NetReaderFilterTest : public ::testing::Test {
protected:
    // The channel writes into the pair's outgoing side and the reader reads the incoming side, so
    // the pair has to be open before either is made. The listener is attached before the reader
    // exists, so no command from the reader can be missed.
    void SetUp() override
    {
        ASSERT_TRUE(m_pair.Open());
        m_channel = std::make_unique<PeerStreamChannel>(m_pair.outgoing.get(), Clock::Real());
        m_channel->SetUpstreamListener(&m_upstream);
        m_reader = ComPtr<NetReaderFilter>::Attach(CreateNetReaderFilter(m_pair.incoming.get()));
        m_reader->SetNotifyWindow(m_window, kNotify);
    }

    // Stops the reader before its renderers so that nothing is being delivered while they shut
    // down, then takes the connections apart. The reader is released last, and after that the
    // channel lets go of the recorder.
    void TearDown() override
    {
        if (m_reader) {
            (void)m_reader->Stop();
            for (auto& renderer : m_renderers)
                (void)renderer->Stop();
            for (int i = 0; i < m_reader->GetPinCount(); ++i) {
                // Both ends are disconnected, since each pin keeps its own record of the
                // connection. The peer is fetched first because the reader's pin forgets it on
                // Disconnect.
                IPin* pin = m_reader->GetPin(i);
                if (IPin* other = static_cast<CBasePin*>(pin)->GetConnected()) {
                    (void)other->Disconnect();
                    (void)pin->Disconnect();
                }
            }
        }
        m_reader.Reset();
        m_channel->SetUpstreamListener(nullptr);
    }

    // Writes one piece and flushes it, so the bytes are on their way before the test starts to
    // wait for their effect. A failed ASSERT here leaves this helper but not the calling test.
    void Send(const Bytes& packet)
    {
        ASSERT_TRUE(m_channel->Write(packet.data(), packet.size()));
        m_channel->Flush();
    }

    // A video pin at 800 kbit/s and a sound pin at 96 kbit/s.
    void SetUpVideoAndSound()
    {
        // ReadStreamSetup waits for as many descriptions as the header promises, so the header and
        // both pins are sent before it is called on this same thread. Callers wrap this helper in
        // ASSERT_NO_FATAL_FAILURE, because a failed ASSERT would otherwise end the helper alone.
        Send(HeaderPacket(2));
        Send(PinPacket(0, 800000, MEDIATYPE_Video));
        Send(PinPacket(1, 96000, MEDIATYPE_Audio));
        ASSERT_EQ(m_reader->ReadStreamSetup(), S_OK);
    }

    // The downcast holds because a reader's pins are NetReaderOutputPin objects; the index must be
    // below GetPinCount, which is not checked here.
    NetReaderOutputPin* Pin(int n) { return static_cast<NetReaderOutputPin*>(m_reader->GetPin(n)); }

    // A capture renderer connected to the reader's pin.
    CaptureRenderer* Render(int pin)
    {
        // m_renderers keeps the reference, so the raw pointer returned stays valid until the
        // fixture is destroyed. The list is also what RunAll and TearDown walk; a renderer left
        // out of it would be neither started nor stopped.
        auto renderer = ComPtr<CaptureRenderer>::Attach(MakeCaptureRenderer());
        EXPECT_EQ(Pin(pin)->Connect(renderer->GetPin(0), nullptr), S_OK);
        m_renderers.push_back(renderer);
        return renderer.Get();
    }

    // Downstream filters change state first, so a renderer is ready to take samples by the time
    // the reader starts to push them. Pins without a renderer are simply left unconnected.
    void RunAll()
    {
        for (auto& renderer : m_renderers)
            ASSERT_EQ(renderer->Pause(), S_OK);
        ASSERT_EQ(m_reader->Pause(), S_OK);
        for (auto& renderer : m_renderers)
            ASSERT_EQ(renderer->Run(0), S_OK);
        ASSERT_EQ(m_reader->Run(0), S_OK);
    }

    int Status()
    {
        int status = 0;
        EXPECT_EQ(m_reader->GetStatus(&status), S_OK);
        return status;
    }

    // Starts from -1, so a call that succeeds without writing its result cannot pass for an empty
    // buffer.
    int Buffered()
    {
        int bytes = -1;
        EXPECT_EQ(m_reader->GetBufferedBytes(&bytes), S_OK);
        return bytes;
    }

    // The target in bytes is the sum of the pin bitrates times five seconds, divided by 8. It is 0
    // for a stream without pins.
    int Target()
    {
        int bytes = -1;
        EXPECT_EQ(m_reader->GetBufferTarget(&bytes), S_OK);
        return bytes;
    }

    std::string StatusText()
    {
        std::string text;
        EXPECT_EQ(m_reader->GetStatusText(text), S_OK);
        return text;
    }

    // Waits for a notification with this WPARAM, skipping others.
    bool Notified(std::uintptr_t what)
    {
        // Waits in slices of 200 ms and looks at the 20 s deadline between them. A message with
        // another WPARAM is used up on the way, so a later call cannot find it again.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until)
            if (auto message = m_window->WaitFor(kNotify, std::chrono::milliseconds(200)); message && message->wParam == what)
                return true;
        return false;
    }

    // Looks for "<" followed by the name, so closing tags do not match but a longer element that
    // begins with the same letters does. It polls because commands cross the loopback stream
    // before they are recorded.
    bool UpstreamHas(const std::string& element)
    {
        return WaitFor([&] {
            for (const std::string& text : m_upstream.Texts())
                if (text.find("<" + element) != std::string::npos)
                    return true;
            return false;
        });
    }

    // Members are destroyed in reverse order, so the renderers and the reader go before the
    // channel, and the channel before the recorder and the pair whose raw pointers it was given.
    StreamPeerPair m_pair;
    UpstreamRecorder m_upstream;
    std::unique_ptr<PeerStreamChannel> m_channel;
    std::shared_ptr<QueueMessageTarget> m_window = std::make_shared<QueueMessageTarget>();
    ComPtr<NetReaderFilter> m_reader;
    std::vector<ComPtr<CaptureRenderer>> m_renderers;
};

// With no pins the target is 0 bytes, so the buffer counts as ready from the start. Pausing is
// what sends "Run" upstream, since a paused reader already has to fill its buffers, and stopping
// leaves the status at streaming.
TEST_F(NetReaderFilterTest, AStreamWithoutPinsHasNothingToRenderAndPauseAndStopReachTheSender)
{
    Send(HeaderPacket(0));
    ASSERT_EQ(m_reader->ReadStreamSetup(), S_OK);
    EXPECT_EQ(m_reader->GetPinCount(), 0);
    EXPECT_EQ(Target(), 0);
    EXPECT_EQ(m_reader->IsBufferReady(), S_OK);

    ASSERT_EQ(m_reader->Pause(), S_OK);
    EXPECT_TRUE(UpstreamHas("Run"));
    ASSERT_EQ(m_reader->Stop(), S_OK);
    EXPECT_TRUE(UpstreamHas("Stop"));
    EXPECT_EQ(Status(), NetReaderStreaming);
}

// Pin 0 is built here and pin 1 comes from the stored packet, whose sound type and 96,000 bit/s
// the checks spell out. The target is 896,000 * 5 / 8 = 560,000 bytes.
TEST_F(NetReaderFilterTest, TheGoldenSetUpMakesItsPinsAndTheirSeekingAnswersFromTheHeader)
{
    Send(Golden("stream_header.hex"));
    Send(PinPacket(0, 800000, MEDIATYPE_Video));
    Send(Golden("pin_description.hex"));
    ASSERT_EQ(m_reader->ReadStreamSetup(), S_OK);
    ASSERT_EQ(m_reader->GetPinCount(), 2);
    EXPECT_EQ(Pin(1)->OfferedType().majortype, MEDIATYPE_Audio);
    EXPECT_EQ(Pin(1)->Bitrate(), 96000u);
    EXPECT_EQ(Target(), (800000 + 96000) * 5 / 8);

    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(Pin(0)->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 120 * kSecond);
    EXPECT_EQ(seeking->IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    EXPECT_EQ(seeking->SetTimeFormat(&GUID_NULL), E_INVALIDARG);
    // Asks for more capabilities than the header grants. S_FALSE means that some of those asked
    // for are present, but not the whole set.
    DWORD asked = 0x3F | 0x400;
    EXPECT_EQ(seeking->CheckCapabilities(&asked), S_FALSE);
    EXPECT_EQ(seeking->GetCurrentPosition(&duration), E_NOTIMPL);
    // No pin is connected, so none is the master that may seek.
    LONGLONG at = kSecond;
    EXPECT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_NOTIMPL);
}

// A bitrate of 0 is counted as 100,000 bit/s, which gives 100,000 * 5 / 8 = 62,500 bytes. Without
// this a pin lacking a hint would add nothing to the target, and the buffer would be ready while
// still empty.
TEST_F(NetReaderFilterTest, ABufferTargetCountsFiveSecondsOfAHintlessPinAt100Kbits)
{
    Send(HeaderPacket(1));
    Send(PinPacket(0, 0, MEDIATYPE_Audio));
    ASSERT_EQ(m_reader->ReadStreamSetup(), S_OK);
    EXPECT_EQ(Target(), 62500);
    EXPECT_EQ(m_reader->IsBufferReady(), S_FALSE);

    // What such a pin holds counts toward that target too.
    CaptureRenderer* renderer = Render(0);
    // The held renderer keeps the samples from draining. Eight of them with 10,000 + 20 bytes come
    // to 80,160, yet Buffered reports 62,500: what a pin holds counts no further than its own
    // target.
    renderer->Hold(true);
    RunAll();
    Send(NewSegmentPacketOf(0, 0));
    for (int i = 0; i < 8; ++i)
        Send(SamplePacketOf(0, i * kSecond / 25, 10000, 'a'));
    EXPECT_TRUE(WaitFor([&] { return Buffered() == 62500; }));
    EXPECT_EQ(m_reader->IsBufferReady(), S_OK);
    renderer->Hold(false);
}

// One row of a refusal table: a label for failure messages and the packets to send in order.
struct SetupCase {
    const char* name;
    std::vector<Bytes> packets;
};

// Reuses the fixture with an index as parameter. The tables are built inside the test, so the
// parameter stays a plain int and the Range given to the suite must match the number of rows.
class NetReaderSetupRefusal : public NetReaderFilterTest, public ::testing::WithParamInterface<int> {};

std::vector<SetupCase> SetupCases()
{
    // Byte 4 is the low byte of the packet length, which counts the frame too. The longer header
    // really carries its extra byte and the shorter one claims a byte less than it sends, so the
    // refusal comes from the length and not from data that is missing.
    Bytes longHeader = HeaderPacket(1);
    longHeader[4] = 47;
    longHeader.push_back(0);
    Bytes shortHeader = HeaderPacket(1);
    shortHeader[4] = 45;
    // Just the frame, announcing one byte more than 64 KiB of format after the fixed part.
    Bytes hugeDescription(kHeaderSize);
    WritePacketHeader(PinDescriptionPacket, kPinDescriptionFixedSize + (64u << 10) + 1, hugeDescription.data());
    // The frame length and the byte count both grow by one, so the frame is consistent. What no
    // longer fits is the format length inside the description, which leaves a byte over.
    Bytes badFormat = PinPacket(0, 0, MEDIATYPE_Audio);
    badFormat[4] = static_cast<std::uint8_t>(badFormat[4] + 1);
    badFormat.push_back(0);
    return {
        {"header length 47", {longHeader, PinPacket(0, 0, MEDIATYPE_Audio)}},
        {"header length 45", {shortHeader, PinPacket(0, 0, MEDIATYPE_Audio)}},
        {"nine pins", {HeaderPacket(9)}},
        // Refused by its frame alone: the payload never comes.
        {"pin description over 64 KiB of format", {HeaderPacket(1), hugeDescription}},
        {"sample in place of a description", {HeaderPacket(1), SamplePacketOf(0, 0, 4, 'x')}},
        {"description one byte longer than its format", {HeaderPacket(1), badFormat}},
        {"wrong magic", {Bytes(46, 0)}},
    };
}

TEST_P(NetReaderSetupRefusal, FailsAtOnce)
{
    // Copies the row: SetupCases returns a temporary vector, and a reference into it would dangle
    // after this statement.
    const SetupCase setup = SetupCases()[static_cast<std::size_t>(GetParam())];
    for (const Bytes& packet : setup.packets)
        Send(packet);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(m_reader->ReadStreamSetup(), E_FAIL) << setup.name;
    // Well inside the 30 s a missing packet would be waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20)) << setup.name;
    // Holds even in the cases whose header was accepted: a set-up that fails part way leaves no
    // pins behind.
    EXPECT_EQ(m_reader->GetPinCount(), 0) << setup.name;
}

// Seven indexes for seven rows; a new row in SetupCases is not run until this range grows, and a
// range that is too long would index past the vector.
INSTANTIATE_TEST_SUITE_P(Cases, NetReaderSetupRefusal, ::testing::Range(0, 7));

// The header promises two pins and one description comes. The close has to end the wait for the
// second, and the set-up reports a failure instead of going on with a single pin.
TEST_F(NetReaderFilterTest, ASetUpCutShortByThePeerFails)
{
    Send(HeaderPacket(2));
    Send(PinPacket(0, 0, MEDIATYPE_Audio));
    m_channel->Close();
    EXPECT_EQ(m_reader->ReadStreamSetup(), E_FAIL);
}

class NetReaderFailure : public NetReaderFilterTest, public ::testing::WithParamInterface<int> {};

std::vector<SetupCase> FailureCases()
{
    // The second argument is the payload size, so a payload of kMaxPacket goes over the limit once
    // the frame is added. Only the frame is sent, which means the reader must refuse on the
    // announced length without waiting for data.
    Bytes hugePacket(kHeaderSize);
    WritePacketHeader(SamplePacket, NetReaderFilter::kMaxPacket, hugePacket.data());
    Bytes tinyPacket(kHeaderSize);
    WritePacketHeader(SamplePacket, 0, tinyPacket.data());
    // A length of 7 is smaller than the frame itself, so taking the frame off it would give a
    // negative payload size.
    tinyPacket[4] = 7;
    // The same data size as the plain sample below, but with 20 bytes ahead of it instead of 4.
    Bytes hugeSample = SamplePacketOf(0, 0, (1u << 20) + 1, 's');
    // Without times: 4 bytes of header, so the packet is inside the packet
    // limit while its data is larger than a buffer.
    Bytes plainHuge;
    Put16(plainHuge, 0);
    Put16(plainHuge, 0);
    plainHuge.insert(plainHuge.end(), (1u << 20) + 1, 's');
    return {
        {"sample for pin 2", {SamplePacketOf(2, 0, 16, 'x')}},
        {"end of stream for pin 5", {EndOfStreamPacketOf(5)}},
        {"packet over the limit", {hugePacket}},
        {"packet under its frame", {tinyPacket}},
        {"sample larger than a buffer", {FramePacket(SamplePacket, plainHuge)}},
        {"wrong magic", {Bytes(16, 0x55)}},
        {"timed sample with data over a buffer", {hugeSample}},
    };
}

// Pause starts the reading, so each bad packet meets a running reader with two valid pins and no
// renderer. The failure must show up in the status, in a notification to the window and as a
// single close on the sender's side.
TEST_P(NetReaderFailure, EndsTheReaderWithStatus4AndClosesTheStream)
{
    const SetupCase failure = FailureCases()[static_cast<std::size_t>(GetParam())];
    Send(HeaderPacket(2));
    Send(PinPacket(0, 0, MEDIATYPE_Video));
    Send(PinPacket(1, 0, MEDIATYPE_Audio));
    ASSERT_EQ(m_reader->ReadStreamSetup(), S_OK);
    ASSERT_EQ(m_reader->Pause(), S_OK);
    for (const Bytes& packet : failure.packets)
        Send(packet);
    EXPECT_TRUE(WaitFor([&] { return Status() == NetReaderFailed; })) << failure.name;
    EXPECT_TRUE(Notified(NetReaderStatusChanged)) << failure.name;
    // The sender hears the end and stops.
    EXPECT_TRUE(WaitFor([&] { return m_upstream.closes.load() == 1; })) << failure.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, NetReaderFailure, ::testing::Range(0, 7));

// An orderly close by the sender is told apart from a broken stream: status 3 here, against status
// 4 in the failure cases.
TEST_F(NetReaderFilterTest, ThePeersCloseGivesStatus3)
{
    Send(HeaderPacket(1));
    Send(PinPacket(0, 0, MEDIATYPE_Audio));
    ASSERT_EQ(m_reader->ReadStreamSetup(), S_OK);
    ASSERT_EQ(m_reader->Pause(), S_OK);
    m_channel->Close();
    EXPECT_TRUE(WaitFor([&] { return Status() == NetReaderClosedByPeer; }));
    EXPECT_TRUE(Notified(NetReaderStatusChanged));
}

// The two pins carry different first bytes, 0 to 9 for video and 100 to 109 for sound, so a sample
// routed to the wrong pin or out of order would show. Once the sound has ended the target falls
// from 560,000 to 500,000 bytes.
TEST_F(NetReaderFilterTest, SamplesReachEachPinsRendererInOrderAndAnEndedPinLeavesTheTarget)
{
    ASSERT_NO_FATAL_FAILURE(SetUpVideoAndSound());
    CaptureRenderer* video = Render(0);
    CaptureRenderer* audio = Render(1);
    RunAll();
    Send(NewSegmentPacketOf(0, 0));
    Send(NewSegmentPacketOf(1, 0));
    for (int i = 0; i < 10; ++i) {
        Send(SamplePacketOf(0, i * kSecond / 25, 3000, static_cast<std::uint8_t>(i)));
        Send(SamplePacketOf(1, i * kSecond / 25, 400, static_cast<std::uint8_t>(100 + i)));
    }
    Send(EndOfStreamPacketOf(1));
    ASSERT_TRUE(video->WaitForSamples(10));
    ASSERT_TRUE(audio->WaitUntil([](const auto& events) {
        return !events.empty() && events.back().kind == CaptureRenderer::Event::EndOfStream;
    }));
    int seen = 0;
    for (const auto& event : video->Events()) {
        if (event.kind != CaptureRenderer::Event::Sample)
            continue;
        EXPECT_EQ(event.start, seen * kSecond / 25);
        EXPECT_EQ(event.firstByte, seen);
        EXPECT_EQ(event.length, 3000);
        ++seen;
    }
    // Needs no further wait, because the end of stream was seen as the last event and the samples
    // come before it.
    EXPECT_EQ(audio->SampleCount(), 10);
    EXPECT_EQ(Target(), 800000 * 5 / 8);
    EXPECT_EQ(m_reader->LastStartTime(), 9 * kSecond / 25);
}

// The player stops while the reader waits for a packet's payload after its
// frame: the next run reads that payload instead of taking its first bytes
// for a frame, and the stream goes on.
TEST_F(NetReaderFilterTest, AStopBetweenAPacketsFrameAndItsPayloadKeepsTheFrameForTheNextRun)
{
    ASSERT_NO_FATAL_FAILURE(SetUpVideoAndSound());
    CaptureRenderer* video = Render(0);
    RunAll();
    const Bytes second = SamplePacketOf(0, kSecond / 25, 3000, 2);
    // One buffer with a segment, the whole first sample and the bare frame of the second, so there
    // is no moment at which the first sample has been rendered and the second frame is still to be
    // sent.
    Bytes first = NewSegmentPacketOf(0, 0);
    const Bytes sample = SamplePacketOf(0, 0, 3000, 1);
    first.insert(first.end(), sample.begin(), sample.end());
    first.insert(first.end(), second.begin(), second.begin() + kHeaderSize);
    Send(first); // one piece: the second frame has come once the first sample is rendered
    ASSERT_TRUE(video->WaitForSamples(1));
    int available = -1;
    // Zero bytes left in the stream means the frame is already inside the reader, which is the
    // state the Stop below must hit.
    ASSERT_TRUE(WaitFor([&] { return m_pair.incoming->GetAvailable(available) == 0 && available == 0; }))
        << "the reader took the second frame";
    ASSERT_EQ(m_reader->Stop(), S_OK);
    ASSERT_EQ(video->Stop(), S_OK);
    // The sender goes on where it was: the held sample, then a new segment.
    Bytes rest(second.begin() + kHeaderSize, second.end());
    const Bytes segment = NewSegmentPacketOf(0, 0);
    const Bytes third = SamplePacketOf(0, 2 * kSecond / 25, 3000, 3);
    rest.insert(rest.end(), segment.begin(), segment.end());
    rest.insert(rest.end(), third.begin(), third.end());
    Send(rest);
    RunAll();
    ASSERT_TRUE(video->WaitForSamples(2)) << "status " << Status();
    const auto events = video->Events();
    // Searches from the back because events other than samples may follow the last one.
    const auto last = std::find_if(events.rbegin(), events.rend(),
                                   [](const auto& event) { return event.kind == CaptureRenderer::Event::Sample; });
    EXPECT_EQ(last->firstByte, 3);
    EXPECT_EQ(Status(), NetReaderStreaming);
}

// The names follow pin order, and here sound is pin 0. The sample has 980 bytes of data and shows
// as 1000, because the 20 bytes of pin, flags and times count as held too.
TEST_F(NetReaderFilterTest, TheStatusTextNamesEachPinWithWhatItHolds)
{
    Send(HeaderPacket(2));
    Send(PinPacket(0, 96000, MEDIATYPE_Audio));
    Send(PinPacket(1, 800000, MEDIATYPE_Video));
    ASSERT_EQ(m_reader->ReadStreamSetup(), S_OK);
    EXPECT_EQ(StatusText(), "Audio:  (Buf: 0), Video:  (Buf: 0)");
    CaptureRenderer* audio = Render(0);
    Render(1);
    audio->Hold(true);
    RunAll();
    Send(NewSegmentPacketOf(0, 0));
    Send(SamplePacketOf(0, 0, 1000 - 20, 'a'));
    EXPECT_TRUE(WaitFor([&] { return StatusText() == "Audio:  (Buf: 1000), Video:  (Buf: 0)"; })) << StatusText();

    // While flushing, nothing counts as held.
    LONGLONG at = 0;
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(Pin(0)->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
    ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
    EXPECT_EQ(StatusText(), "Audio:  (Buf: 0), Video:  (Buf: 0)");
}

// The seek is made on pin 0 alone, yet both pins have to flush. Data bytes mark the phases: 'o'
// before the seek, 'x' sent after it but ahead of the new segment, 'n' inside the new segment.
TEST_F(NetReaderFilterTest, ASeekFlushesEveryPinAtOnceAndDropsSamplesUntilTheNewSegment)
{
    ASSERT_NO_FATAL_FAILURE(SetUpVideoAndSound());
    CaptureRenderer* video = Render(0);
    CaptureRenderer* audio = Render(1);
    // A stalled video renderer keeps its pin's queue full.
    video->Hold(true);
    RunAll();
    Send(NewSegmentPacketOf(0, 0));
    Send(NewSegmentPacketOf(1, 0));
    for (int i = 0; i < 5; ++i) {
        Send(SamplePacketOf(0, i * kSecond / 25, 2000, 'o'));
        Send(SamplePacketOf(1, i * kSecond / 25, 200, 'o'));
    }
    ASSERT_TRUE(audio->WaitForSamples(5));
    ASSERT_TRUE(WaitFor([&] { return Buffered() > 0; }));
    // Empties the window's queue, so the message found after the seek can only have been posted
    // since.
    while (m_window->Wait(std::chrono::milliseconds(0))) {
    }

    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(Pin(0)->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
    LONGLONG at = 30 * kSecond;
    ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
    // At once, on return: every pin flushing, nothing held, the player told.
    EXPECT_TRUE(Pin(0)->IsFlushing());
    EXPECT_TRUE(Pin(1)->IsFlushing());
    EXPECT_EQ(Buffered(), 0);
    EXPECT_TRUE(m_window->Wait(std::chrono::milliseconds(0)).has_value());
    // This one is waited for, unlike the checks above, since the command has to cross the stream.
    // The position is the 30 s asked for, 30 * 10,000,000 units.
    ASSERT_TRUE(UpstreamHas("Seek"));
    bool positioned = false;
    for (const std::string& text : m_upstream.Texts())
        positioned |= text.find("<CurrentPosition>300000000</CurrentPosition>") != std::string::npos;
    EXPECT_TRUE(positioned);

    // What the sender sent before its new segment is dropped.
    video->Hold(false);
    Send(SamplePacketOf(0, 0, 2000, 'x'));
    Send(SamplePacketOf(1, 0, 200, 'x'));
    Send(NewSegmentPacketOf(0, 30 * kSecond));
    Send(NewSegmentPacketOf(1, 30 * kSecond));
    Send(SamplePacketOf(0, 30 * kSecond, 2000, 'n'));
    Send(SamplePacketOf(1, 30 * kSecond, 200, 'n'));
    for (CaptureRenderer* renderer : {video, audio}) {
        ASSERT_TRUE(renderer->WaitUntil([](const auto& events) {
            return !events.empty() && events.back().kind == CaptureRenderer::Event::Sample &&
                   events.back().firstByte == 'n';
        }));
        // Events are walked in order and the two flags are set on the way, so a new sample passes
        // only when the end of the flush and the 30 s segment came before it.
        bool flushed = false;
        bool segment = false;
        for (const auto& event : renderer->Events()) {
            flushed |= event.kind == CaptureRenderer::Event::EndFlush;
            if (event.kind == CaptureRenderer::Event::NewSegment && event.start == 30 * kSecond)
                segment = true;
            EXPECT_NE(event.firstByte, 'x');
            if (event.kind == CaptureRenderer::Event::Sample && event.firstByte == 'n') {
                EXPECT_TRUE(flushed && segment);
            }
        }
    }
    EXPECT_FALSE(Pin(0)->IsFlushing());
}

// The order of pins decides, not the order of connecting: pin 1 is master while it is the only one
// connected, and hands over as soon as pin 0 is connected. That keeps one seek by the graph from
// being carried out once per pin.
TEST_F(NetReaderFilterTest, TheSeekingMasterIsTheFirstConnectedPin)
{
    Send(HeaderPacket(2));
    Send(PinPacket(0, 0, MEDIATYPE_Video));
    Send(PinPacket(1, 0, MEDIATYPE_Audio));
    ASSERT_EQ(m_reader->ReadStreamSetup(), S_OK);
    Render(1);
    EXPECT_TRUE(Pin(1)->Seeking().IsMaster());
    EXPECT_FALSE(Pin(0)->Seeking().IsMaster());
    Render(0);
    EXPECT_TRUE(Pin(0)->Seeking().IsMaster());
    EXPECT_FALSE(Pin(1)->Seeking().IsMaster());
    LONGLONG at = 0;
    EXPECT_EQ(Pin(1)->Seeking().SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_NOTIMPL);
}

TEST_F(NetReaderFilterTest, TheReaderStopsReadingWhileAPinHoldsMoreThanItsCap)
{
    Send(HeaderPacket(1));
    Send(PinPacket(0, 0, MEDIATYPE_Video));
    ASSERT_EQ(m_reader->ReadStreamSetup(), S_OK);
    CaptureRenderer* renderer = Render(0);
    renderer->Hold(true);
    RunAll();
    constexpr int kSamples = 40;
    constexpr std::size_t kSampleBytes = 512u << 10;
    // Sends 40 * 512 KiB = 20 MiB from a thread of its own, because the writes can block while the
    // reader has stopped reading.
    std::thread owner([&] {
        Send(NewSegmentPacketOf(0, 0));
        for (int i = 0; i < kSamples; ++i)
            Send(SamplePacketOf(0, i * kSecond / 25, kSampleBytes, static_cast<std::uint8_t>(i)));
    });
    const std::int64_t cap = Pin(0)->QueueCap();
    // The rest waits in the stream, unread, while the pin is over its cap.
    EXPECT_TRUE(WaitFor([&] {
        int available = 0;
        (void)m_pair.incoming->GetAvailable(available);
        return Pin(0)->QueuedBytes() > cap - static_cast<std::int64_t>(kSampleBytes) &&
               available > static_cast<int>(4 * kSampleBytes);
    }));
    // The pin may run over its cap by one sample, as a packet that was begun below the cap is
    // still read whole. The 64 bytes leave room for the 20 that stand before the data.
    EXPECT_LE(Pin(0)->QueuedBytes(), cap + static_cast<std::int64_t>(kSampleBytes) + 64);
    // The renderer is released before the join: until the reader drains the stream the owner may
    // be stuck in a write. The checks above are EXPECT, as an early return would destroy a thread
    // that is still joinable.
    renderer->Hold(false);
    owner.join();
    EXPECT_TRUE(renderer->WaitForSamples(kSamples));
}

// Runs the stored seeds through the same body the fuzzer uses, so those inputs are checked in an
// ordinary test run.
TEST(NetReaderFuzzTest, SeedsPassTheReadersCheckInEveryPieceSize)
{
    ExpectFuzzCorpusPasses(BuildPath("FUZZ_CORPUS"), "net_reader", &FuzzNetReader);
}

} // namespace
} // namespace tulk::test
