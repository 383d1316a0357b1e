/*
 * Drives filter graphs through the interfaces a player uses: volume, event notices, video size and
 * window settings. SoundGraph connects a scripted source straight to an audio renderer, and its
 * Play installs an output that keeps the samples, so the effect of a volume can be checked by
 * value. The movie test instead lets RenderFile build the graph from a generated file, then reads
 * back the window settings it has put.
 */
#include "core/threads/Clock.h"
#include "platform/QueueMessageTarget.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/SystemFilters.h"
#include "platform/dshow/filters/Renderers.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/ScriptedSource.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform;

// What a player window asks of a graph besides its control: the renderers'
// sound and picture interfaces, the event notice and the state reports.
namespace player_interfaces_test {

// The message number given to SetNotifyWindow, and the one the test then waits for.
constexpr LONG kNotice = 1025;

CMediaType PcmType()
{
    CMediaType type(MEDIATYPE_Audio);
    type.SetSubtype(MEDIASUBTYPE_PCM);
    type.SetFormatType(FORMAT_WaveFormatEx);
    // Mono at 8000 Hz with 16 bits: a block is 2 bytes and a second is 16000, and these fields
    // have to agree with each other.
    WAVEFORMATEX wave{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    EXPECT_TRUE(type.SetFormat(&wave, sizeof wave));
    return type;
}

// Collects the sound as 16-bit samples in a vector it does not own, which must outlive it.
class SampleOutput : public AudioOutput {
public:
    explicit SampleOutput(std::vector<std::int16_t>* samples) : m_samples(samples) {}
    void Write(const BYTE* data, std::size_t length) override
    {
        // The condition i + 1 < length leaves out a trailing odd byte instead of reading past the
        // end: 4 bytes give 2 samples, and so would 5.
        for (std::size_t i = 0; i + 1 < length; i += 2) {
            std::int16_t value = 0;
            // Copied rather than cast, because the data need not be aligned for 16-bit reads.
            std::memcpy(&value, data + i, 2);
            m_samples->push_back(value);
        }
    }
    void Start() override {}
    void Stop() override {}

private:
    std::vector<std::int16_t>* m_samples;
};

// A scripted 16-bit sound (each sample 0x4040) into an audio renderer.
struct SoundGraph {
    SoundGraph()
    {
        EXPECT_EQ(CreateFilterGraph(Clock::Real(), IID_IGraphBuilder, graph.OutVoid()), S_OK);
        tulk::test::ScriptedSource::Step step;
        step.firstByte = 0x40;
        // Four bytes make two 16-bit samples, the number each volume case expects.
        step.length = 4;
        step.timed = false;
        source = ComPtr<tulk::test::ScriptedSource>::Attach(tulk::test::MakeScriptedSource(PcmType(), {step}));
        EXPECT_EQ(CreateAudioRenderer(renderer.Out()), S_OK);
        EXPECT_EQ(graph->AddFilter(source.Get(), u"Source"), S_OK);
        EXPECT_EQ(graph->AddFilter(renderer.Get(), u"Audio Renderer"), S_OK);
        ComPtr<IPin> in;
        EXPECT_EQ(renderer->FindPin(u"In", in.Out()), S_OK);
        // Joins the two pins with no filter between them, so the renderer gets the script's own
        // bytes. Both filters must be in the graph by now.
        EXPECT_EQ(graph->ConnectDirect(source->GetPin(0), in.Get(), nullptr), S_OK);
        EXPECT_EQ(graph.As(IID_IMediaControl, control), S_OK);
        EXPECT_EQ(graph.As(IID_IMediaEventEx, events), S_OK);
    }
    // The members are released only after this body, so the graph is stopped while its filters are
    // still held.
    ~SoundGraph() { (void)control->Stop(); }

    // Plays to the end; the samples the output got.
    std::vector<std::int16_t> Play()
    {
        std::vector<std::int16_t> samples;
        // Set before Run, so that the renderer finds this factory when it makes its output. The
        // factory is not tied to one graph and has to be cleared again afterwards.
        SetAudioOutputFactory(
            [&samples](const WAVEFORMATEX&) -> std::unique_ptr<AudioOutput> { return std::make_unique<SampleOutput>(&samples); });
        EXPECT_EQ(control->Run(), S_OK);
        LONG code = 0;
        EXPECT_EQ(events->WaitForCompletion(5000, &code), S_OK);
        // The output writes into the local vector through a pointer, so the graph is stopped
        // before the vector is returned. Clearing the factory then drops the lambda that refers to
        // it.
        EXPECT_EQ(control->Stop(), S_OK);
        SetAudioOutputFactory(nullptr);
        return samples;
    }

    ComPtr<IGraphBuilder> graph;
    ComPtr<tulk::test::ScriptedSource> source;
    ComPtr<IBaseFilter> renderer;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEventEx> events;
};

TEST(PlayerInterfacesTest, SoundOnlyGraphAnswersBasicAudioAndScalesBySquareDecibels)
{
    // Volumes are in hundredths of a decibel. For -600, 16448 * 10^(-0.3) is about 8243.5, which
    // is expected as 8244; silence has to give exactly 0.
    struct Case {
        LONG volume;
        std::int16_t sample;
    };
    // 0x4040 = 16448; -600 is half the amplitude (10^(-600/2000)).
    for (const Case& c : {Case{0, 16448}, Case{-600, 8244}, Case{kVolumeSilent, 0}}) {
        SoundGraph sound; // a script plays once
        ComPtr<IBasicAudio> audio;
        ComPtr<IBasicVideo> video;
        ComPtr<IVideoWindow> window;
        ASSERT_EQ(sound.graph.As(IID_IBasicAudio, audio), S_OK);
        EXPECT_EQ(sound.graph.As(IID_IBasicVideo, video), E_NOINTERFACE);
        EXPECT_EQ(sound.graph.As(IID_IVideoWindow, window), E_NOINTERFACE);
        ASSERT_EQ(audio->put_Volume(c.volume), S_OK);
        // Starts at 1, a value no case sets, so a get that wrote nothing would not pass.
        LONG read = 1;
        ASSERT_EQ(audio->get_Volume(&read), S_OK);
        EXPECT_EQ(read, c.volume);
        EXPECT_EQ(sound.Play(), std::vector<std::int16_t>(2, c.sample)) << c.volume;
        // The accepted range ends at kVolumeSilent and at 0, and one step beyond either end is
        // refused.
        EXPECT_EQ(audio->put_Volume(kVolumeSilent - 1), E_INVALIDARG);
        EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
    }
}

TEST(PlayerInterfacesTest, EventsNotifyTheWindowAndStateChangesOnlyWhenAsked)
{
    SoundGraph sound;
    auto window = std::make_shared<QueueMessageTarget>();
    ASSERT_EQ(sound.events->SetNotifyWindow(window, kNotice, 7), S_OK);
    // Takes the waiting messages without blocking and, for each, reads events until none is left,
    // since one message can stand for several. The parameters of every event are given back
    // through FreeEventParams. The first parameter of a state change is the new state.
    const auto drain = [&] {
        std::vector<LONG_PTR> states;
        LONG code = 0;
        LONG_PTR p1 = 0;
        LONG_PTR p2 = 0;
        while (window->Wait(std::chrono::milliseconds(0))) {
            while (sound.events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
                if (code == EC_STATE_CHANGE)
                    states.push_back(p1);
                (void)sound.events->FreeEventParams(code, p1, p2);
            }
        }
        return states;
    };

    // By default the state changes are not reported; the end still is.
    ASSERT_EQ(sound.control->Run(), S_OK);
    const auto notice = window->WaitFor(kNotice, std::chrono::seconds(5));
    ASSERT_TRUE(notice);
    // The 7 given to SetNotifyWindow comes back with the message, which lets a window tell which
    // graph sent it.
    EXPECT_EQ(notice->lParam, 7u);
    ASSERT_EQ(sound.control->Stop(), S_OK);
    // Also empties the queues, so that the next drain sees only what follows.
    EXPECT_TRUE(drain().empty());

    // State changes are handled by the graph itself by default; cancelling that handling is what
    // passes them on to the application.
    ASSERT_EQ(sound.events->CancelDefaultHandling(EC_STATE_CHANGE), S_OK);
    ASSERT_EQ(sound.control->Pause(), S_OK);
    ASSERT_EQ(sound.control->Run(), S_OK);
    ASSERT_EQ(sound.control->Stop(), S_OK);
    ASSERT_EQ(sound.control->Stop(), S_OK); // no change, no report
    EXPECT_EQ(drain(), (std::vector<LONG_PTR>{State_Paused, State_Running, State_Stopped}));

    ComPtr<IAMGraphStreams> streams;
    ASSERT_EQ(sound.graph.As(IID_IAMGraphStreams, streams), S_OK);
    EXPECT_EQ(streams->SyncUsingStreamOffset(1), S_OK);
}

TEST(PlayerInterfacesTest, MovieGraphAnswersItsVideoSizeAndKeepsItsSurface)
{
    tulk::test::TempHome home(false);
    const std::string movie = (home.path() / "movie.mp4").string();
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = 1;
    spec.width = 320;
    spec.height = 240;
    std::string error;
    ASSERT_TRUE(tulk::test::WriteMediaFixture(movie, spec, &error)) << error;
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CreateFilterGraph(Clock::Real(), IID_IGraphBuilder, graph.OutVoid()), S_OK);
    std::u16string path;
    ASSERT_TRUE(Utf8ToUtf16(movie, path));
    ASSERT_EQ(graph->RenderFile(path.c_str(), nullptr), S_OK);

    ComPtr<IBasicVideo> video;
    ComPtr<IVideoWindow> window;
    ComPtr<IBasicAudio> audio;
    ASSERT_EQ(graph.As(IID_IBasicVideo, video), S_OK);
    ASSERT_EQ(graph.As(IID_IVideoWindow, window), S_OK);
    EXPECT_EQ(graph.As(IID_IBasicAudio, audio), S_OK);
    LONG width = 0;
    LONG height = 0;
    ASSERT_EQ(video->GetVideoSize(&width, &height), S_OK);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);

    ASSERT_EQ(window->put_Owner(42), S_OK);
    ASSERT_EQ(window->put_WindowStyle(0x46000000), S_OK);
    ASSERT_EQ(window->SetWindowPosition(10, 20, 640, 480), S_OK);
    ASSERT_EQ(window->put_Visible(OATRUE), S_OK);
    ASSERT_EQ(window->HideCursor(OATRUE), S_OK);
    ASSERT_EQ(window->put_BorderColor(0), S_OK);
    // These zeros, and the 320 and 240 still in width and height, differ from the values put
    // above, so a getter that wrote nothing would fail.
    OAHWND owner = 0;
    LONG style = 0;
    LONG visible = 0;
    LONG hidden = 0;
    LONG left = 0;
    LONG top = 0;
    EXPECT_EQ(window->get_Owner(&owner), S_OK);
    EXPECT_EQ(window->get_WindowStyle(&style), S_OK);
    EXPECT_EQ(window->get_Visible(&visible), S_OK);
    EXPECT_EQ(window->IsCursorHidden(&hidden), S_OK);
    EXPECT_EQ(window->GetWindowPosition(&left, &top, &width, &height), S_OK);
    EXPECT_EQ(owner, 42u);
    EXPECT_EQ(style, 0x46000000);
    EXPECT_EQ(visible, OATRUE);
    EXPECT_EQ(hidden, OATRUE);
    EXPECT_EQ((std::vector<LONG>{left, top, width, height}), (std::vector<LONG>{10, 20, 640, 480}));
    EXPECT_EQ(window->SetWindowPosition(0, 0, -1, 5), E_INVALIDARG);
}

} // namespace player_interfaces_test
