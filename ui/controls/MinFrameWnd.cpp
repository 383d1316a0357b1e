#include "ui/controls/MinFrameWnd.h"

#include <QWidget>

void CMinBase::OnSizing(Edge edge, QRect& proposed)
{
    QRect minimum;
    GetMinimumRect(minimum);
    const int mw = minimum.width();
    const int mh = minimum.height();
    // Decided on the rectangle as it arrived.
    const bool narrow = proposed.width() < mw || m_fixedWidth;
    const bool low = proposed.height() < mh || m_fixedHeight;
    int left = proposed.left();
    int top = proposed.top();
    int right = proposed.left() + proposed.width();
    int bottom = proposed.top() + proposed.height();
    const bool leftEdge = edge == Edge::Left || edge == Edge::TopLeft || edge == Edge::BottomLeft;
    const bool rightEdge = edge == Edge::Right || edge == Edge::TopRight || edge == Edge::BottomRight;
    const bool topEdge = edge == Edge::Top || edge == Edge::TopLeft || edge == Edge::TopRight;
    const bool bottomEdge = edge == Edge::Bottom || edge == Edge::BottomLeft || edge == Edge::BottomRight;
    if (leftEdge && narrow)
        left = right - mw;
    if (rightEdge && narrow)
        right = left + mw;
    if (topEdge && low)
        top = bottom - mh;
    if (bottomEdge && low)
        bottom = top + mh;
    proposed = QRect(left, top, right - left, bottom - top);
}

void CMinFrameWnd::SetFixedWidth(bool fixed)
{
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
    setMaximumSize(IsFixedWidth() ? minimum.width() : QWIDGETSIZE_MAX,
                   IsFixedHeight() ? minimum.height() : QWIDGETSIZE_MAX);
}
