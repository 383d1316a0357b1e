/*
 * Runs PCM audio through an MP3 encoder filter and checks what comes out: the format block, the
 * sample times, the decoded length and the file an MP3 writer makes. A source filter generates a
 * sine tone on its stream thread; the fixture connects it, or a WAV source, to the encoder and a
 * sink, then runs the graph without a clock until it completes. The tests read the captured events
 * or the written file afterwards. Lengths and bitrates are judged by the ffmpeg and ffprobe
 * commands, which must be installed. The writer is also fed by a scripted source with no encoder,
 * so its byte order is checked by itself.
 */
#include "core/threads/Clock.h"
#include "filters/qorvmt/Mp3FileWriter.h"
#include "filters/sonoforge/Mp3EncoderFilter.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/SystemFilters.h"
#include "tests/support/CaptureRenderer.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/ScriptedSource.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace platform;
using sonoforge::Mp3EncoderFilter;
using tulk::test::CaptureRenderer;
using Event = CaptureRenderer::Event;

namespace {

const CLSID kPcmSourceClass = {0x0D0E0A0D, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

// Derives the two dependent sizes from the arguments: 2 channels of 16 bits make a block of 4
// bytes, and at 44100 Hz that is 176400 bytes a second. Nothing is checked here, so the tests can
// also build formats that the encoder must refuse.
CMediaType PcmType(DWORD rate, WORD channels, WORD bits)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    CMediaType type(MEDIATYPE_Audio);
    type.SetSubtype(MEDIASUBTYPE_PCM);
    type.SetFormatType(FORMAT_WaveFormatEx);
    type.SetFormat(&format, sizeof(format));
    return type;
}

// A 440 Hz tone of `totalFrames` 16-bit frames in samples of `framesPerSample`;
// every run starts again at the first frame.
class PcmStream : public CSourceStream {
public:
    // The sample size is fixed at 16 bits because FillBuffer writes std::int16_t values.
    // framesPerSample must not be 0: m_next would then stay where it is and the stream would not
    // reach its end.
    PcmStream(CSource* filter, std::recursive_mutex* lock, DWORD rate, WORD channels, std::size_t totalFrames,
              std::size_t framesPerSample)
        : CSourceStream(filter, lock, u"Out"), m_type(PcmType(rate, channels, 16)), m_rate(rate),
          m_channels(channels), m_total(totalFrames), m_perSample(framesPerSample)
    {
    }

    HRESULT GetMediaType(int position, CMediaType* type) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *type = m_type;
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        // Works on a copy, so the caller's request stays as it was while its other fields are
        // still passed on. The size is in bytes: 4410 stereo frames need 4410 * 2 * 2 = 17640.
        // FillBuffer relies on a buffer this large, since it writes up to m_perSample frames
        // without asking for the capacity.
        ALLOCATOR_PROPERTIES wanted = *request;
        wanted.cBuffers = 2;
        wanted.cbBuffer = static_cast<LONG>(m_perSample * m_channels * 2);
        ALLOCATOR_PROPERTIES actual{};
        return allocator->SetProperties(&wanted, &actual);
    }

    HRESULT OnThreadStartPlay() override
    {
        // Must be reset here and not only in the constructor: the same stream object serves a
        // second Run, and m_next still stands at m_total after the first. The segment has the
        // largest 64-bit stop time, so the end comes from FillBuffer and not from the segment.
        m_next = 0;
        return DeliverNewSegment(0, 0x7FFFFFFFFFFFFFFF, 1.0);
    }

    HRESULT FillBuffer(IMediaSample* sample) override
    {
        // S_FALSE tells the base class that the stream is over, which leads to the end-of-stream
        // notice that RunToEnd finally waits for.
        if (m_next >= m_total)
            return S_FALSE;
        // The last sample may be shorter: 44100 frames in samples of 4096 end with one of 3140.
        const std::size_t frames = std::min(m_perSample, m_total - m_next);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        auto* pcm = reinterpret_cast<std::int16_t*>(data);
        for (std::size_t i = 0; i < frames; ++i) {
            // The phase is computed from the frame's place in the whole stream, so the tone runs
            // on without a jump from one sample to the next.
            const double t = static_cast<double>(m_next + i) / m_rate;
            const auto value = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * t));
            // Channels are interleaved and carry the same value: in stereo, frame 3 fills elements
            // 6 and 7.
            for (WORD c = 0; c < m_channels; ++c)
                pcm[i * m_channels + c] = value;
        }
        // The length has to be set each time, as the last sample can fill less than the buffer.
        sample->SetActualDataLength(static_cast<LONG>(frames * m_channels * 2));
        // Both times are worked out from the frame count, not by adding durations, so rounding
        // does not build up. At 44100 Hz the second sample of 4410 frames starts at 1000000 units
        // of 100 ns, which is 100 ms, exactly where the first one stops.
        REFERENCE_TIME start = static_cast<REFERENCE_TIME>(m_next) * UNITS / m_rate;
        REFERENCE_TIME stop = static_cast<REFERENCE_TIME>(m_next + frames) * UNITS / m_rate;
        sample->SetTime(&start, &stop);
        sample->SetSyncPoint(1);
        m_next += frames;
        return S_OK;
    }

private:
    CMediaType m_type;
    DWORD m_rate;
    WORD m_channels;
    std::size_t m_total;
    std::size_t m_perSample;
    // Index of the next frame to generate, counted in frames whatever the number of channels; it
    // stays within 0 to m_total.
    std::size_t m_next = 0;
};

class PcmSource : public CSource {
public:
    PcmSource(DWORD rate, WORD channels, std::size_t totalFrames, std::size_t framesPerSample)
        : CSource(kPcmSourceClass)
    {
        // The stream gets the filter's own lock, so filter and pin are guarded by one mutex.
        AddPin(std::make_unique<PcmStream>(this, m_lock, rate, channels, totalFrames, framesPerSample));
    }
};

ComPtr<IBaseFilter> MakePcmSource(DWORD rate, WORD channels, std::size_t totalFrames, std::size_t framesPerSample)
{
    auto* source = new PcmSource(rate, channels, totalFrames, framesPerSample);
    // The new object needs a reference of its own before Attach takes that reference over; the
    // returned pointer then releases it.
    source->NonDelegatingAddRef();
    return ComPtr<IBaseFilter>::Attach(source);
}

// A bitrate of 0 leaves the encoder at its default. Any other value is set before the filter joins
// a graph, so the type offered on connection already reflects it.
ComPtr<IBaseFilter> MakeEncoder(LONG bitrate = 0)
{
    ComPtr<IBaseFilter> encoder;
    EXPECT_EQ(sonoforge::CreateMp3EncoderFilter(encoder.Out()), S_OK);
    if (bitrate) {
        ComPtr<IMp3EncoderControl> control;
        EXPECT_EQ(encoder.As(IID_IMp3EncoderControl, control), S_OK);
        EXPECT_EQ(control->SetBitrate(bitrate), S_OK);
    }
    return encoder;
}

// An unchecked cast, valid only for filters that came from MakeEncoder.
Mp3EncoderFilter* EncoderOf(const ComPtr<IBaseFilter>& filter)
{
    return static_cast<Mp3EncoderFilter*>(filter.Get());
}

// What a decoder gives before the first input sample: LAME's encoder delay at
// 44.1 kHz (the format block's nCodecDelay) and the decoder's own 529.
constexpr long kDecodedDelay = 576 + 529;

// Decodes an MP3 file with ffmpeg; the number of sample frames it gives.
long DecodedFrames(const std::string& path, int channels)
{
    // Raw 16-bit output has no header, so its byte count gives the length directly: 400 bytes of
    // stereo are 100 frames. The command does not convert the channel count, so the caller must
    // pass the one the file has.
    const std::string command = "ffmpeg -v error -i '" + path + "' -f s16le -acodec pcm_s16le -";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    long bytes = 0;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        bytes += static_cast<long>(got);
    // A decoder that exits with an error gives -1 even if it wrote some data, so a partly decoded
    // file cannot pass as a short one.
    return pclose(pipe) == 0 ? bytes / (2 * channels) : -1;
}

// The stream's bitrate as ffprobe reads it from the frames.
long ProbedBitrate(const std::string& path)
{
    // The output options strip the key and the section wrapper, leaving a bare number for fscanf.
    // Output that is not a number gives -1.
    const std::string command =
        "ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of default=nw=1:nk=1 '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    long bitrate = -1;
    if (std::fscanf(pipe, "%ld", &bitrate) != 1)
        bitrate = -1;
    pclose(pipe);
    return bitrate;
}

class Mp3EncoderTest : public ::testing::Test {
protected:
    // source -> encoder -> sink, without a clock; a source already in the
    // graph stays where it is.
    void Build(const ComPtr<IBaseFilter>& source, const ComPtr<IBaseFilter>& encoder, IBaseFilter* sink)
    {
        // A test that needs the graph to make its source creates the graph first; it is then kept,
        // and the source is not added twice.
        if (!graph) {
            ASSERT_EQ(CreateFilterGraph(Clock::Real(), IID_IGraphBuilder, graph.OutVoid()), S_OK);
            ASSERT_EQ(graph->AddFilter(source.Get(), u"Source"), S_OK);
        }
        ASSERT_EQ(graph->AddFilter(encoder.Get(), u"Audio Encoder"), S_OK);
        ASSERT_EQ(graph->AddFilter(sink, u"Sink"), S_OK);
        ComPtr<IPin> out;
        ComPtr<IEnumPins> pins;
        ASSERT_EQ(source->EnumPins(pins.Out()), S_OK);
        ASSERT_EQ(pins->Next(1, out.Out(), nullptr), S_OK);
        auto* filter = EncoderOf(encoder);
        // The encoder's input (pin 0) has to be connected before its output (pin 1): until then it
        // has no output type to offer, as RefusesWhatTheEncoderCannotTake checks.
        ASSERT_EQ(graph->ConnectDirect(out.Get(), filter->GetPin(0), nullptr), S_OK);
        ComPtr<IEnumPins> sinkPins;
        ComPtr<IPin> in;
        ASSERT_EQ(sink->EnumPins(sinkPins.Out()), S_OK);
        ASSERT_EQ(sinkPins->Next(1, in.Out(), nullptr), S_OK);
        ASSERT_EQ(graph->ConnectDirect(filter->GetPin(1), in.Get(), nullptr), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
        ComPtr<IMediaFilter> timing;
        ASSERT_EQ(graph.As(IID_IMediaFilter, timing), S_OK);
        // Without a clock nothing waits for presentation times, so seconds of audio pass as fast
        // as they can be encoded.
        ASSERT_EQ(timing->SetSyncSource(nullptr), S_OK);
    }

    void RunToEnd()
    {
        ASSERT_EQ(control->Run(), S_OK);
        LONG code = 0;
        // The wait has no time limit, so a graph that never reports its end hangs the test instead
        // of failing it. The code is compared as well, because a graph can also finish by an
        // abort.
        ASSERT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        ASSERT_EQ(control->Stop(), S_OK);
    }

    void TearDown() override
    {
        // Covers a test that left early with the graph still running. The pointer is empty in
        // tests that never call Build or that clear it themselves.
        if (control)
            (void)control->Stop();
    }

    // Declared first and so destroyed last: the folder outlives the graph pointers below it.
    tulk::test::TempHome home{false};
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
};

// Keeps the samples in order of arrival and drops the other events, such as new segments, so that
// indexes and counts refer to data alone.
std::vector<Event> Samples(const std::vector<Event>& events)
{
    std::vector<Event> samples;
    for (const Event& e : events)
        if (e.kind == Event::Sample)
            samples.push_back(e);
    return samples;
}

// The time of the encoder's output after `bytes` bytes: the samples those
// bytes hold, as whole milliseconds.
REFERENCE_TIME TimeAfter(std::uint64_t bytes, std::uint32_t bitrate, std::uint32_t rate)
{
    // Rounds down twice, first to whole samples and then to whole milliseconds. At 128000 bit/s
    // and 44.1 kHz a frame of 1152 samples takes about 417.96 bytes, so 836 bytes hold just over
    // two frames: 2304 samples, 52.24 ms, giving 520000.
    const double frames = static_cast<double>(bytes) / sonoforge::FrameBytes(bitrate, rate);
    const auto sample = static_cast<std::uint64_t>(sonoforge::SamplesPerFrame(rate) * frames);
    return static_cast<REFERENCE_TIME>(sample * 1000 / rate) * 10000;
}

} // namespace

TEST_F(Mp3EncoderTest, FormatBlockFollowsRateChannelsAndBitrate)
{
    struct Case {
        DWORD rate;
        WORD channels;
        LONG bitrate; // 0: the default
        WORD blockSize;
        DWORD bytesPerSecond;
    };
    // The block size is samples per frame * bitrate / 8 / rate, rounded down: 1152 * 128000 / 8 /
    // 44100 = 417.96 gives 417, and 576 * 24000 / 8 / 22050 = 78.37 gives 78. The rows with
    // bitrate 0 expect 4000 bytes a second, so a default of 32000 bit/s, hence 104 at 44100 Hz and
    // 144 at 16000 Hz.
    for (const Case& c : {Case{44100, 2, 128000, 417, 16000}, Case{22050, 1, 24000, 78, 3000},
                          Case{44100, 2, 0, 104, 4000}, Case{16000, 1, 0, 144, 4000}}) {
        SCOPED_TRACE(c.rate);
        ComPtr<IBaseFilter> encoder = MakeEncoder(c.bitrate);
        auto sink = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer());
        Build(MakePcmSource(c.rate, c.channels, c.rate, 4096), encoder, sink.Get());
        // Connecting the pins settles the type, so these graphs are never run.
        const CMediaType type = sink->ConnectedType();
        EXPECT_EQ(type.subtype, MEDIASUBTYPE_MPEG1AudioPayload);
        // Checked with ASSERT because the copy below reads a whole MPEGLAYER3WAVEFORMAT from the
        // block.
        ASSERT_EQ(type.cbFormat, sizeof(MPEGLAYER3WAVEFORMAT));
        MPEGLAYER3WAVEFORMAT format{};
        std::memcpy(&format, type.pbFormat, sizeof format);
        EXPECT_EQ(format.wfx.wFormatTag, WAVE_FORMAT_MPEGLAYER3);
        EXPECT_EQ(format.wfx.nChannels, c.channels);
        EXPECT_EQ(format.wfx.nSamplesPerSec, c.rate); // not resampled at a low bitrate
        EXPECT_EQ(format.wfx.nAvgBytesPerSec, c.bytesPerSecond);
        // The 12 bytes are the fields that follow the WAVEFORMATEX: wID, fdwFlags, nBlockSize,
        // nFramesPerBlock and nCodecDelay (2 + 4 + 2 + 2 + 2).
        EXPECT_EQ(format.wfx.cbSize, 12);
        EXPECT_EQ(format.wID, 1);
        EXPECT_EQ(format.fdwFlags, 0u);
        EXPECT_EQ(format.nBlockSize, c.blockSize);
        EXPECT_EQ(format.nFramesPerBlock, 1);
        EXPECT_GT(format.nCodecDelay, 0);
        // Build makes a graph and adds the source only when there is no graph, so a leftover one
        // would keep the previous source and never receive the next.
        graph = {};
        control = {};
        events = {};
    }
    EXPECT_EQ(sonoforge::SamplesPerFrame(44100), 1152u);
    EXPECT_EQ(sonoforge::SamplesPerFrame(22050), 576u);
}

TEST_F(Mp3EncoderTest, RefusesWhatTheEncoderCannotTake)
{
    ComPtr<IBaseFilter> encoder = MakeEncoder();
    auto* filter = EncoderOf(encoder);
    const CMediaType good = PcmType(44100, 2, 16);
    EXPECT_EQ(filter->CheckInputType(&good), S_OK);
    // Each type differs from the accepted one in a single property (8 bits, 96000 Hz, 6 channels),
    // so a wrong answer points at the check concerned. The refusal is S_FALSE, not an error code,
    // and CheckTransform gives it from the input alone, with no output type.
    for (const CMediaType& bad : {PcmType(44100, 2, 8), PcmType(96000, 2, 16), PcmType(44100, 6, 16)}) {
        EXPECT_EQ(filter->CheckInputType(&bad), S_FALSE);
        EXPECT_EQ(filter->CheckTransform(&bad, nullptr), S_FALSE);
    }
    // The format block is still the accepted PCM one; only the subtype is different, which shows
    // that the subtype is checked too.
    CMediaType mp3 = PcmType(44100, 2, 16);
    mp3.SetSubtype(MEDIASUBTYPE_MPEG1AudioPayload);
    EXPECT_EQ(filter->CheckInputType(&mp3), S_FALSE);
    // Unconnected, there is no encoder to describe.
    CMediaType type;
    EXPECT_EQ(filter->GetMediaType(0, &type), VFW_S_NO_MORE_ITEMS);
    // The pointer is tested before the connection: even with no type to offer, the answer is
    // E_POINTER.
    EXPECT_EQ(filter->GetMediaType(0, nullptr), E_POINTER);
}

// A WAV file through the graph's own source, the encoder and the MP3 file
// writer decodes back to the input's length, at the bitrate asked for.
TEST_F(Mp3EncoderTest, WavThroughEncoderAndWriterDecodesBack)
{
    const std::string wav = (home.path() / "tone.wav").string();
    const std::string mp3 = (home.path() / "tone.mp3").string();
    tulk::test::MediaFixtureSpec spec;
    spec.seconds = 3.0;
    spec.width = 0;
    spec.audioCodec = "pcm_s16le";
    std::string error;
    ASSERT_TRUE(tulk::test::WriteMediaFixture(wav, spec, &error)) << error;
    // The input is measured by the same decoder as the result, not calculated from the 3 seconds,
    // so both lengths are counted in the same way.
    const long input = DecodedFrames(wav, 2);
    ASSERT_GT(input, 0);

    // Created here and not in Build, because the graph itself must supply the source for the WAV
    // path. Build then finds it and leaves the source in place.
    ASSERT_EQ(CreateFilterGraph(Clock::Real(), IID_IGraphBuilder, graph.OutVoid()), S_OK);
    std::u16string widePath;
    ASSERT_TRUE(Utf8ToUtf16(wav, widePath));
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(graph->AddSourceFilter(widePath.c_str(), u"Source", source.Out()), S_OK);
    ComPtr<IBaseFilter> writer;
    ASSERT_EQ(qorvmt::CreateMp3FileWriter(writer.Out()), S_OK);
    ComPtr<IFileSinkFilter> sink;
    ASSERT_EQ(writer.As(IID_IFileSinkFilter, sink), S_OK);
    ASSERT_TRUE(Utf8ToUtf16(mp3, widePath));
    ASSERT_EQ(sink->SetFileName(widePath.c_str(), nullptr), S_OK);
    ComPtr<IBaseFilter> encoder = MakeEncoder(128000);
    Build(source, encoder, writer.Get());
    RunToEnd();
    // The writer and the graph are let go before the file is measured. Clearing control also
    // leaves TearDown nothing to stop.
    writer = {};
    sink = {};
    graph = {};
    control = {};
    events = {};

    EXPECT_EQ(ProbedBitrate(mp3), 128000);
    const long decoded = DecodedFrames(mp3, 2);
    // Within one frame of the input once the codec delays are taken off.
    const long extra = decoded - input - kDecodedDelay;
    // A decoder gives whole frames of 1152 samples, so the input's end is padded by 0 to 1151. A
    // negative value would mean that audio was lost, and 1152 or more that a whole frame too many
    // was written.
    EXPECT_GE(extra, 0);
    EXPECT_LT(extra, 1152); // the last frame's padding
}

TEST_F(Mp3EncoderTest, TimesAreWholeMillisecondsOfTheBytesProducedAndEachRunStartsAtZero)
{
    // 176400 frames arrive in 40 samples of 4410, a size unrelated to the 1152 frames of an MP3
    // frame, so output buffers do not line up with input samples. With the encoder's delay the
    // output must hold at least (176400 + 576) / 1152 = 153.6 frames.
    constexpr std::size_t kFrames = 44100 * 4;
    ComPtr<IBaseFilter> encoder = MakeEncoder(128000);
    auto sink = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer());
    Build(MakePcmSource(44100, 2, kFrames, 4410), encoder, sink.Get());
    RunToEnd();
    const auto first = Samples(sink->Events());
    ASSERT_GT(first.size(), 3u);
    // Running total of the bytes in this run. A sample's start is taken before its length is added
    // and its stop after, so this also proves that each stop is the next start.
    std::uint64_t bytes = 0;
    for (const Event& e : first) {
        ASSERT_TRUE(e.hasTime);
        EXPECT_EQ(e.start, TimeAfter(bytes, 128000, 44100));
        bytes += static_cast<std::uint64_t>(e.length);
        EXPECT_EQ(e.stop, TimeAfter(bytes, 128000, 44100));
        EXPECT_EQ(e.stop % 10000, 0);
    }
    // One frame's worth of bytes ends at 26 ms, not 26.12.
    EXPECT_EQ(TimeAfter(static_cast<std::uint64_t>(std::ceil(sonoforge::FrameBytes(128000, 44100))), 128000, 44100),
              260000);
    // Everything went out, the drained frames included: at least the input's
    // frames and the encoder's delay.
    EXPECT_GE(static_cast<double>(bytes) / sonoforge::FrameBytes(128000, 44100),
              static_cast<double>(kFrames + 576) / 1152);

    // The second run has a new encoder: from 0 again, and the same output.
    const std::size_t before = sink->Events().size();
    RunToEnd();
    const auto all = sink->Events();
    const auto second = Samples({all.begin() + static_cast<std::ptrdiff_t>(before), all.end()});
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(second.front().start, 0);
    // The last stop time depends on the total of bytes, so equality here compares the amount of
    // output, to the millisecond, and not just the number of samples.
    EXPECT_EQ(second.back().stop, first.back().stop);
}

// Ten seconds of PCM in one sample make more MP3 than one output buffer
// holds: it goes out in several buffers, nothing lost, times following on.
TEST_F(Mp3EncoderTest, ALargePcmSampleEncodesWhole)
{
    // The same count is passed as total and as sample size, so FillBuffer delivers one buffer of
    // 441000 * 4 = 1764000 bytes. At 16000 bytes a second the MP3 comes to about 160000 bytes.
    constexpr std::size_t kFrames = 44100 * 10;
    const std::string mp3 = (home.path() / "large.mp3").string();
    ComPtr<IBaseFilter> encoder = MakeEncoder(128000);
    auto sink = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer());
    // Set before the run, since the bytes themselves are needed afterwards and not only the
    // events.
    sink->KeepBytes(true);
    Build(MakePcmSource(44100, 2, kFrames, kFrames), encoder, sink.Get());
    RunToEnd();
    const auto samples = Samples(sink->Events());
    ASSERT_GE(samples.size(), 3u);
    for (std::size_t i = 1; i < samples.size(); ++i)
        EXPECT_EQ(samples[i].start, samples[i - 1].stop);
    const std::vector<std::uint8_t> bytes = sink->Bytes();
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before ffmpeg opens it.
    std::ofstream(mp3, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const long decoded = DecodedFrames(mp3, 2);
    const long extra = decoded - static_cast<long>(kFrames) - kDecodedDelay;
    EXPECT_GE(extra, 0);
    EXPECT_LT(extra, 1152);
}

// The writer appends every sample's bytes in order, and nothing else.
TEST(Mp3FileWriterTest, WritesTheSamplesBackToBack)
{
    tulk::test::TempHome home(false);
    // No samples, a single one, and many. With 0 the file must still exist and be empty, as the
    // open below is asserted.
    for (int count : {0, 1, 40}) {
        SCOPED_TRACE(count);
        const std::string path = (home.path() / ("out" + std::to_string(count) + ".mp3")).string();
        {
            ComPtr<IGraphBuilder> graph;
            ASSERT_EQ(CreateFilterGraph(Clock::Real(), IID_IGraphBuilder, graph.OutVoid()), S_OK);
            CMediaType type(MEDIATYPE_Audio);
            type.SetSubtype(MEDIASUBTYPE_MPEG1AudioPayload);
            auto source = ComPtr<tulk::test::ScriptedSource>::Attach(
                tulk::test::MakeScriptedSource(type, tulk::test::EvenSteps(count, 10 * MILLISECONDS)));
            ComPtr<IBaseFilter> writer;
            ASSERT_EQ(qorvmt::CreateMp3FileWriter(writer.Out()), S_OK);
            ComPtr<IFileSinkFilter> sink;
            ASSERT_EQ(writer.As(IID_IFileSinkFilter, sink), S_OK);
            std::u16string wide;
            ASSERT_TRUE(Utf8ToUtf16(path, wide));
            // The name is given before the writer joins the graph; the writer only accepts samples
            // once it has a file.
            ASSERT_EQ(sink->SetFileName(wide.c_str(), nullptr), S_OK);
            LPOLESTR current = nullptr;
            EXPECT_EQ(sink->GetCurFile(&current, nullptr), E_NOTIMPL);
            ComPtr<IAMFilterMiscFlags> flags;
            ASSERT_EQ(writer.As(IID_IAMFilterMiscFlags, flags), S_OK);
            // In DirectShow this flag marks a filter that consumes data and will report its own
            // completion, which the graph needs to know when playback is over.
            EXPECT_EQ(flags->GetMiscFlags(), AM_FILTER_MISC_FLAGS_IS_RENDERER);
            ASSERT_EQ(graph->AddFilter(source.Get(), u"Source"), S_OK);
            ASSERT_EQ(graph->AddFilter(writer.Get(), u"MP3 File Writer"), S_OK);
            auto* concrete = static_cast<qorvmt::Mp3FileWriter*>(writer.Get());
            ASSERT_EQ(graph->ConnectDirect(source->GetPin(0), concrete->GetPin(0), nullptr), S_OK);
            // Seeking asked of the writer's pin reaches the source upstream.
            ComPtr<IMediaSeeking> seeking;
            EXPECT_EQ(concrete->GetPin(0)->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
            ComPtr<IMediaPosition> position;
            EXPECT_EQ(concrete->GetPin(0)->QueryInterface(IID_IMediaPosition, position.OutVoid()), S_OK);
            ComPtr<IMediaFilter> timing;
            ASSERT_EQ(graph.As(IID_IMediaFilter, timing), S_OK);
            ASSERT_EQ(timing->SetSyncSource(nullptr), S_OK);
            ComPtr<IMediaControl> control;
            ComPtr<IMediaEvent> events;
            ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
            ASSERT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
            ASSERT_EQ(control->Run(), S_OK);
            LONG code = 0;
            ASSERT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
            EXPECT_EQ(code, EC_COMPLETE);
            ASSERT_EQ(control->Stop(), S_OK);
        }
        // Read only after the block above has released the graph and the writer.
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in);
        const std::vector<char> written{std::istreambuf_iterator<char>(in), {}};
        // The size is asserted first so that the loop stays inside the vector. Sample i is
        // expected to be the single byte i, so 40 samples give 40 bytes with values 0 to 39, and a
        // lost, repeated or swapped sample shows up.
        ASSERT_EQ(written.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(static_cast<unsigned char>(written[static_cast<std::size_t>(i)]), i);
    }
}

TEST(Mp3FileWriterTest, WritingWithoutAFileFails)
{
    ComPtr<IBaseFilter> writer;
    ASSERT_EQ(qorvmt::CreateMp3FileWriter(writer.Out()), S_OK);
    ComPtr<IFileSinkFilter> sink;
    ASSERT_EQ(writer.As(IID_IFileSinkFilter, sink), S_OK);
    // The folder does not exist, so the failure is reported when the name is set and not at the
    // first write. The writer is then left without a file, and Write fails without reading through
    // the null sample.
    EXPECT_EQ(sink->SetFileName(u"/nonexistent-folder/out.mp3", nullptr), E_FAIL);
    EXPECT_EQ(static_cast<qorvmt::Mp3FileWriter*>(writer.Get())->Write(nullptr), E_FAIL);
}
