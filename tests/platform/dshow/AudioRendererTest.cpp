/*
 * Checks that sound goes to the output factory that is installed, and that playback still
 * completes when there is none. Play builds a two-filter graph, a scripted source wired straight
 * to the renderer, runs it without a clock and returns what HasDevice said. The factory set
 * through SetAudioOutputFactory outlasts a graph, so the test sets it before a run and clears it
 * at the end.
 */
#include "core/threads/Clock.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/SystemFilters.h"
#include "platform/dshow/filters/Renderers.h"
#include "platform/dshow/qtaudio/QtAudioOutput.h"
#include "tests/support/ScriptedSource.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

using namespace platform;

namespace {

CMediaType PcmType()
{
    CMediaType type(MEDIATYPE_Audio);
    type.SetSubtype(MEDIASUBTYPE_PCM);
    type.SetFormatType(FORMAT_WaveFormatEx);
    // Two channels of 16 bits make a 4-byte block, and 44100 blocks a second make 176400 bytes.
    WAVEFORMATEX wave{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    EXPECT_TRUE(type.SetFormat(&wave, sizeof wave));
    return type;
}

class RecordingOutput : public AudioOutput {
public:
    // The count lives in the test, so it can still be read once Play has let go of the renderer
    // and its output.
    explicit RecordingOutput(std::size_t* bytes) : m_bytes(bytes) {}
    void Write(const BYTE*, std::size_t length) override { *m_bytes += length; }
    void Start() override {}
    void Stop() override {}

private:
    std::size_t* m_bytes;
};

// Plays the scripted sound into a renderer to its end, at full speed;
// whether a device took it.
bool Play()
{
    ComPtr<IGraphBuilder> graph;
    EXPECT_EQ(CreateFilterGraph(Clock::Real(), IID_IGraphBuilder, graph.OutVoid()), S_OK);
    auto source = ComPtr<tulk::test::ScriptedSource>::Attach(
        tulk::test::MakeScriptedSource(PcmType(), tulk::test::EvenSteps(3, 10 * MILLISECONDS)));
    auto* renderer = new AudioRenderer();
    // Attach takes over the reference added here, and held then keeps the raw pointer valid to the
    // end of Play.
    renderer->NonDelegatingAddRef();
    auto held = ComPtr<IBaseFilter>::Attach(renderer);
    EXPECT_EQ(graph->AddFilter(source.Get(), u"Source"), S_OK);
    EXPECT_EQ(graph->AddFilter(renderer, u"Audio Renderer"), S_OK);
    EXPECT_EQ(graph->ConnectDirect(source->GetPin(0), renderer->GetPin(0), nullptr), S_OK);
    ComPtr<IMediaFilter> filter;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    EXPECT_EQ(graph.As(IID_IMediaFilter, filter), S_OK);
    EXPECT_EQ(graph.As(IID_IMediaControl, control), S_OK);
    EXPECT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
    EXPECT_EQ(filter->SetSyncSource(nullptr), S_OK);
    EXPECT_EQ(control->Run(), S_OK);
    const bool device = renderer->HasDevice();
    LONG code = 0;
    EXPECT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(control->Stop(), S_OK);
    return device;
}

} // namespace

TEST(AudioRendererTest, PlaysIntoTheInstalledOutputOrIntoNothing)
{
    std::size_t bytes = 0;
    SetAudioOutputFactory([&bytes](const WAVEFORMATEX& wave) -> std::unique_ptr<AudioOutput> {
        EXPECT_EQ(wave.nChannels, 2);
        return std::make_unique<RecordingOutput>(&bytes);
    });
    EXPECT_TRUE(Play());
    EXPECT_EQ(bytes, 3u); // one byte a sample

    // No factory, or no device: the null output.
    SetAudioOutputFactory(nullptr);
    EXPECT_FALSE(Play());
    // Qt keeps a reference to argc, which therefore has to outlive app.
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    InstallQtAudioOutput();
    (void)Play(); // a device or not, as the machine has one
    // Clears the Qt factory while app still exists.
    SetAudioOutputFactory(nullptr);
}
