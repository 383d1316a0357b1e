#pragma once

#include "platform/image/Bitmap32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

// A pixel's colour in the order a picture keeps it: blue, green, red.
using Colour = std::array<std::uint8_t, 3>;

// A picture of one colour.
inline Bitmap32 Solid(int width, int height, Colour colour)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy(colour.begin(), colour.end(), bitmap.Pixel(x, y));
    return bitmap;
}
