/*
 * Checks where a finished rendering lands on a picture and which pixels it changes. The tests hand
 * CWatermarkFilter a plain coloured rendering, so neither fonts nor the cache take part. Placement
 * turns the scales and offsets into a rectangle, and ApplyInPlace stretches the rendering into it
 * or repeats it as a grid. A separate test covers CheckerFill, which picks a light or dark board
 * to suit a text colour.
 */
#include "imaging/watermarks/CheckerFill.h"
#include "imaging/watermarks/WatermarkFilter.h"
#include "imaging/watermarks/WatermarkInfo.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "platform/image/Bitmap32.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>

namespace {

Bitmap32 Solid(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.Pixel(x, y);
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = a;
        }
    bitmap.SetHasAlpha(true);
    return bitmap;
}

// The offsets are fractions of the picture. An offset along an axis the strip does not fill can
// reach 1 minus its scale, which puts the strip flush with the far edge.
WatermarkInfo Placed(double w, double h, double x, double y, int orientation, int fit)
{
    WatermarkInfo info;
    info.SetNewDefaults();
    info.guid = "0123456789ABCDEF0123456789ABCDEF";
    info.widthScale = w;
    info.heightScale = h;
    info.xOffset = x;
    info.yOffset = y;
    info.orientation = orientation;
    info.scaleToFit = fit;
    return info;
}

bool IsRed(const Bitmap32& bitmap, int x, int y)
{
    const std::uint8_t* p = bitmap.Pixel(x, y);
    return p[2] == 255 && p[1] == 0 && p[0] == 0;
}

} // namespace

TEST(WatermarkFilterTest, PlacementFollowsScalesOffsetsAndOrientation)
{
    const Bitmap32 rendering = Solid(10, 2, 0, 0, 255, 255);
    // For orientation 1 both sizes scale with the picture's width: 1000 x 0.6 = 600 and 1000 x
    // 0.09 = 90. Here y is the offset's share of the free height: 0.45 / (1 - 0.09) x (800 - 90) =
    // 351. Orientation 2 scales with the height instead, 800 x 0.6 = 480 and 800 x 0.09 = 72, and
    // x shares out the free width: 0.2 / 0.4 x (1000 - 480) = 260. With a fit of 0 the strip keeps
    // 614 x 92.
    const struct {
        WatermarkInfo info;
        int pw, ph;
        int x, y, tw, th;
    } cases[] = {
        {Placed(0.6, 0.09, 0.2, 0.45, 1, 1), 1000, 800, 200, 351, 600, 90},
        {Placed(0.7, 0.05, 0.15, 0.95, 1, 1), 1000, 800, 150, 800 - 50, 700, 50},   // flush with the bottom
        {Placed(0.6, 0.09, 0.2, 0.45, 1, 0), 1000, 800, 200, 350, 614, 92},     // reference size
        {Placed(0.6, 0.09, 0.2, 0.45, 1, 0), 300, 800, 60, 350, 614, 92},           // narrower: not centred
        {Placed(0.6, 0.09, 0.2, 0.45, 2, 1), 1000, 800, 260, 360, 480, 72},
        {Placed(1.0, 0.09, 0.0, 0.45, 2, 1), 1000, 800, 0, 360, 800, 72},           // full width: offset 0
        {Placed(0.6, 1.0, 0.2, 0.7, 1, 1), 1000, 800, 200, 0, 600, 1000},            // full height: offset 0
        {Placed(2.0, 0.1, 0.0, 0.0, 1, 1), 100, 100, -50, 0, 200, 10},              // wider: centred
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " " << c.info.widthScale << " "
                                        << c.info.orientation);
        int x = 0, y = 0, tw = 0, th = 0;
        ASSERT_TRUE(CWatermarkFilter(c.info, 0, 0, rendering).Placement(c.pw, c.ph, x, y, tw, th));
        EXPECT_EQ(tw, c.tw);
        EXPECT_EQ(th, c.th);
        EXPECT_EQ(x, c.x);
        // At a height scale of 1 the divisor 1 - heightScale is zero, so no exact y is expected.
        // It is enough that the strip, 1000 high on a picture of 800, starts at or above the top
        // edge and still reaches into the picture.
        if (c.info.heightScale != 1.0)
            EXPECT_EQ(y, c.y);
        else
            EXPECT_TRUE(y <= 0 && y > -c.th) << y;
    }
}

TEST(WatermarkFilterTest, DrawsTheRenderingAtItsPlace)
{
    Bitmap32 picture = Solid(1000, 800, 0, 0, 0, 255);
    // The 60 x 9 rendering is stretched tenfold to 600 x 90. It covers x = 200 to 799 and y = 351
    // to 440, and the checks below take two corners and the pixels just outside them.
    CWatermarkFilter(Placed(0.6, 0.09, 0.2, 0.45, 1, 1), 0, 0, Solid(60, 9, 0, 0, 255, 255)).ApplyInPlace(picture);
    EXPECT_TRUE(IsRed(picture, 200, 351));
    EXPECT_TRUE(IsRed(picture, 799, 440));
    EXPECT_FALSE(IsRed(picture, 199, 351));
    EXPECT_FALSE(IsRed(picture, 200, 350));
    EXPECT_FALSE(IsRed(picture, 800, 440));
    EXPECT_FALSE(IsRed(picture, 799, 441));
}

TEST(WatermarkFilterTest, TilingStartsAboveAndLeftOfThePictureAndCoversIt)
{
    // 100 x 20 at (250, 30) on 1000 x 800: the grid starts at (-50, -10).
    WatermarkInfo info = Placed(0.1, 0.02, 0.25, 0.0, 1, 1);
    info.tile = 1;
    // Solves the placement for y = 30: the free height is 800 - 20 = 780 and 1 - 0.02 = 0.98, so
    // the offset comes to about 0.0377.
    info.yOffset = 30.0 * 0.98 / 780.0;
    Bitmap32 rendering = Solid(100, 20, 0, 0, 255, 255);
    // One marked pixel at each tile's corner shows the grid.
    std::memset(rendering.Pixel(0, 0), 0xFF, 3);
    Bitmap32 picture = Solid(1000, 800, 0, 0, 0, 255);
    CWatermarkFilter(info, 0, 0, rendering).ApplyInPlace(picture);
    for (int y = 0; y < 800; y += 37)
        for (int x = 0; x < 1000; x += 41)
            EXPECT_NE(picture.Pixel(x, y)[3], 0) << x << "," << y;
    EXPECT_EQ(picture.Pixel(50, 10)[0], 255) << "a tile starts at (50, 10)";
    // 950 = -50 + 10 x 100 and 790 = -10 + 40 x 20, so the last tile that starts in the picture is
    // on the grid too.
    EXPECT_EQ(picture.Pixel(950, 790)[0], 255);
    EXPECT_EQ(picture.Pixel(0, 0)[0], 0) << "the first tile starts off the picture";

    Bitmap32 once = Solid(1000, 800, 0, 0, 0, 255);
    // The third constructor argument, 1, turns tiling off even though the watermark asks for it.
    // The single copy covers x = 250 to 349 and y = 30 to 49.
    CWatermarkFilter(info, 0, 1, rendering).ApplyInPlace(once);
    EXPECT_TRUE(IsRed(once, 260, 35));
    EXPECT_FALSE(IsRed(once, 240, 35)) << "no tiling draws it once";

    // Offsets far beyond any picture, as a damaged record may hold them: the
    // grid still starts at the picture and covers it.
    info.xOffset = 1e30;
    info.yOffset = -1e30;
    Bitmap32 far = Solid(1000, 800, 0, 0, 0, 255);
    CWatermarkFilter(info, 0, 0, rendering).ApplyInPlace(far);
    // A tile pixel is either red or the white corner mark, and red has no blue, so the second test
    // accepts the marks.
    for (int y = 0; y < 800; y += 37)
        for (int x = 0; x < 1000; x += 41)
            EXPECT_TRUE(IsRed(far, x, y) || far.Pixel(x, y)[0] == 255) << x << "," << y;
}

TEST(WatermarkFilterTest, NothingHappensForNoWatermarkOrATinyPicture)
{
    const Bitmap32 original = Solid(40, 30, 10, 20, 30, 255);
    Bitmap32 picture = original;
    // Neither a GUID without a watermark nor a text that is no GUID may touch the picture; both
    // calls return without drawing.
    GetWatermarkManager().ApplyWatermark("00000000000000000000000000000000", picture);
    CWatermarkFilter("not a guid").ApplyInPlace(picture);
    EXPECT_TRUE(std::ranges::equal(picture.Bits(), original.Bits()));

    Bitmap32 tiny = Solid(3, 3, 10, 20, 30, 255);
    const Bitmap32 before = tiny;
    // On a picture 3 pixels wide the strip would measure 0.3 x 0.27 pixels, so there is nothing to
    // draw.
    CWatermarkFilter(Placed(0.1, 0.09, 0.2, 0.45, 1, 1), 0, 0, Solid(10, 2, 0, 0, 255, 255)).ApplyInPlace(tiny);
    EXPECT_TRUE(std::ranges::equal(tiny.Bits(), before.Bits()));
}

TEST(WatermarkFilterTest, CheckerboardsContrastWithTheTextColour)
{
    // Dark text gets the light pair of squares and bright text the dark pair. A full low byte,
    // 0x0000FF, still counts as dark, while a full middle byte, 0x00FF00, counts as bright.
    const struct {
        int bits;
        std::uint32_t color;
        std::uint32_t first, second;
    } cases[] = {{4, 0x000000, 0xFFF0F0F0, 0xFFFFFFFF}, {4, 0xFEFFFF, 0xFF101010, 0xFF202020},
                 {3, 0x0000FF, 0xFFF0F0F0, 0xFFFFFFFF}, {3, 0x00FF00, 0xFF101010, 0xFF202020}};
    for (const auto& c : cases) {
        const CheckerFill fill(c.bits, c.color);
        EXPECT_EQ(fill.First(), c.first) << c.color;
        EXPECT_EQ(fill.Second(), c.second) << c.color;
    }
    Bitmap32 board;
    ASSERT_TRUE(board.Create(32, 32));
    // The first argument is a power of two: 4 gives squares of 16 pixels, so the colour changes at
    // x = 16 and changes back diagonally at (16, 16). With 3 the squares are 8 pixels wide.
    CheckerFill(4, 0).ApplyInPlace(board);
    EXPECT_EQ(board.Pixel(0, 0)[0], 0xF0);
    EXPECT_EQ(board.Pixel(15, 15)[0], 0xF0);
    EXPECT_EQ(board.Pixel(16, 0)[0], 0xFF);
    EXPECT_EQ(board.Pixel(16, 16)[0], 0xF0);
    EXPECT_EQ(CheckerFill(3, 0).PixelAt(8, 0), 0xFFFFFFFFu);
}
