/*
 * A sizer bar whose width limits switch between a collapsed and an expanded pair. Toggle swaps the
 * limits, has the layout manager place the parent's children again and, if asked, notifies the
 * parent. The button and a double click on the bar toggle with a notice, Collapse and Expand
 * without one. FillSizeInfo reports the current limits for the layout. The button exists only
 * after Create, so the methods that use it check for null.
 */
#include "ui/controls/CollapsibleSizerBar.h"

#include "ui/controls/CursorButton.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/WinMgr.h"
#include "ui/controls/WinMgrClient.h"

#include <QPainter>

// Starts with the collapsed limits: a collapsed width of 8 and an extra width of 4 allow 8 to 12.
CCollapsibleSizerBar::CCollapsibleSizerBar(const UiTheme& theme, CWinMgr* manager, int extraWidth,
                                           int collapsedWidth, int expandedMinimum, int expandedMaximum)
    : m_theme(theme), m_extraWidth(extraWidth), m_collapsedWidth(collapsedWidth), m_expandedMinimum(expandedMinimum),
      m_expandedMaximum(expandedMaximum), m_minimum(collapsedWidth), m_maximum(collapsedWidth + extraWidth),
      m_winMgr(manager)
{
}

bool CCollapsibleSizerBar::Create(QWidget* parent, int id)
{
    // The base comes first because the button becomes a child of this bar. The empty rectangle
    // leaves the bar's place to a later layout.
    if (!CSizerBar::Create(parent, m_winMgr, id, QRect()))
        return false;
    m_button = new CCursorButton(m_theme, this);
    SetDlgCtrlID(*m_button, kButtonId);
    m_button->SetCursor(Qt::PointingHandCursor);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        (void)Toggle(true);
        // The click may have moved the keyboard focus to the button, so it is handed to the
        // parent.
        if (QWidget* owner = parentWidget())
            owner->setFocus(Qt::OtherFocusReason);
    });
    m_button->show();
    return true;
}

// Returns 1 only when a notice was sent and the parent handled it.
int CCollapsibleSizerBar::Toggle(bool notify)
{
    if (IsCollapsed()) {
        m_minimum = m_expandedMinimum;
        m_maximum = m_expandedMaximum;
    } else {
        m_minimum = m_collapsedWidth;
        m_maximum = m_collapsedWidth + m_extraWidth;
    }
    QWidget* parent = parentWidget();
    // The limits are already swapped here, so the layout can use the new ones, and the children
    // have moved before the parent hears of it. Without a manager or a table just the limits
    // change.
    if (parent != nullptr && m_winMgr != nullptr && m_winMgr->Table() != nullptr) {
        m_winMgr->ComputeLayout(*parent);
        m_winMgr->MoveChildWindows(*parent);
    }
    if (!notify || parent == nullptr)
        return 0;
    LayoutNotify notice;
    notice.id = GetDlgCtrlID(*this);
    notice.code = WINMGR_COLLAPSE_CHANGED;
    return SendWinMgr(*parent, notice.id, notice) ? 1 : 0;
}

void CCollapsibleSizerBar::Collapse()
{
    if (!IsCollapsed())
        (void)Toggle(false);
}

int CCollapsibleSizerBar::Expand()
{
    if (IsCollapsed())
        return Toggle(false);
    return m_minimum;
}

void CCollapsibleSizerBar::FillSizeInfo(LayoutSizeInfo& info, const QRect& paneRect) const
{
    // Expanded, the bar asks for the width it has; collapsed, it asks for the fixed width whatever
    // the pane measures.
    info.desiredWidth = IsCollapsed() ? m_collapsedWidth : paneRect.width();
    info.desiredHeight = paneRect.height();
    info.minWidth = m_minimum;
    info.maxWidth = m_maximum;
}

void CCollapsibleSizerBar::ShowButton()
{
    if (m_button != nullptr)
        m_button->show();
}

void CCollapsibleSizerBar::HideButton()
{
    if (m_button != nullptr)
        m_button->hide();
}

QRect CCollapsibleSizerBar::GetButtonRect() const
{
    // isHidden tells whether the button itself was hidden, so a hidden parent does not empty the
    // rectangle. The result is in screen coordinates.
    if (m_button == nullptr || m_button->isHidden())
        return QRect();
    return QRect(m_button->mapToGlobal(QPoint(0, 0)), m_button->size());
}

void CCollapsibleSizerBar::DrawTracker(QPainter& painter, const QRect& rect)
{
    // The bar's own inverted mark, narrowed to its middle line.
    const int middle = rect.left() + rect.width() / 2;
    CSizerBar::DrawTracker(painter, QRect(middle, rect.top(), 1, rect.height()));
}

void CCollapsibleSizerBar::paintEvent(QPaintEvent*)
{
    // The bar itself draws nothing; its parent's background shows.
}

void CCollapsibleSizerBar::resizeEvent(QResizeEvent* event)
{
    CSizerBar::resizeEvent(event);
    // A resize can arrive before Create has made the button.
    if (m_button == nullptr)
        return;
    const int w = width();
    const int h = height();
    // Centred, with 2 pixels free on each side: a height of 100 puts the button at 30 with a
    // height of 40. In a bar lower than 40 it starts above the top and is cut at both ends.
    m_button->setGeometry(2, (h - 40) / 2, w - 4, (h + 40) / 2 - (h - 40) / 2);
}

void CCollapsibleSizerBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    (void)Toggle(true);
    CSizerBar::mouseDoubleClickEvent(event);
}
