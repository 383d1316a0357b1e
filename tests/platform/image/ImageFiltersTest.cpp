/*
 * Checks turning, resizing, cropping and recolouring on bitmaps small enough to work out by hand.
 * The geometry tests compare pixels with TrueColour, which gives the colour expected at a source
 * position, while the resize and lightness tests use colours with known results. Rgb puts a pixel
 * into the channel order the expected values use. Refused input is checked next to the good cases:
 * an empty source, a zero or huge size, a crop outside the picture.
 */
#include "platform/image/ImageFilters.h"
#include "tests/platform/image/PictureFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tulk::test;

namespace {

// Pixels are stored blue first, so the channels are swapped round; the fourth byte, alpha, is left
// out.
std::array<std::uint8_t, 3> Rgb(const Bitmap32& bitmap, int x, int y)
{
    const std::uint8_t* const pixel = bitmap.Pixel(x, y);
    return {pixel[2], pixel[1], pixel[0]};
}

} // namespace

TEST(ImageFilters, QuarterTurnsMoveEveryPixelClockwise)
{
    Bitmap32 source = TestBitmap(false); // 4 by 3
    // Unequal values make the swap of the two axes visible after an odd number of turns.
    source.SetResolution(72, 96);
    const struct {
        int quarters;
        int width, height;
        // Where source pixel (x, y) lands.
        std::pair<int, int> (*at)(int x, int y);
    } cases[] = {
        {1, 3, 4, [](int x, int y) { return std::pair{2 - y, x}; }},
        {2, 4, 3, [](int x, int y) { return std::pair{3 - x, 2 - y}; }},
        {3, 3, 4, [](int x, int y) { return std::pair{y, 3 - x}; }},
        {0, 4, 3, [](int x, int y) { return std::pair{x, y}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quarters);
        Bitmap32 turned;
        ASSERT_TRUE(RotateQuarterTurns(source, c.quarters, turned));
        ASSERT_EQ(turned.Width(), c.width);
        ASSERT_EQ(turned.Height(), c.height);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const auto [tx, ty] = c.at(x, y);
                EXPECT_EQ(Rgb(turned, tx, ty), TrueColour(x, y));
            }
        EXPECT_EQ(turned.ResolutionX(), c.quarters % 2 ? 96 : 72);
    }
    Bitmap32 none;
    Bitmap32 out;
    EXPECT_FALSE(RotateQuarterTurns(none, 1, out));
}

TEST(ImageFilters, ResizesKeepUniformColoursAndCopyAtTheSameSize)
{
    Bitmap32 flat;
    ASSERT_TRUE(flat.Create(50, 40));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            std::uint8_t* const pixel = flat.Pixel(x, y);
            pixel[0] = 10;
            pixel[1] = 120;
            pixel[2] = 230;
        }
    // Smaller both ways, the same size, then wider but lower. Filter weights that did not add up
    // to one would shift the flat colour.
    for (const auto& [width, height] : {std::pair{7, 5}, std::pair{50, 40}, std::pair{120, 3}}) {
        Bitmap32 bilinear;
        Bitmap32 gaussian;
        ASSERT_TRUE(ResizeBilinear(flat, width, height, bilinear));
        ASSERT_TRUE(ResizeGaussian(flat, width, height, 0.5, gaussian));
        for (const Bitmap32* resized : {&bilinear, &gaussian}) {
            ASSERT_EQ(resized->Width(), width);
            ASSERT_EQ(resized->Height(), height);
            // The far corner is where a filter reaches over two edges at once.
            EXPECT_EQ(Rgb(*resized, width - 1, height - 1), (std::array<std::uint8_t, 3>{230, 120, 10}));
        }
    }
    const Bitmap32 source = TestBitmap(false);
    Bitmap32 same;
    ASSERT_TRUE(ResizeBilinear(source, 4, 3, same));
    EXPECT_TRUE(std::ranges::equal(same.Bits(), source.Bits()));
    EXPECT_FALSE(ResizeBilinear(source, 0, 3, same));
    // 2^40 pixels: a product kept in 32 bits would wrap to 0 and slip under a limit.
    EXPECT_FALSE(ResizeBilinear(source, 1 << 20, 1 << 20, same)); // beyond the cap
}

TEST(ImageFilters, CropClipsToTheSource)
{
    const Bitmap32 source = TestBitmap(false);
    Bitmap32 cropped;
    ASSERT_TRUE(Crop(source, 1, 1, 2, 2, cropped));
    EXPECT_EQ(cropped.Width(), 2);
    EXPECT_EQ(Rgb(cropped, 0, 0), TrueColour(1, 1));
    EXPECT_EQ(Rgb(cropped, 1, 1), TrueColour(2, 2));
    // Columns -2 to 7 clip to 0 to 3 and rows 2 to 11 to row 2 alone, so 4 by 1 is left.
    ASSERT_TRUE(Crop(source, -2, 2, 10, 10, cropped)); // partly outside
    EXPECT_EQ(cropped.Width(), 4);
    EXPECT_EQ(cropped.Height(), 1);
    EXPECT_EQ(Rgb(cropped, 3, 0), TrueColour(3, 2));
    EXPECT_FALSE(Crop(source, 4, 0, 2, 2, cropped)); // wholly outside
    // The output still held the 4 by 1 crop, so a refused crop must also clear it.
    EXPECT_TRUE(cropped.IsEmpty());
}

TEST(ImageFilters, GrayscaleAndLightness)
{
    Bitmap32 bitmap = TestBitmap(true);
    Grayscale(bitmap);
    // Pure red, green and blue by the usual weights.
    EXPECT_EQ(Rgb(bitmap, 0, 0), (std::array<std::uint8_t, 3>{76, 76, 76}));
    EXPECT_EQ(Rgb(bitmap, 1, 0), (std::array<std::uint8_t, 3>{150, 150, 150}));
    EXPECT_EQ(Rgb(bitmap, 2, 0), (std::array<std::uint8_t, 3>{29, 29, 29}));
    // Works in place on the greys above. Half of 255 is added, fraction dropped: 76 + 127 = 203,
    // while 150 + 127 = 277 stops at 255.
    Lightness(bitmap, 50);
    EXPECT_EQ(Rgb(bitmap, 0, 0), (std::array<std::uint8_t, 3>{203, 203, 203}));
    EXPECT_EQ(Rgb(bitmap, 1, 0), (std::array<std::uint8_t, 3>{255, 255, 255})); // saturates
    Lightness(bitmap, -300); // taken as -100
    EXPECT_EQ(Rgb(bitmap, 0, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
    // Darkening to black leaves the pixel opaque.
    EXPECT_EQ(bitmap.Pixel(0, 0)[3], 255);
}
