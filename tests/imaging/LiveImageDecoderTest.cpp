#include "imaging/JpegCodec.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "tests/imaging/TestJpeg.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

using namespace tulk::test;

namespace {

class LiveImageDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { WriteTestJpeg(m_picture, 800, 600); }

    std::unique_ptr<CLiveImageObject> Decode(int maxWidth, int maxHeight, int rotation = 0, int quality = 85,
                                             const std::string& transformation = CLiveImageDecoder::kNoTransformation)
    {
        return CLiveImageDecoder().DecodeToJpeg(m_picture.string(), transformation, maxWidth, maxHeight, 0,
                                                quality, rotation, 0);
    }

    // The image's pixels as the codec reads them back.
    static Raster32 Pixels(const CLiveImageObject& image, const std::filesystem::path& scratch)
    {
        std::ofstream(scratch, std::ios::binary)
            .write(static_cast<const char*>(image.GetData()), static_cast<std::streamsize>(image.GetSize()));
        Raster32 raster;
        PictureSize fitted;
        EXPECT_TRUE(DecodeJpegFile(scratch.string(), -1, -1, raster, fitted));
        return raster;
    }

    static bool IsRed(const Raster32& raster, int x, int y)
    {
        const std::uint8_t* const pixel = &raster.bits[raster.Offset(x, y)];
        return pixel[2] > 200 && pixel[0] < 60;
    }

    TempHome m_folder{false};
    const std::filesystem::path m_picture = m_folder.path() / "picture.jpg";
};

TEST_F(LiveImageDecoderTest, DecodesAtTheSmallestDctScaleThatCoversTheFit)
{
    struct Case {
        int maxWidth, maxHeight;
        int decodedWidth, decodedHeight; // the DCT-scaled raster
        int width, height;               // the image made
    };
    const Case cases[] = {
        {96, 96, 100, 75, 96, 72},    // an eighth covers 96 by 72
        {100, 100, 100, 75, 100, 75}, // exactly an eighth: no reduction after it
        {120, 120, 200, 150, 120, 90}, // an eighth is too small, a quarter is not
        {300, 300, 400, 300, 300, 225},
        {401, 1000, 800, 600, 401, 301},
        {-1, -1, 800, 600, 800, 600}, // original size
        {2000, 2000, 800, 600, 800, 600}, // never enlarged
        {-1, 60, 100, 75, 80, 60},    // one side bounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxWidth) + " by " + std::to_string(c.maxHeight));
        Raster32 raster;
        PictureSize fitted;
        ASSERT_TRUE(DecodeJpegFile(m_picture.string(), c.maxWidth, c.maxHeight, raster, fitted));
        EXPECT_EQ(raster.width, c.decodedWidth);
        EXPECT_EQ(raster.height, c.decodedHeight);
        const auto image = Decode(c.maxWidth, c.maxHeight);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
    }
}

TEST_F(LiveImageDecoderTest, TurnsThePictureAndFitsTheTurnedOne)
{
    // Red on the left: a quarter turn clockwise puts it on top, half a turn
    // on the right, three quarters at the bottom.
    struct Case {
        int rotation;
        int width, height;
        int redX, redY, blueX, blueY;
    };
    const Case cases[] = {
        {0, 96, 72, 10, 36, 85, 36},
        {90, 72, 96, 36, 10, 36, 85},
        {180, 96, 72, 85, 36, 10, 36},
        {270, 72, 96, 36, 85, 36, 10},
        {-90, 72, 96, 36, 85, 36, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const auto image = Decode(96, 96, c.rotation);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
        const Raster32 pixels = Pixels(*image, m_folder.path() / "turned.jpg");
        ASSERT_EQ(pixels.width, c.width);
        EXPECT_TRUE(IsRed(pixels, c.redX, c.redY));
        EXPECT_FALSE(IsRed(pixels, c.blueX, c.blueY));
    }
}

TEST_F(LiveImageDecoderTest, CmykPicturesBecomeRgb)
{
    WriteCmykTestJpeg(m_picture, 800, 600);
    const auto image = Decode(96, 96);
    ASSERT_NE(image, nullptr);
    const Raster32 pixels = Pixels(*image, m_folder.path() / "rgb.jpg");
    ASSERT_EQ(pixels.width, 96);
    EXPECT_TRUE(IsRed(pixels, 10, 36));
    EXPECT_FALSE(IsRed(pixels, 85, 36));
}

TEST_F(LiveImageDecoderTest, EncodesAtTheQualityAsked)
{
    for (const auto& [quality, quantiser] : {std::pair{85, 5}, std::pair{50, 16}, std::pair{100, 1}}) {
        const auto image = Decode(96, 96, 0, quality);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(FirstLuminanceQuantiser(image->GetData(), image->GetSize()), quantiser) << quality;
    }
}

TEST_F(LiveImageDecoderTest, UnreadablePicturesAndWatermarksGiveNoImage)
{
    std::ifstream source(m_picture, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    const std::string corrupt[] = {
        "",
        "not a picture at all",
        good.substr(0, 2) + std::string(200, '\x55'),  // a start marker, then noise
        good.substr(0, 30),                             // cut inside the headers
        good.substr(0, 2) + std::string("\xFF\xC0\x00\x11\x08\xFF\xFF\x00\x00\x03", 10) + good.substr(12), // no width
    };
    for (const std::string& bytes : corrupt) {
        SCOPED_TRACE(bytes.size());
        std::ofstream(m_picture, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                           static_cast<std::streamsize>(bytes.size()));
        EXPECT_EQ(Decode(96, 96), nullptr);
    }
    EXPECT_EQ(CLiveImageDecoder().DecodeToJpeg((m_folder.path() / "missing.jpg").string(),
                                               CLiveImageDecoder::kNoTransformation, 96, 96, 0, 85, 0, 0),
              nullptr);

    std::ofstream(m_picture, std::ios::binary | std::ios::trunc)
        .write(good.data(), static_cast<std::streamsize>(good.size()));
    EXPECT_NE(Decode(96, 96, 0, 85, ""), nullptr);
    EXPECT_EQ(Decode(96, 96, 0, 85, "0123456789ABCDEF0123456789ABCDEF"), nullptr);
}

} // namespace
