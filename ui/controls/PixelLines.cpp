/*
 * Draws lines as single filled pixels, so the painter's pen plays no part. DrawPolyline joins each
 * point to the one before it.
 */
#include "ui/controls/PixelLines.h"

#include <QPainter>

#include <cstdlib>

namespace {

// Bresenham from p up to, not including, q.
void Segment(QPainter& painter, const QColor& colour, QPoint p, QPoint q)
{
    const int dx = std::abs(q.x() - p.x());
    const int dy = -std::abs(q.y() - p.y());
    const int sx = p.x() < q.x() ? 1 : -1;
    const int sy = p.y() < q.y() ? 1 : -1;
    // From (0, 0) to (3, 1) the error starts at 3 - 1 = 2, and the pixels are (0, 0), (1, 0) and
    // (2, 1). Equal end points draw nothing.
    int error = dx + dy;
    int x = p.x();
    int y = p.y();
    while (x != q.x() || y != q.y()) {
        painter.fillRect(x, y, 1, 1, colour);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

} // namespace

void DrawPolyline(QPainter& painter, const QColor& colour, std::initializer_list<QPoint> points)
{
    const QPoint* previous = nullptr;
    for (const QPoint& point : points) {
        if (previous != nullptr)
            Segment(painter, colour, *previous, point);
        // The pointer stays valid because the list's array outlives the loop.
        previous = &point;
    }
}

void DrawPixel(QPainter& painter, const QColor& colour, QPoint point)
{
    painter.fillRect(point.x(), point.y(), 1, 1, colour);
}
