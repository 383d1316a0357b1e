#include "plugins/darkroom/RawDecoder.h"

#include <gtest/gtest.h>

namespace {

TEST(RawGeometry, FollowsTheSensorBorderAndOrientation)
{
    struct Case {
        const char* what;
        RawSizes sizes;
        RawGeometry expected;
    };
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

} // namespace
