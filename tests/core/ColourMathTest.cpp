/*
 * Checks the conversions between RGB, HSL and YIQ and the helpers for steps and angles against
 * fixed values, above all where truncation, clamping and wrapping decide the result. RGB parts run
 * from 0 to 255, and hue, saturation and lightness from 0 to 1.
 */
#include "core/text/ColourMath.h"

#include <gtest/gtest.h>

#include <tuple>

TEST(ColourMath, RgbToHslGreysAndHues)
{
    double h = -1, s = -1, l = -1;
    RgbToHsl(255, 255, 254, h, s, l);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_NEAR(l, (1.0 + 254.0 / 255) / 2, 1e-12);

    // Next to white a single step is full saturation: the difference of 1/255 is divided by 2
    // minus the sum 509/255, which is 1/255 too.
    RgbToHsl(255, 254, 254, h, s, l);
    EXPECT_DOUBLE_EQ(s, 1.0);

    RgbToHsl(255, 0, 0, h, s, l);
    EXPECT_DOUBLE_EQ(h, 0.0);
    EXPECT_DOUBLE_EQ(s, 1.0);
    EXPECT_DOUBLE_EQ(l, 0.5);
    RgbToHsl(0, 255, 0, h, s, l);
    EXPECT_DOUBLE_EQ(h, 1.0 / 3);
    RgbToHsl(0, 0, 255, h, s, l);
    EXPECT_DOUBLE_EQ(h, 2.0 / 3);
    RgbToHsl(255, 0, 128, h, s, l); // hue below 0 wraps to the top
    EXPECT_GT(h, 0.9);
    EXPECT_LE(h, 1.0);
}

TEST(ColourMath, HslToRgb)
{
    int r = -1, g = -1, b = -1;
    // Without saturation the hue has no effect; 0.5 * 255 is 127.5 and is cut to 127.
    HslToRgb(0.7, 0.0, 0.5, r, g, b);
    EXPECT_EQ(std::tie(r, g, b), std::make_tuple(127, 127, 127));

    HslToRgb(0.0, 1.0, 0.5, r, g, b);
    EXPECT_EQ(std::tie(r, g, b), std::make_tuple(255, 0, 0));
    HslToRgb(1.0 / 3, 1.0, 0.5, r, g, b);
    EXPECT_EQ(std::tie(r, g, b), std::make_tuple(0, 255, 0));

    // Saturated colours come back within one step (the conversion truncates).
    for (auto [r0, g0, b0] : {std::tuple{200, 30, 90}, std::tuple{10, 120, 240}, std::tuple{90, 200, 40}}) {
        double h, s, l;
        RgbToHsl(r0, g0, b0, h, s, l);
        HslToRgb(h, s, l, r, g, b);
        EXPECT_NEAR(r, r0, 1);
        EXPECT_NEAR(g, g0, 1);
        EXPECT_NEAR(b, b0, 1);
    }
    // The largest and smallest parts are added and divided by 512, not 510, so white stays just
    // below 1. The next case adds 200 and 10.
    EXPECT_DOUBLE_EQ(RgbLightness(255, 255, 255), 510.0 / 512);
    EXPECT_DOUBLE_EQ(RgbLightness(10, 200, 30), 210.0 / 512);
}

TEST(ColourMath, RgbToYiq)
{
    struct Case {
        int r, g, b;
        int y, i, q;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 128, 128},
        {255, 255, 255, 254, 127, 128},
        {255, 0, 0, 76, 255, 181},   // I clamps at 255
        {0, 255, 0, 149, 58, 0},     // Q clamps at 0
        {0x1ff, 0x100, 0x100, 76, 255, 181}, // low bytes only
    };
    for (const Case& c : cases) {
        std::uint8_t y, i, q;
        RgbToYiq(c.r, c.g, c.b, y, i, q);
        EXPECT_EQ(std::make_tuple(int{y}, int{i}, int{q}), std::make_tuple(c.y, c.i, c.q))
            << c.r << "," << c.g << "," << c.b;
    }
}

TEST(ColourMath, StepsAndAngles)
{
    // The end value is left out. The step is a whole number: -100 / 3 gives -33, hence 100, 67,
    // 34.
    EXPECT_EQ(InterpolateSteps(0, 100, 4), (std::vector<int>{0, 25, 50, 75}));
    EXPECT_EQ(InterpolateSteps(100, 0, 3), (std::vector<int>{100, 67, 34}));
    EXPECT_TRUE(InterpolateSteps(0, 100, 0).empty());

    // In C++ the remainder of -721 by 360 is -1, so a negative one needs 360 added, giving 359,
    // while -360 must stay at 0.
    const std::pair<int, int> angles[] = {{-90, 270}, {360, 0}, {450, 90}, {0, 0}, {-360, 0}, {-721, 359}};
    for (auto [in, out] : angles)
        EXPECT_EQ(NormalizeAngle(in), out) << in;
}
