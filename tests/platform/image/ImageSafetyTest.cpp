#include "fuzz/bodies/images/ImageFuzzBodies.h"
#include "platform/DecodeBudget.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/LiveJpegEncoder.h"
#include "platform/image/LiveJpegStreamDecoder.h"
#include "platform/image/PngEncoder.h"
#include "tests/platform/image/HostileFixtures.h"
#include "tests/platform/image/PictureFixtures.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/HostileBudget.h"
#include "tests/support/MemoryStreamSource.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace tulk::test;

namespace {

Bytes PngOfSize(std::uint32_t width, std::uint32_t height)
{
    std::size_t size = 0;
    const MallocBytes png = PngEncoder().Encode(TestBitmap(false), size);
    Bytes bytes(png.get(), png.get() + size);
    // The header chunk: length, "IHDR", width, height, ..., CRC over type and data.
    Bytes sides;
    PutBe32(sides, width);
    PutBe32(sides, height);
    std::copy(sides.begin(), sides.end(), bytes.begin() + 16);
    const auto crc = static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17));
    Bytes crcBytes;
    PutBe32(crcBytes, crc);
    std::copy(crcBytes.begin(), crcBytes.end(), bytes.begin() + 29);
    return bytes;
}

Bytes JpegOfSize(unsigned width, unsigned height)
{
    CLiveJpegEncoder encoder;
    std::size_t size = 0;
    const MallocBytes jpeg = encoder.Encode(TestBitmap(false), size);
    Bytes bytes(jpeg.get(), jpeg.get() + size);
    for (std::size_t at = 2; at + 9 < bytes.size(); ++at) {
        if (bytes[at] == 0xFF && bytes[at + 1] == 0xC0) {
            bytes[at + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[at + 6] = static_cast<std::uint8_t>(height);
            bytes[at + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[at + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return bytes;
}

// An RGB TIFF of width by height in one strip of the compression, of which
// only `strip` is there.
Bytes TiffWithOneStrip(std::uint32_t width, std::uint32_t height, std::uint32_t compression, const Bytes& strip)
{
    const std::uint32_t whole = compression == 1 ? width * height * 3 : static_cast<std::uint32_t>(strip.size());
    const std::pair<unsigned, std::uint32_t> fields[] = {
        {256, width}, {257, height}, {258, 8}, {259, compression}, {262, 2},
        {273, 0},     {277, 3},      {278, height}, {279, whole}};
    Bytes out = {'I', 'I', 42, 0};
    PutLe32(out, 8);
    PutLe16(out, std::size(fields));
    const std::uint32_t offset = 8 + 2 + 12 * std::size(fields) + 4;
    for (const auto& [tag, value] : fields) {
        PutLe16(out, tag);
        PutLe16(out, 4); // LONG; one value
        PutLe32(out, 1);
        PutLe32(out, tag == 273 ? offset : value);
    }
    PutLe32(out, 0);
    out.insert(out.end(), strip.begin(), strip.end());
    return out;
}

// A Deflate stream of many equal bytes, cut after its first 60 bytes.
Bytes CutDeflateStream()
{
    const Bytes plain(100000, 0x80);
    uLongf size = compressBound(plain.size());
    Bytes packed(size);
    EXPECT_EQ(compress(packed.data(), &size, plain.data(), plain.size()), Z_OK);
    packed.resize(std::min<std::size_t>(size, 60));
    return packed;
}

// The bytes do not decode and leave no bitmap behind.
void ExpectRefused(const Bytes& bytes)
{
    Bitmap32 bitmap;
    ImageInfo info;
    EXPECT_FALSE(DecodeImage(bytes, DecodeLimits{}, bitmap, info));
    EXPECT_TRUE(bitmap.IsEmpty());
}

} // namespace

TEST(Bitmap32, SizesAreCheckedIn64Bits)
{
    std::size_t bytes = 0;
    EXPECT_TRUE(Bitmap32::ByteSize(32768, 16384, bytes)); // exactly the cap
    EXPECT_EQ(bytes, std::size_t{1} << 31);
    EXPECT_FALSE(Bitmap32::ByteSize(32769, 16384, bytes));
    EXPECT_FALSE(Bitmap32::ByteSize(65536, 65536, bytes)); // 2^34 bytes, 0 in 32 bits
    EXPECT_FALSE(Bitmap32::ByteSize(0x7FFFFFFF, 2, bytes));
    EXPECT_FALSE(Bitmap32::ByteSize(0, 5, bytes));
    EXPECT_FALSE(Bitmap32::ByteSize(-4, -4, bytes));
    EXPECT_FALSE(Bitmap32::ByteSize(100, 100, bytes, 9999));

    Bitmap32 bitmap;
    EXPECT_FALSE(bitmap.Create(65536, 65536));
    EXPECT_TRUE(bitmap.IsEmpty());
    ASSERT_TRUE(bitmap.Create(3, 2));
    EXPECT_EQ(bitmap.Pixel(2, 1)[3], 255); // opaque from the start
}

TEST(Bitmap32, BuffersAreCheckedForTheirLength)
{
    const Bytes pixels(4 * 4 * 3, 7); // three rows of four pixels
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.CreateFromBuffer(pixels.data(), pixels.size(), 4, 3, 16));
    EXPECT_EQ(bitmap.Pixel(3, 2)[0], 7);
    EXPECT_FALSE(bitmap.CreateFromBuffer(pixels.data(), pixels.size() - 1, 4, 3, 16));
    EXPECT_FALSE(bitmap.CreateFromBuffer(pixels.data(), pixels.size(), 4, 3, 12)); // stride below a row
    // A padded stride needs no padding after the last row.
    EXPECT_TRUE(bitmap.CreateFromBuffer(pixels.data(), pixels.size(), 3, 4, 12));
    EXPECT_FALSE(bitmap.CreateFromBuffer(pixels.data(), pixels.size(), 3, 5, 12));
    EXPECT_FALSE(bitmap.CreateFromBuffer(nullptr, 0, 1, 1, 4));
    EXPECT_FALSE(bitmap.Assign(Bytes(15), 2, 2));
}

// Each pixel is the rounded mean of the two by two it covers (an odd last
// column or row counts its own pixels twice); the picture's budget keeps
// only what the smaller picture holds.
TEST(Bitmap32, HalvingAveragesEachTwoByTwoInPlace)
{
    platform::DecodeBudget budget;
    const platform::DecodeBudget::Scope scope(budget);
    Bitmap32 halved = TestBitmap(false); // 4 by 3
    ASSERT_EQ(budget.InUse(), 4U * 3 * 4);
    ASSERT_TRUE(halved.Halve());
    ASSERT_EQ(halved.Width(), 2);
    ASSERT_EQ(halved.Height(), 2);
    EXPECT_EQ(budget.InUse(), 2U * 2 * 4);
    const auto mean = [](std::initializer_list<std::array<std::uint8_t, 3>> pixels, std::size_t channel) {
        unsigned sum = 0;
        for (const auto& pixel : pixels)
            sum += pixel[channel];
        return static_cast<std::uint8_t>((sum + 2) / 4);
    };
    const auto rgb = [&](int x, int y, std::size_t channel) { return halved.Pixel(x, y)[2 - channel]; };
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(rgb(0, 0, c), mean({TrueColour(0, 0), TrueColour(1, 0), TrueColour(0, 1), TrueColour(1, 1)}, c));
        EXPECT_EQ(rgb(1, 0, c), mean({TrueColour(2, 0), TrueColour(3, 0), TrueColour(2, 1), TrueColour(3, 1)}, c));
        EXPECT_EQ(rgb(1, 1, c), mean({TrueColour(2, 2), TrueColour(3, 2), TrueColour(2, 2), TrueColour(3, 2)}, c));
    }
    EXPECT_FALSE(Bitmap32().Halve());
}

// A decode worker's pixels come back in a memory file. They are mapped only
// where the file is sealed against writes and shrinking, since a process that
// could still cut the file would turn a read of the pixels into a crash.
TEST(Bitmap32, PixelsAreMappedOnlyFromSealedMemoryFiles)
{
    constexpr int kWidth = 2048;
    constexpr int kHeight = 1536;
    const int file = memfd_create("pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_GE(file, 0);
    Bytes row(kWidth * 4);
    for (int y = 0; y < kHeight; ++y) {
        std::fill(row.begin(), row.end(), static_cast<std::uint8_t>(y));
        ASSERT_EQ(pwrite(file, row.data(), row.size(), static_cast<off_t>(row.size()) * y),
                  static_cast<ssize_t>(row.size()));
    }

    Bitmap32 mapped;
    EXPECT_FALSE(mapped.MapSealedFile(file, kWidth, kHeight)) << "not sealed";
    ASSERT_EQ(fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK), 0);
    EXPECT_FALSE(mapped.MapSealedFile(file, kWidth, kHeight)) << "still writable";
    ASSERT_EQ(fcntl(file, F_ADD_SEALS, F_SEAL_WRITE), 0);
    EXPECT_FALSE(mapped.MapSealedFile(file, kWidth, kHeight + 1)) << "longer than the file";
    EXPECT_FALSE(mapped.MapSealedFile(-1, kWidth, kHeight));
    {
        platform::DecodeBudget small(std::size_t{kWidth} * kHeight);
        const platform::DecodeBudget::Scope scope(small);
        EXPECT_FALSE(mapped.MapSealedFile(file, kWidth, kHeight)) << "beyond the decode's budget";
    }
    EXPECT_TRUE(mapped.IsEmpty());
    ASSERT_TRUE(mapped.MapSealedFile(file, kWidth, kHeight));
    EXPECT_EQ(mapped.Width(), kWidth);
    EXPECT_EQ(mapped.Pixel(5, 700)[0], 700 % 256);
    // Written pages are the picture's own: the file keeps its pixels.
    mapped.Pixel(5, 700)[0] = 1;
    std::uint8_t kept = 0;
    ASSERT_EQ(pread(file, &kept, 1, (off_t{700} * kWidth + 5) * 4), 1);
    EXPECT_EQ(kept, 700 % 256);
    // A mapped picture halves in place as any other, and copies as any other.
    ASSERT_TRUE(mapped.Halve());
    EXPECT_EQ(mapped.Height(), kHeight / 2);
    EXPECT_EQ(mapped.Pixel(2, 350)[1], (2 * (700 % 256) + 2 * (701 % 256) + 2) / 4);
    const Bitmap32 copy = mapped;
    EXPECT_TRUE(std::ranges::equal(copy.Bits(), mapped.Bits()));
    close(file);
    mapped.Clear();
    EXPECT_TRUE(mapped.IsEmpty());
}

TEST(ImageSafety, HeadersBeyondThePixelCapAreRefusedBeforeDecoding)
{
    Bytes bmp = Bmp24BottomUp();
    bmp[18] = 0xFF; // width 0x7FFF04 in the same few bytes
    bmp[20] = 0x7F;
    Bytes tga = Tga24BottomUp();
    tga[12] = tga[13] = tga[14] = tga[15] = 0xFF; // 65535 by 65535
    Bytes pgm;
    for (const char c : std::string("P5 60000 60000 255\n"))
        pgm.push_back(static_cast<std::uint8_t>(c));
    const struct {
        const char* name;
        Bytes bytes;
    } bombs[] = {
        {"png 50000 by 50000", PngOfSize(50000, 50000)},
        {"jpeg 60000 by 60000", JpegOfSize(60000, 60000)},
        {"bmp wider than its data", bmp},
        {"tga 65535 by 65535", tga},
        {"pgm without its data", pgm},
    };
    for (const auto& bomb : bombs) {
        SCOPED_TRACE(bomb.name);
        ExpectRefused(bomb.bytes);
    }
    // A lower cap refuses what the default admits.
    Bitmap32 bitmap;
    ImageInfo info;
    EXPECT_TRUE(DecodeImage(PngOfSize(4, 3), DecodeLimits{12, 1}, bitmap, info));
    EXPECT_FALSE(DecodeImage(PngOfSize(4, 3), DecodeLimits{11, 1}, bitmap, info));
    EXPECT_FALSE(DecodeImage(JpegOfSize(4, 3), DecodeLimits{11, 1}, bitmap, info));
}

// A header that claims a large picture over a few bytes of data costs what
// the data fills: the readers take the rows as they decode them and refuse
// a picture whose data ends early instead of padding it to its claimed size.
TEST(ImageSafety, PicturesWhoseDataEndsEarlyAreRefusedAtTheCostOfWhatArrived)
{
    // 4096 by 4096 is a bitmap of 64 MiB; the data fill a row or two of it.
    const Bytes cutJpeg = JpegOfSize(4096, 4096); // the scan of a small picture
    Bytes emptyJpeg;
    for (std::size_t at = 2; at + 4 < cutJpeg.size(); ++at) {
        if (cutJpeg[at] == 0xFF && cutJpeg[at + 1] == 0xDA) { // the scan's header, then the end at once
            emptyJpeg.assign(cutJpeg.begin(), cutJpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + static_cast<std::size_t>(cutJpeg[at + 2] << 8 | cutJpeg[at + 3])));
            emptyJpeg.insert(emptyJpeg.end(), {0xFF, 0xD9});
            break;
        }
    }
    ASSERT_FALSE(emptyJpeg.empty());
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"jpeg without scan data", emptyJpeg},
        {"jpeg with the scan data of a small picture", cutJpeg},
        {"png with the rows of a small picture", PngOfSize(4096, 4096)},
        {"tiff without its strip", TiffWithOneStrip(4096, 4096, 1, Bytes(8, 0x80))},
        {"tiff with a cut Deflate strip", TiffWithOneStrip(4096, 4096, 8, CutDeflateStream())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap32 bitmap;
        ImageInfo info;
        bool decoded = true;
        const std::uint64_t cost =
            tulk::test::PeakMemoryGrowth([&] { decoded = DecodeImage(c.bytes, DecodeLimits{}, bitmap, info); });
        EXPECT_FALSE(decoded);
        EXPECT_TRUE(bitmap.IsEmpty());
        EXPECT_LT(cost, std::uint64_t{16} << 20);
    }
}

TEST(ImageSafety, PacketsRecordsAndEntriesShorterThanTheirReadsFail)
{
    // A run-length repeat packet whose file ends right after its count byte,
    // true colour and colour-mapped.
    const Bytes tgaRepeat = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0x80};
    const Bytes tgaMappedRepeat = {0, 1, 9, 0, 0, 1, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 10, 20, 30, 0x80};
    // Colour map entries of 23 bits: three bytes each, no colour of that depth.
    const Bytes tgaMapOf23Bits = {0, 1, 1, 0, 0, 1, 0, 23, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 10, 20, 30, 0};
    // A StretchDIB record that claims 22 bytes, fewer than its fields take;
    // a whole bitmap follows it in the file.
    Bytes wmf = Wmf(false);
    const std::size_t record = 18 + 2 * 10; // header, then the window's origin and extent
    ASSERT_EQ(wmf[record + 4], 0x43);
    wmf[record] = 11;
    wmf[record + 1] = wmf[record + 2] = wmf[record + 3] = 0;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {{"tga repeat", tgaRepeat},
                 {"tga mapped repeat", tgaMappedRepeat},
                 {"tga map of 23 bits", tgaMapOf23Bits},
                 {"wmf short record", wmf}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.bytes);
    }
}

TEST(ImageSafety, DrawingsMakeOnlyWhatShowsWithinTheCallersLimits)
{
    // The picture drawn 32767 pixels square into a frame of 4 by 3: what
    // shows is the top-left corner of its first pixel, and nothing larger
    // than the frame is ever made.
    const Bytes pict = Pict(true, 32767, 32767);
    Bitmap32 bitmap;
    ImageInfo info;
    ASSERT_TRUE(DecodeImage(pict, DecodeLimits{12, 1}, bitmap, info));
    ASSERT_EQ(bitmap.Width(), 4);
    ASSERT_EQ(bitmap.Height(), 3);
    const auto corner = TrueColour(0, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* pixel = bitmap.Pixel(x, y);
            EXPECT_EQ((std::array<std::uint8_t, 3>{pixel[2], pixel[1], pixel[0]}), corner) << x << "," << y;
        }
    EXPECT_FALSE(DecodeImage(pict, DecodeLimits{11, 1}, bitmap, info)) << "the frame itself is beyond the limits";
}

// The seeds of the picture fuzzers pass their checks in the normal test run.
TEST(ImageFuzzCorpus, EveryInputPassesItsCheck)
{
    ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "image_decoders", &FuzzImageDecoders);
    ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "jpeg_stream", &FuzzJpegStream);
    ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "exif_block", &FuzzExifBlock);
}

namespace {

// Decodes through the program's readers within a budget of their own; the
// budget's peak is what the decode held at once, the libraries' memory too.
struct BudgetedDecode {
    bool decoded = false;
    Bitmap32 bitmap;
    std::size_t peak = 0;
    std::uint64_t cost = 0;
};

BudgetedDecode DecodeWithinBudget(const Bytes& bytes, std::size_t limit = platform::DecodeBudget::kDefaultLimit)
{
    BudgetedDecode result;
    platform::DecodeBudget budget(limit);
    result.cost = PeakMemoryGrowth([&] {
        const platform::DecodeBudget::Scope scope(budget);
        ImageInfo info;
        result.decoded = DecodeImage(bytes, DecodeLimits{}, result.bitmap, info);
    });
    result.peak = budget.Peak();
    return result;
}

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

} // namespace

// Every block of a JPEG frame costs its scan at least a bit: a frame of
// 4096 by 4096 (a 64 MiB bitmap, and as much again of coefficients) over a
// hundred bytes of tables and no data is refused from its header, in memory
// and as a stream, whatever its coding; the arithmetic decoder gives no
// warning of its own when the data ends.
TEST(ImageSafety, JpegFramesTheirDataCannotFillAreRefusedFromTheHeader)
{
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"arithmetic, no data", ArithmeticJpegWithoutData(4096, 3, false)},
        {"arithmetic progressive, no data", ArithmeticJpegWithoutData(4096, 3, true)},
        {"progressive, end-of-band runs only", ProgressiveJpegOfEndOfBandRuns(4096, 3)},
        {"header only", JpegHeaderOnly(4096)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BudgetedDecode decode = DecodeWithinBudget(c.bytes);
        EXPECT_FALSE(decode.decoded);
        EXPECT_LT(decode.peak, kMiB);
        EXPECT_LT(decode.cost, 8 * kMiB);
        MemoryStreamSource stream(c.bytes);
        CLiveJpegStreamDecoder streamed;
        ImageInfo info;
        Bitmap32 bitmap;
        EXPECT_TRUE(!streamed.Open(stream, info)
                    || streamed.GetImage(bitmap) == CLiveJpegStreamDecoder::Result::Failed);
    }
    // A frame its data covers decodes: a grey 256 square of the same kinds.
    EXPECT_TRUE(DecodeWithinBudget(ProgressiveJpegOfManyScans(256, 1)).decoded);
}

// A scan costs a pass over the picture's coefficients (and, in the viewer,
// a pass over the picture): a picture of more scans than any writer makes
// is refused, and one shown as it arrives shows a few passes, then the
// final picture.
TEST(ImageSafety, JpegScansAndTheirPassesAreBounded)
{
    const Bytes tooMany = ProgressiveJpegOfManyScans(64, 500);
    EXPECT_FALSE(DecodeWithinBudget(tooMany).decoded);
    {
        MemoryStreamSource stream(tooMany);
        CLiveJpegStreamDecoder decoder;
        ImageInfo info;
        Bitmap32 bitmap;
        ASSERT_TRUE(decoder.Open(stream, info));
        EXPECT_EQ(decoder.GetImage(bitmap), CLiveJpegStreamDecoder::Result::Failed);
    }
    const Bytes many = ProgressiveJpegOfManyScans(1024, 60);
    EXPECT_TRUE(DecodeWithinBudget(many).decoded);
    MemoryStreamSource stream(many);
    CLiveJpegStreamDecoder decoder;
    int passes = 0;
    int last = 0;
    decoder.SetProgressCallback([&](int rows, int) {
        if (rows < last || passes == 0)
            ++passes;
        last = rows;
        return 0;
    });
    ImageInfo info;
    Bitmap32 bitmap;
    ASSERT_TRUE(decoder.Open(stream, info));
    EXPECT_EQ(decoder.GetImage(bitmap), CLiveJpegStreamDecoder::Result::Ok);
    EXPECT_EQ(bitmap.Height(), 1024);
    EXPECT_GE(passes, 2);
    EXPECT_LE(passes, 8);
}

// An interlaced picture's first pass writes one row in eight, a pixel in
// eight of it: a picture whose data ends there costs those rows' pages, not
// the whole picture's (a huge page under each scattered write); whose data
// cannot even inflate to its rows is refused from the header.
TEST(ImageSafety, InterlacedPngCutAfterItsFirstPassCostsWhatItWrote)
{
    for (const bool incompressible : {false, true}) {
        SCOPED_TRACE(incompressible);
        const BudgetedDecode decode = DecodeWithinBudget(PngOfFirstPassOnly(4096, incompressible));
        EXPECT_FALSE(decode.decoded);
        EXPECT_TRUE(decode.bitmap.IsEmpty());
        EXPECT_LT(decode.cost, 20 * kMiB); // a 64 MiB picture, of which every eighth row is written
        EXPECT_LT(decode.peak, incompressible ? 65 * kMiB : kMiB);
    }
}

// A drawing's frame is a number in its header: a frame of 8192 by 8192 (a
// 256 MiB canvas) is drawn at 2048 on its longer side, and what the file
// draws is drawn scaled with it. Each picture drawn costs a resample of
// what shows: a few bytes a record stretch no more than a few canvases.
TEST(ImageSafety, DrawingsOfHugeFramesAreDrawnAtABoundedSize)
{
    const struct {
        const char* name;
        Bytes bytes;
        bool drawsPixel;
    } cases[] = {
        {"wmf of no records", WmfFrameOnly(8192), false},
        {"emf of no records", EmfStretchedPixel(8192, 0), false},
        {"emf of a pixel stretched over the frame", EmfStretchedPixel(8192, 1), true},
        {"pict of no drawing", PictFrameOnly(8192), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageInfo header;
        ASSERT_TRUE(ReadImageInfo(c.bytes, header));
        EXPECT_EQ(header.width, 2048);
        EXPECT_EQ(header.height, 2048);
        const BudgetedDecode decode = DecodeWithinBudget(c.bytes);
        ASSERT_TRUE(decode.decoded);
        EXPECT_EQ(decode.bitmap.Width(), 2048);
        EXPECT_EQ(decode.bitmap.Height(), 2048);
        EXPECT_LT(decode.peak, 18 * kMiB); // the canvas and a band
        const std::uint8_t* pixel = decode.bitmap.Pixel(2000, 100);
        const std::array<std::uint8_t, 3> drawn{pixel[2], pixel[1], pixel[0]};
        const std::array<std::uint8_t, 3> expected =
            c.drawsPixel ? std::array<std::uint8_t, 3>{kStretchedPixel[0], kStretchedPixel[1], kStretchedPixel[2]}
                         : std::array<std::uint8_t, 3>{255, 255, 255};
        EXPECT_EQ(drawn, expected);
    }
    EXPECT_TRUE(DecodeWithinBudget(EmfStretchedPixel(8192, 4)).decoded);
    EXPECT_FALSE(DecodeWithinBudget(EmfStretchedPixel(8192, 5)).decoded);
}

// Run-length data of garbage under a 4096 by 4096 header: refused where the
// data is shorter than the runs need, else refused at the first row it
// cannot fill, having written nothing of the picture before.
TEST(ImageSafety, RunLengthGarbageCostsNoPictureBeforeItsRows)
{
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"tga of one-pixel packets", TgaRunsOfOnePixel(4096)},
        {"psd of no-op runs", PsdOfNoOpRuns(4096)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BudgetedDecode decode = DecodeWithinBudget(c.bytes);
        EXPECT_FALSE(decode.decoded);
        // The picture would cost 64 MiB; the sanitizers' own bookkeeping
        // takes a few.
        EXPECT_LT(decode.cost, 16 * kMiB);
    }
}

// Strips that share one stream make no more data: the picture the strips
// claim must be within what the bytes they cover can inflate to.
TEST(ImageSafety, TiffStripsSharingTheirDataAreRefused)
{
    const Bytes shared = TiffOfSharedStrips(2048);
    ASSERT_LT(shared.size(), 8000U);
    const BudgetedDecode decode = DecodeWithinBudget(shared);
    EXPECT_FALSE(decode.decoded);
    EXPECT_LT(decode.peak, kMiB);
}

// Every reader takes its pictures and buffers (the libraries' own too) from
// the budget it is given, and fails where the budget cannot hold them.
TEST(ImageSafety, DecodesKeepTheBudgetTheyAreGiven)
{
    Bitmap32 photo;
    ASSERT_TRUE(photo.Create(1024, 768));
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            photo.Pixel(x, y)[1] = static_cast<std::uint8_t>(x ^ y);
    const auto encoded = [&](bool progressive) {
        CLiveJpegEncoder encoder;
        encoder.SetProgressive(progressive);
        std::size_t size = 0;
        const MallocBytes bytes = encoder.Encode(photo, size);
        return Bytes(bytes.get(), bytes.get() + size);
    };
    std::size_t pngSize = 0;
    const MallocBytes png = PngEncoder().Encode(photo, pngSize);
    const std::size_t bitmapBytes = 1024 * 768 * 4;
    const struct {
        const char* name;
        Bytes bytes;
        std::size_t atLeast; // besides the bitmap
    } cases[] = {
        {"baseline jpeg", encoded(false), 0},
        {"progressive jpeg", encoded(true), 1024 * 768 * 3}, // the coefficients of 4:2:0, 3 bytes a pixel
        {"png", Bytes(png.get(), png.get() + pngSize), 32 * 1024}, // the inflate window at least
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BudgetedDecode roomy = DecodeWithinBudget(c.bytes, 64 * kMiB);
        ASSERT_TRUE(roomy.decoded);
        EXPECT_GE(roomy.peak, bitmapBytes + c.atLeast);
        EXPECT_FALSE(DecodeWithinBudget(c.bytes, roomy.peak - 1).decoded);
        EXPECT_TRUE(DecodeWithinBudget(c.bytes, roomy.peak).decoded);
    }
}

// Every hostile file through the picture readers, by sniffing at the
// program's cap, and the JPEG ones through the stream decoder in pieces of
// 256 bytes, each in a process of its own within the budget.
TEST(HostileFiles, StayWithinTheBudgetOnThePictureReaders)
{
    using tulk::test::HostileRoad;
    tulk::test::ExpectHostileFilesWithinBudget(
        {HostileRoad{"picture readers", std::string(1, '\x00'), tulk::test::kHostilePictures, &FuzzImageDecoders},
         HostileRoad{"stream decoder", "\xff", {".jpg"}, &FuzzJpegStream}});
}
