/*
 * Checks how thumbnail pictures are sized, drawn, composed and cached, by painting flat colours
 * and probing single pixels. Each test fills a bitmap through Solid, runs one imaging function
 * over it and reads pixels back with At; probes sit on the first and last pixel of an area and
 * just outside it, so a shift of one pixel fails. The cache test goes further and follows a
 * composed strip into a live image cache and out again. The tests share the colour constants but
 * no changing state.
 */
#include "core/live/LiveImageDescriptor.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/thumbnails/DIBGrItem.h"
#include "imaging/thumbnails/SizePresets.h"
#include "imaging/thumbnails/ThumbnailComposer.h"
#include "tests/imaging/thumbnails/SolidPicture.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace thumbnail_composition_test {

// Channels run blue, green, red, the byte order of a pixel, so {0, 0, 255} is red.
const Colour kGrey{100, 100, 100};
const Colour kRed{0, 0, 255};
const Colour kGreen{0, 255, 0};
const Colour kBlue{255, 0, 0};
const Colour kMark{10, 200, 250};

// Drops the fourth byte, alpha, so the colour comparisons below say nothing about it.
Colour At(const Bitmap32& bitmap, int x, int y)
{
    const std::uint8_t* const pixel = bitmap.Pixel(x, y);
    return {pixel[0], pixel[1], pixel[2]};
}

TEST(SizePresets, PresetsKeepTheOrientation)
{
    // The incoming size picks the orientation: 300 x 400 with preset 1 gives 600 x 800, while a
    // square such as 10 x 10 counts as landscape and gives 640 x 480. Preset 3 and the unknown
    // preset 9 leave the size alone.
    const struct {
        int width, height, preset, newWidth, newHeight;
    } cases[] = {
        {300, 400, 1, 600, 800}, {400, 300, 1, 800, 600}, {10, 10, 0, 640, 480}, {1, 2, 2, 768, 1024},
        {5000, 3000, 3, 5000, 3000}, {5000, 3000, 4, 96, 96}, {300, 200, 9, 300, 200},
    };
    for (const auto& c : cases) {
        // GetSizeForPreset reads the orientation from these two variables and then overwrites
        // them, so each case works on copies.
        int width = c.width;
        int height = c.height;
        GetSizeForPreset(c.preset, width, height);
        EXPECT_EQ(width, c.newWidth) << c.preset;
        EXPECT_EQ(height, c.newHeight) << c.preset;
    }
    // Here a size is sorted into the smallest preset that holds it in its own orientation. One
    // pixel over on either side moves it on: 640 x 481 leaves preset 0 for 1, and 800 x 769 is too
    // tall even for preset 2 and ends in 3.
    const struct {
        int width, height, preset;
    } classes[] = {{1024, 768, 2}, {1025, 100, 3}, {96, 96, 4}, {97, 10, 0}, {480, 640, 0}, {640, 481, 1},
                   {801, 10, 2}, {800, 769, 3}};
    for (const auto& c : classes)
        EXPECT_EQ(GetSizePresetOf(c.width, c.height), c.preset) << c.width << " x " << c.height;
}

TEST(DIBGrItem, OpaquePixelsCopyExactlyAndOnlyInsideTheDestination)
{
    Bitmap32 destination = Solid(20, 20, kGrey);
    Bitmap32 source = Solid(10, 10, Colour{1, 128, 254});
    source.SetHasAlpha(true); // alpha 255 everywhere
    source.Pixel(0, 0)[3] = 0;  // a transparent corner
    // The item spans 15 to 24 on both axes and the destination ends at 19, so (19, 19) is the last
    // pixel that can be drawn.
    const CDIBGrItem item(source, 15, 15, 10, 10, 255); // half of it outside
    item.Draw(destination, GrRect{0, 0, 20, 20});
    EXPECT_EQ(At(destination, 16, 16), (Colour{1, 128, 254})); // an exact copy
    EXPECT_EQ(At(destination, 19, 19), (Colour{1, 128, 254}));
    EXPECT_EQ(At(destination, 15, 15), kGrey); // alpha 0 leaves it
    EXPECT_EQ(At(destination, 14, 16), kGrey);

    // Half opacity without alpha blends halfway; the clip limits drawing.
    Bitmap32 half = Solid(4, 4, Colour{0, 0, 0});
    const Bitmap32 white = Solid(4, 4, Colour{255, 255, 255});
    // White over black at opacity 128 of 255 gives 128. The clip is two columns wide, so x = 1 is
    // blended and x = 2 stays black.
    CDIBGrItem(white, 0, 0, 4, 4, 128).Draw(half, GrRect{0, 0, 2, 4});
    EXPECT_EQ(At(half, 1, 1), (Colour{128, 128, 128}));
    EXPECT_EQ(At(half, 2, 1), (Colour{0, 0, 0}));
    // Scaled drawing below opacity 3 draws nothing.
    CDIBGrItem(white, 0, 0, 2, 2, 2).Draw(half, GrRect{0, 0, 4, 4});
    EXPECT_EQ(At(half, 2, 1), (Colour{0, 0, 0}));
}

TEST(ThumbnailComposer, TilesAreFilledWithoutEnlarging)
{
    // The picture gets 50 red columns, 100 green and 50 blue. Filling a 64 x 64 tile scales it by
    // 0.64 to 128 x 64, and cropping 32 columns from each side removes just the red and the blue,
    // so both edges of the tile must be green.
    Bitmap32 wide = Solid(200, 100, kGreen);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 50; ++x) {
            std::copy(kRed.begin(), kRed.end(), wide.Pixel(x, y));
            std::copy(kBlue.begin(), kBlue.end(), wide.Pixel(199 - x, y));
        }
    ASSERT_TRUE(FitBitmapToTile(wide, 64, 64));
    ASSERT_EQ(wide.Width(), 64);
    ASSERT_EQ(wide.Height(), 64);
    EXPECT_EQ(At(wide, 0, 32), kGreen); // the sides are cropped away
    EXPECT_EQ(At(wide, 63, 32), kGreen);

    // A picture smaller than the tile on both sides keeps its size: it is neither enlarged nor
    // padded to 64 x 64.
    Bitmap32 small = Solid(30, 20, kRed);
    ASSERT_TRUE(FitBitmapToTile(small, 64, 64));
    EXPECT_EQ(small.Width(), 30);
    EXPECT_EQ(small.Height(), 20);
}

TEST(ThumbnailComposer, AlbumStripPlacesTilesAndMarks)
{
    Bitmap32 strip = Solid(kStripWidth, kStripHeight, kGrey);
    const Bitmap32 red = Solid(96, 72, kRed);
    const Bitmap32 green = Solid(72, 96, kGreen);
    const Bitmap32 mark = Solid(16, 16, kMark);
    // Tiles are 64 pixels square and start at x = 5, 74, 143 and 212, 69 apart, from y = 27. The
    // marks stand above them at x = 5, 23 and 41 from y = 4. Null tiles are allowed and leave the
    // background showing.
    ASSERT_TRUE(ComposeAlbumStrip(strip, {&red, &green, nullptr, nullptr}, {&mark, &mark, &mark}));
    const struct {
        int x, y;
        Colour colour;
    } probes[] = {
        {5, 27, kRed},    {68, 90, kRed},   {4, 27, kGrey},  {69, 27, kGrey}, {5, 26, kGrey}, {68, 91, kGrey},
        {74, 27, kGreen}, {137, 90, kGreen}, {143, 27, kGrey}, {212, 50, kGrey}, // tiles 2 and 3 empty
        {5, 4, kMark},    {20, 19, kMark},  {21, 4, kGrey},  {23, 4, kMark},  {41, 19, kMark}, {57, 4, kGrey},
        {5, 20, kGrey},
    };
    for (const auto& probe : probes)
        EXPECT_EQ(At(strip, probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;

    EXPECT_EQ(AlbumStripMarks("0000", "0001"), (std::array<int, 3>{14027, 14030, 3162}));
    EXPECT_EQ(AlbumStripMarks("0002", "0003"), (std::array<int, 3>{14028, 14029, 14026}));
    Bitmap32 wrongSize = Solid(10, 10, kGrey);
    // A strip of the wrong size is refused, even with no tile or mark to place.
    EXPECT_FALSE(ComposeAlbumStrip(wrongSize, {}, {}));
}

TEST(ThumbnailComposer, CoverMarksFollowThePlacedThumbnails)
{
    // Each tile is size, x, y: a 40-pixel square from 6 to 45 or from 50 to 89 on either axis.
    const std::array<CoverTile, 4> tiles{{{40, 6, 6}, {40, 50, 6}, {40, 6, 50}, {40, 50, 50}}};
    const Bitmap32 red = Solid(96, 96, kRed);
    const Bitmap32 green = Solid(96, 96, kGreen);
    const Bitmap32 mark = Solid(16, 16, kMark);
    // Files 0 and 2 have thumbnails: they take tiles 0 and 2, the marks of
    // three child albums take tiles 2 and 3 (the count, not the free tiles).
    Bitmap32 cover = Solid(96, 96, kGrey);
    // Two thumbnails are placed, so the marks start at tile index 2 and the third finds no tile
    // left. The 16 x 16 mark is stretched over its tile: it shows at the first pixel of tile 2 and
    // at the last of tile 3.
    ASSERT_TRUE(ComposeAlbumCover(cover, tiles, {&red, nullptr, &green, nullptr}, 3, mark));
    EXPECT_EQ(At(cover, 6, 6), kRed);
    EXPECT_EQ(At(cover, 45, 45), kRed);
    EXPECT_EQ(At(cover, 50, 6), kGrey); // file 1 had none
    EXPECT_EQ(At(cover, 6, 50), kMark); // drawn over file 2's thumbnail
    EXPECT_EQ(At(cover, 89, 89), kMark);
    EXPECT_EQ(At(cover, 5, 5), kGrey);

    // With no thumbnails and no child albums, composing still succeeds and leaves each byte of the
    // background as it was.
    Bitmap32 bare = Solid(96, 96, kGrey);
    ASSERT_TRUE(ComposeAlbumCover(bare, tiles, {}, 0, mark));
    EXPECT_TRUE(std::ranges::equal(bare.Bits(), Solid(96, 96, kGrey).Bits()));
}

TEST(ThumbnailComposer, ComposedPicturesAreCachedOnce)
{
    CLiveImageCache cache;
    CLiveImageDescriptor descriptor;
    // The file GUID and the requested size describe the variant; the same descriptor serves to
    // store and to look up.
    descriptor.SetFileGuidText("00112233445566778899AABBCCDDEEFF");
    descriptor.SetRequestedSize(kStripWidth, kStripHeight);
    const Bitmap32 strip = Solid(kStripWidth, kStripHeight, kGrey);
    const ComposedImage first = StoreComposedImage(&cache, descriptor, strip);
    ASSERT_NE(first.image, nullptr);
    EXPECT_TRUE(first.cached);
    EXPECT_EQ(first.image->GetWidth(), kStripWidth);
    EXPECT_EQ(first.image->GetHeight(), kStripHeight);
    ASSERT_NE(first.image->GetDecodedBitmap(), nullptr) << "the caller draws the bitmap as composed";
    EXPECT_TRUE(std::ranges::equal(first.image->GetDecodedBitmap()->Bits(), strip.Bits()));
    EXPECT_TRUE(first.image->HasData());
    CLiveImageObject* const kept = cache.Lookup(descriptor);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, first.image.get()) << "the cache keeps a copy of its own";
    // The two objects are distinct but must carry the same data, so a later reader of the cache
    // gets what the first caller got.
    std::vector<std::uint8_t> cachedBytes;
    std::vector<std::uint8_t> composedBytes;
    ASSERT_TRUE(kept->CopyData(cachedBytes));
    ASSERT_TRUE(first.image->CopyData(composedBytes));
    EXPECT_EQ(cachedBytes, composedBytes);
    EXPECT_EQ(kept->GetWidth(), kStripWidth);

    // The same variant again: the cache keeps the first, and the caller
    // gets the picture it composed.
    const ComposedImage second = StoreComposedImage(&cache, descriptor, Solid(kStripWidth, kStripHeight, kRed));
    ASSERT_NE(second.image, nullptr);
    EXPECT_FALSE(second.cached);
    EXPECT_TRUE(std::ranges::equal(second.image->GetDecodedBitmap()->Bits(), Solid(kStripWidth, kStripHeight, kRed).Bits()));
    // The same address as before shows that the second store did not replace the entry.
    EXPECT_EQ(cache.Lookup(descriptor), kept);

    // Without a cache the picture is composed for the caller alone.
    const ComposedImage alone = StoreComposedImage(nullptr, descriptor, Solid(96, 96, kRed));
    ASSERT_NE(alone.image, nullptr);
    EXPECT_FALSE(alone.cached);
    EXPECT_EQ(alone.image->GetWidth(), 96);
}

} // namespace thumbnail_composition_test
