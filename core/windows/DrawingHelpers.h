#pragma once

#include <functional>

class QColor;
class QCursor;
class QIcon;
class QImage;
class QMenu;
class QPainter;
class QPaintEvent;
class QPixmap;
class QRect;
class QSize;
class QWidget;

// A rounded panel with a graded shadow: depth + 1 shadow shapes stepped from
// the shadow start colour toward its end colour, offset 1 to depth + 1 pixels
// right and down (farthest first), then the frame filled with a gradient and
// outlined with the painter's pen. A corner diameter of 0 draws plain
// rectangles; a negative depth draws no shadow.
int DrawRoundedShadow(QPainter& painter, const QRect& frame, int cornerDiameter, const QColor& shadowStart,
                      const QColor& shadowEnd, int shadowDepth, const QColor& fillStart, const QColor& fillEnd,
                      bool fillHorizontal);

// The paint handling of a control that would flicker: paints the event's
// rectangle into a memory image (background first, then paint() in the
// widget's coordinates) and copies it to the widget in one go. Returns 1.
int PaintWithMemoryDC(QWidget& widget, const QPaintEvent& event, const std::function<void(QPainter&)>& paint);

// A screen-compatible copy of an in-memory bitmap; null for a null image.
QPixmap DibToDdb(const QImage& dib);

QCursor LoadHandCursor();

// The program's icon with that resource id (":/icons/<id>.png") at size x size
// pixels; a null icon when there is no such resource.
QIcon LoadIconSized(int iconId, int size);
// 1 and the icon's largest size; 0 for a null icon.
[[nodiscard]] int GetIconSize(const QIcon& icon, QSize& size);

// Lays a window out again at its current size (a resize event of that size).
int RefreshLayout(QWidget& window);

// The position of the first item of the menu whose command id (the action's
// data, as int) matches, or -1. Separators count as positions.
int FindMenuItemPosition(const QMenu& menu, int commandId);
