/*
 * Builds and runs whole filter graphs over small media files that are written for each test, and
 * checks which filters were chosen and what came out. A test usually writes its media, makes a
 * graph, connects filters through the pin helpers or lets the graph render, and then runs to
 * completion without a clock. Results are read from capturing renderers, a frame sink or a probe
 * of the written file. Tests that let the graph find the ZepA decoder must register it before
 * rendering. The fixture stops and releases the graph before the registry is reset.
 */
#include "media/graphs/CodecFilterLoader.h"
#include "media/graphs/GraphUtilities.h"
#include "media/graphs/SeekingAggregator.h"
#include "media/graphs/StopFilter.h"
#include "platform/Registry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/FilterRegistry.h"
#include "platform/dshow/SystemClasses.h"
#include "platform/dshow/SystemFilters.h"
#include "platform/dshow/ZepaInterfaces.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/CaptureRenderer.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/ModuleRegistration.h"
#include "tests/support/ScriptedSource.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

using namespace platform;
using tulk::test::CaptureRenderer;

namespace {

// Callers pass Wide(x).c_str() straight into a call. The temporary string lives until that whole
// statement ends, so the pointer must not be kept beyond it.
std::u16string Wide(const std::string& text)
{
    std::u16string wide;
    EXPECT_TRUE(Utf8ToUtf16(text, wide));
    return wide;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. On failure the result
// is the all-zero CLSID that was set beforehand.
CLSID ClassOf(IBaseFilter* filter)
{
    CLSID clsid{};
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    return clsid;
}

// The filter that owns the pin at the other end of `pin`.
ComPtr<IBaseFilter> PeerFilter(IPin* pin)
{
    ComPtr<IPin> peer;
    // An unconnected pin gives null, so callers assert the result before using it.
    if (FAILED(pin->ConnectedTo(peer.Out())))
        return nullptr;
    PIN_INFO info{};
    EXPECT_EQ(peer->QueryPinInfo(&info), S_OK);
    // QueryPinInfo returns the filter with a reference added for the caller. Attach takes that
    // reference over; adding another here would keep the filter alive for good.
    return ComPtr<IBaseFilter>::Attach(info.pFilter);
}

bool GraphHas(IGraphBuilder* graph, const CLSID& clsid)
{
    ComPtr<IEnumFilters> filters;
    EXPECT_EQ(graph->EnumFilters(filters.Out()), S_OK);
    IBaseFilter* filter = nullptr;
    bool found = false;
    // Asking for one item allows a null count, and the loop ends when Next no longer returns S_OK.
    // Each filter arrives with a reference of its own, so it is released on every round, including
    // those after a match.
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        found = found || ClassOf(filter) == clsid;
        filter->Release();
    }
    return found;
}

// Registers a module into the test home's registry as an installer does.
HRESULT RegisterModule(const std::string& path)
{
    RegistryReset();
    // Reduces the helper's yes or no to an HRESULT, so the tests can compare it like their other
    // calls.
    return tulk::test::RegisterModule(tulk::test::BuildPath("REGSVR"), path) ? S_OK : E_FAIL;
}

const std::string kZepaFolder = tulk::test::BuildPath("ZEPA_FOLDER");

// A graph over a registry of a test home of its own, and media written for it.
class GraphBuildingTest : public ::testing::Test {
protected:
    void SetUp() override { RegistryReset(); }
    // Order matters: the graph is stopped while its control interface still exists, then both
    // references go, and only then is the registry reset. The control pointer is null in tests
    // that made no graph or released it themselves.
    void TearDown() override
    {
        if (control)
            (void)control->Stop();
        control.Reset();
        graph.Reset();
        RegistryReset();
    }

    std::string Fixture(const std::string& name, const tulk::test::MediaFixtureSpec& spec)
    {
        const std::string path = (home.path() / name).string();
        std::string error;
        // A failed write is recorded as a test failure but the path is still returned, so the
        // calling test runs on and fails again at its first use of the file.
        EXPECT_TRUE(tulk::test::WriteMediaFixture(path, spec, &error)) << error;
        return path;
    }

    // An ASSERT in here leaves only this helper and not the calling test. Both pointers refer to
    // the same graph object, so tests that build several graphs reset both between rounds.
    void MakeGraph()
    {
        ASSERT_EQ(CoCreateMediaInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IGraphBuilder, graph.OutVoid()), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
    }

    void RunToCompletionWithoutClock()
    {
        ComPtr<IMediaFilter> filter;
        ASSERT_EQ(graph.As(IID_IMediaFilter, filter), S_OK);
        // Without a reference clock the renderers do not wait for presentation times, so the media
        // runs through as fast as it can be processed. This has to be set before Run.
        ASSERT_EQ(filter->SetSyncSource(nullptr), S_OK);
        ComPtr<IMediaEvent> events;
        ASSERT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
        ASSERT_EQ(control->Run(), S_OK);
        LONG code = 0;
        // Waits without a limit, so a graph that never signals its end hangs the test. The wait
        // also ends when streaming is aborted by an error, which is why the code is compared with
        // EC_COMPLETE.
        ASSERT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        // Completion does not stop a graph by itself. The check above is an EXPECT, so this line
        // is reached after a wrong code as well.
        ASSERT_EQ(control->Stop(), S_OK);
    }

    // Declared before the graph pointers and so destroyed after them: the folder with the media
    // outlives the graph that has files open in it.
    tulk::test::TempHome home;
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
};

// Counts delivered frames and keeps the width of the latest one. The members are atomic because
// frames can arrive on a streaming thread while the test's thread owns the object.
class FrameCounter : public IVideoFrameSink {
public:
    void OnVideoFrame(const VideoFrame& frame) override
    {
        ++frames;
        width = frame.width;
    }
    std::atomic<int> frames{0};
    std::atomic<int> width{0};
};

} // namespace

TEST_F(GraphBuildingTest, ConnectPutsTheH264DecoderBeforeTheZepaEncoder)
{
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = 1;
    const std::string movie = Fixture("movie.mp4", spec);
    MakeGraph();
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(graph->AddSourceFilter(Wide(movie).c_str(), u"File Source", source.Out()), S_OK);
    CodecFilterLoader loader(kZepaFolder);
    ComPtr<IBaseFilter> encoder;
    ASSERT_EQ(loader.CreateZepaEncoder(encoder.Out()), S_OK);
    ASSERT_EQ(graph->AddFilter(encoder.Get(), u"Video Encoder"), S_OK);
    // The final false allows the graph to put filters in between, which is how the decoder gets
    // there. True asks for a direct connection.
    ASSERT_EQ(ConnectPins(graph.Get(), source.Get(), 0, encoder.Get(), 0, false), S_OK);

    ComPtr<IPin> input;
    ASSERT_EQ(GetPin(encoder.Get(), PINDIR_INPUT, 0, input.Out()), S_OK);
    // Found by walking back from the encoder's input, since ConnectPins does not report what it
    // inserted.
    ComPtr<IBaseFilter> decoder = PeerFilter(input.Get());
    ASSERT_TRUE(decoder);
    EXPECT_TRUE(ClassOf(decoder.Get()) == CLSID_VideoDecoder);
    int width = 0;
    int height = 0;
    EXPECT_EQ(GetInputVideoSize(encoder.Get(), &width, &height), S_OK);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    // A direct connection takes no decoder: H.264 is not what the encoder reads.
    ASSERT_EQ(graph->RemoveFilter(decoder.Get()), S_OK);
    EXPECT_TRUE(FAILED(ConnectPins(graph.Get(), source.Get(), 0, encoder.Get(), 0, true)));
}

TEST_F(GraphBuildingTest, RenderOfAnMp3PinAddsTheMp3DecoderAndTheAudioRenderer)
{
    tulk::test::MediaFixtureSpec spec;
    spec.width = 0;
    spec.seconds = 1;
    spec.audioCodec = "libmp3lame";
    const std::string song = Fixture("song.mp3", spec);
    MakeGraph();
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(graph->AddSourceFilter(Wide(song).c_str(), u"Source", source.Out()), S_OK);
    ComPtr<IPin> out;
    ASSERT_EQ(GetPin(source.Get(), PINDIR_OUTPUT, 0, out.Out()), S_OK);
    // Given only the source's output pin, the graph has to find everything downstream. The lines
    // below follow the chain from pin to peer to check each choice.
    ASSERT_EQ(graph->Render(out.Get()), S_OK);
    ComPtr<IBaseFilter> decoder = PeerFilter(out.Get());
    ASSERT_TRUE(decoder);
    EXPECT_TRUE(ClassOf(decoder.Get()) == CLSID_MP3Decoder);
    ComPtr<IPin> decoded;
    ASSERT_EQ(GetPin(decoder.Get(), PINDIR_OUTPUT, 0, decoded.Out()), S_OK);
    ComPtr<IBaseFilter> renderer = PeerFilter(decoded.Get());
    ASSERT_TRUE(renderer);
    EXPECT_TRUE(ClassOf(renderer.Get()) == CLSID_AudioRender);
    // Without a sound device the renderer plays into nothing, on time.
    RunToCompletionWithoutClock();
}

// Takes the graph helpers from one base and the interleaving mode from the other, so the same
// remux runs once for each mode listed below.
class AviRemuxTest : public GraphBuildingTest, public ::testing::WithParamInterface<InterleavingMode> {};

TEST_P(AviRemuxTest, SplitterMuxAndWriterKeepTheStreams)
{
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = 3;
    spec.videoCodec = "mpeg4";
    spec.audioCodec = "libmp3lame";
    const std::string original = Fixture("original.avi", spec);
    const std::string copy = (home.path() / "copy.avi").string();
    MakeGraph();
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(graph->AddSourceFilter(Wide(original).c_str(), u"File Source", source.Out()), S_OK);
    ComPtr<IBaseFilter> splitter;
    ASSERT_EQ(AddFilterByClsid(graph.Get(), CLSID_AviSplitter, u"AVI Splitter", splitter.Out()), S_OK);
    ASSERT_EQ(ConnectPins(graph.Get(), source.Get(), 0, splitter.Get(), 0, true), S_OK);
    ComPtr<IBaseFilter> writer;
    ASSERT_EQ(AddFilterByClsid(graph.Get(), CLSID_FileWriter, u"File Writer", writer.Out()), S_OK);
    ComPtr<IFileSinkFilter> sink;
    ASSERT_EQ(writer.As(IID_IFileSinkFilter, sink), S_OK);
    // The writer gets its file name before it is connected and before the graph runs.
    ASSERT_EQ(sink->SetFileName(Wide(copy).c_str(), nullptr), S_OK);
    ComPtr<IBaseFilter> mux;
    ASSERT_EQ(AddFilterByClsid(graph.Get(), CLSID_AviDest, u"AVI Dest", mux.Out()), S_OK);
    ASSERT_EQ(ConnectPins(graph.Get(), mux.Get(), 0, writer.Get(), 0, true), S_OK);
    // The mux offers another input pin once one has been connected, so the free index is looked up
    // again for each stream. Splitter output 0 goes in first, then output 1, which keeps the
    // streams in their original order for the comparison below.
    for (int stream = 0; stream < 2; ++stream) {
        int free = -1;
        ASSERT_EQ(FindFreeInputPinIndex(mux.Get(), &free), S_OK);
        ASSERT_EQ(ConnectPins(graph.Get(), splitter.Get(), stream, mux.Get(), free, true), S_OK);
    }
    ComPtr<IConfigInterleaving> interleaving;
    ASSERT_EQ(mux.As(IID_IConfigInterleaving, interleaving), S_OK);
    ASSERT_EQ(interleaving->put_Mode(GetParam()), S_OK);
    RunToCompletionWithoutClock();

    // Probed only after the run has completed and the graph has been stopped, when the copy has
    // been written out.
    const auto before = tulk::test::ProbeMedia(original);
    const auto after = tulk::test::ProbeMedia(copy);
    ASSERT_EQ(before.size(), 2u);
    // Equal sizes are asserted first, as the loop indexes both lists with the same i.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].kind, before[i].kind);
        EXPECT_EQ(after[i].tag, before[i].tag);
        // Durations may differ by up to 0.1 seconds, but tags and video frame counts must match
        // exactly, because the packets are copied and not encoded again.
        EXPECT_NEAR(after[i].duration, before[i].duration, 0.1) << after[i].kind;
        if (before[i].kind == "video") {
            EXPECT_EQ(after[i].frames, before[i].frames);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, AviRemuxTest, ::testing::Values(INTERLEAVE_NONE, INTERLEAVE_FULL));

TEST_F(GraphBuildingTest, AZepaAviPlaysThroughTheZepaDecoder)
{
    // RenderFile takes its decoder from the registered filters and knows nothing of a loader, so
    // the module has to be registered first.
    ASSERT_EQ(RegisterModule(kZepaFolder + "/" + CodecFilterLoader::kDecoderFile), S_OK);
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = 2;
    spec.videoCodec = "zepa";
    spec.sampleRate = 0;
    const std::string movie = Fixture("zepa.avi", spec);
    MakeGraph();
    ASSERT_EQ(graph->RenderFile(Wide(movie).c_str(), nullptr), S_OK);
    EXPECT_TRUE(GraphHas(graph.Get(), CLSID_ZepaDecoder));
    ComPtr<IBaseFilter> renderer;
    ComPtr<IEnumFilters> filters;
    ASSERT_EQ(graph->EnumFilters(filters.Out()), S_OK);
    IBaseFilter* filter = nullptr;
    // RenderFile does not say which filters it added, so the video renderer is picked out by its
    // class. The kept pointer holds its own reference, which lets the enumerator's reference be
    // released on every round.
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        if (ClassOf(filter) == CLSID_VideoRenderer)
            renderer = ComPtr<IBaseFilter>::Share(filter);
        filter->Release();
    }
    ASSERT_TRUE(renderer);
    ComPtr<IVideoFrameSinkHost> host;
    ASSERT_EQ(renderer.As(IID_IVideoFrameSinkHost, host), S_OK);
    FrameCounter counter;
    ASSERT_EQ(host->SetFrameSink(&counter), S_OK);
    RunToCompletionWithoutClock();
    // Two seconds at 25 frames each: without a clock no frame may be dropped.
    EXPECT_EQ(counter.frames.load(), 50);
    EXPECT_EQ(counter.width.load(), 320);
    // The counter lives on this function's stack while the renderer lives until TearDown, so the
    // renderer must let go of it here.
    ASSERT_EQ(host->SetFrameSink(nullptr), S_OK);
}

TEST_F(GraphBuildingTest, FiltersAtTheDoNotUseMeritAreNeverChosen)
{
    ASSERT_EQ(RegisterModule(kZepaFolder + "/" + CodecFilterLoader::kDecoderFile), S_OK);
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = 1;
    spec.videoCodec = "zepa";
    spec.sampleRate = 0;
    const std::string movie = Fixture("zepa.avi", spec);
    const REGPINTYPES input[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_ZEPA}};
    const REGPINTYPES output[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_I420}};
    // The second number after the name tells an output pin from an input pin: 0 for "In" and 1 for
    // "Out".
    const AMOVIESETUP_PIN pins[] = {{u"In", 0, 0, 0, 0, nullptr, nullptr, 1, input},
                                    {u"Out", 0, 1, 0, 0, nullptr, nullptr, 1, output}};
    // Tries both sides of the limit. At MERIT_DO_NOT_USE the decoder is passed over and the file
    // cannot be rendered; one step higher the same decoder is chosen. The module's registration
    // stays in place, so the setup written in each round must override the merit it gave.
    for (const DWORD merit : {MERIT_DO_NOT_USE, MERIT_DO_NOT_USE + 1}) {
        const AMOVIESETUP_FILTER setup = {&CLSID_ZepaDecoder, u"ZepA Video Decoder", merit, 2, pins};
        ASSERT_EQ(RegisterFilterSetup(setup), S_OK);
        MakeGraph();
        const HRESULT hr = graph->RenderFile(Wide(movie).c_str(), nullptr);
        if (merit <= MERIT_DO_NOT_USE) {
            EXPECT_EQ(hr, VFW_E_CANNOT_RENDER);
        } else {
            EXPECT_EQ(hr, S_OK);
            EXPECT_TRUE(GraphHas(graph.Get(), CLSID_ZepaDecoder));
        }
        // Releases the graph before the next round registers another merit and makes a new one.
        control.Reset();
        graph.Reset();
    }
}

TEST_F(GraphBuildingTest, TheCodecLoaderLoadsEachModuleOnceAndFallsBackToTheRegisteredClass)
{
    CodecFilterLoader loader(kZepaFolder);
    // The second round has to reuse the module from the first: the count stays at 1 although two
    // filters are created.
    for (int round = 0; round < 2; ++round) {
        ComPtr<IBaseFilter> decoder;
        ASSERT_EQ(loader.CreateZepaDecoder(decoder.Out()), S_OK);
        EXPECT_TRUE(ClassOf(decoder.Get()) == CLSID_ZepaDecoder);
        EXPECT_EQ(loader.LoadedModuleCount(), 1u);
    }

    // A module file without DllGetClassObject: E_FAIL, then the registered class.
    const std::filesystem::path broken = home.path() / "Zepa";
    std::filesystem::create_directories(broken);
    // Copied under the decoder's file name, so the loader finds a file that it can open but that
    // cannot create a filter.
    std::filesystem::copy_file(tulk::test::BuildPath("NO_CLASS_OBJECT_MODULE"), broken / CodecFilterLoader::kDecoderFile);
    CodecFilterLoader fallback(broken.string());
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(fallback.CreateFilterFromFile(CodecFilterLoader::kDecoderFile, CLSID_ZepaDecoder, filter.Out()), E_FAIL);
    // The failure with the file is not what the caller sees. The loader goes on to the registered
    // class, and as none is registered yet, the result is REGDB_E_CLASSNOTREG. After registration
    // the same call succeeds.
    EXPECT_EQ(fallback.CreateZepaDecoder(filter.Out()), REGDB_E_CLASSNOTREG);
    ASSERT_EQ(RegisterModule(kZepaFolder + "/" + CodecFilterLoader::kDecoderFile), S_OK);
    EXPECT_EQ(fallback.CreateZepaDecoder(filter.Out()), S_OK);
    // A missing module file.
    CodecFilterLoader empty((home.path() / "nothing").string());
    // A missing file is reported differently from the unusable module above, which gave E_FAIL.
    EXPECT_EQ(empty.CreateFilterFromFile(CodecFilterLoader::kEncoderFile, CLSID_ZepaEncoder, filter.Out()),
              VFW_E_NOT_FOUND);

    // The process's loader is made once, whoever asks first.
    std::vector<std::thread> callers;
    std::vector<CodecFilterLoader*> seen(4);
    for (std::size_t i = 0; i < seen.size(); ++i)
        callers.emplace_back([&seen, i] { seen[i] = GetCodecFilterLoader(); });
    for (std::thread& caller : callers)
        caller.join();
    for (CodecFilterLoader* one : seen)
        EXPECT_EQ(one, seen.front());
    // Comes after the comparisons, since the collected pointers refer to the object destroyed
    // here.
    DestroyCodecFilterLoader();
}

TEST_F(GraphBuildingTest, TheZepaEncoderRunsBothPassesThroughItsLog)
{
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = 2;
    spec.width = 640;
    spec.height = 480;
    spec.sampleRate = 0;
    const std::string movie = Fixture("movie.mp4", spec);
    CodecFilterLoader loader(kZepaFolder);
    // Clears any earlier log, so the size check after pass 1 can be met only by what that pass
    // wrote.
    std::filesystem::remove(VideoEncoderLogPath());
    // Each pass gets a new graph and a new encoder. What the first pass gathers reaches the second
    // through the log file, so the file must stay in place between rounds and the order must be 1,
    // then 2.
    for (const int pass : {1, 2}) {
        MakeGraph();
        ComPtr<IBaseFilter> source;
        ASSERT_EQ(graph->AddSourceFilter(Wide(movie).c_str(), u"File Source", source.Out()), S_OK);
        ComPtr<IBaseFilter> encoder;
        ASSERT_EQ(loader.CreateZepaEncoder(encoder.Out()), S_OK);
        ASSERT_EQ(graph->AddFilter(encoder.Get(), u"Video Encoder"), S_OK);
        ASSERT_EQ(ConnectPins(graph.Get(), source.Get(), 0, encoder.Get(), 0, false), S_OK);
        // Configured after the input is connected, when the source size is known, and before the
        // output is connected, so that the connection below already carries the reduced size.
        ASSERT_EQ(ConfigureVideoEncoder(encoder.Get(), *GetEncoderProfile(1), pass), S_OK);
        auto capture = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer(MEDIATYPE_Video, MEDIASUBTYPE_ZEPA));
        ASSERT_EQ(graph->AddFilter(capture.Get(), u"Capture"), S_OK);
        ASSERT_EQ(ConnectPins(graph.Get(), encoder.Get(), 0, capture.Get(), 0, true), S_OK);
        int width = 0;
        int height = 0;
        ASSERT_EQ(GetInputVideoSize(capture.Get(), &width, &height), S_OK);
        EXPECT_EQ(width, 320); // 640 x 480 fitted into profile 1's 320 x 320
        EXPECT_EQ(height, 240);
        RunToCompletionWithoutClock();
        // Two seconds at 25 frames per second: both passes must deliver every frame, including the
        // first one.
        EXPECT_EQ(capture->SampleCount(), 50);
        EXPECT_GT(std::filesystem::file_size(VideoEncoderLogPath()), 0u) << "pass " << pass;
        control.Reset();
        graph.Reset();
    }
    std::filesystem::remove(VideoEncoderLogPath());
}

TEST_F(GraphBuildingTest, TheAsfReaderOffersDecodedPinsPlanarFirst)
{
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = 1;
    spec.videoCodec = "wmv2";
    spec.audioCodec = "wmav2";
    const std::string movie = Fixture("movie.wmv", spec);
    MakeGraph();
    ComPtr<IBaseFilter> reader;
    ASSERT_EQ(AddFilterByClsid(graph.Get(), CLSID_WMAsfReader, u"WM Video Source", reader.Out()), S_OK);
    ComPtr<IFileSourceFilter> load;
    ASSERT_EQ(reader.As(IID_IFileSourceFilter, load), S_OK);
    ASSERT_EQ(load->Load(Wide(movie).c_str(), nullptr), S_OK);
    // A reader takes one file only; a second Load is refused even for the same path.
    EXPECT_EQ(load->Load(Wide(movie).c_str(), nullptr), E_UNEXPECTED);

    ComPtr<IPin> video;
    ASSERT_EQ(reader->FindPin(u"Video", video.Out()), S_OK);
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(video->EnumMediaTypes(types.Out()), S_OK);
    std::vector<GUID> subtypes;
    AM_MEDIA_TYPE* type = nullptr;
    while (types->Next(1, &type, nullptr) == S_OK) {
        subtypes.push_back(type->subtype);
        // Each enumerated type belongs to the caller. DeleteMediaType frees both the format block
        // and the structure, so the subtype is copied out first.
        DeleteMediaType(type);
    }
    // The order counts as well as the set: a peer that accepts both subtypes meets I420 first.
    ASSERT_EQ(subtypes.size(), 2u);
    EXPECT_TRUE(subtypes[0] == MEDIASUBTYPE_I420);
    EXPECT_TRUE(subtypes[1] == MEDIASUBTYPE_RGB32);

    // Asks for RGB32, the second subtype offered, to show that it can really be connected and
    // delivered and not merely listed.
    auto pictures = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer(MEDIATYPE_Video, MEDIASUBTYPE_RGB32));
    auto sound = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer(MEDIATYPE_Audio, MEDIASUBTYPE_PCM));
    ASSERT_EQ(graph->AddFilter(pictures.Get(), u"Pictures"), S_OK);
    ASSERT_EQ(graph->AddFilter(sound.Get(), u"Sound"), S_OK);
    ComPtr<IPin> audio;
    ASSERT_EQ(reader->FindPin(u"Audio", audio.Out()), S_OK);
    // Decoded already: the pins connect straight to the renderers.
    ASSERT_EQ(graph->ConnectDirect(video.Get(), pictures->GetPin(0), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(audio.Get(), sound->GetPin(0), nullptr), S_OK);
    RunToCompletionWithoutClock();
    // One second of video is exactly 25 pictures. The number of sound samples depends on how the
    // audio is cut into buffers, so it need only be above zero.
    EXPECT_EQ(pictures->SampleCount(), 25);
    EXPECT_GT(sound->SampleCount(), 0);
}
