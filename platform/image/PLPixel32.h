#pragma once

#include <cstdint>

// One pixel of a 32-bit picture in the byte order Bitmap32 keeps it: blue,
// green, red, alpha.
struct PLPixel32 {
    std::uint8_t b = 0;
    std::uint8_t g = 0;
    std::uint8_t r = 0;
    std::uint8_t a = 0;
};
