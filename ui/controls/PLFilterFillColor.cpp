#include "ui/controls/PLFilterFillColor.h"

#include <algorithm>

void PLFilterFillColor::ApplyInPlace(Bitmap32& bitmap) const
{
    const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(m_colour.blue()),
                                   static_cast<std::uint8_t>(m_colour.green()),
                                   static_cast<std::uint8_t>(m_colour.red()),
                                   static_cast<std::uint8_t>(m_colour.alpha())};
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            std::copy(pixel, pixel + 4, bitmap.Pixel(x, y));
}
