#pragma once

#include <QColor>
#include <QPoint>

#include <initializer_list>

class QPainter;

// Lines as the painted controls draw them: one pixel wide, each segment
// covering its first point but not its last, so a polyline leaves out only
// its final point.
void DrawPolyline(QPainter& painter, const QColor& colour, std::initializer_list<QPoint> points);
void DrawPixel(QPainter& painter, const QColor& colour, QPoint point);
