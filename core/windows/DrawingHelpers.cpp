/*
 * Drawing and widget helpers on Qt: a shadowed gradient panel, flicker-free painting through an
 * image, icon and cursor loading, a forced layout pass and a menu search. The functions share no
 * state and can be called in any order. DrawRoundedShadow puts back the painter's pen, brush and
 * clip before it returns.
 */
#include "core/windows/DrawingHelpers.h"

#include "core/ColourMath.h"
#include "core/windows/GradientFill.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

void FillShape(QPainter& painter, const QRect& rect, int diameter)
{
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

    painter.setPen(Qt::NoPen);
    // A negative depth draws no shadow at all.
    const int steps = std::max(shadowDepth + 2, 0);
    // One colour list per channel, indexed by step. A depth of 3 asks for 5 steps, of which the
    // loop uses 4 down to 1, each also being the shape's offset in pixels.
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

    painter.setPen(previousPen);
    // Set before save(), so it is still in force after restore() and the final outline does not
    // paint over the gradient.
    painter.setBrush(Qt::NoBrush);
    painter.save();
    QPainterPath clip;
    if (cornerDiameter > 0)
        clip.addRoundedRect(frame, cornerDiameter / 2.0, cornerDiameter / 2.0);
    else
        clip.addRect(frame);
    // A clip the caller has set is narrowed, not replaced, so the gradient stays inside it.
    painter.setClipPath(clip, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    CGradientFill(frame, fillStart, fillEnd, fillHorizontal).Draw(painter, frame);
    painter.restore();

    FillShape(painter, frame, cornerDiameter);
    painter.setBrush(previousBrush);
    return 1;
}

int PaintWithMemoryDC(QWidget& widget, const QPaintEvent& event, const std::function<void(QPainter&)>& paint)
{
    const QRect area = event.rect();
    if (area.isEmpty())
        return 1;
    const qreal ratio = widget.devicePixelRatioF();
    // Sized in device pixels: a 100 x 50 area at ratio 2 gets a 200 x 100 image, while the ratio
    // set next keeps painting in widget units.
    QImage memory(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    memory.setDevicePixelRatio(ratio);
    {
        // The inner block ends this painter before the image is drawn to the screen.
        QPainter memoryPainter(&memory);
        // Moves the area's corner to the image's origin, so paint() can keep using widget
        // coordinates.
        memoryPainter.translate(-area.topLeft());
        memoryPainter.fillRect(area, widget.palette().color(widget.backgroundRole()));
        paint(memoryPainter);
    }
    QPainter screen(&widget);
    screen.drawImage(area.topLeft(), memory);
    return 1;
}

QPixmap DibToDdb(const QImage& dib)
{
    if (dib.isNull())
        return QPixmap();
    return QPixmap::fromImage(dib);
}

QCursor LoadHandCursor()
{
    return QCursor(Qt::PointingHandCursor);
}

QIcon LoadIconSized(int iconId, int size)
{
    const QPixmap pixmap(QStringLiteral(":/icons/%1.png").arg(iconId));
    if (pixmap.isNull())
        return QIcon();
    return QIcon(pixmap.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

int GetIconSize(const QIcon& icon, QSize& size)
{
    if (icon.isNull())
        return 0;
    QSize largest;
    for (const QSize& available : icon.availableSizes()) {
        if (available.width() * available.height() > largest.width() * largest.height())
            largest = available;
    }
    // Still invalid when the icon lists no sizes; the caller's size is then left untouched.
    if (!largest.isValid())
        return 0;
    size = largest;
    return 1;
}

int RefreshLayout(QWidget& window)
{
    // Old and new size are equal. sendEvent delivers before returning and takes no ownership, so
    // the event can live on the stack.
    QResizeEvent event(window.size(), window.size());
    return QCoreApplication::sendEvent(&window, &event) ? 1 : 0;
}

int FindMenuItemPosition(const QMenu& menu, int commandId)
{
    const QList<QAction*> actions = menu.actions();
    for (int i = 0; i < actions.size(); ++i) {
        bool isInt = false;
        const int id = actions[i]->data().toInt(&isInt);
        // Data that is no number converts to 0, so without isInt a search for command 0 would stop
        // at a separator.
        if (isInt && id == commandId)
            return i;
    }
    return -1;
}
