#pragma once

#include "platform/image/Bitmap32.h"

#include <cstdint>

// The checkerboard the previews draw behind a watermark, in squares of 16 or
// 8 pixels: dark greys behind a light text colour, near white and white
// behind a dark one, so that the text always stands out.
class CheckerFill {
public:
    // squareBits 4 gives squares of 16 pixels, 3 of 8; colour is 0x00BBGGRR.
    CheckerFill(int squareBits, std::uint32_t referenceColor);

    // Pixels as 0xAARRGGBB.
    std::uint32_t First() const { return m_first; }
    std::uint32_t Second() const { return m_second; }
    std::uint32_t PixelAt(int x, int y) const;
    void ApplyInPlace(Bitmap32& bitmap) const;

private:
    int m_bit;
    std::uint32_t m_first;
    std::uint32_t m_second;
};
