#include "platform/image/ExifReader.h"
#include "platform/image/JpegDecoder.h"
#include "platform/image/LiveJpegEncoder.h"
#include "tests/platform/image/PictureFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include <cstdio>
#include <malloc.h>

#include <jpeglib.h>

using namespace tulk::test;

namespace {

// A frame segment of 16 x 16 in three components.
const Bytes kPlantedFrame = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03,
                             0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};

// The JPEG with `inserted` put right after its start marker.
Bytes AfterStart(const Bytes& jpeg, const Bytes& inserted)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), inserted.begin(), inserted.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A marker without a length, then two bytes that a reader taking a length
// after it skips by (10), landing on the planted frame inside a comment
// that the library skips whole.
Bytes MarkerHidingAFrame(std::uint8_t marker)
{
    Bytes hiding = {0xFF, marker, 0x00, 0x0A, 0xFF, 0xFE, 0x00, static_cast<std::uint8_t>(2 + 4 + kPlantedFrame.size()),
                    't', 'u', 'l', 'k'};
    hiding.insert(hiding.end(), kPlantedFrame.begin(), kPlantedFrame.end());
    return hiding;
}

} // namespace

// The quick size read guards pictures from other members before they are
// decoded: it finds the frame the library decodes, walking the markers as
// the library does, and fails where the library's header read fails.
TEST(JpegCodec, TheQuickSizeReadFindsTheFrameTheLibraryDecodes)
{
    const Bytes jpeg = EncodeJpeg(CLiveJpegEncoder(), Gradient(300, 200));
    const struct {
        const char* name;
        Bytes bytes;
    } read[] = {
        {"plain", jpeg},
        {"TEM, which has no length", AfterStart(jpeg, MarkerHidingAFrame(0x01))},
        {"RST3, which has no length", AfterStart(jpeg, MarkerHidingAFrame(0xD3))},
        {"stray bytes before a marker", AfterStart(jpeg, {0x00, 0x0A, 0x11})},
        {"fill bytes and a stuffed zero", AfterStart(jpeg, {0xFF, 0x00, 0xFF, 0xFF})},
        {"an application segment of length 0", AfterStart(jpeg, {0xFF, 0xE5, 0x00, 0x00})},
    };
    for (const auto& c : read) {
        SCOPED_TRACE(c.name);
        ImageInfo header;
        ASSERT_TRUE(JpegDecoder().ReadInfo(c.bytes, header));
        EXPECT_EQ(header.width, 300);
        EXPECT_EQ(header.height, 200);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(ReadJpegFrameSize(c.bytes.data(), c.bytes.size(), width, height));
        EXPECT_EQ(width, 300);
        EXPECT_EQ(height, 200);
    }
    const struct {
        const char* name;
        Bytes bytes;
    } refused[] = {
        {"a second start", AfterStart(jpeg, {0xFF, 0xD8})},
        {"an unknown marker", AfterStart(jpeg, {0xFF, 0x02, 0x00, 0x02})},
        {"a scan before the frame", AfterStart(jpeg, {0xFF, 0xDA, 0x00, 0x02})},
        {"a lossless frame", AfterStart(jpeg, {0xFF, 0xC3, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00})},
        {"the end before the frame", AfterStart(jpeg, {0xFF, 0xD9})},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ImageInfo header;
        EXPECT_FALSE(JpegDecoder().ReadInfo(c.bytes, header));
        int width = 0;
        int height = 0;
        EXPECT_FALSE(ReadJpegFrameSize(c.bytes.data(), c.bytes.size(), width, height));
    }
}

TEST(JpegCodec, DecodesReducedInTheDct)
{
    const Bytes jpeg = EncodeJpeg(CLiveJpegEncoder(), Gradient(800, 600));
    for (const auto& [denominator, width, height] : {std::tuple{1, 800, 600}, std::tuple{2, 400, 300},
                                                      std::tuple{4, 200, 150}, std::tuple{8, 100, 75}}) {
        Bitmap32 bitmap;
        ImageInfo info;
        ASSERT_TRUE(JpegDecoder().Decode(jpeg, DecodeLimits{Bitmap32::kMaxPixels, denominator}, bitmap, info));
        EXPECT_EQ(info.width, 800); // the header's size
        EXPECT_EQ(bitmap.Width(), width);
        EXPECT_EQ(bitmap.Height(), height);
    }
}

TEST(JpegCodec, ProgressiveAndBaselineDecodeAlike)
{
    const Bitmap32 source = Gradient(64, 48);
    CLiveJpegEncoder baseline;
    baseline.SetQuality(90);
    CLiveJpegEncoder progressive = baseline;
    progressive.SetProgressive(true);
    progressive.SetOptimizeCoding(true);
    const Bytes plain = EncodeJpeg(baseline, source);
    const Bytes scans = EncodeJpeg(progressive, source);
    const auto hasMarker = [](const Bytes& bytes, std::uint8_t marker) {
        for (std::size_t at = 0; at + 1 < bytes.size(); ++at)
            if (bytes[at] == 0xFF && bytes[at + 1] == marker)
                return true;
        return false;
    };
    EXPECT_TRUE(hasMarker(plain, 0xC0));
    EXPECT_TRUE(hasMarker(scans, 0xC2));
    Bitmap32 a;
    Bitmap32 b;
    ImageInfo info;
    ASSERT_TRUE(JpegDecoder().Decode(plain, DecodeLimits{}, a, info));
    ASSERT_TRUE(JpegDecoder().Decode(scans, DecodeLimits{}, b, info));
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(a.Height(), b.Height());
    for (std::size_t i = 0; i < a.Bits().size(); ++i)
        ASSERT_NEAR(a.Bits()[i], b.Bits()[i], 3) << i;
}

// The cache's copy is encoded while another thread still writes the rows
// below: the encoder reads only rows it was told are ready, gives the same
// bytes as from the whole bitmap, and fails when the rows stop coming.
TEST(JpegCodec, RowsEncodedAsTheyBecomeReady)
{
    const Bitmap32 source = Gradient(80, 100);
    CLiveJpegEncoder encoder;
    const Bytes whole = EncodeJpeg(encoder, source);

    std::vector<int> wanted;
    int ready = 0;
    std::size_t size = 0;
    const MallocBytes streamed = encoder.Encode(source, size, [&](int rows) {
        wanted.push_back(rows);
        ready = std::min(ready + 7, 100); // not a whole block at a time
        return ready;
    });
    ASSERT_TRUE(streamed);
    EXPECT_EQ(Bytes(streamed.get(), streamed.get() + size), whole);
    ASSERT_FALSE(wanted.empty());
    EXPECT_LE(*std::max_element(wanted.begin(), wanted.end()), 100);

    const MallocBytes cut = encoder.Encode(source, size, [](int rows) { return rows > 40 ? 40 : rows; });
    EXPECT_FALSE(cut);
    EXPECT_EQ(size, 0U);
}

// Encoded pictures stay in memory for the whole run (the image cache keeps
// thumbnails by the thousand), so the block handed over holds the picture's
// bytes and not the encoder's first 36 KiB block around them.
TEST(JpegCodec, TheBlockHandedOverIsTrimmedToThePicture)
{
    for (const int side : {16, 96, 900}) {
        CLiveJpegEncoder encoder;
        encoder.SetQuality(85);
        std::size_t size = 0;
        const MallocBytes bytes = encoder.Encode(Gradient(side, side), size);
        ASSERT_TRUE(bytes) << side;
        ASSERT_GT(size, 0U) << side;
        // The allocator rounds a block up by a word or two, never by a page.
        EXPECT_LT(malloc_usable_size(bytes.get()), size + 64) << side;
        Bitmap32 decoded;
        ImageInfo info;
        const std::span<const std::uint8_t> picture(bytes.get(), size);
        ASSERT_TRUE(JpegDecoder().Decode(picture, DecodeLimits{}, decoded, info));
        EXPECT_EQ(decoded.Width(), side);
    }
}

TEST(JpegCodec, DensityAndExifTravelThroughTheHeader)
{
    CLiveJpegEncoder encoder;
    encoder.SetDensity(300);
    encoder.SetExif(ExifBlock("2024:05:06 07:08:09", "2023:01:02 03:04:05"));
    ImageInfo info;
    ASSERT_TRUE(JpegDecoder().ReadInfo(EncodeJpeg(encoder, Gradient(16, 16)), info));
    EXPECT_EQ(info.resolutionX, 300);
    EXPECT_EQ(info.resolutionY, 300);
    ExifReader exif;
    ASSERT_TRUE(exif.Load(info.exif));
    EXPECT_EQ(exif.DateTimeDigitized(), "2024:05:06 07:08:09");
    EXPECT_EQ(exif.DateTimeOriginal(), "2023:01:02 03:04:05");

    encoder.SetExif(ExifBlock(nullptr, "2023:01:02 03:04:05"));
    ASSERT_TRUE(JpegDecoder().ReadInfo(EncodeJpeg(encoder, Gradient(16, 16)), info));
    ASSERT_TRUE(exif.Load(info.exif));
    EXPECT_EQ(exif.DateTimeDigitized(), "");
    EXPECT_EQ(exif.DateTimeOriginal(), "2023:01:02 03:04:05");

    ASSERT_TRUE(JpegDecoder().ReadInfo(EncodeJpeg(CLiveJpegEncoder(), Gradient(16, 16)), info));
    EXPECT_TRUE(info.exif.empty());
    EXPECT_FALSE(exif.Load(info.exif));
    EXPECT_EQ(info.resolutionX, 0);
}

TEST(JpegCodec, GreyPicturesFillEveryColourByte)
{
    // The library's own writer makes the one-channel picture our encoder never writes.
    jpeg_error_mgr error{};
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::uint8_t row[8];
    for (int i = 0; i < 8; ++i)
        row[i] = static_cast<std::uint8_t>(i * 30);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows = row;
        (void)jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const Bytes grey(out, out + size);
    std::free(out);

    Bitmap32 decoded;
    ImageInfo header;
    ASSERT_TRUE(JpegDecoder().Decode(grey, DecodeLimits{}, decoded, header));
    EXPECT_TRUE(header.grayscale);
    for (int x = 0; x < 8; ++x) {
        const std::uint8_t* const pixel = decoded.Pixel(x, 3);
        EXPECT_EQ(pixel[0], pixel[1]);
        EXPECT_EQ(pixel[1], pixel[2]);
        EXPECT_EQ(pixel[3], 255);
    }
    EXPECT_FALSE(JpegDecoder().Decode(Bytes{}, DecodeLimits{}, decoded, header));
    EXPECT_TRUE(decoded.IsEmpty());
}
