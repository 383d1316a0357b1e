/*
 * Copies the overlap of two pictures, clipped beforehand in source coordinates so that whole rows
 * can be copied.
 */
#include "plugins/tessera/PasteFilter.h"

#include "platform/image/Bitmap32.h"

#include <algorithm>
#include <cstring>

namespace tessera {

void PasteFilter::Apply(Bitmap32& target) const
{
    if (m_source.IsEmpty() || target.IsEmpty())
        return;
    // The source columns and rows that land inside the target.
    const long long firstX = std::max(0LL, -static_cast<long long>(m_x));
    // Widened before negating, as the lowest int has no positive counterpart.
    const long long firstY = std::max(0LL, -static_cast<long long>(m_y));
    // A source 172 wide at x = -10 on a target 100 wide gives columns 10 to 109, landing at 0.
    const long long endX = std::min<long long>(m_source.Width(), static_cast<long long>(target.Width()) - m_x);
    const long long endY = std::min<long long>(m_source.Height(), static_cast<long long>(target.Height()) - m_y);
    if (firstX >= endX || firstY >= endY)
        return;
    const std::size_t bytes = static_cast<std::size_t>(endX - firstX) * 4;
    for (long long y = firstY; y < endY; ++y)
        std::memcpy(target.Pixel(static_cast<int>(m_x + firstX), static_cast<int>(m_y + y)),
                    m_source.Pixel(static_cast<int>(firstX), static_cast<int>(y)), bytes);
}

} // namespace tessera
