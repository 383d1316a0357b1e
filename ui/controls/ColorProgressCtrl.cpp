/*
 * Paints a progress bar as a bevelled tube over a plain background. The constructor derives a set
 * of shades from theme colours, and the setters store a value and ask for a repaint. Each paint
 * fills the whole widget, has FilledExtent scale the position to pixels, and passes that length to
 * the painter for the bar's direction. Both painters lay down the body first and the bevel lines
 * over it, so the order of the calls decides which shade shows where lines meet.
 */
#include "ui/controls/ColorProgressCtrl.h"

#include "ui/controls/PixelLines.h"
#include "ui/controls/ShadeColors.h"
#include "ui/controls/UiTheme.h"

#include <QPainter>

#include <algorithm>

CColorProgressCtrl::CColorProgressCtrl(const UiTheme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    QColor& c0 = m_shades[0];
    c0 = m_theme.GetColor(96);
    // Each step starts from an entry set before it, so the order matters. The shades are taken
    // from the theme only here, while paintEvent reads the background colour anew each time.
    m_shades[1] = LightenColor(c0, 51);
    m_shades[2] = LightenColor(m_shades[1], 51);
    m_shades[3] = LightenColor(m_shades[2], 51);
    m_shades[4] = DarkenColor(c0, 51);
    m_shades[5] = DarkenColor(m_shades[4], 51);
    m_shades[6] = m_theme.GetColor(99);
    m_shades[7] = m_theme.GetColor(100);
    // Entry 6 is not drawn itself; it is half of this mix, used at the fill's leading edge.
    m_shades[8] = MiddleColor(m_shades[7], m_shades[6]);
    // Qt no longer erases the background, so paintEvent has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CColorProgressCtrl::SetRange(std::int32_t lower, std::int32_t upper)
{
    m_lower = lower;
    m_upper = upper;
    update();
}

void CColorProgressCtrl::GetRange(std::int32_t& lower, std::int32_t& upper) const
{
    lower = m_lower;
    upper = m_upper;
}

// Stored unclamped; FilledExtent limits it, so range and position can be set in either order.
void CColorProgressCtrl::SetPos(std::int32_t position)
{
    m_position = position;
    update();
}

void CColorProgressCtrl::SetVertical(bool vertical)
{
    m_vertical = vertical;
    update();
}

int CColorProgressCtrl::FilledExtent() const
{
    // Nothing to show for an empty or reversed range; 64-bit so that large
    // ranges neither overflow nor divide by zero.
    if (m_upper <= m_lower)
        return 0;
    const std::int64_t lower = m_lower;
    const std::int64_t span = static_cast<std::int64_t>(m_upper) - lower;
    // A position outside the range counts as the nearer end. With range 0 to 100 and width 200,
    // position 25 gives 25 * 200 / 100 = 50, and position 150 gives 200.
    const std::int64_t done = std::clamp<std::int64_t>(m_position, lower, m_upper) - lower;
    const std::int64_t extent = m_vertical ? height() : width();
    return static_cast<int>(done * extent / span);
}

void CColorProgressCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.GetColor(97));
    const int filled = FilledExtent();
    if (m_vertical)
        PaintVertical(painter, filled);
    else
        PaintHorizontal(painter, filled);
}

void CColorProgressCtrl::PaintHorizontal(QPainter& painter, int filled)
{
    if (filled <= 0)
        return;
    const int a = 0;
    const int b = 0;
    // c and d lie one past the last filled column and row, so c - 1 and d - 1 are still inside.
    const int c = filled;
    const int d = height();
    const auto& s = m_shades;
    painter.fillRect(QRect(a, b, c - a, d - b), s[3]);
    DrawPolyline(painter, s[1], {{a + 2, d - 4}, {c - 2, d - 4}});
    DrawPolyline(painter, s[1], {{a + 2, b + 2}, {c - 2, b + 2}});
    DrawPixel(painter, s[1], {a + 1, d - 3});
    DrawPixel(painter, s[1], {a + 1, b + 1});
    DrawPolyline(painter, s[2], {{a + 2, d - 5}, {c - 3, d - 5}, {c - 3, b + 3}, {a + 1, b + 3}});
    DrawPixel(painter, s[2], {a + 1, d - 4});
    DrawPixel(painter, s[2], {a + 1, b + 2});
    DrawPolyline(painter, s[0], {{a, d - 1}, {a, b}, {a + 2, b}});
    DrawPolyline(painter, s[0], {{a + 2, d - 3}, {c - 2, d - 3}});
    DrawPolyline(painter, s[0], {{a + 2, b + 1}, {c - 1, b + 1}});
    DrawPixel(painter, s[0], {a + 1, d - 2});
    DrawPolyline(painter, s[4], {{a + 2, d - 2}, {c - 2, d - 2}, {c - 2, b + 1}});
    DrawPolyline(painter, s[4], {{a + 2, b}, {c, b}});
    DrawPixel(painter, s[4], {a + 1, d - 1});
    DrawPolyline(painter, s[5], {{a + 2, d - 1}, {c - 1, d - 1}, {c - 1, b}});
    // These two columns lie just right of the fill; at full width they fall outside the widget and
    // are clipped.
    DrawPolyline(painter, s[8], {{c, b}, {c, d}});
    DrawPolyline(painter, s[7], {{c + 1, b}, {c + 1, d}});
}

void CColorProgressCtrl::PaintVertical(QPainter& painter, int filled)
{
    const int L = 0;
    const int R = width();
    const int B = height();
    const int T = B - filled;
    if (T == B)
        return;
    const auto& s = m_shades;
    painter.fillRect(QRect(L, T, R - L, B - T), s[3]);
    // The bevel's side lines run from B - 3 up to T + 1, which takes at least four rows: with
    // three, B - 3 is already T. A shorter fill becomes a flat framed slab.
    if (B - T < 4) {
        painter.fillRect(QRect(L, T, R - L, B - T), s[0]);
        DrawPolyline(painter, s[4], {{L, T}, {R - 1, T}, {R - 1, B - 1}, {L, B - 1}, {L, T}});
        return;
    }
    const int T1 = T + 1;
    DrawPolyline(painter, s[0], {{L, T1}, {L, T}, {R, T}});
    DrawPolyline(painter, s[0], {{L + 1, B - 2}, {L + 1, T1}});
    DrawPolyline(painter, s[0], {{R - 3, B - 3}, {R - 3, T1}});
    DrawPixel(painter, s[0], {R - 2, T1});
    DrawPolyline(painter, s[1], {{L + 2, B - 3}, {L + 2, T1}});
    DrawPolyline(painter, s[1], {{R - 4, B - 3}, {R - 4, T1}});
    DrawPixel(painter, s[1], {L + 1, T1});
    DrawPixel(painter, s[1], {R - 3, T1});
    DrawPolyline(painter, s[2], {{L + 3, B - 3}, {L + 3, T1}});
    DrawPolyline(painter, s[2], {{R - 5, B - 3}, {R - 5, T1}});
    DrawPixel(painter, s[2], {L + 2, T1});
    DrawPixel(painter, s[2], {R - 4, T1});
    DrawPolyline(painter, s[4], {{L, B - 1}, {L, T1}});
    DrawPolyline(painter, s[4], {{L + 2, B - 2}, {R - 2, B - 2}, {R - 2, T1}});
    DrawPixel(painter, s[4], {R - 1, T1});
    DrawPolyline(painter, s[5], {{L + 1, B - 1}, {R - 1, B - 1}, {R - 1, T1}});
}
