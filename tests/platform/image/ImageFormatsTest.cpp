/*
 * Runs the image readers over one small picture written in many formats. The kFormats table drives
 * three tests: each fixture is sniffed and decoded, then cut short, then damaged byte by byte. PNG
 * and JPEG rows come from the project's own encoders, so they check a round trip rather than a
 * fixed file. The remaining tests cover signatures alone, PNG alpha and reading from disk. A
 * decode that fails must leave its bitmap empty, and the cut and damage loops check this each
 * time.
 */
#include "platform/image/ImageDecoder.h"
#include "platform/image/ImageSource.h"
#include "platform/image/ImageType.h"
#include "platform/image/JpegDecoder.h"
#include "platform/image/LiveJpegEncoder.h"
#include "platform/image/PngEncoder.h"
#include "tests/platform/image/PictureFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

using namespace tulk::test;

namespace {

struct FormatCase {
    const char* name;
    // A function rather than the bytes, so a fixture is made when a test asks for it and the
    // encoders do not run while the table is initialised.
    std::function<Bytes()> write;
    ImageType type;
    bool palette;   // the palette picture rather than the true-colour one
    bool greyOfRed; // a grey picture of the red channel
    int tolerance;  // per channel: lossy formats differ a little
};

// A wrong size ends the check here, before any pixel outside the bitmap is touched; the calling
// test goes on. Alpha is not compared.
void ExpectPicture(const Bitmap32& bitmap, const FormatCase& c)
{
    ASSERT_EQ(bitmap.Width(), 4);
    ASSERT_EQ(bitmap.Height(), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            auto rgb = c.palette ? kPalette[static_cast<std::size_t>(PaletteIndex(x, y))] : TrueColour(x, y);
            // The grey fixture carries red alone, so all three channels must equal it.
            if (c.greyOfRed)
                rgb = {rgb[0], rgb[0], rgb[0]};
            const std::uint8_t* const pixel = bitmap.Pixel(x, y);
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_NEAR(pixel[2], rgb[0], c.tolerance);
            EXPECT_NEAR(pixel[1], rgb[1], c.tolerance);
            EXPECT_NEAR(pixel[0], rgb[2], c.tolerance);
        }
    }
}

// Copies the encoder's buffer into Bytes and lets go of the original on return. A size of zero
// gives empty Bytes, which the decoding test rejects.
Bytes Encoded(MallocBytes bytes, std::size_t size)
{
    return Bytes(bytes.get(), bytes.get() + size);
}

Bytes PngOf(bool palette)
{
    std::size_t size = 0;
    // Encode reports the length through size, so size is read only after the call.
    MallocBytes bytes = PngEncoder().Encode(TestBitmap(palette), size);
    return Encoded(std::move(bytes), size);
}

Bytes JpegOf()
{
    CLiveJpegEncoder encoder;
    encoder.SetQuality(100);
    std::size_t size = 0;
    MallocBytes bytes = encoder.Encode(TestBitmap(false), size);
    return Encoded(std::move(bytes), size);
}

// A new format needs just a row here to join the sniffing, cutting and damage tests. Tolerance
// stays 0 for lossless formats.
const FormatCase kFormats[] = {
    {"bmp 24 bottom-up", Bmp24BottomUp, ImageType::Bmp, false, false, 0},
    {"bmp 8 palette top-down", Bmp8PaletteTopDown, ImageType::Bmp, true, false, 0},
    {"bmp 32 bit fields", Bmp32BitFieldsWithAlpha, ImageType::Bmp, false, false, 0},
    {"tga 24", Tga24BottomUp, ImageType::Tga, false, false, 0},
    {"tga 32 rle", Tga32RleTopDown, ImageType::Tga, false, false, 0},
    {"pgm raw", [] { return PnmRaw(true); }, ImageType::Pgm, false, true, 0},
    {"ppm raw", [] { return PnmRaw(false); }, ImageType::Ppm, false, false, 0},
    {"ppm ascii", PpmAscii, ImageType::Ppm, false, false, 0},
    {"pcx 24", Pcx24, ImageType::Pcx, false, false, 0},
    {"pcx 8 palette", Pcx8Palette, ImageType::Pcx, true, false, 0},
    {"psd raw", [] { return Psd(false); }, ImageType::Psd, false, false, 0},
    {"psd packbits", [] { return Psd(true); }, ImageType::Psd, false, false, 0},
    {"sgi verbatim", [] { return Sgi(false); }, ImageType::Sgi, false, false, 0},
    {"sgi rle", [] { return Sgi(true); }, ImageType::Sgi, false, false, 0},
    {"iff 24 planes", Iff24Planes, ImageType::Iff, false, false, 0},
    {"iff chunky", IffChunky8, ImageType::Iff, true, false, 0},
    {"pict direct packed", [] { return Pict(true); }, ImageType::Pict, false, false, 0},
    {"pict indexed", [] { return Pict(false); }, ImageType::Pict, true, false, 0},
    {"wmf placeable", [] { return Wmf(true); }, ImageType::Wmf, false, false, 0},
    {"wmf", [] { return Wmf(false); }, ImageType::Wmf, false, false, 0},
    {"emf", Emf, ImageType::Emf, false, false, 0},
    {"tiff", [] { return Tiff(false); }, ImageType::Tiff, false, false, 0},
    {"tiff with alpha", [] { return Tiff(true); }, ImageType::Tiff, false, false, 0},
    {"png", [] { return PngOf(false); }, ImageType::Png, false, false, 0},
    {"jpeg", JpegOf, ImageType::Jpeg, false, false, 50}, // colour is subsampled
};

} // namespace

TEST(ImageFormats, EveryBuiltInFormatIsSniffedAndDecoded)
{
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.write();
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(SniffImageType(bytes), c.type);
        ImageInfo header;
        // The header is read on its own first, as a caller would to learn the size before
        // decoding.
        ASSERT_TRUE(ReadImageInfo(bytes, header));
        EXPECT_EQ(header.width, 4);
        EXPECT_EQ(header.height, 3);
        Bitmap32 bitmap;
        ImageInfo info;
        ASSERT_TRUE(DecodeImage(bytes, DecodeLimits{}, bitmap, info));
        EXPECT_EQ(info.type, c.type);
        ExpectPicture(bitmap, c);
    }
}

TEST(ImageFormats, CutFilesFailWithoutReadingPastTheirEnd)
{
    // Every prefix of every fixture either decodes or fails; run under the
    // address sanitizer this proves no reader overruns its bytes.
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.write();
        // The step widens with the length: each length from 0 to 16 is tried, then every second
        // one, and around 1,600 about every hundredth. Long fixtures stay quick while the headers
        // are covered closely.
        for (std::size_t length = 0; length < bytes.size(); length += 1 + length / 16) {
            // A copy of exactly this length, so the sanitizer sees a read past the cut; a view
            // into the full bytes would hide it.
            const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
            Bitmap32 bitmap;
            ImageInfo info;
            if (!DecodeImage(cut, DecodeLimits{}, bitmap, info)) {
                EXPECT_TRUE(bitmap.IsEmpty());
            }
        }
    }
}

TEST(ImageFormats, DamagedFilesDecodeOrFailWithoutHarm)
{
    // Every byte of every fixture set to 0x00, 0x7F and 0xFF in turn: sizes,
    // counts and offsets go wild. Under the address sanitizer this proves the
    // readers check what they read.
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.write();
        // The first 65 bytes are each tried, then the step grows: at 640 it is 11.
        for (std::size_t at = 0; at < bytes.size(); at += 1 + at / 64) {
            for (const std::uint8_t value : {0x00, 0x7F, 0xFF}) {
                // A fresh copy each time, so one damaged byte never adds to another. Where the
                // byte already had this value the file is simply intact.
                Bytes damaged = bytes;
                damaged[at] = value;
                Bitmap32 bitmap;
                ImageInfo info;
                if (!DecodeImage(damaged, DecodeLimits{1 << 20, 1}, bitmap, info)) {
                    EXPECT_TRUE(bitmap.IsEmpty());
                }
            }
        }
    }
}

TEST(ImageFormats, SniffingGoesByContentNotName)
{
    // A signature is enough here, no picture need follow. TIFF is known in both byte orders, and
    // empty input must give Unknown rather than a read of its first byte.
    const struct {
        Bytes bytes;
        ImageType type;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, ImageType::Jpeg},
        {{0xFF, 0xD8, 0x00, 0x00}, ImageType::Unknown}, // not the JPEG start
        {{'I', 'I', 42, 0}, ImageType::Tiff},
        {{'M', 'M', 0, 42}, ImageType::Tiff},
        {{'G', 'I', 'F', '8', '9', 'a'}, ImageType::Unknown}, // left to the plug-ins
        {{}, ImageType::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SniffImageType(c.bytes), c.type);
}

TEST(ImageFormats, PngKeepsAlphaExactlyAtEveryCompressionLevel)
{
    Bitmap32 source = TestBitmap(false);
    source.SetHasAlpha(true);
    // A fully transparent pixel still has a colour. The whole of Bits() is compared below, so an
    // encoder that cleared that colour would fail.
    source.Pixel(1, 1)[3] = 0;
    source.Pixel(2, 1)[3] = 128;
    std::size_t sizes[2] = {};
    const int levels[2] = {PngEncoder::kDefaultLevel, 0};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(levels[i]);
        const MallocBytes png = PngEncoder().Encode(source, sizes[i], levels[i]);
        ASSERT_TRUE(png);
        Bitmap32 decoded;
        ImageInfo info;
        ASSERT_TRUE(DecodeImage(std::span(png.get(), sizes[i]), DecodeLimits{}, decoded, info));
        EXPECT_TRUE(decoded.HasAlpha());
        EXPECT_TRUE(std::ranges::equal(decoded.Bits(), source.Bits()));
    }
    // Level 0 stores the rows as they are: never smaller than packed ones.
    EXPECT_GT(sizes[1], sizes[0]);
}

TEST(ImageFormats, SourcesReadFiles)
{
    const Bytes bytes = Bmp24BottomUp();
    // A UTF-8 name reaches the file as it is.
    const std::string path =
        ::testing::TempDir() + "/bild-\xC3\xA4\xC3\xB6-" + std::to_string(::getpid()) + ".bmp";
    std::FILE* const file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing writes out what is still buffered, so the file has its full length before it is
    // read.
    std::fclose(file);
    ImageSource source;
    ASSERT_TRUE(source.ReadFile(path));
    EXPECT_EQ(source.Bytes().size(), bytes.size());
    // The file stays open for a decode worker to read in place of a copy.
    EXPECT_GE(source.File(), 0);
    EXPECT_FALSE(source.ReadFile(path, bytes.size() - 1)); // longer than allowed
    // A refused read also drops the file opened by the successful one before it.
    EXPECT_EQ(source.File(), -1);
    EXPECT_FALSE(source.ReadFile(path + ".missing"));
    // A pipe named like a picture is no picture, and nothing waits on it.
    const std::string pipe = path + ".bmp";
    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
    // reader that opened it plainly would hang the test rather than fail it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(source.ReadFile(pipe));
    std::remove(pipe.c_str());
    std::remove(path.c_str());
}
