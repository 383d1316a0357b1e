/*
 * Paints a bitmap onto a 32-bit canvas pixel by pixel. Draw cuts the item's rectangle down to its
 * visible part, maps each remaining canvas pixel back to a source pixel and hands both to Blend,
 * with a weight made from the item's opacity and, where the source has alpha, the pixel's own.
 */
#include "imaging/thumbnails/DIBGrItem.h"

#include <algorithm>
#include <cstdint>

namespace {

// Blends weight k (0..255) of the source over the destination; k = 255 is
// an exact copy and k = 0 leaves the destination as it was.
void Blend(std::uint8_t* destination, const std::uint8_t* source, int k)
{
    if (k >= 255) {
        std::copy_n(source, 3, destination);
        return;
    }
    // The 127 rounds to the nearest value: source 200 over 101 at k = 64 gives 32218 / 255 = 126,
    // where plain division would give 125. The destination's fourth byte is left alone.
    for (int channel = 0; channel < 3; ++channel)
        destination[channel] =
            static_cast<std::uint8_t>((source[channel] * k + destination[channel] * (255 - k) + 127) / 255);
}

} // namespace

CDIBGrItem::CDIBGrItem(const Bitmap32& source, int x, int y, int width, int height, int opacity)
    : CGrItem(x, y, width, height, opacity), m_source(source)
{
}

void CDIBGrItem::Draw(Bitmap32& destination, const GrRect& clip) const
{
    if (m_source.IsEmpty() || m_width <= 0 || m_height <= 0)
        return;
    // Starting no lower than m_x and 0 keeps the source offsets below from going negative.
    const int left = std::max({clip.left, m_x, 0});
    const int top = std::max({clip.top, m_y, 0});
    const int right = std::min({clip.right, m_x + m_width, destination.Width()});
    const int bottom = std::min({clip.bottom, m_y + m_height, destination.Height()});
    if (left >= right || top >= bottom)
        return;
    const bool sameSize = m_width == m_source.Width() && m_height == m_source.Height();
    // Scaled drawing steps through the source in 16.16 fixed point.
    const std::int64_t stepX = (std::int64_t{m_source.Width()} << 16) / m_width;
    // The step is rounded down, so the last row stays inside the source: 3 rows drawn as 10 step
    // by 19660, and row 9 reads 176940 >> 16 = 2.
    const std::int64_t stepY = (std::int64_t{m_source.Height()} << 16) / m_height;
    const bool alpha = m_source.HasAlpha();
    if (!sameSize && !alpha && m_opacity < 3)
        return;
    for (int y = top; y < bottom; ++y) {
        const int sourceY = sameSize ? y - m_y : static_cast<int>(((y - m_y) * stepY) >> 16);
        std::uint8_t* target = destination.Pixel(left, y);
        for (int x = left; x < right; ++x, target += 4) {
            const int sourceX = sameSize ? x - m_x : static_cast<int>(((x - m_x) * stepX) >> 16);
            const std::uint8_t* const pixel = m_source.Pixel(sourceX, sourceY);
            const int k = alpha ? m_opacity * pixel[3] / 255 : m_opacity;
            Blend(target, pixel, k);
        }
    }
}
