/*
 * Writes one 32-bit colour over a picture row by row, finding each row through Row() rather than
 * assuming that rows adjoin.
 */
#include "plugins/tessera/FillFilter.h"

#include "platform/image/Bitmap32.h"

#include <cstring>

namespace tessera {

void FillFilter::Apply(Bitmap32& picture) const
{
    std::uint8_t pixel[4];
    std::memcpy(pixel, &m_colour, sizeof pixel); // little-endian: B, G, R, A
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* row = picture.Row(y);
        for (int x = 0; x < picture.Width(); ++x)
            std::memcpy(row + static_cast<std::size_t>(x) * 4, pixel, sizeof pixel);
    }
}

} // namespace tessera
