#include "platform/image/MetafileCanvas.h"

#include "platform/image/BmpDecoder.h"
#include "platform/image/Resample.h"

#include <algorithm>
#include <limits>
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
    if (width == std::numeric_limits<int>::min() || height == std::numeric_limits<int>::min())
        return false;
    // A negative extent mirrors in the drawing; the picture is drawn unmirrored.
    long originX = x;
    long originY = y;
    if (width < 0) {
        originX += width;
        width = -width;
    }
    if (height < 0) {
        originY += height;
        height = -height;
    }
    if (width == 0 || height == 0)
        return true;
    const long left = std::max(0L, originX);
    const long top = std::max(0L, originY);
    const long right = std::min(long{m_bitmap.Width()}, originX + width);
    const long bottom = std::min(long{m_bitmap.Height()}, originY + height);
    if (left >= right || top >= bottom)
        return true;
    // The scaled picture may be far larger than the canvas (its size comes
    // from the file): only the part that shows is made, so a drawing costs
    // no more than the canvas the caller's limits admitted.
    const ResampleWindow window{int(left - originX), int(top - originY), int(right - left), int(bottom - top)};
    Bitmap32 part;
    if (picture.IsEmpty()
        || !part.Assign(ResizeBilinear32(picture.View(), width, height, window), window.width, window.height))
        return false;
    for (long row = top; row < bottom; ++row)
        std::copy_n(part.Row(int(row - top)), static_cast<std::size_t>(window.width) * 4,
                    m_bitmap.Pixel(int(left), int(row)));
    return true;
}
