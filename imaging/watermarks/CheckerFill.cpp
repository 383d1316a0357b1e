/*
 * Picks two opaque colours once, from the brightness of a reference colour; painting then only
 * chooses between them by pixel position.
 */
#include "imaging/watermarks/CheckerFill.h"

CheckerFill::CheckerFill(int squareBits, std::uint32_t referenceColor) : m_bit(squareBits)
{
    const std::uint32_t red = referenceColor & 0xFF;
    const std::uint32_t green = (referenceColor >> 8) & 0xFF;
    const std::uint32_t blue = (referenceColor >> 16) & 0xFF;
    // The weights add up to 256, so 32768 means a brightness of 128: pure green gives 46665
    // (light), pure red 13770 (dark).
    const bool light = 183 * green + 54 * red + 19 * blue >= 32768;
    m_first = light ? 0xFF101010 : 0xFFF0F0F0;
    m_second = light ? 0xFF202020 : 0xFFFFFFFF;
}

std::uint32_t CheckerFill::PixelAt(int x, int y) const
{
    // With squareBits 4, (0, 0) and (16, 16) get the first colour, (16, 0) the second.
    return ((x >> m_bit) & 1) == ((y >> m_bit) & 1) ? m_first : m_second;
}

void CheckerFill::ApplyInPlace(Bitmap32& bitmap) const
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::uint32_t value = PixelAt(x, y);
            std::uint8_t* p = bitmap.Pixel(x, y);
            p[0] = static_cast<std::uint8_t>(value);
            p[1] = static_cast<std::uint8_t>(value >> 8);
            p[2] = static_cast<std::uint8_t>(value >> 16);
            p[3] = static_cast<std::uint8_t>(value >> 24);
        }
}
