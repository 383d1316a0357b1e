#pragma once

#include <functional>

class QCursor;
class QIcon;
class QImage;
class QMenu;
class QPainter;
class QPaintEvent;
class QPixmap;
class QSize;
class QWidget;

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
