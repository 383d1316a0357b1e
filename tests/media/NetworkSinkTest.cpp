/*
 * Checks when and in what order a network sink writes its packets, using scripted sources, a
 * loopback stream that records them and a clock moved by hand. SinkGraph connects the sources to
 * the sink and stamps each packet with the sink's stream time, which lets pacing be compared
 * exactly. A test adds its sources, calls SendStreamStart so the header and descriptions go out,
 * and then starts the graph. In the paced tests it waits until the sink sleeps on the clock before
 * moving it. Others drop the clock or only pause the graph, and then samples are not paced.
 */
#include "media/streaming/NetSinkInputPin.h"
#include "media/streaming/NetworkSink.h"
#include "media/streaming/StreamPackets.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/SystemFilters.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackMediaStream.h"
#include "tests/support/ScriptedSource.h"

#include <gtest/gtest.h>

using namespace platform;
using tulk::test::EvenSteps;
using tulk::test::FakeClock;
using tulk::test::LoopbackMediaStream;
using tulk::test::ScriptedSource;
using Packet = LoopbackMediaStream::Packet;

namespace {

// The lead given to the sink as its time offset: 6 s, or 60,000,000 units. A sample is due at its
// start time less this.
constexpr REFERENCE_TIME kLead = 6 * UNITS;

CMediaType VideoType()
{
    CMediaType type(MEDIATYPE_Video);
    type.SetSubtype(MEDIASUBTYPE_RGB32);
    type.SetFormatType(FORMAT_None);
    return type;
}

// The default 24,000 bytes per second is what sets the play time of blocks without times: 1000
// bytes last 416,666 units of 100 ns.
CMediaType Mp3Type(DWORD samplesPerSec = 44100, DWORD bytesPerSec = 24000)
{
    CMediaType type(MEDIATYPE_Audio);
    type.SetSubtype(MEDIASUBTYPE_MP3);
    type.SetFormatType(FORMAT_WaveFormatEx);
    WAVEFORMATEX wave{WAVE_FORMAT_MPEGLAYER3, 2, samplesPerSec, bytesPerSec, 1, 0, 0};
    EXPECT_TRUE(type.SetFormat(&wave, sizeof(wave)));
    return type;
}

// Keeps the order in which the packets were written, which the stamp comparisons depend on.
std::vector<Packet> OfType(const std::vector<Packet>& packets, std::uint16_t type)
{
    std::vector<Packet> found;
    for (const auto& packet : packets)
        if (packet.type == type)
            found.push_back(packet);
    return found;
}

// Counts end of stream packets without looking at their pin, so it relies on a pin sending just
// one.
bool EndedPins(const std::vector<Packet>& packets, std::size_t pins)
{
    return OfType(packets, media_packets::EndOfStreamPacket).size() >= pins;
}

// Sources feeding a network sink over a loopback stream, in a graph on the
// test's clock; the tap stamps each packet with the sink's stream time.
struct SinkGraph {
    explicit SinkGraph(Clock& clock, std::size_t window = 0) : stream(std::make_shared<LoopbackMediaStream>(window))
    {
        // The graph is created on the test's clock, and the sink gets its lead before it joins the
        // graph and so before anything can run.
        EXPECT_EQ(CreateFilterGraph(clock, IID_IGraphBuilder, graph.OutVoid()), S_OK);
        sink = ComPtr<NetworkSink>::Attach(CreateNetworkSink(stream));
        sink->AddTimeOffset(kLead);
        EXPECT_EQ(graph->AddFilter(sink.Get(), u"VadroNet Sink"), S_OK);
        EXPECT_EQ(graph.As(IID_IMediaControl, control), S_OK);
        // A raw pointer, so the stamp does not keep the sink alive. Before the sink has a start
        // time the stamp is -1, which cannot be mistaken for a sample sent at stream time 0.
        NetworkSink* raw = sink.Get();
        stream->SetStamp([raw] {
            REFERENCE_TIME now = -1;
            return SUCCEEDED(raw->StreamTime(now)) && raw->GetStartTime() > 0 ? now : -1;
        });
    }
    ~SinkGraph()
    {
        // The close comes first: a writer waiting on a full window would otherwise hold up the
        // Stop.
        stream->CloseFromPeer();
        (void)control->Stop();
    }

    ScriptedSource* AddSource(const CMediaType& type, std::vector<ScriptedSource::Step> steps)
    {
        auto source = ComPtr<ScriptedSource>::Attach(tulk::test::MakeScriptedSource(type, std::move(steps)));
        // The sink keeps one unconnected pin at the end and adds another when that one is taken,
        // so the last index is the free one. Sources therefore get pins 0, 1 and so on in the
        // order they are added.
        const int free = sink->GetPinCount() - 1;
        const std::u16string name = u"Source " + std::u16string(1, static_cast<char16_t>(u'0' + sources.size()));
        EXPECT_EQ(graph->AddFilter(source.Get(), name.c_str()), S_OK);
        EXPECT_EQ(graph->ConnectDirect(source->GetPin(0), sink->GetPin(free), nullptr), S_OK);
        sources.push_back(source);
        return source.Get();
    }

    // Runs with the sources held until every filter runs: a paused sink has
    // no start time and would send what came meanwhile unpaced.
    void Run()
    {
        for (const auto& source : sources)
            source->SetGate(false);
        ASSERT_EQ(control->Run(), S_OK);
        for (const auto& source : sources)
            source->SetGate(true);
    }

    void DropClock()
    {
        // Called before Run, so the graph starts with no clock to wait on and the samples leave
        // unpaced.
        ComPtr<IMediaFilter> filter;
        ASSERT_EQ(graph.As(IID_IMediaFilter, filter), S_OK);
        ASSERT_EQ(filter->SetSyncSource(nullptr), S_OK);
    }

    // The steady time at which the sink's stream time reaches `streamTime`.
    Clock::TimePoint At(REFERENCE_TIME streamTime) const
    {
        // Adds the start time to the stream time and turns units of 100 ns into nanoseconds, hence
        // the factor 100. It needs a sink that is already running, as the start time is set by
        // Run.
        return Clock::TimePoint(std::chrono::duration_cast<Clock::Duration>(
            std::chrono::nanoseconds((sink->GetStartTime() + streamTime) * 100)));
    }

    std::shared_ptr<LoopbackMediaStream> stream;
    ComPtr<IGraphBuilder> graph;
    ComPtr<NetworkSink> sink;
    ComPtr<IMediaControl> control;
    std::vector<ComPtr<ScriptedSource>> sources;
};

std::size_t SampleCount(const std::vector<Packet>& packets)
{
    return OfType(packets, media_packets::SamplePacket).size();
}

} // namespace

TEST(NetworkSinkTest, HeaderAndDescriptionsGoFirstAndTwoStreamsLeaveThreePins)
{
    FakeClock clock;
    SinkGraph chain(clock);
    // With nothing connected there is nothing to describe, so the call fails and not even a header
    // is written.
    EXPECT_EQ(chain.sink->SendStreamStart(), VFW_E_NOT_CONNECTED);
    EXPECT_TRUE(chain.stream->Packets().empty());

    chain.AddSource(VideoType(), EvenSteps(3, UNITS));
    chain.AddSource(Mp3Type(), EvenSteps(2, UNITS));
    EXPECT_EQ(chain.sink->GetPinCount(), 3);
    EXPECT_EQ(chain.sink->GetConnectedPinCount(), 2);
    // Set before SendStreamStart, since the bitrate travels in the pin's description. Pin 0 is
    // left without one and must be described with 0.
    chain.sink->SetPinBitrate(1, 96000);

    ASSERT_EQ(chain.sink->SendStreamStart(), S_OK);
    chain.DropClock();
    ASSERT_EQ(chain.control->Run(), S_OK);
    ASSERT_TRUE(chain.stream->WaitForPackets([](const auto& packets) { return EndedPins(packets, 2); }));

    const auto packets = chain.stream->Packets();
    ASSERT_GE(packets.size(), 3u);
    EXPECT_EQ(packets[0].type, media_packets::StreamHeaderPacket);
    media_packets::StreamHeader header;
    ASSERT_TRUE(media_packets::DeserializeStreamHeader(packets[0].payload.data(), packets[0].payload.size(), header));
    // The sink has three pins by now, but the header counts the two that are connected.
    EXPECT_EQ(header.pinCount, 2);
    std::vector<int> described;
    for (std::size_t i = 1; i < 3; ++i) {
        ASSERT_EQ(packets[i].type, media_packets::PinDescriptionPacket);
        media_packets::PinDescription description;
        ASSERT_TRUE(media_packets::DeserializePinDescription(packets[i].payload.data(), packets[i].payload.size(),
                                                             description));
        described.push_back(description.pin);
        EXPECT_EQ(description.bitrate, description.pin == 1 ? 96000u : 0u);
        EXPECT_TRUE(description.type->majortype == (description.pin == 0 ? MEDIATYPE_Video : MEDIATYPE_Audio));
        // Deserializing allocates the media type and leaves it to the caller to free.
        DeleteMediaType(description.type);
    }
    EXPECT_EQ(described, (std::vector<int>{0, 1}));
    int perPin[2] = {0, 0};
    for (const auto& sample : OfType(packets, media_packets::SamplePacket)) {
        ASSERT_TRUE(sample.pin == 0 || sample.pin == 1);
        ++perPin[sample.pin];
    }
    EXPECT_EQ(perPin[0], 3);
    EXPECT_EQ(perPin[1], 2);
    // Each end of stream is flushed out at once.
    EXPECT_TRUE(chain.stream->WaitForFlushes(2, 10));
    EXPECT_FALSE(chain.stream->Spoilt());
}

// Ten samples start at 0 to 9 s. Those from 0 to 6 s are due at once, which makes seven; the ones
// at 7, 8 and 9 s are due at stream times 1, 2 and 3 s.
TEST(NetworkSinkTest, SamplesLeaveSixSecondsBeforeTheirTime)
{
    FakeClock clock;
    SinkGraph chain(clock);
    chain.AddSource(VideoType(), EvenSteps(10, UNITS));
    ASSERT_EQ(chain.sink->SendStreamStart(), S_OK);
    chain.Run();

    // Samples up to 6 s go at once; each later one at its start less 6 s.
    ASSERT_TRUE(chain.stream->WaitForPackets([](const auto& packets) { return SampleCount(packets) == 7; }));
    for (std::size_t next = 7; next < 10; ++next) {
        const REFERENCE_TIME due = static_cast<REFERENCE_TIME>(next) * UNITS - kLead;
        // Waits until the sink sleeps for exactly this due time. Moving the clock earlier could
        // let the sink find the time already past, and the count check below would prove nothing.
        ASSERT_TRUE(clock.AwaitWaitersAt(chain.At(due), 1)) << next;
        EXPECT_EQ(SampleCount(chain.stream->Packets()), next);
        clock.Advance(chain.At(due) - clock.Now());
        ASSERT_TRUE(chain.stream->WaitForPackets([next](const auto& packets) { return SampleCount(packets) >= next + 1; }));
    }
    for (const auto& sample : OfType(chain.stream->Packets(), media_packets::SamplePacket)) {
        ASSERT_TRUE(sample.hasStart);
        EXPECT_LE(sample.start - sample.stamp, kLead) << sample.start;
        // The stamp must be exact, not merely within the lead: 0 for the sample at 3 s, 30,000,000
        // for the one at 9 s.
        EXPECT_EQ(sample.stamp, std::max<REFERENCE_TIME>(0, sample.start - kLead)) << sample.start;
    }
}

TEST(NetworkSinkTest, WithoutARunningClockSamplesGoAtOnce)
{
    for (const bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "running without a clock");
        FakeClock clock; // never moved
        SinkGraph chain(clock);
        // The samples lie 10 s apart, so the last, at 190 s, would be paced to 184 s. As the clock
        // stands still, the arrival of all twenty shows that none was held.
        chain.AddSource(VideoType(), EvenSteps(20, 10 * UNITS));
        ASSERT_EQ(chain.sink->SendStreamStart(), S_OK);
        if (paused) {
            ASSERT_EQ(chain.control->Pause(), S_OK);
        } else {
            chain.DropClock();
            ASSERT_EQ(chain.control->Run(), S_OK);
        }
        ASSERT_TRUE(chain.stream->WaitForPackets([](const auto& packets) { return SampleCount(packets) == 20; }));
    }
}

TEST(NetworkSinkTest, Mp3PlayTime)
{
    struct Row {
        DWORD rate, bytesPerSec;
        long length;
        REFERENCE_TIME expected;
    };
    // The expected values are length * 10,000,000 / bytes per second, so 576 bytes at 8000 give
    // 720,000. A zero in either rate yields 0.
    const Row rows[] = {
        {44100, 24000, 1000, 416666}, // 416666.67 cut toward zero
        {44100, 16000, 0, 0},
        {22050, 8000, 576, 720000},   // low rates: frames of 72 x 64000 / 22050 bytes and 576 samples
        {44100, 0, 1000, 0},          // no bit rate: no advance, no division by zero
        {0, 24000, 1000, 0},
    };
    for (const Row& row : rows) {
        const WAVEFORMATEX wave{WAVE_FORMAT_MPEGLAYER3, 1, row.rate, row.bytesPerSec, 1, 0, 0};
        EXPECT_EQ(NetSinkInputPin::Mp3PlayTime(wave, row.length), row.expected) << row.rate << " " << row.length;
    }
}

TEST(NetworkSinkTest, Mp3BlocksWithoutTimesMoveOnByTheirPlayTimeAndADiscontinuityResets)
{
    FakeClock clock;
    SinkGraph chain(clock);
    // First a timed block from 0 to 10 s, then three blocks of 1000 bytes without times, then one
    // that is marked as a discontinuity and a last plain one.
    std::vector<ScriptedSource::Step> steps = {{0, 10 * UNITS, 0, true}};
    for (int i = 0; i < 3; ++i)
        steps.push_back({0, 0, 1, false, false, 1000});
    steps.push_back({0, 0, 2, false, false, 1000, true});
    steps.push_back({0, 0, 3, false, false, 1000});
    chain.AddSource(Mp3Type(), steps);
    ASSERT_EQ(chain.sink->SendStreamStart(), S_OK);
    chain.Run();

    // The first block without times goes at the stop time of the timed one,
    // each next one 416666 later.
    ASSERT_TRUE(chain.stream->WaitForPackets([](const auto& packets) { return SampleCount(packets) == 1; }));
    for (std::size_t block = 0; block < 3; ++block) {
        // The three blocks are due at 40,000,000, 40,416,666 and 40,833,332, that is 10 s less the
        // lead plus 0, 1 and 2 play times.
        const REFERENCE_TIME due = 10 * UNITS + static_cast<REFERENCE_TIME>(block) * 416666 - kLead;
        ASSERT_TRUE(clock.AwaitWaitersAt(chain.At(due), 1)) << block;
        clock.Advance(chain.At(due) - clock.Now());
        ASSERT_TRUE(chain.stream->WaitForPackets([block](const auto& packets) { return SampleCount(packets) >= block + 2; }));
    }
    // The discontinuity is paced at 0 and resets the count: both last blocks go at once.
    ASSERT_TRUE(chain.stream->WaitForPackets([](const auto& packets) { return SampleCount(packets) == 6; }));
    std::vector<REFERENCE_TIME> stamps;
    for (const auto& sample : OfType(chain.stream->Packets(), media_packets::SamplePacket))
        stamps.push_back(sample.stamp);
    // Appears three times in the expected list: for the third untimed block, the discontinuity and
    // the block after it, since the clock is not moved again.
    const REFERENCE_TIME last = 4 * UNITS + 2 * 416666;
    EXPECT_EQ(stamps, (std::vector<REFERENCE_TIME>{0, 4 * UNITS, 4 * UNITS + 416666, last, last, last}));
}

TEST(NetworkSinkTest, AFlushDuringTheWaitDropsTheSample)
{
    FakeClock clock;
    SinkGraph chain(clock);
    chain.AddSource(VideoType(), EvenSteps(10, UNITS));
    ASSERT_EQ(chain.sink->SendStreamStart(), S_OK);
    chain.Run();
    ASSERT_TRUE(chain.stream->WaitForPackets([](const auto& packets) { return SampleCount(packets) == 7; }));
    // The sample of 7 s waits for stream time 1 s; the flush ends that wait.
    ASSERT_TRUE(clock.AwaitWaitersAt(chain.At(UNITS), 1));
    IPin* input = chain.sink->GetPin(0);
    // Called from the test's thread while the source's thread is still waiting inside the sink, so
    // BeginFlush has to wake that wait.
    ASSERT_EQ(input->BeginFlush(), S_OK);
    ASSERT_EQ(input->EndFlush(), S_OK);
    // Goes far beyond the dropped sample's due time, so a wait that had survived the flush would
    // end and send it. Stop then comes before the packets are read, and nothing more can be added.
    clock.Advance(std::chrono::seconds(10));
    ASSERT_EQ(chain.control->Stop(), S_OK);
    for (const auto& sample : OfType(chain.stream->Packets(), media_packets::SamplePacket))
        EXPECT_NE(sample.start, 7 * UNITS);
}

// The clock is dropped so that the window of 256 bytes is what holds the samples back and not
// their times.
TEST(NetworkSinkTest, AFullWindowHoldsTheGraphAndAPeerCloseEndsIt)
{
    FakeClock clock;
    SinkGraph chain(clock, 256);
    ScriptedSource* source = chain.AddSource(VideoType(), EvenSteps(200, UNITS));
    ASSERT_EQ(chain.sink->SendStreamStart(), S_OK);
    chain.DropClock();
    ASSERT_EQ(chain.control->Run(), S_OK);

    ASSERT_TRUE(chain.stream->WaitForBlockedWriter());
    const int filled = source->Filled();
    EXPECT_LT(filled, 20); // what the window and the allocator's two buffers hold
    EXPECT_LE(chain.stream->Unread(), 256u);
    // Reading frees the window, the writer goes on and fills it again, so the total written passes
    // 256 bytes although no more than that was unread at once.
    chain.stream->Read();
    ASSERT_TRUE(chain.stream->WaitForBlockedWriter());
    EXPECT_GT(chain.stream->Written(), 256u);

    // The peer's close fails the waiting write, so the graph stops at once.
    chain.stream->CloseFromPeer();
    ASSERT_EQ(chain.control->Stop(), S_OK);
    // The source had 200 samples to give; fewer were filled, so the stop came from the close and
    // not from the end of the script.
    EXPECT_LT(source->Filled(), 200);
}

// The peer is gone before the header is written. The failure is reported from SendStreamStart
// itself, and no description follows the header that did not get out.
TEST(NetworkSinkTest, AFailedHeaderWriteSendsNothingMore)
{
    FakeClock clock;
    SinkGraph chain(clock);
    chain.AddSource(VideoType(), EvenSteps(1, UNITS));
    chain.stream->CloseFromPeer();
    EXPECT_EQ(chain.sink->SendStreamStart(), E_FAIL);
    EXPECT_TRUE(chain.stream->Packets().empty());
}
