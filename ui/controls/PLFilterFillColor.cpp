/*
 * Converts the Qt colour to a 32-bit pixel and fills the full width and height with it.
 */
#include "ui/controls/PLFilterFillColor.h"

#include "imaging/watermarks/PLFilterFillRect.h"
#include "platform/image/PLPixel32.h"

void PLFilterFillColor::ApplyInPlace(Bitmap32& bitmap) const
{
    // The order is blue, green, red, alpha; braces need the narrowing casts.
    const PLPixel32 pixel{static_cast<std::uint8_t>(m_colour.blue()), static_cast<std::uint8_t>(m_colour.green()),
                          static_cast<std::uint8_t>(m_colour.red()), static_cast<std::uint8_t>(m_colour.alpha())};
    PLFilterFillRect<PLPixel32>(0, 0, bitmap.Width(), bitmap.Height(), pixel).ApplyInPlace(bitmap);
}
