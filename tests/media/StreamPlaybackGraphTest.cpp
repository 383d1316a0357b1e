/*
 * Checks that a playback graph built over a peer stream chooses its decoders from the set-up
 * packets at the start of that stream. Two tests serve an encoded fixture file through a running
 * sender graph; the other two write bytes into the stream themselves, one a valid set-up with a
 * single frame, the other garbage. In each test the data is written to the outgoing end of one
 * stream pair, Build is called on the incoming end, and the resulting graph is searched for
 * filters by name. Where the graph is run or paused, the fixture's tear-down stops it before the
 * members are destroyed.
 */
#include "core/threads/Clock.h"
#include "media/graphs/CodecFilterLoader.h"
#include "media/graphs/MediaGraphBuilder.h"
#include "media/streaming/PeerStreamChannel.h"
#include "media/streaming/StreamPackets.h"
#include "media/streaming/StreamPlaybackGraph.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/BasePin.h"
#include "platform/dshow/filters/MediaDemuxer.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/GoldenPackets.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/StreamPeerPair.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace tulk::test {
namespace {

// A successful find hands out a counted reference, which the ComPtr drops on return, so asking
// does not keep the filter alive.
bool HasFilter(IGraphBuilder* graph, const char16_t* name)
{
    ComPtr<IBaseFilter> filter;
    return graph->FindFilterByName(name, filter.Out()) == S_OK;
}

// An owner serving a file through its sending graph, and the viewer's
// playback graph over the stream it receives.
class StreamPlaybackGraphTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_pair.Open()); }

    void TearDown() override
    {
        if (ComPtr<IGraphBuilder> graph; m_playback.GetGraph(graph.Out()) == S_OK) {
            ComPtr<IMediaControl> control;
            if (graph.As(IID_IMediaControl, control) == S_OK)
                (void)control->Stop();
        }
        // Null in the tests that write the stream by hand instead of calling Serve.
        if (m_senderControl)
            (void)m_senderControl->Stop();
    }

    // The owner's graph for the file, its set-up sent.
    void Serve(const std::string& name, const MediaFixtureSpec& spec)
    {
        const std::string path = (m_home.path() / name).string();
        std::string error;
        // A fatal assertion here returns from Serve alone, not from the test, so callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(WriteMediaFixture(path, spec, &error)) << error;
        m_sender = std::make_unique<MediaGraphBuilder>();
        // The order matters: the sink is attached before the source is built, and it starts
        // streaming before the graph runs. The channel gets a plain pointer to the outgoing
        // stream, which m_pair owns; m_pair is declared before m_sender and so is destroyed after
        // it.
        ASSERT_EQ(m_sender->AttachNetworkSink(std::make_shared<PeerStreamChannel>(m_pair.outgoing.get(), Clock::Real())),
                  S_OK);
        ASSERT_EQ(m_sender->BuildFromSource(path), S_OK);
        ASSERT_EQ(m_sender->StartSinkStreaming(), S_OK);
        // The owner's graph runs at once, as its writer runs it; the viewer's
        // commands reach it later.
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(m_sender->GetGraph(graph.Out()), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaControl, m_senderControl), S_OK);
        ASSERT_EQ(m_senderControl->Run(), S_OK);
    }

    ComPtr<IGraphBuilder> Graph()
    {
        ComPtr<IGraphBuilder> graph;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(m_playback.GetGraph(graph.Out()), S_OK);
        return graph;
    }

    TempHome m_home;
    StreamPeerPair m_pair;
    CodecFilterLoader m_codecs{BuildPath("ZEPA_FOLDER")};
    std::unique_ptr<MediaGraphBuilder> m_sender;
    ComPtr<IMediaControl> m_senderControl;
    // Declared last, so it is destroyed first, while the loader it points to and the stream pair
    // it was built on still exist.
    StreamPlaybackGraph m_playback{&m_codecs};
};

TEST_F(StreamPlaybackGraphTest, ZepaVideoAndMp3SoundGetTheirDecodersAndTheStreamPlaysToItsEnd)
{
    MediaFixtureSpec spec;
    spec.seconds = 2;
    spec.videoCodec = "zepa";
    spec.audioCodec = "libmp3lame";
    ASSERT_NO_FATAL_FAILURE(Serve("zepa.avi", spec));
    ASSERT_EQ(m_playback.Build(m_pair.incoming.get()), S_OK);
    const ComPtr<IGraphBuilder> graph = Graph();
    EXPECT_TRUE(HasFilter(graph.Get(), u"Source Filter"));
    EXPECT_TRUE(HasFilter(graph.Get(), u"ZepA Decoder"));
    EXPECT_TRUE(HasFilter(graph.Get(), u"MP3 Decoder Filter"));
    // One pin for the picture and one for the sound.
    ASSERT_EQ(m_playback.Reader()->GetPinCount(), 2);

    // Both pins reach their end.
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
    ASSERT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    LONG code = 0;
    // Waits up to 60,000 ms for a clip of 2 seconds. A timeout does not give S_OK, and the code
    // then tells a normal end from an abort by an error or by the user.
    ASSERT_EQ(events->WaitForCompletion(60000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    int status = 0;
    // Playing to the end must not leave the reader in an error state: it still reports that it is
    // streaming.
    EXPECT_EQ(m_playback.Reader()->GetStatus(&status), S_OK);
    EXPECT_EQ(status, NetReaderStreaming);
}

TEST_F(StreamPlaybackGraphTest, OtherVideoIsLeftToTheGraphsOwnChoice)
{
    MediaFixtureSpec spec;
    spec.seconds = 1;
    // A sample rate of 0 leaves the sound out of the file, hence the single pin expected below.
    spec.sampleRate = 0;
    ASSERT_NO_FATAL_FAILURE(Serve("plain.mp4", spec));
    ASSERT_EQ(m_playback.Build(m_pair.incoming.get()), S_OK);
    const ComPtr<IGraphBuilder> graph = Graph();
    EXPECT_FALSE(HasFilter(graph.Get(), u"ZepA Decoder"));
    EXPECT_FALSE(HasFilter(graph.Get(), u"MP3 Decoder Filter"));
    ASSERT_EQ(m_playback.Reader()->GetPinCount(), 1);
    // A connected pin shows that the graph found its own way to render the video, not merely that
    // the two named decoders are absent.
    EXPECT_TRUE(static_cast<CBasePin*>(m_playback.Reader()->GetPin(0))->IsConnected());
}

// Records the frames a video renderer shows: their times and grey levels.
class FrameRecorder : public IVideoFrameSink {
public:
    void OnVideoFrame(const VideoFrame& frame) override
    {
        const std::lock_guard lock(m_lock);
        // I420 stores the luma plane first, in two thirds of the buffer, so a third of the length
        // falls in the middle of it. A 320 by 240 frame has 115200 bytes, of which 76800 are luma,
        // and byte 38400 is read. Another format or an empty frame is recorded as -1, which is no
        // grey level.
        const int level = frame.subtype == MEDIASUBTYPE_I420 && frame.length > 0 ? frame.data[frame.length / 3] : -1;
        m_frames.emplace_back(frame.start, level);
    }
    // Returns a copy made under the lock, so the test can poll while the renderer's thread is
    // still adding frames.
    std::vector<std::pair<REFERENCE_TIME, int>> Frames()
    {
        const std::lock_guard lock(m_lock);
        return m_frames;
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<REFERENCE_TIME, int>> m_frames;
};

// A peer's packets may come just at their time. The decoder gives a frame
// out as soon as its packet came, not once later ones came too: a paused
// graph that received the set-up and one frame shows that frame.
TEST_F(StreamPlaybackGraphTest, AFrameIsShownOnceItsOwnPacketCame)
{
    MediaFixtureSpec spec;
    spec.seconds = 1;
    spec.videoCodec = "zepa";
    spec.sampleRate = 0;
    const std::string path = (m_home.path() / "frames.avi").string();
    std::string error;
    ASSERT_TRUE(WriteMediaFixture(path, spec, &error)) << error;
    MediaDemuxer demuxer;
    ASSERT_EQ(demuxer.Open(path), S_OK);
    DemuxPacket first;
    ASSERT_EQ(demuxer.Read(first), S_OK);
    // This is the one packet that gets sent, so it must be decodable without any other, and its
    // start time is compared with the shown frame's at the end.
    ASSERT_TRUE(first.hasStart && first.keyFrame);

    media_packets::StreamHeader header;
    // Has to agree with the single pin description that follows the header.
    header.pinCount = 1;
    header.capabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration;
    header.duration = demuxer.Duration();
    header.stopPosition = header.duration;
    header.timeFormat = TIME_FORMAT_MEDIA_TIME;
    std::vector<std::uint8_t> bytes;
    SerializeStreamHeader(header, bytes);
    std::vector<std::uint8_t> stream = FramePacket(media_packets::StreamHeaderPacket, bytes);
    CMediaType type(demuxer.StreamType(0));
    ASSERT_TRUE(SerializePinDescription({0, 800000, &type}, bytes));
    const std::vector<std::uint8_t> pin = FramePacket(media_packets::PinDescriptionPacket, bytes);
    stream.insert(stream.end(), pin.begin(), pin.end());
    // The sample: pin 0, its times, a sync point.
    bytes = {0, 0, media_packets::HasStartTime | media_packets::HasStopTime | media_packets::SyncPoint, 0};
    // Each time is written as eight bytes, lowest first: 400000, which is 0x61A80, becomes 80 1A
    // 06 and five zeros. The stop time is one frame after the start; UNITS is one second in 100 ns
    // steps, so 25 frames a second would give 400000.
    for (const REFERENCE_TIME time : {first.start, first.start + UNITS / spec.fps})
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(time) >> (8 * i)));
    bytes.insert(bytes.end(), first.data.begin(), first.data.end());
    const std::vector<std::uint8_t> sample = FramePacket(media_packets::SamplePacket, bytes);
    stream.insert(stream.end(), sample.begin(), sample.end());
    PeerStreamChannel channel(m_pair.outgoing.get(), Clock::Real());
    // The header, the pin description and the one sample go out together, and nothing is written
    // after them. A decoder that held the frame back until more input came would therefore never
    // show it.
    ASSERT_TRUE(channel.Write(stream.data(), stream.size()));
    channel.Flush();

    ASSERT_EQ(m_playback.Build(m_pair.incoming.get()), S_OK);
    const ComPtr<IGraphBuilder> graph = Graph();
    ASSERT_TRUE(HasFilter(graph.Get(), u"ZepA Decoder"));
    ComPtr<IEnumFilters> filters;
    ASSERT_EQ(graph->EnumFilters(filters.Out()), S_OK);
    ComPtr<IVideoFrameSinkHost> host;
    IBaseFilter* filter = nullptr;
    // Takes the first filter that offers the interface. Next returns a counted reference, released
    // on each turn; the host keeps the reference it got from QueryInterface.
    while (!host && filters->Next(1, &filter, nullptr) == S_OK) {
        (void)filter->QueryInterface(IID_IVideoFrameSinkHost, host.OutVoid());
        filter->Release();
    }
    ASSERT_TRUE(host) << "a video renderer";
    FrameRecorder recorder;
    // Set before Pause, so the only frame cannot be shown while nobody is recording.
    ASSERT_EQ(host->SetFrameSink(&recorder), S_OK);

    ComPtr<IMediaControl> control;
    ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
    ASSERT_EQ(control->Pause(), S_OK);
    EXPECT_TRUE(WaitFor([&] { return !recorder.Frames().empty(); })) << "no frame before later packets came";
    // The graph stops before the sink is taken away, and both happen before the recorder, a local
    // object, is destroyed.
    ASSERT_EQ(control->Stop(), S_OK);
    (void)host->SetFrameSink(nullptr);
    const auto frames = recorder.Frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().first, first.start);
    // The tolerance of 3 levels allows for what encoding and decoding change in the picture.
    EXPECT_NEAR(frames.front().second, FixtureFrameLevel(0), 3);
}

TEST_F(StreamPlaybackGraphTest, AMalformedSetUpFailsAndAddsNoDecoders)
{
    PeerStreamChannel channel(m_pair.outgoing.get(), Clock::Real());
    const std::string garbage(64, 'g');
    ASSERT_TRUE(channel.Write(garbage.data(), garbage.size()));
    channel.Flush();
    EXPECT_EQ(m_playback.Build(m_pair.incoming.get()), E_FAIL);
    const ComPtr<IGraphBuilder> graph = Graph();
    EXPECT_TRUE(HasFilter(graph.Get(), u"Source Filter"));
    EXPECT_FALSE(HasFilter(graph.Get(), u"ZepA Decoder"));
    EXPECT_FALSE(HasFilter(graph.Get(), u"MP3 Decoder Filter"));
    ComPtr<IEnumFilters> filters;
    ASSERT_EQ(graph->EnumFilters(filters.Out()), S_OK);
    // Counting covers more than the name checks above: a filter added under some other name would
    // raise the count past the source filter's 1.
    int count = 0;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        ++count;
        filter->Release();
    }
    EXPECT_EQ(count, 1);
}

} // namespace
} // namespace tulk::test
