/*
 * Replaces the slider's painting while QSlider keeps handling range, input and state. The style
 * supplies the groove and handle rectangles, and the channel is painted before the thumb, which
 * covers it. Both steps draw from one shared table of shades, which ComputeShades rebuilds from
 * the thumb colour and the palette whenever a colour is set. Painting a pressed thumb changes that
 * table for a moment and puts it back before returning.
 */
#include "ui/controls/ColorSliderCtrl.h"

#include "ui/controls/PixelLines.h"
#include "ui/controls/ShadeColors.h"

#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionSlider>

#include <utility>

namespace {

// Indices into m_shades, in the order that Shade(index) exposes; a new entry also needs a larger
// array.
enum Shade { t0, t1, t2, t3, t4, s1, s2, s3 };

} // namespace

CColorSliderCtrl::CColorSliderCtrl(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent), m_selection(palette().color(QPalette::Highlight)),
      m_channel(palette().color(QPalette::Base)), m_thumb(palette().color(QPalette::Button))
{
    // Needs m_thumb, so it runs after the initialisers have taken the colours from the palette.
    ComputeShades();
}

void CColorSliderCtrl::ComputeShades()
{
    const QPalette& colours = palette();
    m_shades[t0] = m_thumb;
    // The thumb's ladder: t1 and t2 are one and two steps lighter than t0, t3 and t4 one and two
    // steps darker. Each builds on an earlier entry, so t0 has to be set first.
    m_shades[t1] = LightenColor(m_shades[t0], 51);
    m_shades[t2] = LightenColor(m_shades[t1], 51);
    m_shades[t3] = DarkenColor(m_shades[t0], 51);
    m_shades[t4] = DarkenColor(m_shades[t3], 51);
    // The channel's outline and its two edge shades depend on the palette alone, not on m_channel.
    // They are read at each call here, so a changed palette reaches them with the next recompute.
    m_shades[s1] = MiddleColor(colours.color(QPalette::Dark), colours.color(QPalette::Shadow));
    m_shades[s2] = MiddleColor(colours.color(QPalette::Button), colours.color(QPalette::Dark));
    m_shades[s3] = colours.color(QPalette::Light);
}

void CColorSliderCtrl::SetChannelColor(const QColor& colour)
{
    m_channel = colour;
    ComputeShades();
}

void CColorSliderCtrl::SetThumbColor(const QColor& colour)
{
    m_thumb = colour;
    ComputeShades();
    repaint();
}

void CColorSliderCtrl::SetSelectionColor(const QColor& colour)
{
    m_selection = colour;
    ComputeShades();
    repaint();
}

void CColorSliderCtrl::paintEvent(QPaintEvent*)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The style places the parts from the option's range, position and tick side, so the painted
    // thumb sits where QSlider expects the mouse to grab it.
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    QPainter painter(this);
    // Both painting steps leave their own pen and brush set; saving and restoring keeps them
    // apart.
    painter.save();
    PaintChannel(painter, groove);
    painter.restore();
    painter.save();
    PaintThumb(painter, handle, isSliderDown());
    painter.restore();
}

// The shape follows the tick side: a plain block for ticks on both sides, otherwise a thumb with a
// point towards the ticks, or down or right when there are none. Each branch then moves L, T, R
// and B inwards, and the grip is placed from those moved edges.
void CColorSliderCtrl::PaintThumb(QPainter& painter, const QRect& item, bool pressed)
{
    // Pressed, the thumb is one step darker for this paint.
    const QColor normal = m_thumb;
    if (pressed) {
        // Both the brush and the shades have to change, as the body is filled from m_thumb and the
        // bevel is drawn from the table.
        m_thumb = DarkenColor(normal, 51);
        ComputeShades();
    }
    const auto& s = m_shades;
    int L = item.left();
    int T = item.top();
    // R and B lie one past the last pixel, unlike QRect's right() and bottom(): left 10 and width
    // 11 give R = 21, with the last column at 20.
    int R = item.left() + item.width();
    int B = item.top() + item.height();
    const int W = R - L;
    const int H = B - T;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(m_thumb);
    const auto outline = [&](std::initializer_list<QPoint> points) { painter.drawPolygon(QPolygon(points)); };
    const bool horizontal = orientation() == Qt::Horizontal;

    if (tickPosition() == QSlider::TicksBothSides) {
        // The outline pen adds a pixel at the right and bottom, so a size of W - 1 by H - 1 covers
        // exactly W by H.
        painter.drawRoundedRect(QRect(L, T, W - 1, H - 1), 1, 1);
        DrawPolyline(painter, s[t1], {{L + 1, B - 2}, {L + 1, T + 1}, {R - 1, T + 1}});
        DrawPolyline(painter, s[t3], {{R - 2, T + 1}, {R - 2, B - 2}, {L, B - 2}});
        DrawPixel(painter, s[t2], {L + 1, T + 1});
        DrawPixel(painter, s[t0], {R - 2, T + 1});
        DrawPixel(painter, s[t0], {L + 1, B - 2});
        DrawPixel(painter, s[t4], {R - 2, B - 2});
        L += 1;
        T += 1;
        R -= 1;
        B -= 1;
    } else if (horizontal) {
        // Half the width sets how far the slanted sides reach. For W = 11, h is 5: with L = 0 the
        // slope goes from (0, T + 4) to (4, T), and the flat tip spans columns 4 to 6.
        const int h = W / 2;
        if (tickPosition() == QSlider::TicksAbove) {
            outline({{L, T + h - 1}, {L, B - 2}, {L + 1, B - 1}, {R - 2, B - 1}, {R - 1, B - 2}, {R - 1, T + h - 1},
                     {R - h, T}, {L + h - 1, T}});
            // A thumb of five columns or fewer has no room for bevel lines and keeps just its
            // filled outline.
            if (W > 5) {
                DrawPolyline(painter, s[t1], {{L + 1, T + h}, {L + 1, B - 2}});
                DrawPolyline(painter, s[t1], {{R - h, T + 1}, {R - h - 2, T + 1}});
                DrawPolyline(painter, s[t2], {{L + 1, T + h - 1}, {L + h, T}});
                DrawPolyline(painter, s[t3], {{L + 2, B - 2}, {R - 2, B - 2}, {R - 2, T + h - 1}, {R - h, T + 1}});
            }
            // The side with the point gives up two rows, which moves the grip further from the
            // slanted part.
            L += 1;
            T += 2;
            R -= 1;
        } else {
            outline({{L, T + 1}, {L, B - h}, {L + h - 1, B - 1}, {R - h, B - 1}, {R - 1, B - h}, {R - 1, T + 1},
                     {R - 2, T}, {L, T}});
            if (W > 5) {
                DrawPixel(painter, s[t2], {L + 1, T + 1});
                DrawPolyline(painter, s[t1], {{L + 1, T + 2}, {L + 1, B - h + 1}});
                DrawPolyline(painter, s[t1], {{L + 2, T + 1}, {R - 2, T + 1}});
                DrawPolyline(painter, s[t3], {{L + 2, B - h + 1}, {L + h - 1, B - 2}, {R - h, B - 2}});
                DrawPolyline(painter, s[t3], {{R - 2, B - h - 1}, {R - 2, T + 1}});
                DrawPolyline(painter, s[t4], {{R - h, B - 2}, {R - 1, B - h - 1}});
            }
            L += 1;
            R -= 1;
            B -= 2;
        }
    } else {
        // The vertical thumb is the same shape turned on its side, so here the slopes come from
        // half the height.
        const int h = H / 2;
        if (tickPosition() == QSlider::TicksLeft) {
            outline({{L + h - 1, T}, {L, T + h - 1}, {L, B - h}, {L + h - 1, B - 1}, {R - 2, B - 1}, {R - 1, B - 2},
                     {R - 1, T + 1}, {R - 2, T}, {L + h - 2, T}});
            DrawPolyline(painter, s[t2], {{L + 1, T + h - 1}, {L + h, T}});
            DrawPolyline(painter, s[t1], {{L + 1, T + h + 1}, {L + 1, T + h - 1}});
            DrawPolyline(painter, s[t1], {{L + h, T + 1}, {R - 2, T + 1}});
            DrawPolyline(painter, s[t3], {{L + 2, B - h + 1}, {L + h - 1, B - 2}, {R - 2, B - 2}, {R - 2, T + 1}});
            L += 2;
            T += 1;
        } else {
            outline({{L, T + 1}, {L, B - 2}, {L + 1, B - 1}, {R - h, B - 1}, {R - 1, B - h}, {R - 1, T + h - 1},
                     {R - h, T}, {L, T}});
            DrawPolyline(painter, s[t1], {{L + 1, B - 2}, {L + 1, T + 1}, {R - h + 1, T + 1}});
            DrawPixel(painter, s[t2], {L + 1, T + 1});
            DrawPolyline(painter, s[t3], {{L + 2, B - 2}, {R - h, B - 2}});
            DrawPolyline(painter, s[t3], {{R - 2, T + h}, {R - 2, T + h - 1}, {R - h, T + 1}});
            DrawPolyline(painter, s[t4], {{R - h, B - 2}, {R - 1, B - h - 1}});
            T += 1;
            R -= 1;
        }
    }

    // The grip: light and dark lines across the thumb's long side.
    if (isEnabled() && horizontal && W > 5) {
        // L has moved in by one in each horizontal branch, so these pairs fall on columns 2 to 5
        // of the thumb. For W = 11 the wider grip below adds columns 6 to 8, leaving two columns
        // free at either side.
        for (int x : {1, 3})
            DrawPolyline(painter, s[t1], {{L + x, T + 5}, {L + x, B - 5}});
        for (int x : {2, 4})
            DrawPolyline(painter, s[t4], {{L + x, T + 5}, {L + x, B - 4}});
        DrawPixel(painter, s[t2], {L + 1, T + 4});
        DrawPixel(painter, s[t2], {L + 3, T + 4});
        if (W > 9) {
            for (int x : {5, 7})
                DrawPolyline(painter, s[t1], {{L + x, T + 5}, {L + x, B - 5}});
            DrawPolyline(painter, s[t4], {{L + 6, T + 5}, {L + 6, B - 4}});
            DrawPixel(painter, s[t2], {L + 5, T + 4});
            DrawPixel(painter, s[t2], {L + 7, T + 4});
        }
    } else if (isEnabled() && !horizontal && H > 5) {
        // T has likewise moved down by one in each vertical branch, so the lines start at the
        // thumb's third row.
        for (int y : {1, 3})
            DrawPolyline(painter, s[t1], {{L + 5, T + y}, {R - 5, T + y}});
        for (int y : {2, 4})
            DrawPolyline(painter, s[t4], {{L + 5, T + y}, {R - 4, T + y}});
        DrawPixel(painter, s[t2], {L + 4, T + 1});
        DrawPixel(painter, s[t2], {L + 4, T + 3});
        if (H > 9) {
            for (int y : {5, 7})
                DrawPolyline(painter, s[t1], {{L + 5, T + y}, {R - 5, T + y}});
            DrawPolyline(painter, s[t4], {{L + 5, T + 6}, {R - 4, T + 6}});
            DrawPixel(painter, s[t2], {L + 4, T + 5});
            DrawPixel(painter, s[t2], {L + 4, T + 7});
        }
    }

    // Undoes the darkening, so this has to be reached on every path; an early return above would
    // leave the thumb dark and darken it again at the next press.
    if (pressed) {
        m_thumb = normal;
        ComputeShades();
    }
}

void CColorSliderCtrl::PaintChannel(QPainter& painter, const QRect& item)
{
    const QColor channel = isEnabled() ? m_channel : palette().color(QPalette::Button);
    int L = item.left();
    int T = item.top();
    int R = item.left() + item.width();
    int B = item.top() + item.height();
    // Taken from the rectangle's shape, not from orientation(); a square counts as horizontal.
    const bool vertical = item.width() < item.height();
    // A slider with a range other than 0 to 0 gets a thinner channel. For a horizontal groove of 8
    // rows this and the step below leave 4 rows for the body, against 6 without it.
    if (minimum() != 0 || maximum() != 0) {
        T += 1;
        B -= 1;
    }
    if (vertical) {
        L += 1;
        R -= 1;
        B += 1;
    } else {
        T += 1;
        B -= 1;
    }
    const int longSide = vertical ? B - T : R - L;
    // A groove of three pixels or less gets no body, only the edge lines below.
    if (longSide > 3) {
        painter.setPen(m_shades[s1]);
        painter.setBrush(channel);
        painter.drawRoundedRect(QRect(L, T, R - L - 1, B - T - 1), 1, 1);
    }
    const int R1 = R + 1;
    // The edge runs one pixel outside the body, s2 along the left and top and s3 along the bottom
    // and right, which makes the channel look sunken.
    DrawPolyline(painter, m_shades[s2], {{L - 1, B - 2}, {L - 1, T + 1}, {L + 1, T - 1}, {R1 - 2, T - 1}});
    DrawPolyline(painter, m_shades[s3],
                 {{L, B - 1}, {L + 1, B}, {R1 - 2, B}, {R1 - 2, B - 1}, {R1 - 1, B - 1}, {R1 - 1, T + 1}, {R1 - 3, T - 1}});
}
