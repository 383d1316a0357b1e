/*
 * Builds filter graphs from small generated media files and checks which filters were placed,
 * which pins were connected and what came out, as a file or as packets on a loopback stream. A
 * test chooses the output and the encoder profile first, then builds from the source, since the
 * source stage can only be connected to an output that exists. The module filters and the
 * extension list are installed once for each suite and shared by its tests, while each test writes
 * its media into its own folder. Graphs run without a clock, so they finish as fast as the data
 * flows.
 */
#include "filters/qorvmt/Mp3FileWriter.h"
#include "media/graphs/CodecFilterLoader.h"
#include "media/graphs/GraphUtilities.h"
#include "media/graphs/MediaExtensionLists.h"
#include "media/graphs/MediaGraphBuilder.h"
#include "media/streaming/NetSinkInputPin.h"
#include "media/streaming/NetworkSink.h"
#include "media/streaming/RemoteControlHandler.h"
#include "media/streaming/StreamPackets.h"
#include "platform/Registry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/SystemClasses.h"
#include "platform/dshow/ZepaInterfaces.h"
#include "platform/dshow/ZepaSettingsRecord.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LoopbackMediaStream.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/ModuleRegistration.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

using namespace platform;
using namespace media_packets;
using tulk::test::LoopbackMediaStream;
using tulk::test::MediaFixtureSpec;

namespace {

std::string Utf8(const std::u16string& wide)
{
    std::string text;
    // A failed conversion is recorded as a test failure but does not stop the walk over the graph.
    EXPECT_TRUE(Utf16ToUtf8(wide, text));
    return text;
}

// Each filter of the graph by name, with its class and how many of its pins
// are connected.
struct Placed {
    CLSID clsid{};
    int connected = 0;
};
// Walks the graph's filters and, for each, its pins. The result is keyed by name, so a lookup by
// name is enough for the tests; two filters of the same name would share one entry, the later one
// winning.
std::map<std::string, Placed> FiltersOf(IGraphBuilder* graph)
{
    std::map<std::string, Placed> placed;
    ComPtr<IEnumFilters> filters;
    EXPECT_EQ(graph->EnumFilters(filters.Out()), S_OK);
    IBaseFilter* raw = nullptr;
    while (filters->Next(1, &raw, nullptr) == S_OK) {
        // Next hands over a reference of its own; attaching takes it without adding another, so it
        // is released at the end of each round.
        auto filter = ComPtr<IBaseFilter>::Attach(raw);
        FILTER_INFO info{};
        EXPECT_EQ(filter->QueryFilterInfo(&info), S_OK);
        // QueryFilterInfo adds a reference to the graph it reports. Without this release the graph
        // would outlive its builder.
        if (info.pGraph)
            info.pGraph->Release();
        Placed entry;
        EXPECT_EQ(filter->GetClassID(&entry.clsid), S_OK);
        ComPtr<IEnumPins> pins;
        EXPECT_EQ(filter->EnumPins(pins.Out()), S_OK);
        IPin* pin = nullptr;
        while (pins->Next(1, &pin, nullptr) == S_OK) {
            ComPtr<IPin> peer;
            // ConnectedTo fails on a pin without a peer, so only connected pins add one. The
            // peer's reference is dropped with the smart pointer.
            entry.connected += SUCCEEDED(pin->ConnectedTo(peer.Out())) ? 1 : 0;
            pin->Release();
        }
        placed[Utf8(info.achName)] = entry;
    }
    return placed;
}

bool Has(const std::map<std::string, Placed>& placed, const char* name)
{
    return placed.count(name) != 0;
}

// The module filters registered once, as an installer does, in a home of
// the suite's own; media written for each test.
class MediaGraphBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Install(true); }
    // Registers the modules into a new home and loads the extension list from there. The flag
    // leaves out the movie source, so that a suite can see how the builder does without it.
    static void Install(bool movieSource)
    {
        s_home = std::make_unique<tulk::test::TempHome>();
        // Reset before registering and again afterwards, because the registration happens in other
        // processes and this one must look the entries up afresh.
        RegistryReset();
        const std::string modules = tulk::test::BuildPath("FILTER_MODULES");
        std::vector<std::string> installed = {modules + "/Sonoforge.so", modules + "/Spindle.so",
                                              modules + "/Zepa/zepaenc.so"};
        if (movieSource)
            installed.push_back(modules + "/Cinebridge.so");
        for (const std::string& module : installed)
            ASSERT_TRUE(tulk::test::RegisterModule(tulk::test::BuildPath("REGSVR"), module)) << module;
        RegistryReset();
        // The movie source's own extensions, as the program's list file has them.
        const std::string lists = (s_home->path() / "MediaExtensions.xml").string();
        // The stream is a temporary, closed at the end of this statement, so the list is fully on
        // disk before Load reads it.
        std::ofstream(lists) << "<MediaExtensions><QTVideoExtensions><Extension>mov</Extension>"
                                "</QTVideoExtensions></MediaExtensions>";
        GetMediaExtensionLists().Load(lists);
    }
    static void TearDownTestSuite()
    {
        // The lists belong to the process and not to the suite, so they are loaded anew before the
        // home with the list file is removed.
        GetMediaExtensionLists().Load(std::string());
        RegistryReset();
        s_home.reset();
    }

    // A failed write is recorded with its reason, and the path is returned all the same, so the
    // test fails here first and not only in the builder.
    std::string Fixture(const std::string& name, const MediaFixtureSpec& spec)
    {
        const std::string path = (m_folder.path() / name).string();
        std::string error;
        EXPECT_TRUE(tulk::test::WriteMediaFixture(path, spec, &error)) << error;
        return path;
    }
    std::string Target(const std::string& name) { return (m_folder.path() / name).string(); }

    static MediaFixtureSpec Movie(double seconds = 2)
    {
        MediaFixtureSpec spec;
        spec.seconds = seconds;
        spec.videoCodec = "mpeg4";
        spec.audioCodec = "libmp3lame";
        return spec;
    }
    static MediaFixtureSpec Sound(const std::string& codec, double seconds = 2)
    {
        MediaFixtureSpec spec;
        spec.seconds = seconds;
        // Without a width the file gets no pictures, which leaves a single audio stream.
        spec.width = 0;
        spec.audioCodec = codec;
        return spec;
    }

    // Runs the builder's graph at full speed until every renderer is done.
    static void RunToCompletion(MediaGraphBuilder& builder)
    {
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(builder.GetGraph(graph.Out()), S_OK);
        ComPtr<IMediaFilter> filter;
        ASSERT_EQ(graph.As(IID_IMediaFilter, filter), S_OK);
        // Without a reference clock the renderers do not wait for each sample's time, so two
        // seconds of media need not take two seconds.
        ASSERT_EQ(filter->SetSyncSource(nullptr), S_OK);
        ComPtr<IMediaControl> control;
        ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
        ComPtr<IMediaEvent> events;
        ASSERT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
        ASSERT_EQ(control->Run(), S_OK);
        LONG code = 0;
        ASSERT_EQ(events->WaitForCompletion(60000, &code), S_OK);
        // The wait also succeeds when playback was aborted by an error, so the event code has to
        // be checked by itself.
        EXPECT_EQ(code, EC_COMPLETE);
        ASSERT_EQ(control->Stop(), S_OK);
    }

    // Derived suites use this same pointer. Each suite fills it in its set-up and empties it in
    // the shared tear-down.
    static std::unique_ptr<tulk::test::TempHome> s_home;
    tulk::test::TempHome m_folder{false};
};

std::unique_ptr<tulk::test::TempHome> MediaGraphBuilderTest::s_home;

// One source file with the builder's settings, the filters that must and must not appear in the
// graph, and the sink's expected pin count and audio bitrate.
struct SinkCase {
    const char* file;
    const char* renameTo;
    MediaFixtureSpec spec;
    bool asfReader;
    bool transcode;
    std::set<std::string> present;
    std::set<std::string> absent;
    int pins;
    int audioBitrate;
};

} // namespace

TEST_F(MediaGraphBuilderTest, TheSinkFormReadsEachKindOfFileWithItsSourceStage)
{
    // The first two rows use the same kind of file and differ only in the ASF reader flag, which
    // swaps the file source for the two WM sources. The song row asks for transcoding, yet expects
    // no audio encoder: its sound is MP3 already and goes to the sink as it is.
    const SinkCase cases[] = {
        {"clip.wmv", nullptr, [] { auto s = Movie(); s.videoCodec = "wmv2"; s.audioCodec = "wmav2"; return s; }(), false, false,
         {"File Source"}, {"WM Audio Source", "WM Video Source"}, 2, 24000},
        {"clip.wmv", nullptr, [] { auto s = Movie(); s.videoCodec = "wmv2"; s.audioCodec = "wmav2"; return s; }(), true, false,
         {"WM Audio Source", "WM Video Source"}, {"File Source"}, 2, 24000},
        {"clip.avi", nullptr, Movie(), true, false, {"File Source", "AVI Splitter"}, {"Video Encoder", "Audio Encoder"}, 2, 24000},
        {"clip.mov", nullptr, Movie(), true, false, {"QuickTime Source Filter"}, {"File Source"}, 2, 24000},
        {"song.mp3", nullptr, Sound("libmp3lame"), true, true, {"MP3 Source Filter"}, {"Audio Encoder", "File Source"}, 1,
         96000},
    };
    for (const SinkCase& c : cases) {
        SCOPED_TRACE(std::string(c.renameTo ? c.renameTo : c.file) + (c.asfReader ? " with the ASF reader" : ""));
        std::string path = Fixture(c.file, c.spec);
        if (c.renameTo) {
            const std::string renamed = Target(c.renameTo);
            std::filesystem::rename(path, renamed);
            path = renamed;
        }
        auto stream = std::make_shared<LoopbackMediaStream>();
        MediaGraphBuilder builder;
        // The sink is attached first, because building without an output fails.
        ASSERT_EQ(builder.AttachNetworkSink(stream), S_OK);
        builder.SetUseAsfReader(c.asfReader);
        ASSERT_EQ(builder.SetEncoderProfile(GetEncoderProfile(0), c.transcode), S_OK);
        ASSERT_EQ(builder.BuildFromSource(path), S_OK);

        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(builder.GetGraph(graph.Out()), S_OK);
        const auto placed = FiltersOf(graph.Get());
        for (const std::string& name : c.present)
            EXPECT_TRUE(placed.count(name)) << name;
        for (const std::string& name : c.absent)
            EXPECT_FALSE(placed.count(name)) << name;
        NetworkSink* sink = builder.Sink();
        EXPECT_EQ(sink->GetConnectedPinCount(), c.pins);
        // Fatal, because the pin number is used as an index next, and -1 stands for no such pin.
        ASSERT_GE(builder.AudioPin(), 0);
        EXPECT_EQ(static_cast<NetSinkInputPin*>(sink->GetPin(builder.AudioPin()))->Bitrate(), c.audioBitrate);
        if (c.pins == 2) {
            ASSERT_GE(builder.VideoPin(), 0);
            EXPECT_EQ(static_cast<NetSinkInputPin*>(sink->GetPin(builder.VideoPin()))->Bitrate(), 130000);
        }
        // Media times count units of 100 nanoseconds, so 60000000 is an offset of six seconds.
        EXPECT_EQ(sink->GetTimeOffset(), 60000000);
        EXPECT_EQ(stream->ChunkSize(), 10240u);

        // Comes after the build, since it fails while the sink has no connected pin, and before
        // Run, so the stream is ready for the first sample.
        ASSERT_EQ(builder.StartSinkStreaming(), S_OK);
        // The sink flushes its stream after each pin's end of the stream.
        ComPtr<IMediaControl> control;
        ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
        ComPtr<IMediaFilter> clockless;
        ASSERT_EQ(graph.As(IID_IMediaFilter, clockless), S_OK);
        ASSERT_EQ(clockless->SetSyncSource(nullptr), S_OK);
        ASSERT_EQ(control->Run(), S_OK);
        // A file with pictures and sound flushes twice, a song once; stopping earlier could cut
        // off a pin that is still sending.
        ASSERT_TRUE(stream->WaitForFlushes(c.pins, 60));
        ASSERT_EQ(control->Stop(), S_OK);
        const auto packets = stream->Packets();
        // The header and one description for each pin come first, and something must follow them.
        // With two pins that means at least four packets, which also keeps the indexes 0 to 2
        // below in range.
        ASSERT_GT(packets.size(), static_cast<std::size_t>(1 + c.pins));
        EXPECT_EQ(packets[0].type, StreamHeaderPacket);
        for (std::size_t pin = 1; pin <= static_cast<std::size_t>(c.pins); ++pin)
            EXPECT_EQ(packets[pin].type, PinDescriptionPacket);
        // Each pin ends its own part of the stream, so a movie gives two of these packets and a
        // song one.
        EXPECT_EQ(std::count_if(packets.begin(), packets.end(),
                                [](const auto& p) { return p.type == EndOfStreamPacket; }),
                  c.pins);
    }
}

// Without the movie source installed, a movie of its list is read by the
// file source.
class MediaGraphBuilderWithoutMovieSourceTest : public MediaGraphBuilderTest {
protected:
    // Hides the base suite's set-up, so the modules are installed here without the movie source;
    // the tear-down is inherited.
    static void SetUpTestSuite() { Install(false); }
};

// The extension list still names mov, so the builder has a reason to try the movie source first.
// Its class is not registered, and both streams must reach the sink through the file source
// instead.
TEST_F(MediaGraphBuilderWithoutMovieSourceTest, AMovieTheMovieSourceRefusesFallsBackToTheFileSource)
{
    const std::string path = Fixture("clip.mov", Movie());
    auto stream = std::make_shared<LoopbackMediaStream>();
    MediaGraphBuilder builder;
    ASSERT_EQ(builder.AttachNetworkSink(stream), S_OK);
    ASSERT_EQ(builder.BuildFromSource(path), S_OK);
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(builder.GetGraph(graph.Out()), S_OK);
    const auto placed = FiltersOf(graph.Get());
    EXPECT_TRUE(Has(placed, "File Source"));
    EXPECT_FALSE(Has(placed, "QuickTime Source Filter"));
    EXPECT_EQ(builder.Sink()->GetConnectedPinCount(), 2);
}

TEST_F(MediaGraphBuilderTest, StepsInTheWrongOrderOrWithNothingToConnectFail)
{
    // Without a sink or a video encoder there is nothing for the first two calls to act on, and
    // without an output the build has no place to connect to.
    MediaGraphBuilder unready;
    EXPECT_EQ(unready.StartSinkStreaming(), E_NOINTERFACE);
    EXPECT_EQ(unready.SetEncoderPass(1), E_NOINTERFACE);
    EXPECT_EQ(unready.BuildFromSource(Target("any.avi")), E_UNEXPECTED) << "no output chosen";

    const std::string notes = Target("notes.avi");
    // The extension promises a movie but the content is plain text, so no stream can be rendered.
    std::ofstream(notes) << "neither pictures nor sound";
    auto stream = std::make_shared<LoopbackMediaStream>();
    MediaGraphBuilder builder;
    ASSERT_EQ(builder.AttachNetworkSink(stream), S_OK);
    EXPECT_EQ(builder.BuildFromSource(notes), VFW_E_CANNOT_RENDER);
    // A different error from the one above: here the sink exists, but the failed build left it
    // without a connected pin.
    EXPECT_EQ(builder.StartSinkStreaming(), VFW_E_NOT_CONNECTED);
    // The byte C3 opens a two-byte UTF-8 sequence, and the bracket after it is no continuation
    // byte, so the path cannot be turned into wide text.
    EXPECT_EQ(builder.BuildFromSource("bad \xC3("), E_INVALIDARG);
}

TEST_F(MediaGraphBuilderTest, AnAudioOnlyWmaBecomesTheMp3StreamOfTheAvi)
{
    const std::string path = Fixture("sound.wma", Sound("wmav2"));
    const std::string target = Target("out.avi");
    {
        // The builder lives in this inner block only, so the graph is gone and the target is
        // finished before the file is probed.
        MediaGraphBuilder builder;
        ASSERT_EQ(builder.SetEncoderProfile(GetEncoderProfile(1), true), S_OK);
        ASSERT_EQ(builder.SetAviOutput(target, true), S_OK);
        ASSERT_EQ(builder.BuildFromSource(path), S_OK);
        EXPECT_EQ(builder.VideoPin(), -1);
        // With no video to take the first input, the sound gets number 0.
        EXPECT_EQ(builder.AudioPin(), 0);
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(builder.GetGraph(graph.Out()), S_OK);
        const auto placed = FiltersOf(graph.Get());
        EXPECT_TRUE(Has(placed, "Audio Encoder"));
        EXPECT_FALSE(Has(placed, "Video Encoder"));
        // No stop time was set, so no filter is needed to cut the sound.
        EXPECT_FALSE(Has(placed, "Audio Stop Filter"));
        RunToCompletion(builder);
    }
    const auto streams = tulk::test::ProbeMedia(target);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].kind, "audio");
    EXPECT_NEAR(streams[0].duration, 2.0, 0.3);
}

TEST_F(MediaGraphBuilderTest, AnMp3IsCopiedFrameByFrameUpToTheStopTime)
{
    const std::string path = Fixture("song.mp3", Sound("libmp3lame", 4));
    const std::string target = Target("cut.mp3");
    {
        MediaGraphBuilder builder;
        ASSERT_EQ(builder.SetEncoderProfile(GetEncoderProfile(1), true), S_OK);
        ASSERT_EQ(builder.SetMp3Output(target, &qorvmt::CreateMp3FileWriter), S_OK);
        // UNITS is one second, so this stops at 20000000, halfway through the four-second song. It
        // is set before the build, which decides then whether to place a stop filter.
        builder.SetStopTime(2 * UNITS);
        ASSERT_EQ(builder.BuildFromSource(path), S_OK);
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(builder.GetGraph(graph.Out()), S_OK);
        const auto placed = FiltersOf(graph.Get());
        EXPECT_TRUE(Has(placed, "MP3 Source Filter"));
        EXPECT_TRUE(Has(placed, "Audio Stop Filter"));
        // The profile asks for transcoding, but sound that is MP3 already is passed on unencoded.
        EXPECT_FALSE(Has(placed, "Audio Encoder"));
        RunToCompletion(builder);
    }
    // The frames are the source's own bytes, cut after about two seconds.
    const std::string source = tulk::test::ReadFileBytes(path);
    const std::string copy = tulk::test::ReadFileBytes(target);
    // An empty or tiny copy would be found in nearly every source, so the search below means
    // something only with enough bytes.
    ASSERT_GT(copy.size(), 1000u);
    // Two of four seconds is half the bytes; 0.4 to 0.6 leaves room for whole frames and for data
    // in the source that is not copied.
    EXPECT_NEAR(static_cast<double>(copy.size()) / static_cast<double>(source.size()), 0.5, 0.1);
    // The whole copy must appear in the source as one unbroken run, so a re-encoded, missing or
    // inserted frame in the middle fails.
    EXPECT_NE(std::search(source.begin(), source.end(), copy.begin(), copy.end()), source.end());
}

TEST_F(MediaGraphBuilderTest, StopFiltersEncodersAndPassesOfAMovieTranscode)
{
    const std::string path = Fixture("movie.avi", Movie());
    struct Case {
        bool transcode;
        REFERENCE_TIME stop;
        std::set<std::string> present;
        std::set<std::string> absent;
    };
    // Video connected as it is never gets a stop filter; everything through
    // an encoder, and sound connected as it is, does.
    const Case cases[] = {
        {true, -1, {"Video Encoder", "Audio Encoder"}, {"Video Stop Filter", "Audio Stop Filter"}},
        {true, UNITS, {"Video Encoder", "Audio Encoder", "Video Stop Filter", "Audio Stop Filter"}, {}},
        {false, UNITS, {"Audio Stop Filter"}, {"Video Encoder", "Audio Encoder", "Video Stop Filter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.transcode ? "transcode" : "copy") + " stop " + std::to_string(c.stop));
        const std::string target = Target("out.avi");
        {
            // Works on a copy, so that switching on multipass does not change the profile other
            // tests get from GetEncoderProfile.
            EncoderProfile profile = *GetEncoderProfile(1);
            profile.multipass = 1;
            MediaGraphBuilder builder;
            ASSERT_EQ(builder.SetEncoderProfile(&profile, c.transcode), S_OK);
            ASSERT_EQ(builder.SetAviOutput(target, false), S_OK);
            // A stop of -1 means the whole movie, and the first case expects no stop filters for
            // it.
            builder.SetStopTime(c.stop);
            ASSERT_EQ(builder.BuildFromSource(path), S_OK);
            ComPtr<IGraphBuilder> graph;
            ASSERT_EQ(builder.GetGraph(graph.Out()), S_OK);
            const auto placed = FiltersOf(graph.Get());
            for (const std::string& name : c.present)
                EXPECT_TRUE(Has(placed, name.c_str())) << name;
            for (const std::string& name : c.absent)
                EXPECT_FALSE(Has(placed, name.c_str())) << name;
            if (!c.transcode) {
                // A copied movie has no video encoder to set a pass on. The case ends here without
                // running the graph, so only transcoded cases are probed below.
                EXPECT_EQ(builder.SetEncoderPass(2), E_NOINTERFACE);
                continue;
            }
            // Multipass: the first set-up is the first of two passes; the
            // transcoder then names each pass itself.
            ComPtr<IBaseFilter> encoder;
            ASSERT_EQ(graph->FindFilterByName(u"Video Encoder", encoder.Out()), S_OK);
            ComPtr<IZepaEncoderSettings> settings;
            ASSERT_EQ(encoder.As(IID_IZepaEncoderSettings, settings), S_OK);
            VideoEncoderRecord record{};
            ASSERT_EQ(settings->GetSettings(record.data()), S_OK);
            // In this test's expectations the record holds 2 for the first of two passes and 3 for
            // the second, one more than the number given to SetEncoderPass.
            EXPECT_EQ(GetRecordInt(record, VideoEncoderField::kPassMode), 2);
            ASSERT_EQ(builder.SetEncoderPass(2), S_OK);
            // GetSettings fills a record of the caller's, so it has to be read again to see the
            // changed pass.
            ASSERT_EQ(settings->GetSettings(record.data()), S_OK);
            EXPECT_EQ(GetRecordInt(record, VideoEncoderField::kPassMode), 3);
            // The second pass reads the first one's log: the run is a first pass.
            ASSERT_EQ(builder.SetEncoderPass(1), S_OK);
            RunToCompletion(builder);
        }
        if (c.transcode) {
            const auto streams = tulk::test::ProbeMedia(target);
            ASSERT_EQ(streams.size(), 2u);
            for (const auto& stream : streams)
                EXPECT_NEAR(stream.duration, c.stop == -1 ? 2.0 : 1.0, 0.3) << stream.kind;
        }
    }
}

TEST_F(MediaGraphBuilderTest, FiltersOfAFailedConnectionLeaveNoTrace)
{
    // The MP3 writer has one input: the encoded video takes it, and the sound's
    // encoder, the decoder the graph chose for it and its stop filter go again.
    const std::string path = Fixture("movie.avi", Movie());
    MediaGraphBuilder builder;
    ASSERT_EQ(builder.SetEncoderProfile(GetEncoderProfile(1), true), S_OK);
    ASSERT_EQ(builder.SetMp3Output(Target("out.mp3"), &qorvmt::CreateMp3FileWriter), S_OK);
    builder.SetStopTime(UNITS);
    // The build succeeds although the sound could not be connected: one connected stream is
    // enough.
    ASSERT_EQ(builder.BuildFromSource(path), S_OK);
    EXPECT_EQ(builder.VideoPin(), 0);
    EXPECT_EQ(builder.AudioPin(), -1);
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(builder.GetGraph(graph.Out()), S_OK);
    const auto placed = FiltersOf(graph.Get());
    EXPECT_FALSE(Has(placed, "Audio Encoder"));
    EXPECT_FALSE(Has(placed, "Audio Stop Filter"));
    for (const auto& [name, filter] : placed) {
        EXPECT_FALSE(filter.clsid == CLSID_MP3Decoder) << name;
        // A filter that was added for the failed sound branch and left behind would have no
        // connected pin.
        EXPECT_GT(filter.connected, 0) << name << " hangs unconnected";
    }
    // The splitter's sound pin is free again.
    ASSERT_TRUE(Has(placed, "AVI Splitter"));
    // These are its input and its picture output. A third connection would mean that the sound
    // branch was not fully undone.
    EXPECT_EQ(placed.at("AVI Splitter").connected, 2);
}

TEST_F(MediaGraphBuilderTest, AViewersSeekAlongTheStreamSwapsTheEncoderAndRestartsThere)
{
    MediaFixtureSpec spec;
    spec.seconds = 4;
    // Without a sample rate the movie has no sound, so the sink has one pin and one flush marks
    // the end of a whole run.
    spec.sampleRate = 0;
    const std::string path = Fixture("movie.mp4", spec);
    auto stream = std::make_shared<LoopbackMediaStream>();
    // Held by pointer, because the test destroys the builder before the stream at the end.
    auto builder = std::make_unique<MediaGraphBuilder>();
    ASSERT_EQ(builder->AttachNetworkSink(stream), S_OK);
    ASSERT_EQ(builder->SetEncoderProfile(GetEncoderProfile(1), true), S_OK);
    ASSERT_EQ(builder->BuildFromSource(path), S_OK);
    ASSERT_EQ(builder->StartSinkStreaming(), S_OK);
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(builder->GetGraph(graph.Out()), S_OK);
    ComPtr<IMediaFilter> clockless;
    ASSERT_EQ(graph.As(IID_IMediaFilter, clockless), S_OK);
    ASSERT_EQ(clockless->SetSyncSource(nullptr), S_OK);
    ComPtr<IMediaControl> control;
    ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
    // This reference keeps the first encoder alive after the swap, so a new encoder cannot get the
    // same address and the pointer comparison below is reliable.
    ComPtr<IBaseFilter> first;
    ASSERT_EQ(graph->FindFilterByName(u"Video Encoder", first.Out()), S_OK);

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(stream->WaitForFlushes(1, 60));
    // Taken after the first run has ended, so everything from this index on belongs to the
    // restarted run.
    const std::size_t before = stream->Packets().size();

    // The viewer asks, along the stream, for two seconds in with the stop
    // left as it is; then the commands run in the order sent, the run
    // finding the graph running already.
    ASSERT_TRUE(stream->SendUpstream(
        "<StreamControlMessage><Seek><CurrentPosition>20000000</CurrentPosition>"
        "<CurrentPositionFlags>1</CurrentPositionFlags><StopPosition>0</StopPosition>"
        "<StopPositionFlags>0</StopPositionFlags></Seek></StreamControlMessage>"));
    ASSERT_TRUE(stream->SendUpstream("<StreamControlMessage><Run/></StreamControlMessage>"));
    // Flushes are counted from the start of the stream, so the second one is the end of the run
    // after the seek.
    ASSERT_TRUE(stream->WaitForFlushes(2, 60));

    ComPtr<IBaseFilter> second;
    ASSERT_EQ(graph->FindFilterByName(u"Video Encoder", second.Out()), S_OK);
    EXPECT_NE(first.Get(), second.Get());
    ComPtr<IPin> input;
    // Being present by name is not enough: the new encoder must also have its input connected
    // again, or no sample could reach it.
    ASSERT_EQ(GetPin(second.Get(), PINDIR_INPUT, 0, input.Out()), S_OK);
    ComPtr<IPin> upstream;
    EXPECT_EQ(input->ConnectedTo(upstream.Out()), S_OK);

    const auto packets = stream->Packets();
    std::vector<media_packets::NewSegment> segments;
    int samples = 0;
    for (std::size_t i = before; i < packets.size(); ++i) {
        if (packets[i].type == NewSegmentPacket) {
            media_packets::NewSegment segment;
            ASSERT_TRUE(DeserializeNewSegment(packets[i].payload.data(), packets[i].payload.size(), segment));
            segments.push_back(segment);
        }
        samples += packets[i].type == SamplePacket ? 1 : 0;
    }
    ASSERT_FALSE(segments.empty());
    // The requested position 20000000 is two seconds, and the first segment after the seek must
    // start exactly there.
    EXPECT_EQ(segments.front().start, 2 * UNITS);
    // The second half of the 100 frames, give or take the key frame the
    // source starts from.
    EXPECT_GE(samples, 45);
    EXPECT_LE(samples, 60);

    // The viewer's close ends the stream writer's wait.
    EXPECT_FALSE(builder->Sink()->WaitUntilDone(0));
    stream->CloseFromPeer();
    ASSERT_TRUE(builder->Sink()->WaitUntilDone(60000));
    builder->WaitUntilDone();

    // A command still queued when the builder goes runs or is dropped; the
    // builder's owner, not the command thread, ends that thread. The stream,
    // which outlives the builder, no longer reaches its control.
    ASSERT_TRUE(stream->SendUpstream("<StreamControlMessage><Stop/></StreamControlMessage>"));
    // Destroyed here while the stream is still held, possibly with the Stop command waiting. The
    // next send must be refused and not delivered to a control that is gone.
    builder.reset();
    EXPECT_FALSE(stream->SendUpstream("<StreamControlMessage><Run/></StreamControlMessage>"));
}
