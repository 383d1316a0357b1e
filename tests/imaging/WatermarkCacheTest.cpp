/*
 * Checks how a watermark becomes a strip of pixels, how strips are cached and how they reach a
 * picture. The text tests call RenderStrip directly and need little more than the GUI application;
 * the fixture tests also need a database profile, because a logo is found through its file GUID.
 * There the path runs from a logo file on disk to a GUID in a WatermarkInfo, and on to
 * RenderStrip, GetRendering or the manager. The cache and the manager are shared by the whole
 * process, so the fixture gives the cache a folder of its own and clears it afterwards. Logo edges
 * are checked to the pixel, text with looser bounds, because glyph shapes depend on the font.
 */
#include "core/text/Guid.h"
#include "database/files/LocalPathFrontEnd.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/watermarks/Convolution3x3.h"
#include "imaging/watermarks/PLFilterFillRect.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkInfo.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/JpegDecoder.h"
#include "platform/image/PLPixel32.h"
#include "platform/image/PngEncoder.h"
#include "tests/imaging/TestJpeg.h"
#include "tests/support/DispatchFixture.h"

#include <algorithm>
#include <QFontInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <vector>

using namespace tulk::test;

namespace fs = std::filesystem;

namespace {

// Fonts need the GUI application; the offscreen platform serves tests.
void EnsureGuiApp()
{
    // QGuiApplication keeps references to argc and argv, so both must live as long as the
    // application object.
    static int argc = 1;
    static char name[] = "imaging_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object at a time: the first call builds it, later calls reuse it,
    // and it is not deleted between tests.
    static auto* app = new QGuiApplication(argc, argv);
    (void)app;
}

// Softening is off and opacity is full, so the tests can compare alpha with exact values. Scales,
// offsets and justification stay as SetNewDefaults leaves them.
WatermarkInfo TextWatermark(const std::string& text)
{
    WatermarkInfo info;
    info.SetNewDefaults();
    info.guid = "0123456789ABCDEF0123456789ABCDEF";
    info.text = text;
    info.opacity = 1.0;
    info.font.SetSoftenEdges(0);
    return info;
}

// Columns holding a pixel of at least that alpha.
std::vector<int> OpaqueColumns(const Bitmap32& bitmap, int minAlpha)
{
    std::vector<int> columns;
    // Going through x on the outside gives the columns in rising order, so front() is the leftmost
    // and back() the rightmost. The break below enters a column once however many of its pixels
    // qualify.
    for (int x = 0; x < bitmap.Width(); ++x)
        for (int y = 0; y < bitmap.Height(); ++y)
            if (bitmap.Pixel(x, y)[3] >= minAlpha) {
                columns.push_back(x);
                break;
            }
    return columns;
}

// Looks at the peak instead of a fixed pixel, so the answer does not depend on where the glyphs
// fall. An empty bitmap gives 0.
int MaxAlpha(const Bitmap32& bitmap)
{
    int most = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            most = std::max<int>(most, bitmap.Pixel(x, y)[3]);
    return most;
}

// The bytes of a pixel lie in the order blue, green, red, alpha; the tests below rely on this when
// they read index 2 as red and 3 as alpha.
Bitmap32 Solid(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.Pixel(x, y);
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = 255;
        }
    return bitmap;
}

class WatermarkCacheTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        EnsureGuiApp();
        // The base fixture has to be set up first: the folders below are derived from MainPath().
        DispatchFixture::SetUp();
        m_folder = fs::path(MainPath()).parent_path() / "pictures";
        m_cache = fs::path(MainPath()).parent_path() / "wmCache";
        fs::create_directories(m_folder);
        fs::create_directories(m_cache);
        WatermarkCache::Instance().SetFolder(m_cache.string());
        // AddLogo needs this GUID to register its files, so a failure here ends the test at once.
        ASSERT_TRUE(DB_GetPathGuid(m_folder.string() + "/", m_pathGuid));
        ASSERT_EQ(GetWatermarkManager().Load(), 1) << "an empty list from the fresh profile";
    }
    void TearDown() override
    {
        // The cache object outlives the fixture, so it must let go of this test's folder before
        // the base class tears down.
        WatermarkCache::Instance().SetFolder("");
        DispatchFixture::TearDown();
    }

    // A logo file of one colour, known to the database as a local file;
    // answers its GUID.
    std::string AddLogo(const std::string& name, int width, int height, std::uint8_t red)
    {
        std::size_t size = 0;
        const MallocBytes bytes = PngEncoder().Encode(Solid(width, height, 0, 0, red), size);
        EXPECT_TRUE(bytes);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the database is asked for its GUID.
        std::ofstream(m_folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.get()), static_cast<std::streamsize>(size));
        std::string guid;
        EXPECT_TRUE(DB_GetFileGuid(m_pathGuid, name, guid, 1));
        EXPECT_TRUE(IsValidGuidString(guid)) << guid;
        return guid;
    }

    fs::path m_folder;
    fs::path m_cache;
    std::string m_pathGuid;
};

} // namespace

// The default watermark face is Arial, and the bounds on text positions below hold for the metrics
// of the font that takes its place. QFontInfo reports the font actually found, whereas QFont would
// repeat the name asked for.
TEST(WatermarkTextTest, ArialIsLiberationSans)
{
    EnsureGuiApp();
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Arial"))).family(), QStringLiteral("Liberation Sans"));
}

TEST(WatermarkTextTest, TextAloneSpansTheStripInEveryJustification)
{
    EnsureGuiApp();
    // 200 wide letters need far more than the strip's width. The default justification, 5, centres
    // the line, so it runs over both edges.
    WatermarkInfo info = TextWatermark(std::string(200, 'W'));
    Bitmap32 strip;
    // The second argument is 0 here and 1024 in the other calls, yet the strip measures 614 by 92
    // for both. That size matches 1024 x 0.6 = 614.4 and 1024 x 0.09 = 92.16, cut to whole pixels.
    WatermarkCache::RenderStrip(info, 0, &strip);
    ASSERT_EQ(strip.Width(), 614);
    ASSERT_EQ(strip.Height(), 92);
    const std::vector<int> columns = OpaqueColumns(strip, 255);
    ASSERT_FALSE(columns.empty());
    EXPECT_LT(columns.front(), 10) << "a long line is cut at the left edge";
    EXPECT_GT(columns.back(), 603) << "and at the right edge";
    EXPECT_EQ(strip.Pixel(0, 0)[3], 0) << "the background is transparent";
    // White text keyed off its black background keeps its antialiased edge
    // opaque: that edge, grey, is the outline.
    int white = 0;
    int edge = 0;
    for (int y = 0; y < strip.Height(); ++y)
        for (int x = 0; x < strip.Width(); ++x) {
            const std::uint8_t* p = strip.Pixel(x, y);
            if (p[3] == 0)
                continue;
            EXPECT_EQ(p[3], 255) << "keyed pixels are either gone or kept whole";
            // The text is white or grey, so the red byte alone tells the two apart: 0xF0 and up
            // counts as glyph body, the range between 0x30 and 0xC0 as antialiased edge.
            white += p[2] >= 0xF0 ? 1 : 0;
            edge += p[2] > 0x30 && p[2] < 0xC0 ? 1 : 0;
        }
    EXPECT_GT(white, 0);
    EXPECT_GT(edge, 0);

    info.text = "X";
    info.justification = 9;
    // The bitmap still holds the long line here; RenderStrip replaces its content, so one strip
    // can serve several calls.
    WatermarkCache::RenderStrip(info, 1024, &strip);
    const std::vector<int> corner = OpaqueColumns(strip, 128);
    ASSERT_FALSE(corner.empty());
    EXPECT_GT(corner.front(), 560) << "bottom right";
    info.justification = 1;
    WatermarkCache::RenderStrip(info, 1024, &strip);
    EXPECT_LT(OpaqueColumns(strip, 128).back(), 60) << "top left";
}

TEST(WatermarkTextTest, OrientationOpacityAndNothingToDraw)
{
    EnsureGuiApp();
    WatermarkInfo info = TextWatermark("Sample\r\nTwo");
    // Orientation does not alter the strip, which stays 614 by 92; it matters when the strip is
    // placed on a picture.
    info.orientation = 2;
    Bitmap32 strip;
    WatermarkCache::RenderStrip(info, 1024, &strip);
    EXPECT_EQ(strip.Width(), 614);
    EXPECT_EQ(strip.Height(), 92);

    info.orientation = 1;
    WatermarkCache::RenderStrip(info, 1024, &strip);
    EXPECT_EQ(MaxAlpha(strip), 255);
    info.opacity = 0.5;
    WatermarkCache::RenderStrip(info, 1024, &strip);
    // 255 x 0.5 = 127.5, cut to 127.
    EXPECT_EQ(MaxAlpha(strip), 127);

    // A text size of 0 still draws, at the smallest font.
    info.font.SetTextSize(0.0);
    info.opacity = 1.0;
    WatermarkCache::RenderStrip(info, 1024, &strip);
    const std::vector<int> tiny = OpaqueColumns(strip, 128);
    ASSERT_FALSE(tiny.empty());
    EXPECT_LT(tiny.back() - tiny.front(), 40);

    // With nothing to draw, RenderStrip leaves the caller's bitmap as it was. The first call
    // passes an empty WatermarkInfo, the second one whose width scale is 0, and the 3 pixel width
    // survives both.
    Bitmap32 untouched = Solid(3, 3, 1, 2, 3);
    WatermarkCache::RenderStrip(WatermarkInfo(), 1024, &untouched);
    info.widthScale = 0.0;
    WatermarkCache::RenderStrip(info, 1024, &untouched);
    EXPECT_EQ(untouched.Width(), 3);
}

TEST(WatermarkTextTest, SoftenedEdgesBlurTheText)
{
    Convolution3x3 blur(15);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            blur.SetWeight(x, y, 1);
    // A position outside the 3 x 3 kernel is ignored; if it counted, the divisor would be 109
    // instead of 9.
    blur.SetWeight(5, 5, 100);
    EXPECT_EQ(blur.Divisor(), 9);
    Bitmap32 dot = Solid(5, 5, 0, 0, 0);
    dot.Pixel(2, 2)[0] = 90;
    Bitmap32 out;
    ASSERT_TRUE(blur.Apply(dot, out));
    // Nine equal weights average the neighbourhood: one value of 90 among eight zeros gives 90 / 9
    // = 10.
    EXPECT_EQ(out.Pixel(1, 1)[0], 10);
    EXPECT_EQ(out.Pixel(0, 0)[0], 0);
    EXPECT_EQ(out.Pixel(2, 2)[3], 255);

    // Adding 0x80 makes the filter copy the border pixels, which have no full 3 x 3 neighbourhood.
    // The 90 in the corner must come through undiluted.
    Convolution3x3 border(15 | 0x80);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            border.SetWeight(x, y, 1);
    dot.Pixel(0, 0)[0] = 90;
    ASSERT_TRUE(border.Apply(dot, out));
    EXPECT_EQ(out.Pixel(0, 0)[0], 90) << "the border is copied";
}

TEST(WatermarkTextTest, FillRectSetsTheRectangleAndNothingElse)
{
    Bitmap32 picture = Solid(4, 3, 1, 2, 3);
    PLFilterFillRect<PLPixel32>(1, 1, 3, 2, PLPixel32{10, 20, 30, 40}).ApplyInPlace(picture);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Right and bottom are exclusive: (1, 1, 3, 2) covers x = 1 and 2 in row 1 alone.
            const bool inside = x >= 1 && x < 3 && y == 1;
            const std::uint8_t* pixel = picture.Pixel(x, y);
            EXPECT_EQ(pixel[0], inside ? 10 : 1) << x << "," << y;
            EXPECT_EQ(pixel[3], inside ? 40 : 255) << x << "," << y;
        }
    // A rectangle reaching past the picture fills the part inside it.
    PLFilterFillRect<PLPixel32>(-5, 2, 100, 100, PLPixel32{7, 7, 7, 7}).ApplyInPlace(picture);
    EXPECT_EQ(picture.Pixel(0, 2)[0], 7);
    EXPECT_EQ(picture.Pixel(3, 2)[3], 7);
    // Row 1 lies above the second rectangle, and x = 3 lies right of the first, so this pixel
    // keeps its original blue.
    EXPECT_EQ(picture.Pixel(3, 1)[0], 1);
    Bitmap32 empty;
    PLFilterFillRect<PLPixel32>(0, 0, 2, 2, PLPixel32{}).ApplyInPlace(empty);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(WatermarkCacheTest, LogosAreTopAlignedAndFlankTheText)
{
    // The red values 255 and 128 tell the two logos apart in the strip.
    const std::string leftLogo = AddLogo("left.png", 40, 40, 255);
    const std::string rightLogo = AddLogo("right.png", 40, 20, 128);
    WatermarkInfo info = TextWatermark("Logo");
    info.leftLogoGuid = leftLogo;
    info.rightLogoGuid = rightLogo;
    // A size of 0 asks for the logo to be fitted to the strip. The right one, 40 x 20, grows by 92
    // / 20 = 4.6 to 184 x 92, so it covers x = 430 to 613.
    info.leftLogoWidth = info.leftLogoHeight = 0;
    info.rightLogoWidth = info.rightLogoHeight = 0;
    Bitmap32 strip;
    WatermarkCache::RenderStrip(info, 1024, &strip);
    ASSERT_EQ(strip.Width(), 614);
    // Fitted to the height: 92 x 92 at the left, 184 x 92 flush right.
    EXPECT_EQ(strip.Pixel(0, 0)[2], 255);
    EXPECT_EQ(strip.Pixel(91, 91)[2], 255);
    EXPECT_EQ(strip.Pixel(613, 0)[2], 128);
    EXPECT_EQ(strip.Pixel(430, 91)[2], 128);
    EXPECT_EQ(strip.Pixel(429, 0)[3], 0) << "the right logo starts at 614 - 184";

    // Without text the logos stand side by side and are centred as a pair: 40 + 40 = 80 and (614 -
    // 80) / 2 = 267, so the left one covers 267 to 306 and the right one 307 to 346.
    info.text.clear();
    info.leftLogoWidth = info.leftLogoHeight = 40;
    info.rightLogoWidth = 40;
    info.rightLogoHeight = 20;
    WatermarkCache::RenderStrip(info, 1024, &strip);
    // An explicit smaller size is kept; without text they meet at 307.
    EXPECT_EQ(strip.Pixel(267, 39)[2], 255);
    EXPECT_EQ(strip.Pixel(266, 0)[3], 0);
    EXPECT_EQ(strip.Pixel(307, 0)[2], 128);
    EXPECT_EQ(strip.Pixel(346, 19)[2], 128);
    EXPECT_EQ(strip.Pixel(307, 20)[3], 0) << "top-aligned";
    EXPECT_EQ(strip.Pixel(347, 0)[3], 0);

    // An explicit size larger than the strip is still shrunk to fit: 92 x 92.
    info.rightLogoGuid.clear();
    // Shrunk to 92 x 92 and centred alone, the logo starts at (614 - 92) / 2 = 261 and ends at
    // 352.
    info.leftLogoWidth = info.leftLogoHeight = 200;
    WatermarkCache::RenderStrip(info, 1024, &strip);
    EXPECT_EQ(strip.Pixel(261, 91)[2], 255);
    EXPECT_EQ(strip.Pixel(352, 0)[2], 255);
    EXPECT_EQ(strip.Pixel(260, 0)[3], 0);
    EXPECT_EQ(strip.Pixel(353, 0)[3], 0);
}

// A logo the strip shrinks below half a pixel across keeps one pixel: the
// watermark, its text included, is still drawn.
TEST_F(WatermarkCacheTest, AThinLogoKeepsAPixelAndTheWatermarkItsText)
{
    WatermarkInfo info = TextWatermark("Thin");
    info.leftLogoGuid = AddLogo("line.png", 16, 400, 255);
    info.leftLogoWidth = 16;
    // Shrinking 8096 to 92 leaves 16 x 92 / 8096 = 0.18 pixels of width, which would round to 0
    // without the lower limit of one.
    info.leftLogoHeight = 8096; // as the editor's size boxes allow
    Bitmap32 strip;
    WatermarkCache::RenderStrip(info, 1024, &strip);
    ASSERT_EQ(strip.Width(), 614);
    ASSERT_EQ(strip.Height(), 92);
    EXPECT_EQ(strip.Pixel(0, 0)[2], 255);
    EXPECT_EQ(strip.Pixel(0, 91)[2], 255);
    EXPECT_EQ(strip.Pixel(1, 0)[3], 0) << "one pixel wide";
    EXPECT_GT(OpaqueColumns(strip, 128).size(), 10u) << "the text is drawn";
}

TEST_F(WatermarkCacheTest, TextWithoutRoomIsDropped)
{
    const std::string leftLogo = AddLogo("left.png", 400, 60, 255);
    const std::string rightLogo = AddLogo("right.png", 400, 60, 128);
    WatermarkInfo info = TextWatermark("Never drawn");
    info.leftLogoGuid = leftLogo;
    info.rightLogoGuid = rightLogo;
    info.leftLogoWidth = info.leftLogoHeight = 0;
    info.rightLogoWidth = info.rightLogoHeight = 0;
    Bitmap32 strip;
    WatermarkCache::RenderStrip(info, 1024, &strip);
    // Each fitted to 614 x 92 (G = 614 / 400): they meet in the middle.
    ASSERT_EQ(strip.Width(), 614);
    EXPECT_EQ(strip.Pixel(0, 0)[2], 255);
    EXPECT_EQ(strip.Pixel(306, 0)[2], 255);
    EXPECT_EQ(strip.Pixel(307, 0)[2], 128);

    // The right logo is still valid, yet one logo that cannot be found empties the whole strip.
    // This differs from the case with nothing to draw, where the bitmap is left alone: here the
    // earlier picture must be gone.
    info.leftLogoGuid = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"; // no such file
    WatermarkCache::RenderStrip(info, 1024, &strip);
    EXPECT_TRUE(strip.IsEmpty());
}

TEST_F(WatermarkCacheTest, RenderingIsCachedOnceUnderItsGuidAndPurgeKeepsOtherNames)
{
    // The watermark is not added to the manager, which is why Purge can later treat its file as
    // belonging to nobody.
    WatermarkInfo info = TextWatermark("Cached");
    const fs::path file = m_cache / (info.guid + ".PNG");
    Bitmap32 first;
    WatermarkCache::Instance().GetRendering(info, &first);
    ASSERT_TRUE(fs::exists(file));
    // Equal pixels alone would not show whether the second call wrote the file again, so its write
    // time is compared too.
    const auto written = fs::last_write_time(file);
    info.text = "Changed on the side"; // the same GUID never changes content
    Bitmap32 second;
    WatermarkCache::Instance().GetRendering(info, &second);
    EXPECT_TRUE(std::ranges::equal(second.Bits(), first.Bits()));
    EXPECT_EQ(fs::last_write_time(file), written);

    // Purge removes renderings whose file name is a GUID no watermark has. Neither of these names
    // is a GUID, so both files must stay, with or without the .PNG ending.
    const fs::path stranger = m_cache / "notes.PNG";
    const fs::path unnamed = m_cache / "README";
    std::ofstream(stranger) << "x";
    std::ofstream(unnamed) << "x";
    WatermarkCache::Instance().Purge();
    EXPECT_FALSE(fs::exists(file)) << "no watermark has that GUID";
    EXPECT_TRUE(fs::exists(stranger));
    EXPECT_TRUE(fs::exists(unnamed));

    WatermarkCache::Instance().DeleteRendering("../escape");
    EXPECT_TRUE(fs::exists(stranger));
}

// Without a cache folder the cache keeps renderings in memory and touches
// no file: not those of whatever folder the program runs in.
TEST_F(WatermarkCacheTest, WithoutAFolderNoFileIsReadWrittenOrDeleted)
{
    const fs::path before = fs::current_path();
    // With an empty folder name, a relative path would resolve to the working folder. Moving
    // there, next to a file named like a rendering, makes such an access visible.
    fs::current_path(m_folder);
    WatermarkCache::Instance().SetFolder("");
    const std::string stray = "FEEDFACEFEEDFACEFEEDFACEFEEDFACE";
    std::ofstream(m_folder / (stray + ".PNG")) << "not ours";
    WatermarkCache::Instance().Purge();
    WatermarkCache::Instance().DeleteRendering(stray);
    // The outcome is stored now and checked later, once GetRendering has run and the working
    // folder is restored.
    const bool strayKept = fs::exists(m_folder / (stray + ".PNG"));

    WatermarkInfo info = TextWatermark("In memory");
    info.guid = stray;
    Bitmap32 rendering;
    WatermarkCache::Instance().GetRendering(info, &rendering);
    std::string contents;
    // The file holds plain text, not a PNG, so one line is enough to show whether a rendering
    // replaced it.
    std::getline(std::ifstream(m_folder / (stray + ".PNG")), contents);
    fs::current_path(before);
    EXPECT_TRUE(strayKept) << "neither the purge nor the delete reaches the working folder";
    EXPECT_FALSE(rendering.IsEmpty());
    EXPECT_EQ(contents, "not ours") << "the rendering is neither read from nor written there";
}

TEST_F(WatermarkCacheTest, DecodeToJpegDrawsTheWatermarkAtItsPlace)
{
    WatermarkInfo info;
    info.SetNewDefaults();
    info.name = "On the road";
    info.guid = "C0FFEE00C0FFEE00C0FFEE00C0FFEE00";
    info.opacity = 1.0;
    info.leftLogoGuid = AddLogo("logo.png", 10, 10, 255);
    info.leftLogoWidth = info.leftLogoHeight = 0;
    // DecodeToJpeg receives just the GUID, so the watermark has to be in the manager's list before
    // the call.
    ASSERT_EQ(GetWatermarkManager().Add(info), 1);
    WriteTestJpeg(m_folder / "plain.jpg", 1000, 800);

    const auto plain = CLiveImageDecoder().DecodeToJpeg((m_folder / "plain.jpg").string(), info.guid, -1, -1, 0,
                                                        95, 0, 0);
    ASSERT_NE(plain, nullptr);
    Bitmap32 decoded;
    ImageInfo decodedInfo;
    ASSERT_TRUE(JpegDecoder().Decode(std::span(static_cast<const std::uint8_t*>(plain->GetData()),
                                               plain->GetSize()),
                                     DecodeLimits(), decoded, decodedInfo));
    // A lone logo sits in the middle of the 600 x 90 strip at (200, 351):
    // 90 x 90 from x = 455.
    const std::uint8_t* inside = decoded.Pixel(520, 396);
    // JPEG changes colours slightly, so red is tested with margins. The first point lies well
    // inside the logo, which covers x = 455 to 544 and y = 351 to 440; the second lies 51 rows
    // above it.
    EXPECT_GT(inside[2], 200);
    EXPECT_LT(inside[1], 60);
    const std::uint8_t* outside = decoded.Pixel(520, 300);
    EXPECT_FALSE(outside[2] > 200 && outside[1] < 60);
}

TEST_F(WatermarkCacheTest, PicturesAreMarkedOnOtherThreadsWhileTheListIsSaved)
{
    WatermarkInfo info = TextWatermark("Threads");
    info.name = "Threads";
    CWatermarkManager& manager = GetWatermarkManager();
    ASSERT_EQ(manager.Add(info), 1);
    // The workers raise this together, so it has to be atomic.
    std::atomic<int> marked{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                Bitmap32 picture = Solid(200, 100, 0, 0, 0);
                // The picture starts black and the text is white, so a drawn watermark must change
                // some pixel against this copy.
                const Bitmap32 before = picture;
                manager.ApplyWatermark(info.guid, picture);
                if (!std::ranges::equal(picture.Bits(), before.Bits()))
                    ++marked;
            }
        });
    // The UI thread meanwhile edits and saves the list.
    for (int round = 0; round < 5; ++round) {
        WatermarkInfo extra = TextWatermark("Extra");
        extra.name = "Extra " + std::to_string(round);
        // 31 letters and one digit make the 32 hex digits of a GUID, different in each round.
        extra.guid = std::string(31, 'E') + std::to_string(round);
        EXPECT_EQ(manager.Add(extra), 1);
        manager.Save();
        // Dropping the rendering while the workers use it makes them build it again, so rendering,
        // drawing and saving overlap.
        WatermarkCache::Instance().DeleteRendering(info.guid);
    }
    // The workers hold references to locals of this test, so they must end before it returns and
    // before the count is read.
    for (std::thread& worker : workers)
        worker.join();
    // 3 threads x 20 rounds: no picture may miss its watermark, even when its rendering was
    // deleted just before.
    EXPECT_EQ(marked.load(), 60);
}
