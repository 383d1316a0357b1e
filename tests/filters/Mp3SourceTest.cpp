/*
 * Tests an MP3 frame index and the source filter that streams from it, using files synthesised
 * byte by byte. The helpers build from the inside out: frame headers become runs of frames,
 * picture fields become ID3 frames and then tags, and Concat joins the parts. The index tests hand
 * such bytes straight to Build, while the filter tests write them to disk, load them into a source
 * and connect it to a capture renderer whose recorded events are compared with the index. The
 * cover tests ask a new source for its picture, for well-formed tags and for tags whose sizes do
 * not match their data. Load has to come before connecting, and the graph has to be stopped before
 * its parts are released.
 */
#include "core/threads/Clock.h"
#include "filters/spindle/Mp3FrameIndex.h"
#include "filters/spindle/Mp3SourceFilter.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/SystemFilters.h"
#include "tests/support/CaptureRenderer.h"
#include "tests/support/FakeClock.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempHome.h"

#include <id3/tag.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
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

// Gives the frame's length from the parser under test, so padding is counted as the index counts
// it. A header the parser rejects, such as kMpeg25, falls back to 417 so that Frames can still
// build data around it.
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
        // With padEvery 2 the frames at 1, 3, 5 are padded and frame 0 is not, which is why the
        // tests find lengths 208 and then 209.
        if (padEvery && i % padEvery == padEvery - 1)
            h[2] |= 0x02;
        // Measured after the padding bit is set; taken earlier, a padded frame would come out one
        // byte short and the next header would sit in the wrong place.
        const std::uint32_t length = FrameLength(h);
        data.insert(data.end(), h, h + 4);
        // The length includes the 4 header bytes just added. Filler stops at 199, below 0xFF, so
        // no sync can start inside a frame body.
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
    // The size must be at least 44, because the false header is written at bytes 40 to 43.
    std::vector<std::uint8_t> tag(size, 0);
    const std::size_t body = size - 10;
    std::memcpy(tag.data(), "ID3\x03\x00\x00", 6);
    // The tag size leaves out the 10 header bytes and holds 7 bits per byte, high part first. A
    // tag of 1000 bytes has a body of 990 = 7 * 128 + 94, stored as 0, 0, 7, 94.
    for (int i = 0; i < 4; ++i)
        tag[static_cast<std::size_t>(6 + i)] = static_cast<std::uint8_t>((body >> (7 * (3 - i))) & 0x7F);
    std::memcpy(tag.data() + 40, kMpeg1, 4);
    return tag;
}

std::vector<std::uint8_t> Id3v1()
{
    // An ID3v1 tag is a fixed 128 bytes that starts with "TAG" and sits at the end of the file.
    std::vector<std::uint8_t> tag(128, ' ');
    std::memcpy(tag.data(), "TAG", 3);
    return tag;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& data)
{
    // The stream is a temporary, so it is flushed and closed when this statement ends and the file
    // can be loaded at once. Opening it truncates, so a test can reuse one name for several cases.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A cover picture as id3lib writes it: it carries a frame header of its own.
std::vector<std::uint8_t> CoverBytes()
{
    std::vector<std::uint8_t> picture(3000);
    // The remainder modulo 251 stays at or below 250, so the header copied in below brings the
    // picture's one 0xFF byte.
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(i * 7 % 251);
    std::copy(kMpeg1, kMpeg1 + 4, picture.begin() + 100);
    return picture;
}

// An ID3v2 frame of the tag version: its id, its size (three bytes in v2.2,
// four in v2.3, four syncsafe in v2.4), its flags and its stored data.
std::vector<std::uint8_t> Id3Frame(int major, const std::string& id, const std::vector<std::uint8_t>& data,
                                   std::uint8_t format = 0)
{
    std::vector<std::uint8_t> frame(id.begin(), id.end());
    const std::size_t size = data.size();
    // Version 2.2 frames have a three-byte size and no flag bytes, so `format` has no effect
    // there.
    if (major == 2) {
        frame.insert(frame.end(), {static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 8),
                                   static_cast<std::uint8_t>(size)});
    } else {
        // A size of 3019 becomes 00 00 0B CB in v2.3, with 8 bits per byte, and 00 00 17 4B in
        // v2.4, with 7. The shifts run 24, 16, 8, 0 or 21, 14, 7, 0.
        const int step = major == 4 ? 7 : 8;
        for (int shift = 3 * step; shift >= 0; shift -= step)
            frame.push_back(static_cast<std::uint8_t>((size >> shift) & (major == 4 ? 0x7F : 0xFF)));
        frame.insert(frame.end(), {0, format});
    }
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

// The header's size field is syncsafe whatever the major version, unlike the sizes of the frames
// inside, and counts the body without these 10 bytes. `flags` describes the whole tag: 0x80 for
// unsynchronised, 0x40 for an extended header.
std::vector<std::uint8_t> Id3Tag(int major, std::uint8_t flags, const std::vector<std::uint8_t>& body)
{
    std::vector<std::uint8_t> tag = {'I', 'D', '3', static_cast<std::uint8_t>(major), 0, flags};
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(static_cast<std::uint8_t>((body.size() >> shift) & 0x7F));
    return Concat(tag, body);
}

// The inflated size that precedes a compressed v2.3 frame's data.
std::vector<std::uint8_t> BigEndian32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The v2.4 counterpart of BigEndian32, with 7 bits per byte: 3019 = 23 * 128 + 75 becomes 0, 0,
// 23, 75.
std::vector<std::uint8_t> SyncSafe32(std::size_t value)
{
    return {static_cast<std::uint8_t>((value >> 21) & 0x7F), static_cast<std::uint8_t>((value >> 14) & 0x7F),
            static_cast<std::uint8_t>((value >> 7) & 0x7F), static_cast<std::uint8_t>(value & 0x7F)};
}

std::vector<std::uint8_t> Compressed(const std::vector<std::uint8_t>& data)
{
    // compress needs room for the worst case and then overwrites `size` with the length it used,
    // so the buffer is cut back afterwards. Without that, the unused tail would become part of the
    // frame.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> packed(size);
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(compress(packed.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
    packed.resize(size);
    return packed;
}

// A zero after every 0xFF, as a writer that unsynchronises may put it.
std::vector<std::uint8_t> Unsynchronised(const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> out;
    for (const std::uint8_t byte : data) {
        out.push_back(byte);
        if (byte == 0xFF)
            out.push_back(0);
    }
    return out;
}

// An attached picture's fields: text encoding, the format (v2.2) or MIME
// type, the picture type, a description and the picture.
std::vector<std::uint8_t> PictureFields(int major, const std::vector<std::uint8_t>& picture,
                                        std::uint8_t encoding = 0)
{
    std::vector<std::uint8_t> fields = {encoding};
    // The length 11 takes in the literal's closing zero, which ends the MIME type. The v2.2 format
    // is three characters wide and has no terminator.
    const std::string format = major == 2 ? std::string("JPG") : std::string("image/jpeg", 11);
    fields.insert(fields.end(), format.begin(), format.end());
    // Picture type 3 is the front cover.
    fields.push_back(3);
    fields.insert(fields.end(), {'c', 'o', 'v', 'e', 'r', 0});
    return Concat(fields, picture);
}

// Adds an ID3v2 tag to a file that already holds its audio, which moves the frames back by the
// size of the tag. Offsets in the index therefore have to be read after this call.
void AttachCover(const std::string& path, const std::vector<std::uint8_t>& picture)
{
    ID3_Tag tag;
    // Without unsynchronisation the picture is stored byte for byte, so the frame header inside it
    // stays a plausible false sync for the index to pass over.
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
    // An `entries` of 0 also means that Build must return false, and `firstOffset` is then not
    // looked at.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        std::size_t entries;
        std::uint64_t firstOffset;
    };
    // Sizes differ where it matters: the tagged case has its real audio at byte 1000 and a false
    // header at byte 40, so a scan that does not skip the tag fails on the first offset.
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
        // front() on an empty vector is undefined, so cases without entries stop here.
        if (c.entries == 0)
            continue;
        EXPECT_EQ(index.Entries().front().offset, c.firstOffset);
        // Neighbours must touch both in bytes and in time: a gap or an overlap in either one
        // fails.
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
    // A time inside a frame finds that frame. The duration is the exclusive end of the last one,
    // so asking for it finds nothing and gives -1.
    EXPECT_EQ(index.Find(index.Entries()[10].start + 1), 10);
    EXPECT_EQ(index.Find(index.Duration()), -1);
}

// Holds one graph with the source connected to the capture renderer. Tests call Build first and
// then use the interfaces it filled in; those that work with a separate source leave the members
// null.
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
        // The file must be loaded before the pins connect, because the pin derives its media type
        // from the frames in it.
        ASSERT_EQ(load->Load(wide.c_str(), nullptr), S_OK);
        renderer = ComPtr<CaptureRenderer>::Attach(tulk::test::MakeCaptureRenderer());
        ASSERT_EQ(graph->AddFilter(source.Get(), u"Source"), S_OK);
        ASSERT_EQ(graph->AddFilter(renderer.Get(), u"Capture"), S_OK);
        IPin* out = Filter()->GetPin(0);
        // A null media type leaves the two pins to agree on one.
        ASSERT_EQ(graph->ConnectDirect(out, renderer->GetPin(0), nullptr), S_OK);
        // Seeking is taken from the source's output pin and not from the graph, so the tests
        // exercise the pin's own seek handling.
        ASSERT_EQ(out->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaControl, control), S_OK);
        ASSERT_EQ(graph.As(IID_IMediaEvent, events), S_OK);
        // Without a sync source nothing waits for sample times, and a run takes as long as the
        // data needs. The test that seeks while running keeps the clock, so that it can pace the
        // stream by advancing it.
        if (dropClock) {
            ComPtr<IMediaFilter> timing;
            ASSERT_EQ(graph.As(IID_IMediaFilter, timing), S_OK);
            ASSERT_EQ(timing->SetSyncSource(nullptr), S_OK);
        }
    }

    // The cast holds because Build fills `source` from CreateMp3SourceFilter; calling this before
    // Build gives null.
    spindle::Mp3SourceFilter* Filter() const { return static_cast<spindle::Mp3SourceFilter*>(source.Get()); }

    // Waits with no time limit for the graph to finish. The code is checked as well because a
    // graph can also end by an abort, which is not EC_COMPLETE.
    void RunToEnd()
    {
        ASSERT_EQ(control->Run(), S_OK);
        LONG code = 0;
        ASSERT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
    }

    // Copies the sample events in order of arrival and leaves out flushes and segments, so an
    // index here matches a position in the delivered stream.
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
        // Stops streaming while the filters, clock and file still exist. `control` is null in
        // tests that did not call Build, or when Build gave up early.
        if (control)
            (void)control->Stop();
    }

    std::string File(const char* name, const std::vector<std::uint8_t>& data)
    {
        const std::string path = (home.path() / name).string();
        WriteFile(path, data);
        return path;
    }

    // Members are destroyed in reverse order, so the interfaces and the graph go before fakeClock,
    // which Build passes by reference, and before the home directory that holds the loaded file.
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
    // Copied out so that the fields are read from a properly aligned structure; the size check
    // above makes sure the block holds one.
    std::memcpy(&format, type.pbFormat, sizeof format);
    EXPECT_EQ(format.wfx.nChannels, 2);
    EXPECT_EQ(format.wfx.nSamplesPerSec, 44100u);
    // 128 kbit/s divided by 8 bits.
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
        // The first sample starts the stream and is marked as a break; the rest follow without
        // one.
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
    // Past the frame's start but well before its end, so the seek cannot be answered exactly at a
    // frame boundary.
    LONGLONG position = entries[10].start + 5 * MILLISECONDS;
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    RunToEnd();
    const auto samples = Samples();
    // Frames 10 to 29 of the 30 remain, the one holding the position included.
    ASSERT_EQ(samples.size(), 20u);
    EXPECT_TRUE(samples[0].discontinuity);
    // Sample times count from the seek position, and the frame is sent whole, so the first sample
    // starts before zero and stops after it.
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
    // About 38 frames of 26.122 ms start within the first second, so 30 samples can arrive before
    // the clock moves again. Waiting for them makes sure the seek meets a running stream.
    ASSERT_TRUE(renderer->WaitForSamples(30));

    LONGLONG position = 5 * UNITS;
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    // From 5 s to the end about 5.4 s are left, so 7 s is enough to let the last sample play.
    fakeClock.Advance(std::chrono::seconds(7));
    LONG code = 0;
    ASSERT_EQ(events->WaitForCompletion(INFINITE, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);

    const auto seen = renderer->Events();
    // The order to prove is BeginFlush, EndFlush, NewSegment, then samples. The search for the end
    // starts at `begin`, so the two belong to the same flush.
    const auto begin = std::find_if(seen.begin(), seen.end(), [](const Event& e) { return e.kind == Event::BeginFlush; });
    ASSERT_NE(begin, seen.end());
    const auto end = std::find_if(begin, seen.end(), [](const Event& e) { return e.kind == Event::EndFlush; });
    ASSERT_NE(end, seen.end());
    // Makes sure that EndFlush and two events after it exist before end[1] and end[2] are read.
    ASSERT_GE(seen.end() - end, 3);
    EXPECT_EQ(end[1].kind, Event::NewSegment);
    EXPECT_EQ(end[1].start, position);
    ASSERT_EQ(end[2].kind, Event::Sample);
    EXPECT_TRUE(end[2].discontinuity);
    const auto& entries = Filter()->Index().Entries();
    // Frame 191 runs from 4989 to 5015 ms and holds the 5 s position, so its sample starts at -11
    // ms and 400 - 191 = 209 samples follow the flush.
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
    // The 16 extra bytes are a guard: the last check sees whether the copy ran past the picture's
    // end.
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

TEST_F(Mp3SourceTest, AFileCutShortWhileLoadedEndsTheStreamAndTheCoverReadCleanly)
{
    const std::string path = File("cut.mp3", Frames(kMpeg1, 60));
    AttachCover(path, CoverBytes());
    Build(path, Clock::Real());
    const auto& entries = Filter()->Index().Entries();
    ASSERT_EQ(entries.size(), 60u);
    ComPtr<IEmbeddedPicture> cover;
    ASSERT_EQ(source.As(IID_IEmbeddedPicture, cover), S_OK);
    LONG size = 0;
    ASSERT_EQ(cover->GetPictureSize(&size), S_OK);

    // Another program cuts the file inside frame 30: the stream ends before it.
    std::filesystem::resize_file(path, entries[30].offset + 10);
    RunToEnd();
    EXPECT_EQ(Samples().size(), 30u);

    // Cut inside the tag: the cover is gone, and so are the frames of a source
    // that indexes the file only now.
    ComPtr<IBaseFilter> late;
    ASSERT_EQ(spindle::CreateMp3SourceFilter(late.Out()), S_OK);
    ComPtr<IFileSourceFilter> load;
    ASSERT_EQ(late.As(IID_IFileSourceFilter, load), S_OK);
    std::u16string wide;
    ASSERT_TRUE(Utf8ToUtf16(path, wide));
    // Load succeeds without indexing; the frames are looked for when the media type is asked for,
    // which happens after the next cut.
    ASSERT_EQ(load->Load(wide.c_str(), nullptr), S_OK);
    std::filesystem::resize_file(path, 20);
    // The same object answered S_OK before the cut, so the size has to come from the file as it is
    // now and not from the earlier answer.
    EXPECT_EQ(cover->GetPictureSize(&size), VFW_E_NOT_FOUND);
    CMediaType type;
    EXPECT_EQ(static_cast<spindle::Mp3SourceFilter*>(late.Get())->GetPin(0)->GetMediaType(0, &type), E_FAIL);
}

TEST_F(Mp3SourceTest, WithoutACoverOrAFileThereIsNone)
{
    ComPtr<IBaseFilter> empty;
    ASSERT_EQ(spindle::CreateMp3SourceFilter(empty.Out()), S_OK);
    ComPtr<IEmbeddedPicture> cover;
    // The picture interface is there before any file is loaded and reports that no picture was
    // found.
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
    // A file of noise still loads. The lack of frames shows when the pin is asked for a type, and
    // without a type it has nothing to connect with.
    ASSERT_EQ(load->Load(wide.c_str(), nullptr), S_OK);
    CMediaType type;
    EXPECT_EQ(static_cast<spindle::Mp3SourceFilter*>(filter.Get())->GetPin(0)->GetMediaType(0, &type), E_FAIL);
}

// The cover of the file through a new source's IEmbeddedPicture: empty when
// it answers none.
std::vector<BYTE> CoverOf(const std::string& path)
{
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(spindle::CreateMp3SourceFilter(filter.Out()), S_OK);
    ComPtr<IFileSourceFilter> load;
    EXPECT_EQ(filter.As(IID_IFileSourceFilter, load), S_OK);
    std::u16string wide;
    EXPECT_TRUE(Utf8ToUtf16(path, wide));
    EXPECT_EQ(load->Load(wide.c_str(), nullptr), S_OK);
    ComPtr<IEmbeddedPicture> cover;
    EXPECT_EQ(filter.As(IID_IEmbeddedPicture, cover), S_OK);
    LONG size = 0;
    const HRESULT found = cover->GetPictureSize(&size);
    if (found != S_OK) {
        EXPECT_EQ(found, VFW_E_NOT_FOUND);
        return {};
    }
    std::vector<BYTE> picture(static_cast<std::size_t>(size));
    EXPECT_EQ(cover->GetPicture(picture.data()), S_OK);
    return picture;
}

TEST_F(Mp3SourceTest, TheCoverIsFoundInEveryTagForm)
{
    // The picture holds one 0xFF, so unsynchronising adds one zero, and a reader that leaves it in
    // returns a picture that does not match.
    const auto picture = CoverBytes();
    const auto v3 = PictureFields(3, picture);
    const auto v4 = PictureFields(4, picture);
    const auto v4Utf8 = PictureFields(4, picture, 3);
    const auto title = Id3Frame(3, "TIT2", {0, 'S', 'o', 'n', 'g'});
    // A v2.3 extended header of 6 bytes (its size leaves itself out) and a
    // v2.4 one of 6 bytes (its size counts itself).
    const std::vector<std::uint8_t> extended3 = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> extended4 = {0, 0, 0, 6, 1, 0};
    // In v2.3 unsynchronising covers the whole tag body after the frame sizes are set; in v2.4 it
    // covers one frame's data and the frame size counts the added zeros. Frame flags differ too:
    // v2.3 uses 0x80 for compressed, 0x40 for encrypted and 0x20 for grouped, while v2.4 uses 0x08
    // for compressed, 0x02 for unsynchronised and 0x01 for a length in front. A v2.4 size read as
    // plain 32 bits would give 5963 instead of 3019.
    const struct {
        const char* name;
        std::vector<std::uint8_t> tag;
    } cases[] = {
        {"v2.2", Id3Tag(2, 0, Concat(Id3Frame(2, "TT2", {0, 'S'}), Id3Frame(2, "PIC", PictureFields(2, picture))))},
        {"v2.3 after another frame", Id3Tag(3, 0, Concat(title, Id3Frame(3, "APIC", v3)))},
        {"v2.3 unsynchronised", Id3Tag(3, 0x80, Unsynchronised(Concat(title, Id3Frame(3, "APIC", v3))))},
        {"v2.3 with an extended header", Id3Tag(3, 0x40, Concat(extended3, Id3Frame(3, "APIC", v3)))},
        {"v2.3 compressed",
         Id3Tag(3, 0, Id3Frame(3, "APIC", Concat(BigEndian32(static_cast<std::uint32_t>(v3.size())), Compressed(v3)),
                               0x80))},
        {"v2.3 grouped", Id3Tag(3, 0, Id3Frame(3, "APIC", Concat({7}, v3), 0x20))},
        {"v2.4 with a size over 127", Id3Tag(4, 0, Id3Frame(4, "APIC", v4))},
        {"v2.4 with a UTF-8 description", Id3Tag(4, 0, Id3Frame(4, "APIC", v4Utf8))},
        {"v2.4 with an extended header", Id3Tag(4, 0x40, Concat(extended4, Id3Frame(4, "APIC", v4)))},
        {"v2.4 unsynchronised with its length",
         Id3Tag(4, 0, Id3Frame(4, "APIC", Unsynchronised(Concat(SyncSafe32(v4.size()), v4)), 0x03))},
        {"v2.4 compressed",
         Id3Tag(4, 0, Id3Frame(4, "APIC", Concat(SyncSafe32(v4.size()), Compressed(v4)), 0x09))},
        {"v2.3 after an encrypted picture", Id3Tag(3, 0, Concat(Id3Frame(3, "APIC", Concat({1}, v3), 0x40),
                                                               Id3Frame(3, "APIC", v3)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoverOf(File("tagged.mp3", Concat(c.tag, Frames(kMpeg1, 3)))), picture);
    }
}

// Tags that claim more than they hold: the tag library never sees them, so
// they give no cover (or the next picture frame that is whole), and no crash.
TEST_F(Mp3SourceTest, ATagThatClaimsTooMuchGivesNoCover)
{
    const auto picture = CoverBytes();
    const auto fields = PictureFields(3, picture);
    // A compressed frame claims its inflated size, here over a cut zlib
    // stream: files of 31 bytes.
    const auto claiming = [](std::uint32_t claimed) {
        // The file is 10 bytes of tag header, 10 of frame header, 4 of claimed size and 7 of
        // stream, 31 in all. The claim is thus the one large thing about it.
        return Id3Tag(3, 0, Id3Frame(3, "APIC", Concat(BigEndian32(claimed), {0x78, 0x9C, 0x03, 0, 0, 0, 0}), 0x80));
    };
    // Here the zlib stream is whole and the claim alone is false, so the size after inflating has
    // to be compared with the claim in both directions.
    const auto inflating = [&](std::uint32_t claimed) {
        return Id3Frame(3, "APIC", Concat(BigEndian32(claimed), Compressed(fields)), 0x80);
    };
    auto pastTheTag = Id3Tag(3, 0, Id3Frame(3, "APIC", fields));
    // The body is 3029 = 23 * 128 + 85, so the last size byte drops from 85 to 84 and the frame
    // reaches one byte past its tag. Another picture size could leave 0 in this byte, and the
    // subtraction would then wrap.
    pastTheTag[9] = static_cast<std::uint8_t>(pastTheTag[9] - 1);
    auto pastTheFile = Id3Tag(3, 0, Id3Frame(3, "APIC", fields));
    // This byte counts units of 16384, so the tag now claims about 2 MB. The picture frame itself
    // still lies whole within the file and is expected to be found.
    pastTheFile[7] = 0x7F;
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        bool found;
    } cases[] = {
        {"a compressed frame claiming 4.3 GB", claiming(0xFFFFFFFF), false},
        {"a compressed frame claiming 2.8 GB", claiming(0xA8000000), false},
        {"a compressed frame claiming more than the picture cap", claiming(17u << 20), false},
        {"a frame inflating to more than it claims",
         Id3Tag(3, 0, inflating(static_cast<std::uint32_t>(fields.size() - 1))), false},
        {"a frame inflating to less than it claims",
         Id3Tag(3, 0, inflating(static_cast<std::uint32_t>(fields.size() + 1))), false},
        {"a frame reaching past its tag", Concat(pastTheTag, Frames(kMpeg1, 3)), false},
        {"a tag reaching past the file", pastTheFile, true},
        {"a whole picture after a false claim",
         Id3Tag(3, 0, Concat(inflating(0xFFFFFFFF), Id3Frame(3, "APIC", fields))), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reusing the file name is fine, as File truncates it and CoverOf opens a new source for
        // each case.
        EXPECT_EQ(CoverOf(File("hostile.mp3", c.file)), c.found ? picture : std::vector<BYTE>{});
    }
    EXPECT_EQ(claiming(0xFFFFFFFF).size(), 31u);
}

// Thousands of compressed picture frames that each claim the most a cover
// may be, and then break: the cover after them is found at the cost of what
// their data holds, not of a zero-filled claim per frame.
TEST_F(Mp3SourceTest, ManyBrokenCompressedClaimsCostOnlyTheirData)
{
    const auto picture = CoverBytes();
    const auto fields = PictureFields(3, picture);
    // 16 MiB is the largest claim allowed, so these frames cannot be turned away by their claim
    // alone; the 17 MiB case above is just over it.
    const std::uint32_t claim = 16u << 20;
    // Zeros that inflate to `size` bytes, then the stream is cut off.
    const auto cut = [](std::size_t size) {
        auto packed = Compressed(std::vector<std::uint8_t>(size, 0));
        // The last 4 bytes of a zlib stream are its checksum. Removing 8 also takes the end of the
        // compressed data, so inflating yields zeros and then runs out of input.
        packed.resize(packed.size() - 8);
        return packed;
    };
    const struct {
        const char* name;
        int count;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"a cut zlib header", 3000, {0x78, 0x9C, 0x00}},
        {"2 MiB each before the cut", 60, cut(2u << 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> frames;
        const auto broken = Id3Frame(3, "APIC", Concat(BigEndian32(claim), c.data), 0x80);
        // 3000 claims of 16 MiB come to about 47 GiB from some 51 KB of frames, and the 60 larger
        // ones inflate to nearly 120 MiB in total.
        for (int i = 0; i < c.count; ++i)
            frames.insert(frames.end(), broken.begin(), broken.end());
        const std::string path = File("claims.mp3", Concat(Id3Tag(3, 0, Concat(frames, Id3Frame(3, "APIC", fields))),
                                                           Frames(kMpeg1, 3)));
        std::vector<BYTE> found;
        // The file is built and written before the measurement, which covers just the search for
        // the cover.
        const std::uint64_t cost = tulk::test::PeakMemoryGrowth([&] { found = CoverOf(path); });
        EXPECT_EQ(found, picture);
        // The limit lies below a single 16 MiB claim, so filling even one fails. It also lies far
        // below the 120 MiB of the second case, so the output of a broken frame must not pile up
        // from one frame to the next.
        EXPECT_LT(cost, 12u << 20) << "a claim was filled before its data";
    }
}
