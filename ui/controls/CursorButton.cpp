/*
 * Starts with the plain arrow until the owner calls SetCursor.
 */
#include "ui/controls/CursorButton.h"

CCursorButton::CCursorButton(const UiTheme& theme, QWidget* parent) : CVadroButton(theme, 4, parent)
{
    setCursor(Qt::ArrowCursor);
}
