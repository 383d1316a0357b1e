#include "core/threads/Clock.h"
#include "filters/spindle/Mp3FrameIndex.h"
#include "filters/spindle/Mp3SourceFilter.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/SystemFilters.h"
#include "tests/support/CaptureRenderer.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"

#include <id3/tag.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

using namespace platform;
using spindle::Mp3FrameIndex;
using tulk::test::CaptureRenderer;
using Event = CaptureRenderer::Event;

namespace {

// Frame headers: MPEG-1 Layer III at 128 kbit/s, 44.1 kHz, stereo, no CRC
// (417 bytes, 418 padded) and MPEG-2 Layer III at 64 kbit/s, 22.05 kHz,
// mono (208 bytes, 209 padded).
constexpr std::uint8_t kMpeg1[4] = {0xFF, 0xFB, 0x90, 0x00};
constexpr std::uint8_t kMpeg2[4] = {0xFF, 0xF3, 0x80, 0xC0};
// MPEG-2.5 and a free-format bitrate: neither is served.
constexpr std::uint8_t kMpeg25[4] = {0xFF, 0xE3, 0x80, 0xC0};
constexpr std::uint8_t kFreeFormat[4] = {0xFF, 0xFB, 0x00, 0x00};

std::uint32_t FrameLength(const std::uint8_t* header)
{
    spindle::Mp3FrameHeader parsed;
    return spindle::ParseMp3FrameHeader(header, 4, 0, &parsed) ? parsed.length : 417;
}

// `count` frames of silence-like bytes (no 0xFF in them), every `padEvery`-th
// one padded (0: none).
std::vector<std::uint8_t> Frames(const std::uint8_t* header, int count, int padEvery = 0)
{
    std::vector<std::uint8_t> data;
    for (int i = 0; i < count; ++i) {
        std::uint8_t h[4] = {header[0], header[1], header[2], header[3]};
        if (padEvery && i % padEvery == padEvery - 1)
            h[2] |= 0x02;
        const std::uint32_t length = FrameLength(h);
        data.insert(data.end(), h, h + 4);
        data.resize(data.size() + length - 4, static_cast<std::uint8_t>(i % 200));
    }
    return data;
}

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An ID3v2.3 tag of `size` bytes whose body holds a sync word and a header.
std::vector<std::uint8_t> Id3v2WithFalseSync(std::size_t size)
{
    std::vector<std::uint8_t> tag(size, 0);
    const std::size_t body = size - 10;
    std::memcpy(tag.data(), "ID3\x03\x00\x00", 6);
    for (int i = 0; i < 4; ++i)
        tag[static_cast<std::size_t>(6 + i)] = static_cast<std::uint8_t>((body >> (7 * (3 - i))) & 0x7F);
    std::memcpy(tag.data() + 40, kMpeg1, 4);
    return tag;
}

std::vector<std::uint8_t> Id3v1()
{
    std::vector<std::uint8_t> tag(128, ' ');
    std::memcpy(tag.data(), "TAG", 3);
    return tag;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& data)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A cover picture as id3lib writes it: it carries a frame header of its own.
std::vector<std::uint8_t> CoverBytes()
{
    std::vector<std::uint8_t> picture(3000);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(i * 7 % 251);
    std::copy(kMpeg1, kMpeg1 + 4, picture.begin() + 100);
    return picture;
}

void AttachCover(const std::string& path, const std::vector<std::uint8_t>& picture)
{
    ID3_Tag tag;
    tag.SetUnsync(false);
    tag.Link(path.c_str(), ID3TT_NONE);
    auto frame = std::make_unique<ID3_Frame>(ID3FID_PICTURE);
    frame->GetField(ID3FN_MIMETYPE)->Set("image/jpeg");
    frame->GetField(ID3FN_PICTURETYPE)->Set(3u);
    frame->GetField(ID3FN_DESCRIPTION)->Set("cover");
    frame->GetField(ID3FN_DATA)->Set(picture.data(), picture.size());
    // The tag takes the frame over (id3lib's copy of a frame frees with the wrong size).
    tag.AttachFrame(frame.release());
    tag.Update(ID3TT_ID3V2);
}

} // namespace

TEST(Mp3FrameIndexTest, FindsEveryWholeFrameAndOnlyThose)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        std::size_t entries;
        std::uint64_t firstOffset;
    };
    const std::vector<Case> cases = {
        {"five frames, nothing after", Frames(kMpeg1, 5), 5, 0},
        {"two frames", Frames(kMpeg1, 2), 2, 0},
        {"one frame", Frames(kMpeg1, 1), 1, 0},
        {"three padded and unpadded frames", Frames(kMpeg1, 3, 2), 3, 0},
        {"a trailing ID3v1 tag", Concat(Frames(kMpeg1, 6), Id3v1()), 6, 0},
        {"a false sync in an ID3v2 tag", Concat(Id3v2WithFalseSync(1000), Frames(kMpeg1, 8)), 8, 1000},
        {"a cut last frame", [] {
             auto data = Frames(kMpeg1, 6);
             data.resize(data.size() - 100);
             return data;
         }(), 4, 0},
        {"MPEG-2.5", Frames(kMpeg25, 6), 0, 0},
        {"free format", std::vector<std::uint8_t>{kFreeFormat, kFreeFormat + 4}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp3FrameIndex index;
        EXPECT_EQ(index.Build(c.data.data(), c.data.size()), c.entries > 0);
        ASSERT_EQ(index.Entries().size(), c.entries);
        if (c.entries == 0)
            continue;
        EXPECT_EQ(index.Entries().front().offset, c.firstOffset);
        for (std::size_t i = 1; i < c.entries; ++i) {
            EXPECT_EQ(index.Entries()[i].offset, index.Entries()[i - 1].offset + index.Entries()[i - 1].length);
            EXPECT_EQ(index.Entries()[i].start, index.Entries()[i - 1].end);
        }
    }
}

TEST(Mp3FrameIndexTest, Mpeg2FramesAtTwentyTwoKilohertz)
{
    const auto data = Frames(kMpeg2, 40, 2);
    Mp3FrameIndex index;
    ASSERT_TRUE(index.Build(data.data(), data.size()));
    ASSERT_EQ(index.Entries().size(), 40u);
    EXPECT_EQ(index.Entries()[0].length, 208u);
    EXPECT_EQ(index.Entries()[1].length, 209u);
    EXPECT_EQ(index.MaxFrameLength(), 209u);
    EXPECT_EQ(index.FirstSampleRate(), 22050u);
    EXPECT_EQ(index.FirstBitrate(), 64000u);
    EXPECT_FALSE(index.AnyTwoChannels());
    EXPECT_TRUE(index.SawPadded() && index.SawUnpadded());
    // 576 samples at 22050 Hz are 26.122 ms; times are whole milliseconds.
    EXPECT_EQ(index.Entries()[0].end, 26 * 10000);
    EXPECT_EQ(index.Entries()[1].end, 52 * 10000);
    EXPECT_EQ(index.Entries()[10].end, 287 * 10000); // 11 x 26.122 = 287.35
    EXPECT_EQ(index.Duration(), 1044 * 10000);       // 40 x 26.122 = 1044.9
    EXPECT_EQ(index.Find(index.Entries()[10].start + 1), 10);
    EXPECT_EQ(index.Find(index.Duration()), -1);
}

class Mp3SourceTest : public ::testing::Test {
protected:
    // The file loaded into a new source whose pin goes to a capture renderer.
    void Build(const std::string& path, Clock& clock, bool dropClock = true)
    {
        ASSERT_EQ(CreateFilterGraph(clock, IID_IGraphBuilder, graph.OutVoid()), S_OK);
        ASSERT_EQ(spindle::CreateMp3SourceFilter(source.Out()), S_OK);
        std::u16string wide;
        ASSERT_TRUE(Utf8ToUtf16(path, wide));
        ComPtr<IFileSourceFilter> load;
        ASSERT_EQ(source.As(IID_IFileSourceFilter, load), S_OK);
        ASSERT_EQ(load->Load(wide.c_str(), nullptr), S_OK);
        renderer = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer());
        ASSERT_EQ(graph->AddFilter(source.Get(), u"Source"), S_OK);
        ASSERT_EQ(graph->AddFilter(renderer.Get(), u"Capture"), S_OK);
        IPin* out = Filter()->GetPin(0);
        ASSERT_EQ(graph->ConnectDirect(out, renderer->GetPin(0), nullptr), S_OK);
        ASSERT_EQ(out->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
        if (dropClock) {
            ComPtr<IMediaFilter> timing;
            ASSERT_EQ(graph.As(IID_IMediaFilter, timing), S_OK);
            ASSERT_EQ(timing->SetSyncSource(nullptr), S_OK);
        }
    }

    spindle::Mp3SourceFilter* Filter() const { return static_cast<spindle::Mp3SourceFilter*>(source.Get()); }

    void RunToEnd()
    {
        ASSERT_EQ(control->Run(), S_OK);
        LONG code = 0;
        ASSERT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
    }

    std::vector<Event> Samples() const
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

    std::string File(const char* name, const std::vector<std::uint8_t>& data)
    {
        const std::string path = (home.path() / name).string();
        WriteFile(path, data);
        return path;
    }

    tulk::test::TempHome home{false};
    tulk::test::FakeClock fakeClock;
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> source;
    ComPtr<CaptureRenderer> renderer;
    ComPtr<IMediaSeeking> seeking;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
};

TEST_F(Mp3SourceTest, DeliversOneFramePerSampleWithTheIndexTimes)
{
    constexpr int kFrames = 50;
    const auto data = Frames(kMpeg1, kFrames);
    Build(File("plain.mp3", data), Clock::Real());
    const CMediaType type = renderer->ConnectedType();
    EXPECT_EQ(type.subtype, MEDIASUBTYPE_MPEG1AudioPayload);
    ASSERT_EQ(type.cbFormat, sizeof(MPEGLAYER3WAVEFORMAT));
    MPEGLAYER3WAVEFORMAT format{};
    std::memcpy(&format, type.pbFormat, sizeof format);
    EXPECT_EQ(format.wfx.nChannels, 2);
    EXPECT_EQ(format.wfx.nSamplesPerSec, 44100u);
    EXPECT_EQ(format.wfx.nAvgBytesPerSec, 16000u);
    EXPECT_EQ(format.fdwFlags, 2u); // never padded
    EXPECT_EQ(format.nBlockSize, 417);
    LONGLONG duration = 0;
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 1306 * 10000); // 50 x 26.122 ms

    RunToEnd();
    const auto samples = Samples();
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(kFrames));
    const auto& entries = Filter()->Index().Entries();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].start, entries[i].start);
        EXPECT_EQ(samples[i].stop, entries[i].end);
        EXPECT_EQ(samples[i].length, 417);
        EXPECT_EQ(samples[i].discontinuity, i == 0);
        EXPECT_EQ(samples[i].firstByte, 0xFF);
    }
}

TEST_F(Mp3SourceTest, ATwoFrameFileGivesBoth)
{
    Build(File("two.mp3", Frames(kMpeg1, 2)), Clock::Real());
    RunToEnd();
    EXPECT_EQ(Samples().size(), 2u);
}

TEST_F(Mp3SourceTest, ASeekIntoAFrameDeliversThatFrameFirst)
{
    const auto data = Frames(kMpeg1, 30);
    Build(File("seek.mp3", data), Clock::Real());
    const auto& entries = Filter()->Index().Entries();
    LONGLONG position = entries[10].start + 5 * MILLISECONDS;
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    RunToEnd();
    const auto samples = Samples();
    ASSERT_EQ(samples.size(), 20u);
    EXPECT_TRUE(samples[0].discontinuity);
    EXPECT_EQ(samples[0].start, entries[10].start - position);
    EXPECT_LT(samples[0].start, 0);
    EXPECT_EQ(samples[0].stop, entries[10].end - position);
}

TEST_F(Mp3SourceTest, ASeekWhileRunningFlushesAndStartsANewSegment)
{
    const auto data = Frames(kMpeg1, 400); // 10.4 s
    Build(File("long.mp3", data), fakeClock, false);
    ASSERT_EQ(control->Run(), S_OK);
    fakeClock.Advance(std::chrono::seconds(1));
    ASSERT_TRUE(renderer->WaitForSamples(30));

    LONGLONG position = 5 * UNITS;
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    fakeClock.Advance(std::chrono::seconds(7));
    LONG code = 0;
    ASSERT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);

    const auto seen = renderer->Events();
    const auto begin = std::find_if(seen.begin(), seen.end(), [](const Event& e) { return e.kind == Event::BeginFlush; });
    ASSERT_NE(begin, seen.end());
    const auto end = std::find_if(begin, seen.end(), [](const Event& e) { return e.kind == Event::EndFlush; });
    ASSERT_NE(end, seen.end());
    ASSERT_GE(seen.end() - end, 3);
    EXPECT_EQ(end[1].kind, Event::NewSegment);
    EXPECT_EQ(end[1].start, position);
    ASSERT_EQ(end[2].kind, Event::Sample);
    EXPECT_TRUE(end[2].discontinuity);
    const auto& entries = Filter()->Index().Entries();
    const auto frame = Filter()->Index().Find(position);
    EXPECT_EQ(end[2].start, entries[static_cast<std::size_t>(frame)].start - position);
    const auto after = std::count_if(end, seen.end(), [](const Event& e) { return e.kind == Event::Sample; });
    EXPECT_EQ(after, static_cast<long>(entries.size()) - frame);
}

TEST_F(Mp3SourceTest, TheCoverComesFromTheAttachedPicture)
{
    const std::string path = File("cover.mp3", Frames(kMpeg1, 12));
    const auto picture = CoverBytes();
    AttachCover(path, picture);
    Build(path, Clock::Real());
    // The tag's own sync word is not a frame.
    ASSERT_EQ(Filter()->Index().Entries().size(), 12u);
    EXPECT_GT(Filter()->Index().Entries().front().offset, picture.size());

    ComPtr<IEmbeddedPicture> cover;
    ASSERT_EQ(source.As(IID_IEmbeddedPicture, cover), S_OK);
    std::vector<BYTE> buffer(picture.size() + 16, 0xEE);
    // GetPicture copies no more than the size it answered last.
    EXPECT_EQ(cover->GetPicture(buffer.data()), VFW_E_NOT_FOUND);
    LONG size = 0;
    ASSERT_EQ(cover->GetPictureSize(&size), S_OK);
    ASSERT_EQ(size, static_cast<LONG>(picture.size()));
    ASSERT_EQ(cover->GetPicture(buffer.data()), S_OK);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), buffer.begin()));
    EXPECT_EQ(buffer[picture.size()], 0xEE);
}

TEST_F(Mp3SourceTest, WithoutACoverOrAFileThereIsNone)
{
    ComPtr<IBaseFilter> empty;
    ASSERT_EQ(spindle::CreateMp3SourceFilter(empty.Out()), S_OK);
    ComPtr<IEmbeddedPicture> cover;
    ASSERT_EQ(empty.As(IID_IEmbeddedPicture, cover), S_OK);
    LONG size = 0;
    EXPECT_EQ(cover->GetPictureSize(&size), VFW_E_NOT_FOUND);

    ComPtr<IFileSourceFilter> load;
    ASSERT_EQ(empty.As(IID_IFileSourceFilter, load), S_OK);
    std::u16string missing;
    ASSERT_TRUE(Utf8ToUtf16((home.path() / "missing.mp3").string(), missing));
    EXPECT_EQ(load->Load(missing.c_str(), nullptr), HRESULT_FILE_NOT_FOUND);
    LPOLESTR name = nullptr;
    EXPECT_EQ(load->GetCurFile(&name, nullptr), E_NOTIMPL);

    Build(File("bare.mp3", Frames(kMpeg1, 5)), Clock::Real());
    ASSERT_EQ(source.As(IID_IEmbeddedPicture, cover), S_OK);
    EXPECT_EQ(cover->GetPictureSize(&size), VFW_E_NOT_FOUND);
}

TEST_F(Mp3SourceTest, AFileWithoutFramesDoesNotConnect)
{
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(spindle::CreateMp3SourceFilter(filter.Out()), S_OK);
    ComPtr<IFileSourceFilter> load;
    ASSERT_EQ(filter.As(IID_IFileSourceFilter, load), S_OK);
    std::u16string wide;
    ASSERT_TRUE(Utf8ToUtf16(File("noise.mp3", std::vector<std::uint8_t>(5000, 0x11)), wide));
    ASSERT_EQ(load->Load(wide.c_str(), nullptr), S_OK);
    CMediaType type;
    EXPECT_EQ(static_cast<spindle::Mp3SourceFilter*>(filter.Get())->GetPin(0)->GetMediaType(0, &type), E_FAIL);
}
