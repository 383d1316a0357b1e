/*
 * Lets the user drag the border between two layout entries, moving nothing but an overlay until
 * the button is released. A press records the start, takes mouse and focus and works out how far
 * the bar may go; the release hides the overlay and reports the distance to the parent. The bar
 * stays put meanwhile, so event positions, start, last point and limit share its coordinates,
 * while the overlay's rectangle is in the parent's. Escape or a loss of focus ends the drag
 * without a report.
 */
#include "ui/controls/SizerBar.h"

#include "ui/controls/DlgItem.h"
#include "ui/controls/WinMgr.h"
#include "ui/controls/WinMgrClient.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// The drag feedback: a plain overlay over the parent that the bar paints.
class CSizerBar::Tracker : public QWidget {
public:
    Tracker(CSizerBar& bar, QWidget* parent) : QWidget(parent), m_bar(bar)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // DrawTracker works in parent coordinates, so the origin moves back by the overlay's
        // position: a bar at x 100 is painted at the overlay's own x 0.
        painter.translate(-pos());
        m_bar.DrawTracker(painter, geometry());
    }

private:
    CSizerBar& m_bar;
};

CSizerBar::CSizerBar(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

CSizerBar::~CSizerBar() = default;

bool CSizerBar::Create(QWidget* parent, CWinMgr* manager, int id, const QRect& rect)
{
    if (parent == nullptr)
        return false;
    m_manager = manager;
    setParent(parent);
    SetDlgCtrlID(*this, id);
    setGeometry(rect);
    setCursor(Orientation() == 1 ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    show();
    return true;
}

int CSizerBar::Orientation()
{
    // Needs the final shape, which is why Create asks after setGeometry. A square bar counts as
    // vertical.
    if (m_orientation < 0)
        m_orientation = width() > height() ? 1 : 0;
    return m_orientation;
}

QPoint CSizerBar::Constrain(QPoint point)
{
    if (Orientation() == 1)
        point.setX(0);
    else
        point.setY(0);
    return point;
}

// Uses left plus width rather than QRect::right(), which is one less, so the far limit can be
// reached. If the neighbours' limits contradict each other, the lower bound wins.
QPoint CSizerBar::ClampToLimit(QPoint point) const
{
    point.setX(std::max(m_limit.left(), std::min(point.x(), m_limit.left() + m_limit.width())));
    point.setY(std::max(m_limit.top(), std::min(point.y(), m_limit.top() + m_limit.height())));
    return point;
}

bool CSizerBar::event(QEvent* event)
{
    if (event->type() == QEvent::Enter)
        setCursor(Orientation() == 1 ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    // Something took the focus from a drag (a window came up, another program
    // was activated): the drag ends as Escape ends it.
    if (event->type() == QEvent::FocusOut)
        CancelMode();
    return QWidget::event(event);
}

void CSizerBar::DrawTracker(QPainter& painter, const QRect& rect)
{
    // The outline inverts what lies under it with the button-face colour, so
    // the panes stay visible through it.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(rect, QApplication::palette().color(QPalette::Button));
}

void CSizerBar::ShowTracker()
{
    if (parentWidget() == nullptr)
        return;
    if (!m_tracker)
        m_tracker = std::make_unique<Tracker>(*this, parentWidget());
    m_tracker->setGeometry(m_barRect);
    m_tracker->raise();
    m_tracker->show();
    m_tracker->update();
}

void CSizerBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    m_dragging = true;
    m_start = m_last = Constrain(p);
    m_barRect = geometry();
    ShowTracker();
    grabMouse();
    m_previousFocus = QApplication::focusWidget();
    setFocus(Qt::MouseFocusReason);

    // The bar may go as far as both neighbours' minimum and maximum sizes allow.
    QWidget* parent = parentWidget();
    LayoutEntry* entry = m_manager != nullptr ? m_manager->FindEntry(GetDlgCtrlID(*this)) : nullptr;
    if (entry == nullptr || entry->prev == nullptr || entry->next == nullptr || parent == nullptr) {
        m_limit = QRect(QPoint(-LAYOUT_UNLIMITED, -LAYOUT_UNLIMITED), QPoint(LAYOUT_UNLIMITED, LAYOUT_UNLIMITED));
        return;
    }
    const LayoutEntry& previous = *entry->prev;
    const LayoutEntry& next = *entry->next;
    LayoutSizeInfo p1;
    LayoutSizeInfo n1;
    m_manager->GetSizeInfo(p1, previous, parent);
    m_manager->GetSizeInfo(n1, next, parent);
    // Each bound is the tighter of two: going left or up, the previous entry stops at its minimum
    // or the next one at its maximum; going right or down, the roles swap.
    const int left = std::max(previous.rect.left + p1.minWidth, next.rect.right - n1.maxWidth);
    const int top = std::max(previous.rect.top + p1.minHeight, next.rect.bottom - n1.maxHeight);
    const int right = std::min(previous.rect.left + p1.maxWidth, next.rect.right - n1.minWidth);
    const int bottom = std::min(previous.rect.top + p1.maxHeight, next.rect.bottom - n1.minHeight);
    // In the bar's coordinates, shifted by where the bar was grabbed.
    const QRect bar = geometry();
    // Example: a bar 5 wide at x 100 is grabbed at 2; the previous entry starts at 0 with minimum
    // 40, the next ends at 300 with minimum 50, and the maxima are large. The bar may cover 40 to
    // 250, so the limits are 40 - 100 + 2 = -58 and 250 - 100 - 3 = 147, moves of -60 and +145.
    const int limitLeft = left - bar.left() + p.x();
    const int limitTop = top - bar.top() + p.y();
    const int limitRight = right - bar.left() - (bar.width() - p.x());
    const int limitBottom = bottom - bar.top() - (bar.height() - p.y());
    m_limit = QRect(limitLeft, limitTop, limitRight - limitLeft, limitBottom - limitTop);
}

void CSizerBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    // Constrain follows the clamp so that the axis across the drag stays 0 even where the limit
    // excludes 0.
    const QPoint point = Constrain(ClampToLimit(event->position().toPoint()));
    m_barRect.translate(point - m_last);
    ShowTracker();
    m_last = point;
}

void CSizerBar::EndDrag()
{
    if (m_tracker)
        m_tracker->hide();
    releaseMouse();
    // Cleared before the focus moves: the bar then gets a FocusOut, and CancelMode would otherwise
    // call EndDrag again.
    m_dragging = false;
    if (m_previousFocus != nullptr)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
}

void CSizerBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    const QPoint point = Constrain(ClampToLimit(event->position().toPoint()));
    // The drag is over before the parent hears of it, as the parent may move this bar while
    // handling the message.
    EndDrag();
    if (QWidget* parent = parentWidget()) {
        LayoutNotify notify;
        notify.id = GetDlgCtrlID(*this);
        notify.code = WINMGR_SPLITTER_MOVED;
        notify.dx = point.x() - m_start.x();
        notify.dy = point.y() - m_start.y();
        (void)SendWinMgr(*parent, notify.id, notify);
    }
}

void CSizerBar::CancelMode()
{
    if (m_dragging)
        EndDrag();
}

void CSizerBar::keyPressEvent(QKeyEvent* event)
{
    if (m_dragging && event->key() == Qt::Key_Escape) {
        EndDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}
