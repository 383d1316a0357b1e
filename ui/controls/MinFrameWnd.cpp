/*
 * Turns the minimum rectangle and the fixed flags into Qt size limits, worked out again on each
 * show and flag change.
 */
#include "ui/controls/MinFrameWnd.h"

#include <QWidget>

void CMinFrameWnd::SetFixedWidth(bool fixed)
{
    // The flag is stored first because ApplyLimits reads it.
    CMinBase::SetFixedWidth(fixed);
    ApplyLimits();
}

void CMinFrameWnd::SetFixedHeight(bool fixed)
{
    CMinBase::SetFixedHeight(fixed);
    ApplyLimits();
}

void CMinFrameWnd::showEvent(QShowEvent* event)
{
    ApplyLimits();
    QMainWindow::showEvent(event);
}

void CMinFrameWnd::ApplyLimits()
{
    // The window system resizes on its own: it gets the same limits.
    QRect minimum;
    GetMinimumRect(minimum);
    setMinimumSize(minimum.size());
    // Equal minimum and maximum pin a dimension.
    setMaximumSize(IsFixedWidth() ? minimum.width() : QWIDGETSIZE_MAX,
                   IsFixedHeight() ? minimum.height() : QWIDGETSIZE_MAX);
}
