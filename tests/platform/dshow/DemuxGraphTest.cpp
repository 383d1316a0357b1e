/*
 * Plays a generated movie through whole graphs and checks what reaches the capture renderers after
 * seeks, while one branch is held up, and from a reader that decodes by itself. The fixture writes
 * the movie once for the suite; Build then makes a new graph for a test, with one branch for video
 * and one for sound. The tests seek or run through the graph's interfaces, wait for completion and
 * examine the recorded events, mostly those after the last flush. Sample times count from the
 * start of the current segment, so a position in the movie is the segment's start plus the
 * sample's time.
 */
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/SystemFilters.h"
#include "tests/support/CaptureRenderer.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace platform;
using tulk::test::CaptureRenderer;
using Event = CaptureRenderer::Event;

namespace {

constexpr int kFps = 25;
// At 25 frames a second this makes 200 frames, numbered 0 to 199.
constexpr double kSeconds = 8.0;

class DemuxGraphTest : public ::testing::Test {
protected:
    // Writing the movie is done once, and its path is kept in a static that the tests only read.
    // The home has to stay until the last test is done.
    static void SetUpTestSuite()
    {
        s_home = new tulk::test::TempHome(false);
        s_movie = (s_home->path() / "movie.mp4").string();
        tulk::test::MediaFixtureSpec spec;
        spec.seconds = kSeconds;
        spec.fps = kFps;
        std::string error;
        ASSERT_TRUE(tulk::test::WriteMediaFixture(s_movie, spec, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_home;
        s_home = nullptr;
    }

    // The movie's video and sound each into a capture renderer, through the
    // decoders the graph picks.
    void Build(Clock& clock)
    {
        // A failed ASSERT returns from Build alone, so the members after that point stay null
        // while the test carries on.
        ASSERT_EQ(CreateFilterGraph(clock, IID_IGraphBuilder, graph.OutVoid()), S_OK);
        std::u16string path;
        ASSERT_TRUE(Utf8ToUtf16(s_movie, path));
        ASSERT_EQ(graph->AddSourceFilter(path.c_str(), u"Source", source.Out()), S_OK);
        // Both renderers ask for uncompressed types. Connect, unlike ConnectDirect, may put
        // further filters between two pins, which is how the decoders get in.
        video = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer(MEDIATYPE_Video, MEDIASUBTYPE_I420));
        audio = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer(MEDIATYPE_Audio, MEDIASUBTYPE_PCM));
        ASSERT_EQ(graph->AddFilter(video.Get(), u"Video capture"), S_OK);
        ASSERT_EQ(graph->AddFilter(audio.Get(), u"Audio capture"), S_OK);
        ComPtr<IPin> videoOut;
        ComPtr<IPin> audioOut;
        ASSERT_EQ(source->FindPin(u"Video", videoOut.Out()), S_OK);
        ASSERT_EQ(source->FindPin(u"Audio", audioOut.Out()), S_OK);
        ASSERT_EQ(graph->Connect(videoOut.Get(), video->GetPin(0)), S_OK);
        ASSERT_EQ(graph->Connect(audioOut.Get(), audio->GetPin(0)), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaSeeking, seeking), S_OK);
    }

    // Needs the graph from Build, or one made by hand, and is called before Run, so that the
    // renderers play at full speed.
    void DropClock()
    {
        ComPtr<IMediaFilter> filter;
        ASSERT_EQ(graph.As(IID_IMediaFilter, filter), S_OK);
        ASSERT_EQ(filter->SetSyncSource(nullptr), S_OK);
    }

    void TearDown() override
    {
        // Null when the graph was not built far enough. Otherwise streaming is stopped before the
        // members are released.
        if (control)
            (void)control->Stop();
    }

    // The movie carries its frame number in the brightness: frame 125 starts with the byte 141.
    // The last frame, 199, gives 215 and still fits in a byte. Checks on single frames allow a
    // difference of one.
    static int FrameOf(const Event& sample) { return sample.firstByte - 16; }

    static tulk::test::TempHome* s_home;
    static std::string s_movie;
    // Outlives the graph, whose clock runs on it.
    tulk::test::FakeClock fakeClock;
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> source;
    ComPtr<CaptureRenderer> video;
    ComPtr<CaptureRenderer> audio;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    ComPtr<IMediaSeeking> seeking;
};

tulk::test::TempHome* DemuxGraphTest::s_home = nullptr;
std::string DemuxGraphTest::s_movie;

// The events after the last EndFlush.
std::vector<Event> AfterLastFlush(const std::vector<Event>& events)
{
    // Without a flush this stays 0 and the whole list is returned; with the flush as the last
    // event the result is empty.
    std::size_t from = 0;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == Event::EndFlush)
            from = i + 1;
    return {events.begin() + static_cast<std::ptrdiff_t>(from), events.end()};
}

// Also serves as the condition for WaitUntil. Just the last event counts, so an end of stream that
// a later flush has followed is not taken for the end.
bool Ended(const std::vector<Event>& events)
{
    return !events.empty() && events.back().kind == Event::EndOfStream;
}

} // namespace

TEST_F(DemuxGraphTest, SeekWhileRunningFlushesBothPinsAndStartsANewSegment)
{
    Build(fakeClock);
    ASSERT_EQ(control->Run(), S_OK);
    // At 25 frames a second more than 20 frames are due within the first second, so the waits
    // below can end without another advance.
    fakeClock.Advance(std::chrono::seconds(1));
    ASSERT_TRUE(video->WaitForSamples(20));
    ASSERT_TRUE(audio->WaitForSamples(20));

    // The seek goes ahead of what has played and also sets a stop, leaving one second of the movie
    // to play.
    LONGLONG position = 5 * UNITS;
    LONGLONG stop = 6 * UNITS;
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
              S_OK);
    for (CaptureRenderer* renderer : {video.Get(), audio.Get()}) {
        const auto seen = renderer->Events();
        // The events are read after SetPositions has returned, and both ends of the flush must be
        // in the list by then.
        const auto begin = std::find_if(seen.begin(), seen.end(), [](const Event& e) { return e.kind == Event::BeginFlush; });
        ASSERT_NE(begin, seen.end());
        const auto end = std::find_if(begin, seen.end(), [](const Event& e) { return e.kind == Event::EndFlush; });
        ASSERT_NE(end, seen.end());
        // Nothing is rendered while flushing.
        EXPECT_TRUE(std::none_of(begin, end, [](const Event& e) { return e.kind == Event::Sample; }));
    }
    // The rest plays on the clock from the new position to the stop.
    fakeClock.Advance(std::chrono::seconds(2));
    LONG code = 0;
    ASSERT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);

    const auto videoAfter = AfterLastFlush(video->Events());
    ASSERT_GE(videoAfter.size(), 3u);
    EXPECT_EQ(videoAfter[0].kind, Event::NewSegment);
    // The segment carries the position in the movie, while the samples after it start again near
    // 0.
    EXPECT_EQ(videoAfter[0].start, 5 * UNITS);
    ASSERT_EQ(videoAfter[1].kind, Event::Sample);
    EXPECT_TRUE(videoAfter[1].discontinuity);
    // The first frame shown is the one at the position, and none from before follows.
    EXPECT_NEAR(FrameOf(videoAfter[1]), 5 * kFps, 1);
    int last = 0;
    for (const Event& e : videoAfter) {
        if (e.kind != Event::Sample)
            continue;
        // Frame 125 is the one at 5 s; with the tolerance nothing below 124 may appear.
        EXPECT_GE(FrameOf(e), 5 * kFps - 1);
        EXPECT_GE(e.start, 0);
        last = FrameOf(e);
    }
    // The stop position ends the stream before the frame at 6 s.
    EXPECT_NEAR(last, 6 * kFps - 1, 1);
    EXPECT_TRUE(Ended(videoAfter));

    const auto audioAfter = AfterLastFlush(audio->Events());
    ASSERT_GE(audioAfter.size(), 3u);
    EXPECT_EQ(audioAfter[0].kind, Event::NewSegment);
    ASSERT_EQ(audioAfter[1].kind, Event::Sample);
    EXPECT_TRUE(audioAfter[1].discontinuity);
    // Blocks of sound need not begin exactly at the position, so the first may start a little
    // before or after it.
    EXPECT_LT(std::llabs(audioAfter[1].start), 50 * MILLISECONDS);
    for (const Event& e : audioAfter) {
        if (e.kind == Event::Sample) {
            // Adding the segment's start turns the sample's time back into a position in the
            // movie, which has to lie before 6 s.
            EXPECT_LT(5 * UNITS + e.start, stop);
        }
    }
    EXPECT_TRUE(Ended(audioAfter));
}

TEST_F(DemuxGraphTest, AHeldVideoRendererDoesNotStallTheSound)
{
    Build(Clock::Real());
    DropClock();
    // Set before Run, so that not even the first frame gets through.
    video->Hold(true);
    ASSERT_EQ(control->Run(), S_OK);
    // The whole sound plays while the video waits at its first frame: its
    // queue has room for the file's frames.
    ASSERT_TRUE(audio->WaitUntil(Ended));
    EXPECT_EQ(video->SampleCount(), 0);
    // More than 320 blocks of sound over the 8 seconds.
    EXPECT_GT(audio->SampleCount(), static_cast<int>(kSeconds * 40));
    video->Hold(false);
    LONG code = 0;
    ASSERT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    // All 200 frames arrive once the hold is lifted: waiting delayed them but dropped none.
    EXPECT_EQ(video->SampleCount(), static_cast<int>(kSeconds * kFps));
}

TEST_F(DemuxGraphTest, SeeksFromASecondThread)
{
    Build(Clock::Real());
    DropClock();
    ASSERT_EQ(control->Run(), S_OK);
    std::thread seeker([this] {
        for (int second = 0; second < 8; ++second) {
            LONGLONG position = second * UNITS;
            // No stop is given, and the flag leaves the current one as it is.
            EXPECT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                      S_OK);
        }
    });
    // Joining first makes the seek to 7 s the last one, so the events after the last flush belong
    // to it.
    seeker.join();
    LONG code = 0;
    ASSERT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    // The list read next is the video renderer's own, so the test waits until that renderer has
    // seen its end of stream.
    ASSERT_TRUE(video->WaitUntil(Ended));
    const auto after = AfterLastFlush(video->Events());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().kind, Event::NewSegment);
    EXPECT_EQ(after.front().start, 7 * UNITS);
    for (const Event& e : after) {
        if (e.kind == Event::Sample) {
            // 7 s is frame 175, so 174 is the lowest number allowed; a lower one would be left
            // over from an earlier seek.
            EXPECT_GE(FrameOf(e), 7 * kFps - 1);
        }
    }
}

// The reader that decodes itself seeks to the key frame before the position
// and drops what it decodes before it: stretches of sound that end before
// the position are not delivered, and the one that reaches past it is.
TEST_F(DemuxGraphTest, TheDecodingReaderDropsSoundThatEndsBeforeTheSeekPosition)
{
    ASSERT_EQ(CreateFilterGraph(fakeClock, IID_IGraphBuilder, graph.OutVoid()), S_OK);
    // Set up by hand instead of through Build, so that this reader is used and not whichever
    // source the graph would choose for the file.
    ASSERT_EQ(CreateAsfReader(source.Out()), S_OK);
    ComPtr<IFileSourceFilter> load;
    ASSERT_EQ(source.As(IID_IFileSourceFilter, load), S_OK);
    std::u16string path;
    ASSERT_TRUE(Utf8ToUtf16(s_movie, path));
    ASSERT_EQ(load->Load(path.c_str(), nullptr), S_OK);
    audio = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer(MEDIATYPE_Audio, MEDIASUBTYPE_PCM));
    ASSERT_EQ(graph->AddFilter(source.Get(), u"Reader"), S_OK);
    ASSERT_EQ(graph->AddFilter(audio.Get(), u"Audio capture"), S_OK);
    ComPtr<IPin> audioOut;
    ASSERT_EQ(source->FindPin(u"Audio", audioOut.Out()), S_OK);
    // ConnectDirect puts nothing in between, so the reader's pin has to deliver PCM itself.
    ASSERT_EQ(graph->ConnectDirect(audioOut.Get(), audio->GetPin(0), nullptr), S_OK);
    ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
    ASSERT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
    ASSERT_EQ(graph.As(IID_IMediaSeeking, seeking), S_OK);
    DropClock();
    // Inside a stretch of sound; the demultiplexer goes back to a key frame before it.
    LONGLONG position = 25'010'000;
    // The position is 2.501 s, set while the graph has not yet run, so playback begins there.
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    LONG code = 0;
    ASSERT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
    std::vector<Event> samples;
    for (const Event& e : AfterLastFlush(audio->Events()))
        if (e.kind == Event::Sample)
            samples.push_back(e);
    ASSERT_FALSE(samples.empty());
    // Times count from the position: a block from 2.49 s to 2.51 s would show as -11 ms to 9 ms.
    // The first one delivered has to straddle 0 in this way.
    EXPECT_TRUE(samples.front().hasTime && samples.front().start < 0 && samples.front().stop > 0)
        << samples.front().start << " to " << samples.front().stop;
    // A stop at or below 0 would mean sound that was over before the position.
    for (const Event& sample : samples)
        EXPECT_GT(sample.stop, 0) << "sound from " << sample.start << " to " << sample.stop;
}
