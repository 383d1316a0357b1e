#include "imaging/windows/ShadowRings.h"

#include "ui/controls/UiTheme.h"

#include <QPainter>
#include <QRect>

void DrawShadowRings(QPainter& dc, const QRect& picture, bool focused)
{
    const int base = focused ? 66 : 72;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setBrush(Qt::NoBrush);
    const int left = picture.x();
    const int top = picture.y();
    const int right = picture.x() + picture.width(); // one past the picture, as GDI counts
    const int bottom = picture.y() + picture.height();
    for (int k = 0; k < 6; ++k) {
        dc.setPen(QPen(GetUiTheme().GetColor(base + 5 - k), 1));
        // A one-pixel outline of width w covers w + 1 columns; the GDI
        // rectangle (l, t, r, b) covers l .. r - 1.
        const int l = left + k, t = top + k, r = right + 6 - k, b = bottom + 6 - k;
        dc.drawRect(l, t, r - l - 1, b - t - 1);
    }
    dc.restore();
}
