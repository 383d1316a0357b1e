#pragma once

class QColor;
class QPainter;
class QRect;

// A rounded panel with a graded shadow: depth + 1 shadow shapes stepped from
// the shadow start colour toward its end colour, offset 1 to depth + 1 pixels
// right and down (farthest first), then the frame filled with a gradient and
// outlined with the painter's pen. A corner diameter of 0 draws plain
// rectangles; a negative depth draws no shadow.
int DrawRoundedShadow(QPainter& painter, const QRect& frame, int cornerDiameter, const QColor& shadowStart,
                      const QColor& shadowEnd, int shadowDepth, const QColor& fillStart, const QColor& fillEnd,
                      bool fillHorizontal);
