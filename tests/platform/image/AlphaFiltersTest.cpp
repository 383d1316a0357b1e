/*
 * Checks the alpha filters on small bitmaps, one pixel at a time, with the channels in the order
 * blue, green, red, alpha. Filled makes a bitmap of one colour and At reads a pixel back. The
 * filters change the bitmap they are given, so later checks in a test build on what earlier calls
 * left.
 */
#include "platform/image/AlphaFilters.h"

#include <gtest/gtest.h>

#include <array>

namespace {

Bitmap32 Filled(int width, int height, std::array<std::uint8_t, 4> bgra)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy(bgra.begin(), bgra.end(), bitmap.Pixel(x, y));
    return bitmap;
}

std::array<std::uint8_t, 4> At(const Bitmap32& bitmap, int x, int y)
{
    const std::uint8_t* const pixel = bitmap.Pixel(x, y);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

} // namespace

TEST(AlphaFilters, OpacitiesAreClampedAndTruncated)
{
    Bitmap32 bitmap = Filled(2, 2, {1, 2, 3, 200});
    // 0.5 * 255 is 127.5 and is cut to 127, not rounded to 128. The bitmap's own alpha of 200
    // plays no part.
    for (const auto& [opacity, alpha] : {std::pair{1.7, 255}, std::pair{-0.5, 0}, std::pair{0.5, 127}}) {
        SetAlpha(bitmap, opacity);
        EXPECT_EQ(At(bitmap, 1, 1)[3], alpha) << opacity;
    }
    // Back to 255 first, because ScaleAlpha multiplies the alpha already there.
    SetAlpha(bitmap, 1.0);
    ScaleAlpha(bitmap, 0.5);
    EXPECT_EQ(At(bitmap, 0, 0)[3], 127);
    ScaleAlpha(bitmap, 3.0); // as 1.0
    EXPECT_EQ(At(bitmap, 0, 0)[3], 127);
    EXPECT_EQ(At(bitmap, 0, 0)[0], 1);
}

TEST(AlphaFilters, OverlayIsClippedAndBlendedByItsAlpha)
{
    Bitmap32 overlay = Filled(20, 20, {200, 100, 50, 255});
    overlay.Pixel(10, 10)[3] = 0;
    overlay.Pixel(11, 10)[3] = 128;
    Bitmap32 target = Filled(20, 20, {0, 0, 0, 255});
    // The offset puts overlay pixel (10, 10) on (0, 0), (11, 10) on (1, 0) and (19, 19) on (9, 9).
    AlphaOverlay(target, overlay, -10, -10); // only overlay rows and columns 10 on land
    EXPECT_EQ(At(target, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));        // alpha 0: colours kept
    EXPECT_EQ(At(target, 1, 0), (std::array<std::uint8_t, 4>{100, 50, 25, 128}));  // half blended
    EXPECT_EQ(At(target, 9, 9), (std::array<std::uint8_t, 4>{200, 100, 50, 255})); // opaque: copied
    EXPECT_EQ(At(target, 10, 10), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));    // not reached

    Bitmap32 clipped = Filled(20, 20, {0, 0, 0, 255});
    // Placed at 15, the overlay would reach 24; only columns and rows 15 to 19 land.
    AlphaOverlay(clipped, Filled(10, 10, {9, 9, 9, 255}), 15, 15);
    EXPECT_EQ(At(clipped, 19, 19)[0], 9);
    EXPECT_EQ(At(clipped, 14, 19)[0], 0);
}

TEST(AlphaFilters, CornerKeyFindsTheCommonCorner)
{
    const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
    const std::array<std::uint8_t, 4> black{0, 0, 0, 255};
    Bitmap32 bitmap = Filled(3, 3, white);
    std::copy(black.begin(), black.end(), bitmap.Pixel(0, 2)); // white, white, black, white
    // Three corners are white, so white is the key and takes opacity 0, while the black corner
    // keeps its alpha.
    CornerColorKey(bitmap, -1, 0.0);
    EXPECT_EQ(At(bitmap, 1, 1)[3], 0);
    EXPECT_EQ(At(bitmap, 0, 2)[3], 255);

    Bitmap32 four = Filled(2, 2, white);
    four.Pixel(1, 0)[0] = 1;
    four.Pixel(0, 1)[0] = 2;
    four.Pixel(1, 1)[0] = 3; // all different: the top-left corner keys
    CornerColorKey(four, 9, 0.0);
    EXPECT_EQ(At(four, 0, 0)[3], 0);
    EXPECT_EQ(At(four, 1, 1)[3], 255);
    // Index 3 picks the corner at (1, 1) itself, where -1 and 9 left the choice to the filter.
    CornerColorKey(four, 3, 0.5);
    EXPECT_EQ(At(four, 1, 1)[3], 127);
}
