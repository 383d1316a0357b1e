#include "core/threads/Clock.h"
#include "filters/cinebridge/QuickTimeSourceFilter.h"
#include "filters/cinebridge/QuickTimeVideoStream.h"
#include "platform/com/ComPtr.h"
#include "platform/QuickTimeSampleTables.h"
#include "platform/com/WideText.h"
#include "platform/dshow/SystemFilters.h"
#include "platform/movie/Decompressor.h"
#include "platform/movie/Movie.h"
#include "platform/movie/MovieLibrary.h"
#include "tests/support/CaptureRenderer.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace platform;
using cinebridge::QuickTimeSourceFilter;
using tulk::test::CaptureRenderer;
using Event = CaptureRenderer::Event;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFps = 25;
constexpr int kRate = 44100;

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Ffmpeg(const std::string& arguments)
{
    return std::system(("ffmpeg -nostdin -v error -y " + arguments).c_str()) == 0;
}

// Clears the enabled flag in the header of every track of the movie.
void DisableTracks(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr std::uint8_t kHeader[] = {'t', 'k', 'h', 'd'};
    for (auto at = bytes.begin();
         (at = std::search(at, bytes.end(), std::begin(kHeader), std::end(kHeader))) != bytes.end(); ++at) {
        ASSERT_GE(bytes.end() - at, 8);
        at[7] &= ~1U; // the last byte of the flags after the version
    }
    WriteBytes(path, bytes);
}

// The movies, written once: "av.mov" (4 s of 320 x 240 video, black with
// its top 8 rows white, MPEG-4 with a key frame each second, and a 440 Hz
// tone as 16-bit PCM in packets of 1024 frames), "two.mov" (two video
// tracks, 1 s at 160 x 120 enabled and 2 s at 176 x 144 switched off),
// "both.mov" (the same with both enabled), "off.mov" (the same with neither)
// and "sound.mov" (AAC only).
class MovieSourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_home = new tulk::test::TempHome(false);
        const std::string folder = s_home->path().string() + "/";
        ASSERT_TRUE(Ffmpeg("-f lavfi -i \"color=c=black:s=320x240:r=25:d=4,drawbox=x=0:y=0:w=320:h=8:color=white:t=fill\""
                           " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=4 -ac 2"
                           " -c:v mpeg4 -q:v 2 -g 25 -bf 0 -c:a pcm_s16le '" + folder + "av.mov'"));
        ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=red:s=160x120:r=25:d=1 -f lavfi -i color=c=blue:s=176x144:r=25:d=2"
                           " -map 0 -map 1 -c:v mpeg4 -disposition:v:1 0 '" + folder + "two.mov'"));
        ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=red:s=160x120:r=25:d=1 -f lavfi -i color=c=blue:s=176x144:r=25:d=2"
                           " -map 0 -map 1 -c:v mpeg4 -disposition:v:0 default -disposition:v:1 default '" + folder
                           + "both.mov'"));
        std::filesystem::copy_file(folder + "two.mov", folder + "off.mov");
        DisableTracks(folder + "off.mov");
        ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 -c:a aac '" + folder
                           + "sound.mov'"));
    }
    static void TearDownTestSuite()
    {
        delete s_home;
        s_home = nullptr;
    }

    static std::u16string Path(const char* name)
    {
        std::u16string wide;
        EXPECT_TRUE(Utf8ToUtf16((s_home->path() / name).string(), wide));
        return wide;
    }

    void Load(const char* name)
    {
        ASSERT_EQ(cinebridge::CreateQuickTimeSourceFilter(source.Out()), S_OK);
        ComPtr<IFileSourceFilter> load;
        ASSERT_EQ(source.As(IID_IFileSourceFilter, load), S_OK);
        ASSERT_EQ(load->Load(Path(name).c_str(), nullptr), S_OK);
    }

    QuickTimeSourceFilter* Filter() const { return static_cast<QuickTimeSourceFilter*>(source.Get()); }

    // The pins given, in order, each into a capture renderer, without a clock.
    void Connect(const std::vector<int>& pins)
    {
        ASSERT_EQ(CreateFilterGraph(Clock::Real(), IID_IGraphBuilder, graph.OutVoid()), S_OK);
        ASSERT_EQ(graph->AddFilter(source.Get(), u"Movie"), S_OK);
        for (int pin : pins) {
            auto renderer = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer());
            const std::u16string name = u"Capture " + std::u16string(1, static_cast<char16_t>(u'0' + pin));
            ASSERT_EQ(graph->AddFilter(renderer.Get(), name.c_str()), S_OK);
            ASSERT_EQ(graph->ConnectDirect(Filter()->GetPin(pin), renderer->GetPin(0), nullptr), S_OK);
            renderers.push_back(renderer);
            ComPtr<IMediaSeeking> seeking;
            ASSERT_EQ(Filter()->GetPin(pin)->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
            seekings.push_back(seeking);
        }
        ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
        ComPtr<IMediaFilter> timing;
        ASSERT_EQ(graph.As(IID_IMediaFilter, timing), S_OK);
        ASSERT_EQ(timing->SetSyncSource(nullptr), S_OK);
    }

    void RunToEnd()
    {
        ASSERT_EQ(control->Run(), S_OK);
        LONG code = 0;
        ASSERT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        ASSERT_EQ(control->Stop(), S_OK);
    }

    static void Seek(IMediaSeeking* seeking, LONGLONG position)
    {
        ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                  S_OK);
    }

    static LONGLONG Current(IMediaSeeking* seeking)
    {
        LONGLONG current = -1;
        LONGLONG stop = 0;
        EXPECT_EQ(seeking->GetPositions(&current, &stop), S_OK);
        return current;
    }

    static std::vector<Event> Samples(CaptureRenderer* renderer)
    {
        std::vector<Event> samples;
        for (const Event& e : renderer->Events())
            if (e.kind == Event::Sample)
                samples.push_back(e);
        return samples;
    }

    void TearDown() override
    {
        if (control)
            (void)control->Stop();
    }

    static tulk::test::TempHome* s_home;
    ComPtr<IBaseFilter> source;
    ComPtr<IGraphBuilder> graph;
    std::vector<ComPtr<CaptureRenderer>> renderers;
    std::vector<ComPtr<IMediaSeeking>> seekings;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
};

tulk::test::TempHome* MovieSourceTest::s_home = nullptr;

std::u16string PinName(CBasePin* pin)
{
    PIN_INFO info{};
    EXPECT_EQ(pin->QueryPinInfo(&info), S_OK);
    if (info.pFilter)
        info.pFilter->Release();
    return info.achName;
}

} // namespace

TEST_F(MovieSourceTest, OffersTheLongestTrackOfEachKind)
{
    struct Case {
        const char* file;
        std::vector<std::u16string> pins;
        int videoWidth; // of the offered video, 0 without
    };
    // Only enabled tracks count: a longer track switched off is passed over,
    // and a movie whose tracks are all off offers nothing.
    for (const Case& c : {Case{"av.mov", {u"Audio Out", u"Video Out"}, kWidth}, Case{"two.mov", {u"Video Out"}, 160},
                          Case{"both.mov", {u"Video Out"}, 176}, Case{"sound.mov", {u"Audio Out"}, 0},
                          Case{"off.mov", {}, 0}}) {
        SCOPED_TRACE(c.file);
        source = {};
        Load(c.file);
        ASSERT_EQ(Filter()->GetPinCount(), static_cast<int>(c.pins.size()));
        for (std::size_t i = 0; i < c.pins.size(); ++i) {
            CBasePin* pin = Filter()->GetPin(static_cast<int>(i));
            EXPECT_EQ(PinName(pin), c.pins[i]);
            CMediaType type;
            ASSERT_EQ(pin->GetMediaType(0, &type), S_OK);
            if (type.majortype == MEDIATYPE_Video) {
                VIDEOINFOHEADER info{};
                std::memcpy(&info, type.pbFormat, sizeof info);
                EXPECT_EQ(info.bmiHeader.biWidth, c.videoWidth);
                EXPECT_GT(info.bmiHeader.biHeight, 0); // bottom-up
                EXPECT_EQ(type.subtype, MEDIASUBTYPE_RGB32);
            } else {
                WAVEFORMATEX format{};
                std::memcpy(&format, type.pbFormat, sizeof format);
                EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
                EXPECT_EQ(format.nChannels, 2);
                EXPECT_EQ(format.nSamplesPerSec, static_cast<DWORD>(kRate));
                EXPECT_EQ(format.wBitsPerSample, 16);
                EXPECT_EQ(format.nBlockAlign, 4);
            }
        }
    }
}

TEST_F(MovieSourceTest, LoadsOnceAndNamesABadFile)
{
    const int entered = movie::MovieLibrary::Entered();
    Load("av.mov");
    EXPECT_EQ(movie::MovieLibrary::Entered(), entered + 1);
    ComPtr<IFileSourceFilter> load;
    ASSERT_EQ(source.As(IID_IFileSourceFilter, load), S_OK);
    EXPECT_EQ(load->Load(Path("sound.mov").c_str(), nullptr), E_FAIL);
    EXPECT_EQ(load->Load(nullptr, nullptr), E_INVALIDARG);
    LPOLESTR name = nullptr;
    EXPECT_EQ(load->GetCurFile(&name, nullptr), E_NOTIMPL);
    LPCWSTR vendor = nullptr;
    EXPECT_EQ(source->QueryVendorInfo(&vendor), E_NOTIMPL);

    ComPtr<IBaseFilter> other;
    ASSERT_EQ(cinebridge::CreateQuickTimeSourceFilter(other.Out()), S_OK);
    ASSERT_EQ(other.As(IID_IFileSourceFilter, load), S_OK);
    EXPECT_EQ(load->Load(Path("missing.mov").c_str(), nullptr), VFW_E_INVALID_FILE_FORMAT);
    load = {};
    other = {};
    source = {};
    // The last filter gone leaves the movie layer.
    EXPECT_EQ(movie::MovieLibrary::Entered(), entered);
}

TEST_F(MovieSourceTest, VideoSamplesAreBottomUpBgra)
{
    Load("av.mov");
    Connect({1});
    renderers[0]->KeepBytes(true);
    RunToEnd();
    const auto samples = Samples(renderers[0].Get());
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(4 * kFps));
    constexpr std::size_t kFrameBytes = kWidth * kHeight * 4;
    static_assert(kFrameBytes == 307200);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].length, static_cast<long>(kFrameBytes));
        EXPECT_EQ(samples[i].start, static_cast<REFERENCE_TIME>(i) * UNITS / kFps);
        EXPECT_EQ(samples[i].stop, static_cast<REFERENCE_TIME>(i + 1) * UNITS / kFps);
    }
    const auto bytes = renderers[0]->Bytes();
    ASSERT_GE(bytes.size(), kFrameBytes);
    // The movie's white top row is the sample's last; black at the start.
    const std::uint8_t* lastRow = bytes.data() + (kHeight - 1) * kWidth * 4;
    EXPECT_GT(lastRow[0], 200);
    EXPECT_GT(lastRow[1], 200);
    EXPECT_GT(lastRow[2], 200);
    EXPECT_EQ(lastRow[3], 255); // alpha last
    EXPECT_LT(bytes[0], 40);
    EXPECT_EQ(bytes[3], 255);
}

// Key frames every 25 frames (1 s): a move decodes from the key frame
// before the target unless the sequence already stands between the two.
TEST_F(MovieSourceTest, VideoMovesRestartAtTheKeyFrameOnlyWhenTheyMustGoBack)
{
    Load("av.mov");
    Connect({1});
    auto* video = static_cast<cinebridge::QuickTimeVideoStream*>(Filter()->GetPin(1));
    const auto frame = [](int n) { return static_cast<LONGLONG>(n) * UNITS / kFps; };
    struct Step {
        int target;
        std::uint64_t decodes;
    };
    // Forward from the start (key 25), on within the interval, back within
    // it, and back again.
    for (const Step& step : {Step{35, 10}, Step{45, 10}, Step{40, 15}, Step{37, 12}}) {
        SCOPED_TRACE(step.target);
        const std::uint64_t before = video->FramesDecompressed();
        Seek(seekings[0].Get(), frame(step.target));
        EXPECT_EQ(video->FramesDecompressed() - before, step.decodes);
        EXPECT_EQ(Current(seekings[0].Get()), frame(step.target));
    }
    RunToEnd();
    const auto samples = Samples(renderers[0].Get());
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(4 * kFps - 37));
    EXPECT_EQ(samples[0].start, 0);
    EXPECT_TRUE(samples[0].discontinuity);
    const auto segment = renderers[0]->Events().front();
    EXPECT_EQ(segment.kind, Event::NewSegment);
    EXPECT_EQ(segment.start, frame(37));
}

// A seek into the middle of a 1024-frame packet starts the sound exactly
// there, stamped 0: the same bytes a whole run has at that frame.
TEST_F(MovieSourceTest, AnAudioSeekStartsExactlyAtThePosition)
{
    Load("av.mov");
    Connect({0});
    renderers[0]->KeepBytes(true);
    RunToEnd();
    const auto whole = renderers[0]->Bytes();
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(4 * kRate * 4));

    source = {};
    graph = {};
    control = {};
    events = {};
    renderers.clear();
    seekings.clear();
    Load("av.mov");
    Connect({0});
    renderers[0]->KeepBytes(true);
    constexpr LONGLONG kPosition = 10100000; // 1.01 s: frame 44541, inside packet 43
    Seek(seekings[0].Get(), kPosition);
    RunToEnd();
    const auto samples = Samples(renderers[0].Get());
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples[0].start, 0);
    EXPECT_TRUE(samples[0].discontinuity);
    const auto part = renderers[0]->Bytes();
    constexpr std::size_t kOffset = 44541 * 4;
    ASSERT_EQ(part.size(), whole.size() - kOffset);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + kOffset));
    // Times follow the bytes.
    EXPECT_EQ(samples[0].stop, static_cast<REFERENCE_TIME>(samples[0].length / 4) * UNITS / kRate);
}

TEST_F(MovieSourceTest, OnlyTheFirstConnectedPinsSeekingMovesThePins)
{
    Load("av.mov");
    Connect({0, 1});
    IMediaSeeking* audio = seekings[0].Get();
    IMediaSeeking* video = seekings[1].Get();
    DWORD capabilities = 0;
    ASSERT_EQ(video->GetCapabilities(&capabilities), S_OK);
    EXPECT_EQ(capabilities, 0x37u);
    EXPECT_EQ(video->SetTimeFormat(&TIME_FORMAT_FRAME), E_INVALIDARG);
    LONGLONG value = 0;
    EXPECT_EQ(video->GetCurrentPosition(&value), E_NOTIMPL);
    ASSERT_EQ(video->GetDuration(&value), S_OK);
    EXPECT_EQ(value, 4 * UNITS);

    Seek(video, 2 * UNITS);
    EXPECT_EQ(Current(audio), 0);
    EXPECT_EQ(Current(video), 0);
    Seek(audio, 2 * UNITS);
    EXPECT_EQ(Current(audio), 2 * UNITS);
    EXPECT_EQ(Current(video), 2 * UNITS);

    RunToEnd();
    EXPECT_EQ(Samples(renderers[1].Get()).size(), static_cast<std::size_t>(2 * kFps));
    long bytes = 0;
    for (const Event& e : Samples(renderers[0].Get()))
        bytes += e.length;
    EXPECT_EQ(bytes, 2 * kRate * 4);
}

// Both pins stream to the end at once, each on its own thread.
TEST_F(MovieSourceTest, BothPinsStreamTogether)
{
    Load("av.mov");
    Connect({0, 1});
    RunToEnd();
    EXPECT_EQ(Samples(renderers[1].Get()).size(), static_cast<std::size_t>(4 * kFps));
    long bytes = 0;
    for (const Event& e : Samples(renderers[0].Get()))
        bytes += e.length;
    EXPECT_EQ(bytes, 4 * kRate * 4);
}

// swscale writes past the last pixel of some conversions (one byte into ARGB
// from 24-bit RGB): none of that reaches past the caller's picture.
TEST_F(MovieSourceTest, TheDecompressorDrawsOnlyInsideThePicture)
{
    const std::string path = s_home->path().string() + "/rgb.mov";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=12x10:rate=5 -t 0.6 -c:v rawvideo -pix_fmt rgb24 '" + path + "'"));
    const std::unique_ptr<movie::Movie> film = movie::Movie::Open(path);
    ASSERT_TRUE(film);
    const std::lock_guard lock(film->Lock());
    const movie::MovieMedia* video = film->IndTrack(movie::MediaKind::Video, 1);
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(video->Width(), 12);
    const std::size_t picture = 12 * 10 * 4;
    std::vector<std::uint8_t> buffer(picture + 64, 0xA5);
    const auto sequence = movie::Decompressor::Begin(*video, buffer.data(), 12, 10, 12 * 4);
    ASSERT_TRUE(sequence);
    std::vector<std::uint8_t> sample;
    movie::MediaSampleInfo info;
    int frames = 0;
    for (std::int64_t time = 0; video->GetSample(time, 1 << 20, sample, &info); time = info.time + info.duration) {
        ASSERT_TRUE(sequence->DecompressFrame(sample.data(), sample.size()));
        ++frames;
    }
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(std::all_of(buffer.begin() + picture, buffer.end(), [](std::uint8_t b) { return b == 0xA5; }));
    // The first row's first pixel is testsrc's opaque top-left colour.
    EXPECT_EQ(buffer[0], 0xFF);
}

// Movies whose sample tables claim millions of samples over 64 bytes of data
// are refused as they open, at the cost of their boxes, not of an index of
// every claimed sample; the same movies claiming what their data holds open.
// A video track whose description claims a frame of 8192 x 8192 (a quarter
// gigabyte a copy) over a few bytes of data is refused as the source loads,
// before a picture of that size is made.
TEST_F(MovieSourceTest, AFrameLargerThanTheBudgetIsRefused)
{
    std::vector<std::uint8_t> bytes = tulk::test::ClaimingMovie(tulk::test::ClaimingMovieKind::VideoSamples, 4);
    const std::uint8_t raw[] = {'r', 'a', 'w', ' '};
    const auto format = std::search(bytes.begin(), bytes.end(), std::begin(raw), std::end(raw));
    ASSERT_NE(format, bytes.end());
    // After the format: reserved bytes, the data reference, version,
    // revision, vendor and qualities, then the width and the height.
    const auto side = format + 4 + 24;
    for (int i = 0; i < 2; ++i) {
        side[2 * i] = 0x20;
        side[2 * i + 1] = 0;
    }
    const std::string path = s_home->path().string() + "/huge-frame.mov";
    WriteBytes(path, bytes);
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(cinebridge::CreateQuickTimeSourceFilter(filter.Out()), S_OK);
    ComPtr<IFileSourceFilter> load;
    ASSERT_EQ(filter.As(IID_IFileSourceFilter, load), S_OK);
    HRESULT loaded = S_OK;
    const std::uint64_t cost = tulk::test::PeakMemoryGrowth([&] { loaded = load->Load(Path("huge-frame.mov").c_str(), nullptr); });
    EXPECT_LT(cost, 32u << 20);
    if (SUCCEEDED(loaded)) {
        auto* const loadedSource = static_cast<cinebridge::QuickTimeSourceFilter*>(filter.Get());
        for (int p = 0; p < loadedSource->GetPinCount(); ++p) {
            CMediaType type;
            EXPECT_NE(loadedSource->GetPin(p)->GetMediaType(0, &type), S_OK) << "a pin offers a frame it cannot hold";
        }
    }
}

// The demultiplexer makes a table's array from the count it claims before it
// reads an entry: a count the whole file cannot hold is refused at once.
TEST_F(MovieSourceTest, ATableWhoseCountTheFileCannotHoldIsRefusedBeforeItsArrayIsMade)
{
    const std::string path = s_home->path().string() + "/sync.mov";
    platform::DecodeBudget::Charge charge;
    WriteBytes(path, tulk::test::ClaimingMovie(tulk::test::ClaimingMovieKind::SyncTable, 0));
    EXPECT_TRUE(platform::QuickTimeSampleTables::Admit(path, charge)) << "an empty table";
    // 1,024 entries of 4 bytes: more than the file's bytes.
    WriteBytes(path, tulk::test::ClaimingMovie(tulk::test::ClaimingMovieKind::SyncTable, 64));
    EXPECT_FALSE(platform::QuickTimeSampleTables::Admit(path, charge));

    // The demultiplexer gives a table outside any track (here in user data
    // after the track) to the track it read last: that table counts too.
    const auto withTableInUserData = [](std::uint32_t claimed) {
        std::vector<std::uint8_t> movie = tulk::test::ClaimingMovie(tulk::test::ClaimingMovieKind::SyncTable, 0);
        const std::vector<std::uint8_t> claiming =
            tulk::test::ClaimingMovie(tulk::test::ClaimingMovieKind::SyncTable, claimed);
        const auto be32 = [](const std::uint8_t* at) {
            return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
        };
        const auto put32 = [](std::uint8_t* at, std::size_t value) {
            for (int i = 0; i < 4; ++i)
                at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
        };
        const auto find = [](const std::vector<std::uint8_t>& bytes, const std::string& name) {
            const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
            return static_cast<std::size_t>(at - bytes.begin()) - 4;
        };
        const std::size_t table = find(claiming, "stss");
        std::vector<std::uint8_t> userData = {0, 0, 0, 0, 'u', 'd', 't', 'a'};
        userData.insert(userData.end(), claiming.begin() + static_cast<std::ptrdiff_t>(table),
                        claiming.begin() + static_cast<std::ptrdiff_t>(table + be32(&claiming[table])));
        put32(userData.data(), userData.size());
        const std::size_t moov = find(movie, "moov");
        const std::size_t moovSize = be32(&movie[moov]);
        movie.insert(movie.begin() + static_cast<std::ptrdiff_t>(moov + moovSize), userData.begin(), userData.end());
        put32(&movie[moov], moovSize + userData.size());
        return movie;
    };
    WriteBytes(path, withTableInUserData(0));
    EXPECT_TRUE(platform::QuickTimeSampleTables::Admit(path, charge)) << "an empty table in user data";
    WriteBytes(path, withTableInUserData(64));
    EXPECT_FALSE(platform::QuickTimeSampleTables::Admit(path, charge)) << "a claiming table in user data";
}

TEST_F(MovieSourceTest, TablesClaimingMoreThanTheDataHoldsAreRefused)
{
    using tulk::test::ClaimingMovieKind;
    const struct {
        const char* name;
        ClaimingMovieKind kind;
        movie::MediaKind media;
    } cases[] = {
        {"video samples", ClaimingMovieKind::VideoSamples, movie::MediaKind::Video},
        {"sound in chunks", ClaimingMovieKind::SoundChunks, movie::MediaKind::Sound},
        {"a size table", ClaimingMovieKind::SizeTable, movie::MediaKind::Video},
        {"a fragment's run", ClaimingMovieKind::Fragments, movie::MediaKind::Video},
        {"a compressed movie header", ClaimingMovieKind::CompressedHeader, movie::MediaKind::Video},
    };
    const std::string path = s_home->path().string() + "/claims.mov";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, tulk::test::ClaimingMovie(c.kind, 4));
        const std::unique_ptr<movie::Movie> held = movie::Movie::Open(path);
        ASSERT_TRUE(held);
        EXPECT_NE(held->IndTrack(c.media, 1), nullptr);

        WriteBytes(path, tulk::test::ClaimingMovie(c.kind, 1u << 22));
        std::unique_ptr<movie::Movie> claiming;
        const std::uint64_t cost = tulk::test::PeakMemoryGrowth([&] { claiming = movie::Movie::Open(path); });
        EXPECT_FALSE(claiming && claiming->IndTrack(c.media, 1));
        EXPECT_LT(cost, 32u << 20);

        // A first box of no kind the demultiplexer knows hides nothing: it
        // skips that box and reads the movie behind it.
        std::vector<std::uint8_t> hidden = tulk::test::ClaimingMovie(c.kind, 1u << 22);
        hidden[6] = 0xF2; // "ftyp" -> "ft\xF2p"
        WriteBytes(path, hidden);
        const std::uint64_t hiddenCost = tulk::test::PeakMemoryGrowth([&] { claiming = movie::Movie::Open(path); });
        EXPECT_FALSE(claiming && claiming->IndTrack(c.media, 1));
        EXPECT_LT(hiddenCost, 32u << 20);

        // Nor do tables in a box that the demultiplexer reads as a container
        // of its own (the media information, renamed data information).
        std::vector<std::uint8_t> inside = tulk::test::ClaimingMovie(c.kind, 1u << 22);
        const std::string minf = "minf";
        const auto found = std::search(inside.begin(), inside.end(), minf.begin(), minf.end());
        if (found == inside.end())
            continue; // kept compressed
        *found = 'd';
        WriteBytes(path, inside);
        const std::uint64_t insideCost = tulk::test::PeakMemoryGrowth([&] { claiming = movie::Movie::Open(path); });
        EXPECT_FALSE(claiming && claiming->IndTrack(c.media, 1));
        EXPECT_LT(insideCost, 32u << 20);
    }
}
