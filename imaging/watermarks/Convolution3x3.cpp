/*
 * Filters a bitmap with a 3 x 3 integer kernel. Weights are set first, and each accepted change
 * refreshes the divisor. Apply then copies the source and overwrites only the selected channels,
 * reading neighbours from the source so that pixels already filtered don't feed into later ones.
 */
#include "imaging/watermarks/Convolution3x3.h"

#include <algorithm>
#include <numeric>

namespace {

bool Inside(int x, int y)
{
    return x >= 0 && x < 3 && y >= 0 && y < 3;
}

} // namespace

void Convolution3x3::SetWeight(int x, int y, std::int32_t value)
{
    if (!Inside(x, y))
        return;
    m_kernel[static_cast<std::size_t>(y * 3 + x)] = value;
    // Summed afresh over the whole kernel, so the order of calls doesn't matter: nine weights of 1
    // end at 9, while a kernel summing to 0 divides by 1.
    const std::int32_t sum = std::accumulate(m_kernel.begin(), m_kernel.end(), std::int32_t{0});
    m_divisor = sum > 0 ? sum : 1;
}

std::int32_t Convolution3x3::GetWeight(int x, int y) const
{
    return Inside(x, y) ? m_kernel[static_cast<std::size_t>(y * 3 + x)] : 0;
}

bool Convolution3x3::Apply(const Bitmap32& source, Bitmap32& destination) const
{
    // Cleared before the source is looked at, so the two must be different bitmaps.
    destination.Clear();
    if (source.IsEmpty())
        return false;
    destination = source;
    destination.SetHasAlpha(true);
    const int width = source.Width();
    const int height = source.Height();
    const bool copyBorder = (m_mask & 0x80) != 0;
    // Bytes are B, G, R, A; the mask's bits are R 8, G 4, B 2, A 1.
    const std::array<bool, 4> selected{(m_mask & 2) != 0, (m_mask & 4) != 0, (m_mask & 8) != 0, (m_mask & 1) != 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (copyBorder && (x == 0 || y == 0 || x == width - 1 || y == height - 1))
                continue;
            std::uint8_t* out = destination.Pixel(x, y);
            for (std::size_t c = 0; c < 4; ++c) {
                if (!selected[c])
                    continue;
                std::int32_t sum = 0;
                for (int ky = 0; ky < 3; ++ky)
                    for (int kx = 0; kx < 3; ++kx) {
                        const int sx = std::clamp(x + kx - 1, 0, width - 1);
                        const int sy = std::clamp(y + ky - 1, 0, height - 1);
                        sum += m_kernel[static_cast<std::size_t>(ky * 3 + kx)] * source.Pixel(sx, sy)[c];
                    }
                // The division drops the fraction and the clamp keeps the result in a byte: 1000 /
                // 9 gives 111, a negative sum 0.
                out[c] = static_cast<std::uint8_t>(std::clamp(sum / m_divisor, 0, 255));
            }
        }
    }
    return true;
}
