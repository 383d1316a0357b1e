/*
 * Checks the media detector through its COM interface: the streams, rates, lengths and still
 * pictures of movie and sound files. The suite writes its clips once into a shared temporary home,
 * while each test creates its own detector and gives it a file name before asking anything of it.
 * Pictures are tied to times by their grey level, which FrameShown turns back into a frame number.
 * The last two tests write crafted movies and hold both the refusal and the growth of peak memory
 * to a bound.
 */
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/SystemClasses.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

using namespace platform;

namespace media_det_test {

// At 25 frames a second for 4 seconds the movie has frames 0 to 99, so its luma runs from 16 to
// 115 and each frame has a level of its own.
constexpr int kClipFps = 25;
constexpr double kSeconds = 4.0;

// The frame a fixture picture shows: its grey level (16 + frame in luma,
// so about 1.164 per frame once in RGB).
int FrameShown(const std::vector<char>& dib, LONG width, LONG height)
{
    // The pixels follow the header directly, as a 24-bit DIB here has no colour table.
    const BYTE* bits = reinterpret_cast<const BYTE*>(dib.data()) + sizeof(BITMAPINFOHEADER);
    // Rows are padded to a multiple of 4 bytes: a width of 16 gives 48, a width of 7 gives 21 and
    // so 24.
    const LONG stride = (width * 3 + 3) & ~3;
    const BYTE* centre = bits + (height / 2) * stride + (width / 2) * 3;
    // Green is scaled from 255 steps back to the 219 of video luma. Frame 50 comes out as about 58
    // in RGB, and 58 * 219 / 255 = 49.8 rounds to 50. Rounding to a whole RGB level shifts the
    // result by at most 0.43, so it does not reach the next frame.
    return static_cast<int>(std::lround(centre[1] * 219.0 / 255.0));
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Truncating matters because a test writes several movies to the same path. The temporary
    // stream closes at the end of the statement, so the bytes are in the file before a detector
    // opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Owns a BSTR made from UTF-8 text until the end of the scope. Keep one owner for each string: a
// copy of this struct would free the same BSTR again.
struct Bstr {
    explicit Bstr(const std::string& text)
    {
        std::u16string wide;
        EXPECT_TRUE(Utf8ToUtf16(text, wide));
        value = SysAllocString(wide.c_str());
    }
    ~Bstr() { SysFreeString(value); }
    BSTR value;
};

class MediaDetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_home = new tulk::test::TempHome(false);
        tulk::test::MediaFixtureSpec spec;
        spec.seconds = kSeconds;
        spec.fps = kClipFps;
        spec.width = 160;
        spec.height = 120;
        Write("movie.mp4", spec);
        Write("movie.avi", [] {
            tulk::test::MediaFixtureSpec avi;
            avi.seconds = 2;
            avi.width = 64;
            avi.height = 48;
            avi.videoCodec = "mpeg4";
            avi.audioCodec = "pcm_s16le";
            return avi;
        }());
        // The movie's spec is reused with width 0, which leaves the picture out; the 1.5 seconds
        // are what the sound test expects as the stream's length.
        spec.width = 0;
        spec.audioCodec = "pcm_s16le";
        spec.seconds = 1.5;
        Write("sound.wav", spec);
    }
    static void TearDownTestSuite()
    {
        delete s_home;
        s_home = nullptr;
    }
    static void Write(const std::string& name, const tulk::test::MediaFixtureSpec& spec)
    {
        std::string error;
        ASSERT_TRUE(tulk::test::WriteMediaFixture(Path(name), spec, &error)) << error;
    }
    static std::string Path(const std::string& name) { return (s_home->path() / name).string(); }

    // Has to run before Select and Picture, which use det without checking it.
    void Open(const std::string& name)
    {
        ASSERT_EQ(CoCreateMediaInstance(CLSID_MediaDet, nullptr, CLSCTX_ALL, IID_IMediaDet, det.OutVoid()), S_OK);
        Bstr file(Path(name));
        ASSERT_EQ(det->put_Filename(file.value), S_OK);
    }

    // Makes the first stream of this major type current.
    void Select(const GUID& major)
    {
        LONG count = 0;
        ASSERT_EQ(det->get_OutputStreams(&count), S_OK);
        for (LONG i = 0; i < count; ++i) {
            // The type query answers for the current stream, so each stream is made current to
            // learn its type. Returning at the first match leaves that one selected.
            ASSERT_EQ(det->put_CurrentStream(i), S_OK);
            GUID type{};
            ASSERT_EQ(det->get_StreamType(&type), S_OK);
            if (type == major)
                return;
        }
        FAIL() << "no such stream";
    }

    std::vector<char> Picture(double time, LONG width, LONG height)
    {
        // A null buffer asks for the size alone. The second call passes that size back as the room
        // available in the buffer.
        LONG size = 0;
        EXPECT_EQ(det->GetBitmapBits(time, &size, nullptr, width, height), S_OK);
        std::vector<char> dib(static_cast<std::size_t>(size));
        EXPECT_EQ(det->GetBitmapBits(time, &size, dib.data(), width, height), S_OK);
        return dib;
    }

    static tulk::test::TempHome* s_home;
    ComPtr<IMediaDet> det;
};

tulk::test::TempHome* MediaDetTest::s_home = nullptr;

TEST_F(MediaDetTest, DescribesTheStreamsOfAMovie)
{
    Open("movie.mp4");
    LONG count = 0;
    ASSERT_EQ(det->get_OutputStreams(&count), S_OK);
    EXPECT_EQ(count, 2);
    Select(MEDIATYPE_Video);
    CMediaType type;
    ASSERT_EQ(det->get_StreamMediaType(&type), S_OK);
    BITMAPINFOHEADER header{};
    ASSERT_TRUE(GetVideoHeader(type, &header));
    EXPECT_EQ(header.biWidth, 160);
    // The sign of biHeight only tells the order of the rows, so the height is compared without it.
    EXPECT_EQ(std::abs(header.biHeight), 120);
    double rate = 0;
    ASSERT_EQ(det->get_FrameRate(&rate), S_OK);
    EXPECT_NEAR(rate, kClipFps, 0.01);
    double length = 0;
    ASSERT_EQ(det->get_StreamLength(&length), S_OK);
    EXPECT_NEAR(length, kSeconds, 0.1);

    Select(MEDIATYPE_Audio);
    EXPECT_EQ(det->get_FrameRate(&rate), VFW_E_INVALIDMEDIATYPE);
    // Pictures come from the first video stream when the current one is not.
    EXPECT_NEAR(FrameShown(Picture(2.0, 16, 16), 16, 16), 50, 1);
    // Two streams have the indices 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(det->put_CurrentStream(2), E_INVALIDARG);

    BSTR file = nullptr;
    ASSERT_EQ(det->get_Filename(&file), S_OK);
    std::string name;
    ASSERT_TRUE(Utf16ToUtf8(std::u16string(file, SysStringLen(file)), name));
    EXPECT_EQ(name, Path("movie.mp4"));
    // The string returned by get_Filename belongs to the caller.
    SysFreeString(file);
    ComPtr<IUnknown> source;
    EXPECT_EQ(det->get_Filter(source.Out()), S_OK);
    EXPECT_TRUE(source);
}

TEST_F(MediaDetTest, PicturesShowTheFrameAtTheirTimeInAnyOrder)
{
    Open("movie.mp4");
    Select(MEDIATYPE_Video);
    // Later, earlier, then the same time again: every grab seeks afresh.
    for (const double time : {3.5, 0.4, 2.0, 0.0, 3.5, 0.08, 3.99, 9.0}) {
        const std::vector<char> dib = Picture(time, 80, 60);
        // The frame shown at the time; within the last frame, or past the
        // end, the last frame.
        const int expected = std::min(static_cast<int>(std::floor(time * kClipFps + 1e-9)), 99);
        // 0.08 is frame 2, 0.4 is frame 10 and 3.5 is frame 87 (87.5 rounded down); 9.0 would be
        // 225 and is held at 99. The added 1e-9 keeps a product that rounding leaves just under a
        // whole number from dropping to the frame before.
        EXPECT_EQ(FrameShown(dib, 80, 60), expected) << "at " << time;
    }
}

TEST_F(MediaDetTest, APictureIsAPackedBottomUpDibOfTheAskedSize)
{
    Open("movie.mp4");
    Select(MEDIATYPE_Video);
    LONG size = 0;
    // 7 x 5 at 24 bits: rows of 21 bytes padded to 24.
    ASSERT_EQ(det->GetBitmapBits(1.0, &size, nullptr, 7, 5), S_OK);
    EXPECT_EQ(size, 40 + 24 * 5);
    std::vector<char> dib(static_cast<std::size_t>(size));
    // A separate variable, since the size is passed by pointer and the full 160 bytes are needed
    // again for the call that succeeds.
    LONG shortSize = size - 1;
    EXPECT_EQ(det->GetBitmapBits(1.0, &shortSize, dib.data(), 7, 5), E_INVALIDARG);
    ASSERT_EQ(det->GetBitmapBits(1.0, &size, dib.data(), 7, 5), S_OK);
    BITMAPINFOHEADER header{};
    std::memcpy(&header, dib.data(), sizeof header);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 7);
    EXPECT_EQ(header.biHeight, 5);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, BI_RGB);
    // The image size counts the padding of the rows but not the header: 120 of the 160 bytes.
    EXPECT_EQ(header.biSizeImage, 24u * 5);
    // Sizes whose picture would not fit a LONG, or no picture at all.
    EXPECT_EQ(det->GetBitmapBits(1.0, &size, nullptr, 100000, 100000), E_INVALIDARG);
    EXPECT_EQ(det->GetBitmapBits(1.0, &size, nullptr, 0, 5), E_INVALIDARG);
}

TEST_F(MediaDetTest, AnAviFileIsReadThroughTheSplitter)
{
    Open("movie.avi");
    LONG count = 0;
    ASSERT_EQ(det->get_OutputStreams(&count), S_OK);
    EXPECT_EQ(count, 2);
    Select(MEDIATYPE_Video);
    const std::vector<char> dib = Picture(1.0, 32, 24);
    // 32 pixels take 96 bytes, already a multiple of 4, so the rows have no padding and the whole
    // is 2344 bytes.
    EXPECT_EQ(dib.size(), 40u + 96u * 24u);
}

TEST_F(MediaDetTest, SoundHasOneAudioStreamAndNoPicture)
{
    Open("sound.wav");
    LONG count = 0;
    ASSERT_EQ(det->get_OutputStreams(&count), S_OK);
    ASSERT_EQ(count, 1);
    GUID type{};
    ASSERT_EQ(det->get_StreamType(&type), S_OK);
    EXPECT_EQ(type, MEDIATYPE_Audio);
    double length = 0;
    ASSERT_EQ(det->get_StreamLength(&length), S_OK);
    EXPECT_NEAR(length, 1.5, 0.05);
    LONG size = 0;
    // Even the size query fails here: there is no video stream to fall back on, unlike in the
    // movie whose sound stream was current.
    EXPECT_EQ(det->GetBitmapBits(0, &size, nullptr, 8, 8), VFW_E_INVALIDMEDIATYPE);
}

TEST_F(MediaDetTest, AMissingFileFailsAndLeavesNoStreams)
{
    ASSERT_EQ(CoCreateMediaInstance(CLSID_MediaDet, nullptr, CLSCTX_ALL, IID_IMediaDet, det.OutVoid()), S_OK);
    Bstr file(Path("missing.mp4"));
    EXPECT_TRUE(FAILED(det->put_Filename(file.value)));
    // Starts at -1 so that the 0 expected below proves the failing call still wrote the count.
    LONG count = -1;
    EXPECT_EQ(det->get_OutputStreams(&count), E_INVALIDARG);
    EXPECT_EQ(count, 0);
}

// The demultiplexer builds an index entry for every sample a movie's tables
// claim as it opens the file: tables claiming millions of samples over 64
// bytes of data are refused first, at the cost of their boxes.
TEST_F(MediaDetTest, AMovieWhoseTablesClaimMoreThanItsDataIsRefused)
{
    using tulk::test::ClaimingMovieKind;
    const std::string path = Path("claims.mov");
    // Not sound kept in chunks: its big-endian PCM is no type the detector describes.
    for (const ClaimingMovieKind kind :
         {ClaimingMovieKind::VideoSamples, ClaimingMovieKind::Fragments, ClaimingMovieKind::CompressedHeader}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // The same kind of movie with a claim of only 4 has to open, which shows that the refusal
        // further down comes from the size of the claim and not from the movie's form.
        WriteBytes(path, tulk::test::ClaimingMovie(kind, 4));
        ASSERT_EQ(CoCreateMediaInstance(CLSID_MediaDet, nullptr, CLSCTX_ALL, IID_IMediaDet, det.OutVoid()), S_OK);
        Bstr file(path);
        EXPECT_EQ(det->put_Filename(file.value), S_OK);

        // The claim grows to 4194304 under the same path, and a new detector opens it, so nothing
        // carries over from the first open.
        WriteBytes(path, tulk::test::ClaimingMovie(kind, 1u << 22));
        ASSERT_EQ(CoCreateMediaInstance(CLSID_MediaDet, nullptr, CLSCTX_ALL, IID_IMediaDet, det.OutVoid()), S_OK);
        HRESULT opened = S_OK;
        // Only put_Filename is measured; building and writing the movie stay outside.
        const std::uint64_t cost = tulk::test::PeakMemoryGrowth([&] { opened = det->put_Filename(file.value); });
        EXPECT_TRUE(FAILED(opened));
        // 32 MiB over 4194304 claimed samples is 8 bytes for each, so an index with larger entries
        // for all of them would break the bound.
        EXPECT_LT(cost, 32u << 20);
    }
}

// A movie whose stream claims frames so large that the graph's buffers for
// them would take gigabytes (a fuzzer's find): the grab is refused before
// they are made.
TEST_F(MediaDetTest, AGrabWhoseFrameBuffersPassTheBudgetIsRefused)
{
    std::ifstream in(std::string(tulk::test::BuildPath("FUZZ_CORPUS")) + "/media_det/hostile-frame-buffers-of-a-claimed-size",
                     std::ios::binary);
    const std::vector<std::uint8_t> input(std::istreambuf_iterator<char>(in), {});
    // At least two bytes are needed because the first is dropped below. An input that could not be
    // read is empty and stops here too.
    ASSERT_GT(input.size(), 1u);
    const std::string path = Path("frames.mov");
    WriteBytes(path, std::vector<std::uint8_t>(input.begin() + 1, input.end()));
    ASSERT_EQ(CoCreateMediaInstance(CLSID_MediaDet, nullptr, CLSCTX_ALL, IID_IMediaDet, det.OutVoid()), S_OK);
    Bstr file(path);
    ASSERT_EQ(det->put_Filename(file.value), S_OK);
    LONG bytes = 0;
    // Opening the movie and asking for the picture's size both succeed; the refusal is expected
    // only from the grab that has to produce a frame.
    ASSERT_EQ(det->GetBitmapBits(0, &bytes, nullptr, 96, 72), S_OK);
    std::vector<char> dib(static_cast<std::size_t>(bytes));
    HRESULT grabbed = S_OK;
    // The picture's own buffer is allocated before the measurement, so the growth is that of the
    // grab.
    const std::uint64_t cost =
        tulk::test::PeakMemoryGrowth([&] { grabbed = det->GetBitmapBits(0, &bytes, dib.data(), 96, 72); });
    EXPECT_TRUE(FAILED(grabbed));
    EXPECT_LT(cost, 64u << 20);
}

} // namespace media_det_test
