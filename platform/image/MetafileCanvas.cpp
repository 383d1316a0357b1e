#include "platform/image/MetafileCanvas.h"

#include "platform/image/BmpDecoder.h"
#include "platform/image/ImageFilters.h"

#include <algorithm>
#include <vector>

bool MetafileCanvas::Create(int width, int height, const DecodeLimits& limits)
{
    m_limits = limits;
    if (!m_bitmap.Create(width, height, limits.maxPixels))
        return false;
    for (int y = 0; y < height; ++y)
        std::fill_n(m_bitmap.Row(y), m_bitmap.Stride(), std::uint8_t{255});
    return true;
}

bool MetafileCanvas::DrawDib(std::span<const std::uint8_t> dib, int x, int y, int width, int height)
{
    std::vector<std::uint8_t> bmp;
    Bitmap32 picture;
    ImageInfo info;
    return WrapDibAsBmp(dib, bmp) && BmpDecoder().Decode(bmp, m_limits, picture, info)
           && DrawBitmap(picture, x, y, width, height);
}

bool MetafileCanvas::DrawBitmap(const Bitmap32& picture, int x, int y, int width, int height)
{
    // A negative extent mirrors in the drawing; the picture is drawn unmirrored.
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    if (width == 0 || height == 0)
        return true;
    // Only the part on the canvas is ever made.
    const long left = std::max(0L, long{x});
    const long top = std::max(0L, long{y});
    const long right = std::min(long{m_bitmap.Width()}, long{x} + width);
    const long bottom = std::min(long{m_bitmap.Height()}, long{y} + height);
    if (left >= right || top >= bottom)
        return true;
    Bitmap32 scaled;
    if (!ResizeBilinear(picture, width, height, scaled))
        return false;
    for (long row = top; row < bottom; ++row)
        std::copy_n(scaled.Pixel(int(left - x), int(row - y)), static_cast<std::size_t>(right - left) * 4,
                    m_bitmap.Pixel(int(left), int(row)));
    return true;
}
