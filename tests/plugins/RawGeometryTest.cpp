/*
 * Checks the raw decoder's size arithmetic and its in-place pixel spreading against worked
 * numbers, without opening a raw file. The first test feeds sensor sizes to ComputeRawGeometry and
 * compares the border, full size and half size it reports. The second lets PlanPackedLayout plan
 * one buffer, puts a packed picture at the planned offset, runs SpreadPackedPixels over it and
 * compares the outcome with a separate copy of the packed bytes.
 */
#include "plugins/darkroom/RawDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

TEST(RawGeometry, FollowsTheSensorBorderAndOrientation)
{
    struct Case {
        const char* what;
        RawSizes sizes;
        RawGeometry expected;
    };
    // The border comes off both sides, so 3008 with border 1 gives 3006 and 100 with a trim of 4
    // gives 92. The half size is taken before that and rounds up: 255 gives 128. Flip 5 contains
    // bit 4, so width and height trade places. A line repeat of 2 turns 50 lines into 100, then
    // 98. The rotated sensor divides 1000 and 3000 - 1000 by the square root of one half, giving
    // 1414 and 2828 before the border.
    const Case cases[] = {
        {"colour filter: border 1", {3008, 2000, 1, 0, 0, 0, true, false}, {1, 3006, 1998, true, 1504, 1000}},
        {"odd sizes", {255, 171, 1, 0, 0, 0, true, false}, {1, 253, 169, true, 128, 86}},
        {"turned by flip bit 4", {3008, 2000, 1, 0, 5, 0, true, false}, {1, 1998, 3006, true, 1000, 1504}},
        {"line repeat", {100, 50, 2, 0, 0, 0, true, false}, {1, 98, 98, true, 50, 50}},
        {"trim from the decoder", {100, 80, 1, 0, 0, 4, true, false}, {4, 92, 72, true, 50, 40}},
        {"no colour filter: no border, no half size", {100, 80, 1, 0, 0, 0, false, false}, {0, 100, 80, false, 0, 0}},
        {"document mode: no border", {100, 80, 1, 0, 0, 0, true, true}, {0, 100, 80, true, 50, 40}},
        {"rotated sensor", {0, 3000, 1, 1000, 0, 0, true, false}, {1, 1412, 2826, true, 707, 1414}},
    };
    for (const Case& c : cases) {
        RawGeometry geometry;
        ASSERT_TRUE(ComputeRawGeometry(c.sizes, geometry)) << c.what;
        EXPECT_EQ(geometry.border, c.expected.border) << c.what;
        EXPECT_EQ(geometry.fullWidth, c.expected.fullWidth) << c.what;
        EXPECT_EQ(geometry.fullHeight, c.expected.fullHeight) << c.what;
        EXPECT_EQ(geometry.halfPossible, c.expected.halfPossible) << c.what;
        EXPECT_EQ(geometry.halfWidth, c.expected.halfWidth) << c.what;
        EXPECT_EQ(geometry.halfHeight, c.expected.halfHeight) << c.what;
    }
    RawGeometry geometry;
    EXPECT_FALSE(ComputeRawGeometry({2, 2, 1, 0, 0, 0, true, false}, geometry)); // nothing left inside the border
}

// The decoder's packed picture is spread into 4-byte pixels inside the one
// output buffer: every output pixel must be the centred crop of the packed
// picture, whatever the sizes, so no write may land on a pixel not yet read.
TEST(RawGeometry, PackedPictureSpreadsInPlaceToTheCentredCrop)
{
    struct Case {
        std::uint32_t width, height, decodedWidth, decodedHeight, pixelBytes;
    };
    const Case cases[] = {
        {254, 168, 256, 170, 3}, // full size, border 1
        {128, 85, 128, 85, 3},   // half size, no crop
        {7, 5, 13, 11, 3},       // a wide crop on every side
        {1, 1, 3, 3, 3},
        {254, 168, 256, 170, 1}, // grey
        {5, 40, 9, 41, 1},
    };
    for (const Case& c : cases) {
        const PackedLayout layout = PlanPackedLayout(c.width, c.height, c.decodedWidth, c.decodedHeight, c.pixelBytes);
        ASSERT_GE(layout.total, std::size_t{c.width} * c.height * 4);
        // The copy below writes this many bytes from the offset, so a larger sum would run past
        // the buffer.
        ASSERT_LE(layout.offset + layout.stride * c.decodedHeight, layout.total);
        // A pixel that is never written keeps 0xEE as its fourth byte and so fails the 0xFF check.
        std::vector<std::uint8_t> buffer(layout.total, 0xEE);
        std::vector<std::uint8_t> packed(layout.stride * c.decodedHeight);
        // Times 7 alone repeats every 256 bytes; the i / 251 term shifts the pattern so that
        // distant rows differ too.
        for (std::size_t i = 0; i < packed.size(); ++i)
            packed[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        std::copy(packed.begin(), packed.end(), buffer.begin() + static_cast<std::ptrdiff_t>(layout.offset));
        SpreadPackedPixels(buffer.data(), layout, c.width, c.height);
        // An odd spare line stays at the bottom: 41 rows cropped to 40 give top 0.
        const std::size_t left = (c.decodedWidth - c.width) / 2, top = (c.decodedHeight - c.height) / 2;
        int wrong = 0;
        for (std::size_t y = 0; y < c.height; ++y) {
            for (std::size_t x = 0; x < c.width; ++x) {
                const std::uint8_t* from = &packed[(top + y) * layout.stride + (left + x) * c.pixelBytes];
                const std::uint8_t* to = &buffer[(y * c.width + x) * 4];
                for (std::size_t byte = 0; byte < 3; ++byte)
                    wrong += to[byte] != from[c.pixelBytes == 3 ? byte : 0];
                wrong += to[3] != 0xFF;
            }
        }
        EXPECT_EQ(wrong, 0) << c.width << " x " << c.height << " from " << c.decodedWidth << " x "
                            << c.decodedHeight << ", " << c.pixelBytes << " bytes";
    }
}

} // namespace
