/*
 * Checks the helpers that answer questions about picture files: size and type code, whether they
 * open, whether they meet a size class, and which date they carry. The fixture's tests write their
 * pictures into a temporary folder, from ready-made bytes or through the JPEG encoder, and pass
 * the path on. The last test works on plain numbers and checks how degrees become quarter turns.
 */
#include "imaging/LiveImageDecoder.h"
#include "imaging/PictureFiles.h"
#include "platform/image/LiveJpegEncoder.h"
#include "tests/imaging/TestJpeg.h"
#include "tests/platform/image/PictureFixtures.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tulk::test;

namespace {

class PictureFilesTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = (m_folder.path() / name).string();
        // The temporary stream closes at the end of the statement, so the returned path can go
        // straight into the call under test.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Either date may be null. With both null no EXIF block is set, which gives a picture without
    // a date.
    std::string JpegWithExif(const std::string& name, int width, int height, const char* digitized,
                             const char* original)
    {
        Bitmap32 bitmap;
        EXPECT_TRUE(bitmap.Create(width, height));
        CLiveJpegEncoder encoder;
        if (digitized || original)
            encoder.SetExif(ExifBlock(digitized, original));
        std::size_t size = 0;
        const MallocBytes bytes = encoder.Encode(bitmap, size);
        return Write(name, Bytes(bytes.get(), bytes.get() + size));
    }

    TempHome m_folder{false};
};

} // namespace

TEST_F(PictureFilesTest, DimensionsComeFromTheDecoderWithinTheBound)
{
    // The capitals matter: CanOpenImage below must accept the extension in this form too.
    const std::filesystem::path photo = m_folder.path() / "photo.JPEG";
    WriteTestJpeg(photo, 4000, 3000);
    int width = 0;
    int height = 0;
    int typeCode = 0;
    ASSERT_TRUE(GetImageDimensionsFull(photo.string(), width, height, typeCode));
    EXPECT_EQ(width, 4000);
    EXPECT_EQ(height, 3000);
    EXPECT_EQ(typeCode, 5);
    // The size reported is the decoded one, not the file's: an eighth of 4000 by 3000 is 500 by
    // 375, and both sides are still above 300.
    ASSERT_TRUE(GetImageDimensions(photo.string(), width, height, typeCode, 300)); // opened at an eighth
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 375);
    EXPECT_TRUE(CanOpenImage(photo.string()));

    const std::string bitmap = Write("picture.bmp", Bmp24BottomUp());
    ASSERT_TRUE(GetImageDimensionsFull(bitmap, width, height, typeCode));
    EXPECT_EQ(typeCode, 1);
    EXPECT_EQ(width, 4);
    // A picture under a name of another type still opens: content decides.
    EXPECT_TRUE(CanOpenImage(Write("really-a-bmp.png", Bmp24BottomUp())));
    // Not a supported name, or not a picture.
    EXPECT_FALSE(CanOpenImage(Write("picture.gif", Bmp24BottomUp())));
    // Here the name is accepted and the content fails, the reverse of the GIF case above, where a
    // good bitmap is refused for its name.
    EXPECT_FALSE(CanOpenImage(Write("text.jpg", Bytes{'h', 'i'})));
    EXPECT_FALSE(CanOpenImage((m_folder.path() / "missing.jpg").string()));
}

TEST_F(PictureFilesTest, ProbingReadsTheHeaderOfEveryFormat)
{
    for (const auto& [name, bytes] : {std::pair{"a.bmp", Bmp24BottomUp()}, std::pair{"a.tif", Tiff(false)},
                                      std::pair{"a.psd", Psd(true)}}) {
        // Reset for each format, so a probe that sets nothing cannot pass on the values of the one
        // before.
        int width = 0;
        int height = 0;
        ASSERT_TRUE(CLiveImageDecoder().ProbeImageFile(Write(name, bytes), width, height)) << name;
        EXPECT_EQ(width, 4);
        EXPECT_EQ(height, 3);
    }
}

TEST_F(PictureFilesTest, SizeClassesAndDates)
{
    // Class 1 accepts exactly 640 by 480 and refuses one column less. Classes 0 and 7 accept even
    // a single pixel.
    EXPECT_FALSE(IsLargeEnough(1, 639, 480));
    EXPECT_TRUE(IsLargeEnough(1, 640, 480));
    EXPECT_FALSE(IsLargeEnough(2, 799, 600));
    EXPECT_TRUE(IsLargeEnough(3, 1000, 1000));
    EXPECT_TRUE(IsLargeEnough(0, 1, 1));
    EXPECT_TRUE(IsLargeEnough(7, 1, 1));

    std::string date = "stale";
    int width = 0;
    int height = 0;
    // With both dates present the digitized one wins; the next picture has only the original date,
    // which is then used.
    const std::string both = JpegWithExif("both.jpg", 640, 480, "2024:05:06 07:08:09", "2023:01:02 03:04:05");
    ASSERT_TRUE(GetImageSizeAndDate(1, both, date, width, height));
    EXPECT_EQ(date, "2024:05:06 07:08:09");
    EXPECT_EQ(width, 640);
    const std::string original = JpegWithExif("original.jpg", 64, 48, nullptr, "2023:01:02 03:04:05");
    // Class 0, because 64 by 48 would fail class 1, as the later call shows.
    ASSERT_TRUE(GetImageSizeAndDate(0, original, date, width, height));
    EXPECT_EQ(date, "2023:01:02 03:04:05");
    EXPECT_FALSE(GetImageSizeAndDate(1, original, date, width, height)); // too small
    EXPECT_EQ(width, 64); // left as the call before set it
    // date still holds the 2023 value here, so the empty result proves that it is cleared.
    ASSERT_TRUE(GetImageSizeAndDate(0, JpegWithExif("none.jpg", 8, 8, nullptr, nullptr), date, width, height));
    EXPECT_EQ(date, "");
}

TEST(PictureFiles, RotationsAsQuarterTurns)
{
    // Whole turns are taken off first: 450 counts as 90, one quarter, and -90 as 270, three. 0 and
    // 360 leave nothing to turn and are answered with false, like 45.
    const struct {
        int degrees;
        bool known;
        int quarters;
    } cases[] = {{90, true, 1}, {180, true, 2}, {270, true, 3}, {-90, true, 3}, {450, true, 1},
                 {0, false, 0}, {45, false, 0}, {360, false, 0}};
    for (const auto& c : cases) {
        int quarters = 0;
        EXPECT_EQ(RotationToQuarterTurns(c.degrees, quarters), c.known) << c.degrees;
        if (c.known) {
            EXPECT_EQ(quarters, c.quarters) << c.degrees;
        }
    }
}
