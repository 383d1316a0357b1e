#include "platform/image/MetafileCanvas.h"

#include "platform/image/BmpDecoder.h"
#include "platform/image/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Rows resampled at a time: the drawn part is made a band at a time, so
// drawing costs the canvas and a band, not a second copy of the canvas.
constexpr int kBandRows = 64;

} // namespace

void MetafileCanvas::CanvasSize(int frameWidth, int frameHeight, int& width, int& height)
{
    width = frameWidth;
    height = frameHeight;
    const int longer = std::max(frameWidth, frameHeight);
    if (longer <= kMaxSide)
        return;
    width = std::max(1, static_cast<int>(std::int64_t{frameWidth} * kMaxSide / longer));
    height = std::max(1, static_cast<int>(std::int64_t{frameHeight} * kMaxSide / longer));
}

bool MetafileCanvas::Create(int frameWidth, int frameHeight, const DecodeLimits& limits)
{
    m_limits = limits;
    int width = 0;
    int height = 0;
    CanvasSize(frameWidth, frameHeight, width, height);
    if (frameWidth <= 0 || !m_bitmap.Create(width, height, limits.maxPixels))
        return false;
    m_scale = static_cast<double>(width) / frameWidth;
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
    // A negative extent mirrors in the drawing; the picture is drawn
    // unmirrored. The rectangle goes to canvas pixels first.
    const auto toCanvas = [this](double frame) { return std::llround(frame * m_scale); };
    const double frameRight = static_cast<double>(x) + width;
    const double frameBottom = static_cast<double>(y) + height;
    long long originX = toCanvas(std::min<double>(x, frameRight));
    long long originY = toCanvas(std::min<double>(y, frameBottom));
    const long long drawnWidth = toCanvas(std::max<double>(x, frameRight)) - originX;
    const long long drawnHeight = toCanvas(std::max<double>(y, frameBottom)) - originY;
    if (drawnWidth == 0 || drawnHeight == 0)
        return true;
    // A resample's sides are ints: a picture drawn larger than that is
    // beyond any canvas, and is no picture.
    if (drawnWidth > 0x7FFFFFFF || drawnHeight > 0x7FFFFFFF)
        return false;
    const long long left = std::max(0LL, originX);
    const long long top = std::max(0LL, originY);
    const long long right = std::min<long long>(m_bitmap.Width(), originX + drawnWidth);
    const long long bottom = std::min<long long>(m_bitmap.Height(), originY + drawnHeight);
    if (left >= right || top >= bottom)
        return true;
    const auto area = static_cast<std::uint64_t>((right - left) * (bottom - top));
    const std::uint64_t canvas = std::uint64_t(unsigned(m_bitmap.Width())) * unsigned(m_bitmap.Height());
    if (picture.IsEmpty() || area > kMaxDrawnCanvases * canvas - m_drawn)
        return false;
    m_drawn += area;
    // The scaled picture may be far larger than the canvas (its size comes
    // from the file): only the part that shows is made.
    for (long long band = top; band < bottom; band += kBandRows) {
        const ResampleWindow window{int(left - originX), int(band - originY), int(right - left),
                                    int(std::min<long long>(kBandRows, bottom - band))};
        const std::vector<std::uint8_t> part =
            ResizeBilinear32(picture.View(), int(drawnWidth), int(drawnHeight), window);
        const std::size_t rowBytes = static_cast<std::size_t>(window.width) * 4;
        if (part.size() != rowBytes * static_cast<std::size_t>(window.height))
            return false;
        for (int row = 0; row < window.height; ++row)
            std::copy_n(part.data() + rowBytes * static_cast<std::size_t>(row), rowBytes,
                        m_bitmap.Pixel(int(left), int(band) + row));
    }
    return true;
}
