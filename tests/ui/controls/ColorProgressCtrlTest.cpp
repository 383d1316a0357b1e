/*
 * Checks a progress bar drawn as a shaded tube, comparing single pixels with the bar's own
 * numbered shades. Range and position are turned into a filled length in pixels, and the shades
 * are laid across that length to make it look round. The tests cover the shade arithmetic, the
 * filled length for extreme ranges, and the drawing in both directions. The theme must be
 * initialised before a bar is made or the background colour is read.
 */
#include "ui/controls/ColorProgressCtrl.h"
#include "ui/controls/ShadeColors.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QImage>

#include <limits>

namespace {

class ColorProgressCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
    }
};

// A function and not a constant, so that the theme is read after SetUp has initialised it.
QRgb Background()
{
    return GetUiTheme().GetColor(97).rgb();
}

} // namespace

TEST_F(ColorProgressCtrlTest, ShadesOfTheShippedTheme)
{
    CColorProgressCtrl bar(GetUiTheme());
    const QColor expected[] = {{128, 128, 255}, {179, 179, 255}, {230, 230, 255}, {230, 230, 255}, {77, 77, 204},
                               {26, 26, 153},   {128, 128, 254}, {128, 128, 224}, {128, 128, 239}};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(bar.Shade(i), expected[i]) << i;
    // A channel that would pass 255 keeps its value instead of being capped: 230 and 205 stay,
    // while 100 becomes 151.
    EXPECT_EQ(LightenColor(QColor(230, 100, 205), 51), QColor(230, 151, 205));
    // The same holds downwards: 50 - 51 would be negative, so 50 stays, but 51 - 51 = 0 is
    // allowed.
    EXPECT_EQ(DarkenColor(QColor(50, 51, 200), 51), QColor(50, 0, 149));
    // Halves are rounded down: (0 + 255) / 2 gives 127 and (7 + 8) / 2 gives 7.
    EXPECT_EQ(MiddleColor(QColor(200, 0, 7), QColor(100, 255, 8)), QColor(150, 127, 7));
}

TEST_F(ColorProgressCtrlTest, HorizontalTubeIsDrawnPixelForPixel)
{
    CColorProgressCtrl bar(GetUiTheme());
    bar.resize(100, 12);
    bar.SetRange(0, 200);
    bar.SetPos(100);
    ASSERT_EQ(bar.FilledExtent(), 50);
    const QImage shot = bar.grab().toImage();
    // The filled part ends at c = 50 in a 12 pixel high bar (a = b = 0, d = 12).
    struct Pixel {
        int x, y, shade;
    };
    // Column 10 shows the whole profile: the shades go 0, 1, 2, 3 towards the middle and back to
    // 0, then the darker 4 and 5 close the bottom. Columns 50 and 51 lie past the filled part and
    // carry shades 7 and 8.
    const Pixel table[] = {
        {0, 5, 0},  {0, 11, 0}, {1, 0, 0},   {2, 0, 4},   {49, 0, 4},  {48, 1, 0},  {48, 2, 4},  {48, 5, 4},
        {49, 5, 5}, {49, 11, 5}, {48, 11, 5}, {47, 5, 2}, {47, 3, 2},  {2, 3, 2},   {10, 1, 0},  {10, 2, 1},
        {10, 3, 2}, {10, 5, 3},  {10, 7, 2},  {10, 8, 1}, {10, 9, 0},  {10, 10, 4}, {10, 11, 5}, {1, 1, 1},
        {1, 2, 2},  {1, 8, 2},   {1, 9, 1},   {1, 10, 0}, {1, 11, 4},  {50, 0, 8},  {50, 11, 8}, {51, 6, 7},
    };
    for (const Pixel& p : table)
        EXPECT_EQ(shot.pixel(p.x, p.y), bar.Shade(p.shade).rgb()) << p.x << "," << p.y;
    EXPECT_EQ(shot.pixel(52, 6), Background());
    EXPECT_EQ(shot.pixel(99, 0), Background());
}

TEST_F(ColorProgressCtrlTest, EmptyReversedAndHugeRanges)
{
    CColorProgressCtrl bar(GetUiTheme());
    bar.resize(100, 12);
    struct Case {
        std::int32_t lower, upper, position;
        int filled;
    };
    // Just under half of the largest range gives 49.99 pixels, cut to 49. The full 32-bit range
    // spans 4294967295, which a signed 32-bit difference cannot hold.
    const Case cases[] = {
        {0, 100, 0, 0},          // at the minimum: only the background
        {5, 5, 5, 0},            // empty range: no division by zero
        {10, 0, 5, 0},           // reversed range
        {0, 100, 250, 100},      // beyond the maximum: full
        {0, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max() / 2, 49},
        {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), 0, 50},
        {0, 100000, 50000, 50},  // more than 16 bits
    };
    for (const Case& c : cases) {
        bar.SetRange(c.lower, c.upper);
        bar.SetPos(c.position);
        EXPECT_EQ(bar.FilledExtent(), c.filled) << c.lower << ".." << c.upper << " at " << c.position;
    }
    bar.SetRange(0, 100);
    bar.SetPos(0);
    const QImage shot = bar.grab().toImage();
    // At the minimum not even the first column is touched, so no shadow is drawn beside an empty
    // bar.
    EXPECT_EQ(shot.pixel(0, 0), Background());
    EXPECT_EQ(shot.pixel(0, 6), Background());
}

TEST_F(ColorProgressCtrlTest, VerticalBarAndItsSmallForm)
{
    CColorProgressCtrl bar(GetUiTheme());
    bar.SetVertical(true);
    bar.resize(12, 100);
    bar.SetRange(0, 100);
    bar.SetPos(50);
    QImage shot = bar.grab().toImage();
    // Filled from y = 50 down: L = 0, T = 50, R = 12, B = 100, T' = 51.
    EXPECT_EQ(shot.pixel(5, 50), bar.Shade(0).rgb());
    // Across the width the shades run from left to right as they run from top to bottom in the
    // horizontal bar.
    EXPECT_EQ(shot.pixel(0, 70), bar.Shade(4).rgb());
    EXPECT_EQ(shot.pixel(1, 70), bar.Shade(0).rgb());
    EXPECT_EQ(shot.pixel(2, 70), bar.Shade(1).rgb());
    EXPECT_EQ(shot.pixel(3, 70), bar.Shade(2).rgb());
    EXPECT_EQ(shot.pixel(6, 70), bar.Shade(3).rgb());
    EXPECT_EQ(shot.pixel(9, 70), bar.Shade(0).rgb());
    EXPECT_EQ(shot.pixel(10, 70), bar.Shade(4).rgb());
    EXPECT_EQ(shot.pixel(11, 70), bar.Shade(5).rgb());
    EXPECT_EQ(shot.pixel(5, 99), bar.Shade(5).rgb());
    // Unlike the horizontal bar, the row next to the filled end is plain background.
    EXPECT_EQ(shot.pixel(5, 49), Background());

    // Under 4 pixels: a c0 rectangle framed in c4.
    bar.SetPos(3);
    shot = bar.grab().toImage();
    // Position 3 fills rows 97 to 99. The frame takes the first and the last, so row 98 is the
    // only one left for the inner shade.
    EXPECT_EQ(shot.pixel(0, 97), bar.Shade(4).rgb());
    EXPECT_EQ(shot.pixel(5, 98), bar.Shade(0).rgb());
    EXPECT_EQ(shot.pixel(5, 99), bar.Shade(4).rgb());
    EXPECT_EQ(shot.pixel(5, 96), Background());
}
