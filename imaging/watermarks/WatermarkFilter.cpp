/*
 * Stamps a watermark's rendering onto a picture. ApplyInPlace gets the size and corner from
 * Placement, resizes the rendering once, then overlays it there or repeats it as a grid over the
 * picture. A default watermark, an empty rendering or a size that rounds to nothing leaves the
 * picture unchanged.
 */
#include "imaging/watermarks/WatermarkFilter.h"

#include "imaging/watermarks/RoundHalfUp.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "platform/image/AlphaFilters.h"
#include "platform/image/ImageFilters.h"


namespace {

// A fraction of the free space; a watermark as long as the picture's axis
// leaves none, so its offset there is 0.
int FreeSpaceOffset(int free, double offset, double scale)
{
    // An offset of 1 - scale uses up all the free space: with 500 free and scale 0.1, offset 0.9
    // gives 500 and 0.45 gives 250, the middle.
    return scale == 1.0 ? 0 : RoundHalfUp(free * offset / (1.0 - scale));
}

} // namespace

CWatermarkFilter::CWatermarkFilter(const std::string& guid)
{
    WatermarkCache::Instance().GetRenderingByGuid(guid, &m_watermark, &m_rendering);
}

CWatermarkFilter::CWatermarkFilter(const WatermarkInfo& watermark, int referenceSize, int noTiling,
                                   const Bitmap32& rendering)
    : m_watermark(watermark), m_rendering(rendering), m_referenceSize(referenceSize != 0 ? referenceSize : 1024),
      m_noTiling(noTiling)
{
}

bool CWatermarkFilter::Placement(int pw, int ph, int& x, int& y, int& tw, int& th) const
{
    const WatermarkInfo& w = m_watermark;
    if (w.IsDefault() || pw <= 0 || ph <= 0)
        return false;
    const bool upright = w.orientation == 2 || w.orientation == 4;
    // Both scales multiply this one side, so the watermark keeps its shape whatever the picture's
    // proportions.
    const double side = w.scaleToFit != 0 ? (upright ? ph : pw) : m_referenceSize;
    tw = RoundHalfUp(side * w.widthScale);
    th = RoundHalfUp(side * w.heightScale);
    if (upright) {
        x = FreeSpaceOffset(pw - tw, w.xOffset, w.widthScale);
        y = RoundHalfUp(ph * w.yOffset);
    } else {
        x = RoundHalfUp(pw * w.xOffset);
        y = FreeSpaceOffset(ph - th, w.yOffset, w.heightScale);
    }
    if (tw <= 0 || th <= 0)
        return false;
    if (w.scaleToFit != 0) {
        // Too long for the picture, it drops its offset and is centred: 140 on 100 starts at -20.
        if (pw < tw)
            x = (pw - tw) / 2;
        if (ph < th)
            y = (ph - th) / 2;
    }
    return true;
}

void CWatermarkFilter::ApplyInPlace(Bitmap32& picture) const
{
    int x = 0;
    int y = 0;
    int tw = 0;
    int th = 0;
    if (m_rendering.IsEmpty() || !Placement(picture.Width(), picture.Height(), x, y, tw, th))
        return;
    Bitmap32 sized;
    if (!ResizeBilinear(m_rendering, tw, th, sized))
        return;
    sized.SetHasAlpha(true);
    if (m_watermark.tile == 0 || m_noTiling != 0) {
        AlphaOverlay(picture, sized, x, y);
        return;
    }
    // The grid's first tile that reaches into the picture, at or above and
    // left of its corner.
    x = x % tw > 0 ? x % tw - tw : x % tw;
    // The remainder keeps the dividend's sign, so the start lies above -th and at most at 0: with
    // th 100, 250 gives -50 and -30 stays. Placement returned true only for positive sizes, which
    // the remainder and the loop steps rely on.
    y = y % th > 0 ? y % th - th : y % th;
    for (int top = y; top < picture.Height(); top += th)
        for (int left = x; left < picture.Width(); left += tw)
            AlphaOverlay(picture, sized, left, top);
}
