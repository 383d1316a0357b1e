/*
 * Turns pictures written on the spot into JPEG images and checks their size, orientation, colours,
 * quantiser, progressive coding and memory growth, and that unreadable input gives null. Most
 * tests share the fixture's path: SetUp writes a picture there, Decode makes an image object from
 * it, and Pixels decodes that object again so that colours can be sampled. Tests that need another
 * source overwrite the same file before they call Decode. A fake plug-in decoder, made current for
 * a scope, stands in for the plug-ins when the file is not one the image layer reads.
 */
#include "core/runtime/CurrentInstance.h"
#include "fuzz/bodies/imaging/PictureRoadFuzzBody.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LivePicDecoder.h"
#include "imaging/PluginPictureDecoder.h"
#include "platform/DecodeBudget.h"
#include "platform/image/DecodeWire.h"
#include "platform/image/JpegDecoder.h"
#include "tests/imaging/TestJpeg.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

using namespace tulk::test;

namespace {

class LiveImageDecoderTest : public ::testing::Test {
protected:
    // Columns 0 to 399 are red and 400 to 799 blue; the sizes and sample points expected below
    // rest on this picture.
    void SetUp() override { WriteTestJpeg(m_picture, 800, 600); }

    std::unique_ptr<CLiveImageObject> Decode(int maxWidth, int maxHeight, int rotation = 0, int quality = 85,
                                             const std::string& transformation = CLiveImageDecoder::kNoTransformation)
    {
        return CLiveImageDecoder().DecodeToJpeg(m_picture.string(), transformation, maxWidth, maxHeight, 0,
                                                quality, rotation, 0);
    }

    // The image's pixels as the codec reads them back.
    static Bitmap32 Pixels(const CLiveImageObject& image)
    {
        // This must be EXPECT, not ASSERT, because a fatal assertion cannot return from a function
        // that gives back a value. After a failed decode the bitmap still reaches the caller, so
        // the rotation and CMYK tests assert its width before they sample it.
        Bitmap32 bitmap;
        ImageInfo info;
        EXPECT_TRUE(JpegDecoder().Decode(
            std::span(static_cast<const std::uint8_t*>(image.GetData()), image.GetSize()), DecodeLimits{}, bitmap, info));
        return bitmap;
    }

    static bool IsRed(const Bitmap32& bitmap, int x, int y)
    {
        // Bytes lie blue first, so index 2 is red and index 0 blue. The margins leave room for
        // JPEG loss.
        const std::uint8_t* const pixel = bitmap.Pixel(x, y);
        return pixel[2] > 200 && pixel[0] < 60;
    }

    // Must stay declared before m_picture, whose initialiser uses the folder's path: members are
    // initialised in the order of their declaration.
    TempHome m_folder{false};
    const std::filesystem::path m_picture = m_folder.path() / "picture.jpg";
};

TEST_F(LiveImageDecoderTest, DecodesAtTheLargestDctScaleThatStaysAboveTheBox)
{
    struct Case {
        int pictureWidth, pictureHeight;
        int maxWidth, maxHeight;
        int decodedWidth, decodedHeight; // after the DCT scale
        int width, height;               // the image made
    };
    // Both decoded sides must be strictly above the box. An eighth of 4000 by 3000 is 500 by 375:
    // enough for 499 by 374, but not for 500 by 500, which takes a quarter, 1000 by 750. With a
    // side unbounded the decode stays at full size, even where an eighth (100 by 75) would exceed
    // the 60 asked. The final fit drops fractions: 401 wide gives a height of 300.75, so 300.
    const Case cases[] = {
        {800, 600, 96, 96, 200, 150, 96, 72},     // an eighth (100 by 75) is not above the box
        {800, 600, 100, 100, 200, 150, 100, 75},
        {800, 600, 300, 300, 800, 600, 300, 225}, // half the height (300) is not above 300
        {800, 600, 401, 1000, 800, 600, 401, 300},
        {800, 600, -1, -1, 800, 600, 800, 600},   // original size
        {800, 600, 2000, 2000, 800, 600, 800, 600}, // never enlarged
        {800, 600, -1, 60, 800, 600, 80, 60},     // one side bounded
        {4000, 3000, 500, 500, 1000, 750, 500, 375},
        {4000, 3000, 499, 374, 500, 375, 499, 374},
        {100, 1, 10, 10, 100, 1, 10, 1},          // a side never becomes 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pictureWidth) + " into " + std::to_string(c.maxWidth) + " by "
                     + std::to_string(c.maxHeight));
        // The source size differs between cases, so the file SetUp made is replaced each time.
        WriteTestJpeg(m_picture, c.pictureWidth, c.pictureHeight);
        CLivePicDecoder decoder(c.maxWidth, c.maxHeight);
        ASSERT_TRUE(decoder.OpenFile(m_picture.string()));
        EXPECT_TRUE(decoder.IsJpeg());
        EXPECT_EQ(decoder.GetWidth(), c.decodedWidth);
        EXPECT_EQ(decoder.GetHeight(), c.decodedHeight);
        // The decoder above shows the size after the DCT scale; this second, separate decode shows
        // the size after the final fit.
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
    // The turned picture is what must fit: 600 by 800 into 96 by 96 gives 72 by 96. The red point
    // (10, 36) near the left edge moves to (36, 10) near the top after a quarter turn, and to (85,
    // 36) after half a turn.
    const Case cases[] = {
        {0, 96, 72, 10, 36, 85, 36},
        {90, 72, 96, 36, 10, 36, 85},
        {180, 96, 72, 85, 36, 10, 36},
        {270, 72, 96, 36, 85, 36, 10},
        {-90, 72, 96, 36, 85, 36, 10},
        {45, 72, 96, 36, 85, 36, 10}, // any other angle turns three quarters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const auto image = Decode(96, 96, c.rotation);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
        const Bitmap32 pixels = Pixels(*image);
        ASSERT_EQ(pixels.Width(), c.width);
        EXPECT_TRUE(IsRed(pixels, c.redX, c.redY));
        EXPECT_FALSE(IsRed(pixels, c.blueX, c.blueY));
    }
}

TEST_F(LiveImageDecoderTest, CmykPicturesBecomeRgb)
{
    // Same size and layout as the fixture's picture, so the sample points carry over. If the
    // inverted samples were taken as plain ink, they would mean full black, and the left side
    // would fail IsRed.
    WriteCmykTestJpeg(m_picture, 800, 600);
    const auto image = Decode(96, 96);
    ASSERT_NE(image, nullptr);
    const Bitmap32 pixels = Pixels(*image);
    ASSERT_EQ(pixels.Width(), 96);
    EXPECT_TRUE(IsRed(pixels, 10, 36));
    EXPECT_FALSE(IsRed(pixels, 85, 36));
}

TEST_F(LiveImageDecoderTest, EncodesAtTheQualityAsked)
{
    // The values follow libjpeg's scaling of the standard table, whose first entry is 16. Quality
    // 85 scales by 200 - 2 * 85 = 30 percent, and (16 * 30 + 50) / 100 gives 5; quality 50 scales
    // by 100 percent and keeps 16; quality 100 scales to 0, which is raised to 1.
    for (const auto& [quality, quantiser] : {std::pair{85, 5}, std::pair{50, 16}, std::pair{100, 1}}) {
        const auto image = Decode(96, 96, 0, quality);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(FirstLuminanceQuantiser(image->GetData(), image->GetSize()), quantiser) << quality;
    }
}

bool IsProgressive(const CLiveImageObject& image)
{
    const auto* const bytes = static_cast<const std::uint8_t*>(image.GetData());
    // The length is passed because JPEG data holds zero bytes, at which a plain C string would
    // end.
    const std::string_view text(reinterpret_cast<const char*>(bytes), image.GetSize());
    // FF C2 starts the frame header of a progressive JPEG, where a baseline one has FF C0.
    // Compressed data cannot imitate it, since an FF byte there is followed by a stuffed 00.
    return text.find("\xff\xc2") != std::string_view::npos;
}

// A picture's whole JPEG is progressive, from a buffer of its coefficients
// beside it, where what its file's bytes justify holds them. A fax page of
// 8600 x 8600 blank pixels in a kilobyte is one picture (282 MiB) within
// the least a file may cost: its JPEG streams out as a baseline one, so
// that no second picture of coefficients (211 MiB) grows the program past
// that.
TEST_F(LiveImageDecoderTest, AWholePictureIsEncodedWithinWhatItsFileJustifies)
{
    if (decodewire::kSanitized)
        GTEST_SKIP() << "the sanitizers' shadow of a picture of 282 MiB counts in the growth";
    const TempHome hostile(false);
    const std::string command = "python3 '" + std::string(BuildPath("HOSTILE_WRITER")) + "' --files '"
                                + hostile.path().string() + "'";
    // The second case reads a file this script writes, so a failed run ends the test here.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    struct Case {
        std::filesystem::path file;
        int width;
        int height;
        bool progressive;
    };
    // 8600 x 8600 pixels of four bytes are 295,840,000 bytes, the 282 MiB named above; another 211
    // MiB would bring the growth to about 493 MiB.
    const Case cases[] = {{m_picture, 800, 600, true}, {hostile.path() / "tiff-g4-blank-8600.tif", 8600, 8600, false}};
    for (const Case& c : cases) {
        std::unique_ptr<CLiveImageObject> image;
        // Only the decode and encode run inside the measured call. The image is declared outside
        // it so that the checks can still use the result.
        const std::uint64_t growth = PeakMemoryGrowth([&] {
            image = CLiveImageDecoder().DecodeToJpeg(c.file.string(), CLiveImageDecoder::kNoTransformation, -1, -1,
                                                     24, 70, 0, 0);
        });
        ASSERT_NE(image, nullptr) << c.file;
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
        EXPECT_EQ(IsProgressive(*image), c.progressive) << c.file;
        EXPECT_LT(growth, platform::DecodeBudget::kDefaultLimit) << c.file;
    }
}

TEST_F(LiveImageDecoderTest, UnreadablePicturesGiveNoImage)
{
    // The good bytes are read before anything else, because the loop below overwrites the file
    // they come from.
    std::ifstream source(m_picture, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    // The last entry gives its length, 10, because the literal holds zero bytes and would
    // otherwise be cut at the first. It replaces bytes 2 to 11 of the good file with a frame
    // header of height 65535 and width 0.
    const std::string corrupt[] = {
        "",
        "not a picture at all",
        good.substr(0, 2) + std::string(200, '\x55'),  // a start marker, then noise
        good.substr(0, 30),                             // cut inside the headers
        good.substr(0, 2) + std::string("\xFF\xC0\x00\x11\x08\xFF\xFF\x00\x00\x03", 10) + good.substr(12), // no width
    };
    for (const std::string& bytes : corrupt) {
        SCOPED_TRACE(bytes.size());
        // Truncation keeps no tail of a longer earlier case, and the temporary stream closes at
        // the end of the statement, so Decode sees the complete file.
        std::ofstream(m_picture, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                           static_cast<std::streamsize>(bytes.size()));
        EXPECT_EQ(Decode(96, 96), nullptr);
    }
    EXPECT_EQ(CLiveImageDecoder().DecodeToJpeg((m_folder.path() / "missing.jpg").string(),
                                               CLiveImageDecoder::kNoTransformation, 96, 96, 0, 85, 0, 0),
              nullptr);

    // The good bytes go back first, so a null below could only come from the transformation
    // argument.
    std::ofstream(m_picture, std::ios::binary | std::ios::trunc)
        .write(good.data(), static_cast<std::streamsize>(good.size()));
    EXPECT_NE(Decode(96, 96, 0, 85, ""), nullptr);
    EXPECT_NE(Decode(96, 96, 0, 85, "0123456789ABCDEF0123456789ABCDEF"), nullptr) << "names no watermark";
}

} // namespace

namespace {

// Reads any file named *.gif as a 300 by 200 red picture.
class FakePluginDecoder : public IPluginPictureDecoder {
public:
    bool NativePluginClaims(const std::string&) override { return false; }
    bool ReadSize(const std::string& path, int& width, int& height) override
    {
        // The match is on the exact lower-case ending; the file's content is never looked at.
        if (!path.ends_with(".gif"))
            return false;
        width = 300;
        height = 200;
        return true;
    }
    // Returns the full 300 by 200 whatever box is passed, so the scaling the test sees is done by
    // the caller.
    bool Decode(const std::string& path, int maxWidth, int maxHeight, Bitmap32& bitmap) override
    {
        // Recorded before the path is checked, so a refused file leaves its entry too.
        asked.emplace_back(maxWidth, maxHeight);
        int width = 0;
        int height = 0;
        if (!ReadSize(path, width, height) || !bitmap.Create(width, height))
            return false;
        // Only the red byte is written; IsRed also needs blue below 60, which depends on what
        // Create leaves there.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap.Pixel(x, y)[2] = 255;
        return true;
    }
    std::vector<std::pair<int, int>> asked;
};

} // namespace

TEST_F(LiveImageDecoderTest, PicturesTheLayerCannotReadGoThroughThePlugins)
{
    const std::filesystem::path gif = m_folder.path() / "animation.gif";
    std::ofstream(gif, std::ios::binary) << "GIF89a and the rest";
    const auto decode = [&] {
        return CLiveImageDecoder().DecodeToJpeg(gif.string(), CLiveImageDecoder::kNoTransformation, 96, 96, 0, 85,
                                                0, 0);
    };
    // Has to come before the scope below, which makes a plug-in decoder current for the rest of
    // the test.
    EXPECT_EQ(decode(), nullptr); // no plug-in host

    FakePluginDecoder plugins;
    // Declared after plugins, so it is destroyed first and the current instance does not outlast
    // the object it refers to.
    const CurrentInstance<IPluginPictureDecoder>::Scope current(plugins);
    const auto image = decode();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 96);
    EXPECT_EQ(image->GetHeight(), 64);
    EXPECT_TRUE(IsRed(Pixels(*image), 48, 32));
    // One thumbnail costs exactly one plug-in decode, and the box is handed on. The 300 by 200
    // picture then becomes 96 by 64, as 200 * 96 / 300 is 64.
    EXPECT_EQ(plugins.asked, (std::vector<std::pair<int, int>>{{96, 96}}));

    CLivePicDecoder full(-1, -1);
    ASSERT_TRUE(full.OpenFile(gif.string()));
    EXPECT_TRUE(full.IsPluginDecoded());
    Bitmap32 bitmap;
    ASSERT_TRUE(full.GetImage(bitmap));
    EXPECT_EQ(bitmap.Width(), 300);
    // An unbounded box reaches the plug-in unchanged as -1, -1. The list still starts with the
    // thumbnail's request, hence the look at its last entry.
    EXPECT_EQ(plugins.asked.back(), (std::pair<int, int>{-1, -1}));
    // What the plug-ins do not read stays unreadable.
    std::ofstream(m_folder.path() / "text.txt") << "hello";
    // The same decoder has just read the GIF, so this also shows that an earlier success does not
    // carry over to a failed open.
    EXPECT_FALSE(full.OpenFile((m_folder.path() / "text.txt").string()));
}

// The picture road's seeds, the hostile pictures among them, pass its check
// in the normal test run.
TEST(PictureRoadFuzzCorpus, EveryInputPassesTheCheck)
{
    ExpectFuzzCorpusPasses(BuildPath("FUZZ_CORPUS"), "picture_road", &FuzzPictureRoad);
}
