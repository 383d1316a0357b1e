#include "imaging/windows/ShadowRings.h"

#include "ui/controls/UiTheme.h"

#include <QPainter>
#include <QRect>

void DrawShadowRings(QPainter& dc, const UiTheme& theme, const QRect& picture, bool focused)
{
    const int base = focused ? 66 : 72;
    const int left = picture.x();
    const int top = picture.y();
    const int right = picture.x() + picture.width(); // one past the picture, as GDI counts
    const int bottom = picture.y() + picture.height();
    for (int k = 0; k < 6; ++k) {
        // The outline of the GDI rectangle (l, t, r, b), which covers
        // columns l .. r - 1 and rows t .. b - 1, as four one-pixel fills:
        // the same pixels as a one-pixel pen, without stroking.
        const QColor colour = theme.GetColor(base + 5 - k);
        const int l = left + k, t = top + k, r = right + 6 - k, b = bottom + 6 - k;
        dc.fillRect(QRect(l, t, r - l, 1), colour);
        dc.fillRect(QRect(l, b - 1, r - l, 1), colour);
        dc.fillRect(QRect(l, t, 1, b - t), colour);
        dc.fillRect(QRect(r - 1, t, 1, b - t), colour);
    }
}
