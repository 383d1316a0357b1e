/*
 * Shows one watermark centred over a checkerboard, as large as the window's shape allows. Both
 * setters obtain a rendering from the cache and pass it to ShowRendering, which turns it upright,
 * replaces its placement with a centred one and stores the finished bitmap. The caller's
 * WatermarkInfo is left unchanged, since the work is done on a copy.
 */
#include "imaging/windows/WatermarkWnd.h"

#include "imaging/watermarks/CheckerFill.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkFilter.h"
#include "platform/image/ImageFilters.h"

#include <algorithm>
#include <cmath>
#include <utility>

CWatermarkWnd::CWatermarkWnd(QWidget* parent) : CPLBmpWnd(Qt::white, false, parent) {}

void CWatermarkWnd::SetWatermarkInfo(const WatermarkInfo& w)
{
    // HasBitmap covers the first call, when m_shown may match w although nothing has been drawn
    // yet.
    if (m_shown.SameAppearance(w) && HasBitmap())
        return;
    Bitmap32 rendering;
    WatermarkCache::Instance().GetRendering(w, &rendering);
    ShowRendering(w, rendering);
}

void CWatermarkWnd::SetWatermarkGuid(const std::string& guid)
{
    WatermarkInfo w;
    Bitmap32 rendering;
    if (!guid.empty())
        WatermarkCache::Instance().GetRenderingByGuid(guid, &w, &rendering);
    ShowRendering(w, rendering);
}

void CWatermarkWnd::ShowRendering(const WatermarkInfo& w, const Bitmap32& rendering)
{
    WatermarkInfo copy = w;
    copy.scaleToFit = 1;
    // Back to lying: the rendering was turned clockwise by orientation - 1
    // quarter turns.
    Bitmap32 lying = rendering;
    if (!rendering.IsEmpty() && copy.orientation >= 2 && copy.orientation <= 4) {
        // The turns already made and the turns back add up to four: orientation 2 has made one and
        // needs three, 3 needs two, 4 needs one.
        const int back = copy.orientation == 2 ? 3 : copy.orientation == 3 ? 2 : 1;
        Bitmap32 turned;
        if (RotateQuarterTurns(rendering, back, turned)) {
            turned.SetHasAlpha(rendering.HasAlpha());
            lying = std::move(turned);
        }
        // A quarter turn exchanges width and height, while the half turn of orientation 3 keeps
        // them.
        if (copy.orientation != 3)
            std::swap(copy.widthScale, copy.heightScale);
    }
    const int w0 = width();
    const int h0 = height();
    const int s = std::max(w0, h0);
    Bitmap32 background;
    if (!background.Create(std::max(1, w0), std::max(1, h0)))
        return;
    CheckerFill(3, w.font.GetColor()).ApplyInPlace(background);
    // The checks on heightScale and h0 also protect the two divisions below from zero.
    if (!w.IsDefault() && !lying.IsEmpty() && copy.widthScale > 0 && copy.heightScale > 0 && w0 > 0 && h0 > 0) {
        // Equal scales would leave the choice below to rounding: lean to wide.
        if (std::fabs(copy.widthScale - copy.heightScale) < 0.00001) {
            // Scales of 0.5 and 0.5 give a ratio of about 1.00002, so a square window, with u at
            // 1, takes the wide branch.
            copy.widthScale += 0.000005;
            copy.heightScale -= 0.000005;
        }
        const double u = static_cast<double>(w0) / h0;
        const double v = copy.widthScale / copy.heightScale;
        // The watermark is wider in shape than the window, so it takes the full width and is
        // centred vertically. With v at 4, the height is 0.25 and yOffset 0.375, leaving equal
        // margins.
        if (u < v) {
            copy.orientation = 1;
            copy.widthScale = 1;
            copy.heightScale = 1 / v;
            copy.xOffset = 0;
            copy.yOffset = (1 - 1 / v) / 2;
        } else {
            // Orientation 2 only sizes the watermark by the window's height.
            copy.orientation = 2;
            // Here the height is the limit: with v at 0.5, the width is 0.5 and xOffset 0.25.
            copy.widthScale = v;
            copy.heightScale = 1;
            copy.xOffset = (1 - v) / 2;
            copy.yOffset = 0;
        }
        CWatermarkFilter(copy, s, 1, lying).ApplyInPlace(background);
    }
    (void)SetBitmap(background, static_cast<unsigned>(std::max(1, w0)), static_cast<unsigned>(std::max(1, h0)),
                    false);
    m_shown = copy;
    update();
}
