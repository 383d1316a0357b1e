/*
 * Paints a frame in three layers: shifted copies as the shadow, a gradient clipped to the frame,
 * and an outline in the caller's pen. The same corner diameter shapes all three. The painter's
 * pen, brush and clip are put back at the end.
 */
#include "ui/controls/RoundedShadow.h"

#include "core/text/ColourMath.h"
#include "ui/controls/GradientFill.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace {

void FillShape(QPainter& painter, const QRect& rect, int diameter)
{
    // Qt takes corner radii, hence the halved diameter; dividing by 2.0 keeps the half of an odd
    // one.
    if (diameter > 0)
        painter.drawRoundedRect(rect, diameter / 2.0, diameter / 2.0);
    else
        painter.drawRect(rect);
}

} // namespace

int DrawRoundedShadow(QPainter& painter, const QRect& frame, int cornerDiameter, const QColor& shadowStart,
                      const QColor& shadowEnd, int shadowDepth, const QColor& fillStart, const QColor& fillEnd,
                      bool fillHorizontal)
{
    const QPen previousPen = painter.pen();
    const QBrush previousBrush = painter.brush();

    // Without a pen the shadow copies have no outlines of their own.
    painter.setPen(Qt::NoPen);
    // A negative depth draws no shadow at all.
    const int steps = std::max(shadowDepth + 2, 0);
    const std::vector<int> reds = InterpolateSteps(shadowStart.red(), shadowEnd.red(), steps);
    const std::vector<int> greens = InterpolateSteps(shadowStart.green(), shadowEnd.green(), steps);
    const std::vector<int> blues = InterpolateSteps(shadowStart.blue(), shadowEnd.blue(), steps);
    // Farthest shadow first, so the nearer, darker ones cover it; step 0 (the
    // start colour itself) is never drawn.
    for (int k = shadowDepth; k >= 0; --k) {
        const auto step = static_cast<std::size_t>(k + 1);
        painter.setBrush(QColor(reds[step], greens[step], blues[step]));
        FillShape(painter, frame.translated(k + 1, k + 1), cornerDiameter);
    }

    // The caller's pen returns now because the final outline uses it; the empty brush keeps that
    // outline from covering the gradient.
    painter.setPen(previousPen);
    painter.setBrush(Qt::NoBrush);
    painter.save();
    QPainterPath clip;
    if (cornerDiameter > 0)
        clip.addRoundedRect(frame, cornerDiameter / 2.0, cornerDiameter / 2.0);
    else
        clip.addRect(frame);
    // Intersecting keeps a clip the caller has set, so the gradient cannot spill outside it.
    painter.setClipPath(clip, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    CGradientFill(frame, fillStart, fillEnd, fillHorizontal).Draw(painter, frame);
    painter.restore();

    FillShape(painter, frame, cornerDiameter);
    painter.setBrush(previousBrush);
    return 1;
}
