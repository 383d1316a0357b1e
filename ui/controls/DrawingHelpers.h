#pragma once

class QCursor;
class QIcon;
class QMenu;
class QSize;
class QWidget;

QCursor LoadHandCursor();

// The program's icon with that resource id (":/icons/<id>.png") at size x size
// pixels, the art's magenta key transparent; a null icon when there is no such
// resource.
QIcon LoadIconSized(int iconId, int size);
// 1 and the icon's largest size; 0 for a null icon.
[[nodiscard]] int GetIconSize(const QIcon& icon, QSize& size);

// Lays a window out again at its current size (a resize event of that size).
int RefreshLayout(QWidget& window);

// The position of the first item of the menu whose command id (the action's
// data, as int) matches, or -1. Separators count as positions.
int FindMenuItemPosition(const QMenu& menu, int commandId);
