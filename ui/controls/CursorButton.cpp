#include "ui/controls/CursorButton.h"

CCursorButton::CCursorButton(QWidget* parent) : CVadroButton(4, parent)
{
    setCursor(Qt::ArrowCursor);
}
