/*
 * Shows a rectangle that the mouse moves and resizes, and tells derived views of it through
 * OnTrack and OnTrackEnd. The four fractions are the only geometry kept; GetSelectionRect turns
 * them into pixels on demand, and the handle squares, painting and hit tests build on it. A press
 * chooses the drag mode, moves change the fractions through the clamping setters according to that
 * mode, and the release clears it. Painting runs background, selection, then frame and handles.
 */
#include "ui/controls/ScaleView.h"

#include "ui/controls/UiTheme.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The cursor of each handle while over it or dragging it.
constexpr std::array<Qt::CursorShape, CScaleView::kHandleCount> kHandleCursors = {
    Qt::SizeVerCursor, Qt::SizeVerCursor, Qt::SizeHorCursor, Qt::SizeHorCursor,
    Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
};

// Rounds half up, which holds only for values from 0 up; the callers pass view sizes times clamped
// fractions.
int Round(double value)
{
    return static_cast<int>(value + 0.5);
}

} // namespace

CScaleView::CScaleView(const UiTheme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    // paintEvent covers the whole widget from its buffer, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only with a button down and the cursor would not change on
    // hovering.
    setMouseTracking(true);
}

int CScaleView::DisableHandle(int n)
{
    if (n >= 0 && n < kHandleCount)
        m_disabled[static_cast<std::size_t>(n)] = true;
    return n;
}

int CScaleView::EnableHandle(int n)
{
    if (n >= 0 && n < kHandleCount)
        m_disabled[static_cast<std::size_t>(n)] = false;
    return n;
}

void CScaleView::SwapSize()
{
    const double width = m_width;
    SetWidth(m_height);
    SetHeight(width);
    if (m_left + m_width > 1)
        SetLeft(1 - m_width);
    if (m_top + m_height > 1)
        SetTop(1 - m_height);
    update();
}

// The far edges are rounded from the sum of start and size. In a view 100 wide, left 0.25 and
// width 0.5 span pixels 25 to 74. A width of 0 puts the right one pixel before the left, which
// makes the rectangle invalid.
QRect CScaleView::GetSelectionRect() const
{
    const int w = width();
    const int h = height();
    const int left = Round(w * m_left);
    const int top = Round(h * m_top);
    return QRect(QPoint(left, top), QPoint(Round(w * (m_left + m_width)) - 1, Round(h * (m_top + m_height)) - 1));
}

QRect CScaleView::GetHandleRect(int n) const
{
    if (n < 0 || n >= kHandleCount || !Enabled(n))
        return {};
    const QRect s = GetSelectionRect();
    // Edges as exclusive coordinates, as the selection is computed.
    const int left = s.left();
    const int top = s.top();
    const int right = s.left() + s.width();
    const int bottom = s.top() + s.height();
    const int midX = left + (right - left) / 2;
    const int midY = top + (bottom - top) / 2;
    static constexpr std::array<int, kHandleCount> kX = {1, 1, 2, 0, 2, 2, 0, 0};  // 0 left, 1 middle, 2 right
    static constexpr std::array<int, kHandleCount> kY = {2, 0, 1, 1, 2, 0, 2, 0};  // 0 top, 1 middle, 2 bottom
    const std::array<int, 3> xs = {left, midX, right};
    const std::array<int, 3> ys = {top, midY, bottom};
    const int cx = xs[static_cast<std::size_t>(kX[static_cast<std::size_t>(n)])];
    const int cy = ys[static_cast<std::size_t>(kY[static_cast<std::size_t>(n)])];
    // Six pixels around the point, cut at the view's border: a centre of 25 gives 22 to 27, a
    // centre of 0 only 0 to 2.
    const int l = std::max(cx - 3, 0);
    const int t = std::max(cy - 3, 0);
    const int r = std::min(cx + 3, width());
    const int b = std::min(cy + 3, height());
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

void CScaleView::Draw(QPainter& painter)
{
    DrawBackground(painter);
    DrawSelection(painter);
    DrawHandles(painter);
}

void CScaleView::DrawBackground(QPainter& painter)
{
    painter.fillRect(rect(), m_theme.GetColor(92));
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CScaleView::DrawSelection(QPainter& painter)
{
    painter.fillRect(GetSelectionRect(), m_theme.GetColor(93));
}

void CScaleView::DrawHandles(QPainter& painter)
{
    const QRect selection = GetSelectionRect();
    if (selection.isValid()) {
        // A dotted focus frame, inverting what lies under it.
        painter.save();
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.drawRect(selection.adjusted(0, 0, -1, -1));
        painter.restore();
    }
    if (!m_showHandles)
        return;
    for (int n = 0; n < kHandleCount; ++n)
        painter.fillRect(GetHandleRect(n), m_handleColor);
}

void CScaleView::paintEvent(QPaintEvent*)
{
    if (size().isEmpty())
        return;
    // Painted off screen first so a drag never flickers.
    QImage buffer(size(), QImage::Format_RGB32);
    {
        QPainter painter(&buffer);
        Draw(painter);
    }
    QPainter(this).drawImage(0, 0, buffer);
}

Qt::CursorShape CScaleView::HoverCursor(QPoint p) const
{
    for (int n = 0; n < kHandleCount; ++n)
        if (Enabled(n) && GetHandleRect(n).contains(p))
            return kHandleCursors[static_cast<std::size_t>(n)];
    // The extra pixel around keeps a selection without width or height within reach.
    return GetSelectionRect().adjusted(-1, -1, 1, 1).contains(p) ? Qt::SizeAllCursor : Qt::ArrowCursor;
}

void CScaleView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    m_dragMode = kNoDrag;
    if (m_showHandles) {
        for (int n = 0; n < kHandleCount && m_dragMode == kNoDrag; ++n)
            if (Enabled(n) && GetHandleRect(n).contains(p))
                m_dragMode = n;
        // Coinciding edges (no height or no width): take the one that can
        // move toward the middle of the view.
        const auto swapTo = [this](int other, bool wanted) {
            if (wanted && Enabled(other) && GetHandleRect(m_dragMode) == GetHandleRect(other))
                m_dragMode = other;
        };
        switch (m_dragMode) {
        // With no height at top 0.8, the bottom handle is found first but has only 0.2 to grow;
        // the top one has 0.8.
        case 0: swapTo(1, m_top > 0.5); break;
        case 1: swapTo(0, m_top < 0.5); break;
        case 2: swapTo(3, m_left > 0.5); break;
        case 3: swapTo(2, m_left < 0.5); break;
        default: break;
        }
    }
    if (m_dragMode == kNoDrag && GetSelectionRect().adjusted(-1, -1, 1, 1).contains(p)) {
        m_dragMode = kMoving;
        m_lastX = static_cast<double>(p.x()) / width();
        m_lastY = static_cast<double>(p.y()) / height();
    }
}

void CScaleView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const double nx = Clamp(static_cast<double>(p.x()) / width());
    const double ny = Clamp(static_cast<double>(p.y()) / height());
    // Taken before a setter runs, so that the opposite edge stays put: left 0.2, width 0.3 and a
    // pointer at 0.1 give left 0.1, width 0.4. A pointer past that edge stops there with width 0.
    const double right = m_left + m_width;
    const double bottom = m_top + m_height;
    const auto moveTop = [&] {
        const double t = std::min(ny, bottom);
        SetTop(t);
        SetHeight(bottom - t);
    };
    const auto moveLeft = [&] {
        const double l = std::min(nx, right);
        SetLeft(l);
        SetWidth(right - l);
    };
    switch (m_dragMode) {
    // A pointer above the fixed top gives a negative height, which the setter turns into 0; widths
    // work the same way.
    case 0: SetHeight(ny - m_top); break;
    case 1: moveTop(); break;
    case 2: SetWidth(nx - m_left); break;
    case 3: moveLeft(); break;
    case 4: SetWidth(nx - m_left); SetHeight(ny - m_top); break;
    case 5: moveTop(); SetWidth(nx - m_left); break;
    case 6: moveLeft(); SetHeight(ny - m_top); break;
    case 7: moveLeft(); moveTop(); break;
    case kMoving:
        // The minimum holds the right edge at 1, the setter the left one at 0.
        SetLeft(std::min(m_left + (nx - m_lastX), 1 - m_width));
        m_lastX = nx;
        SetTop(std::min(m_top + (ny - m_lastY), 1 - m_height));
        m_lastY = ny;
        break;
    default: break;
    }
    if (m_dragMode == kNoDrag) {
        setCursor(HoverCursor(p));
    } else {
        setCursor(m_dragMode == kMoving ? Qt::SizeAllCursor : kHandleCursors[static_cast<std::size_t>(m_dragMode)]);
        update();
    }
    OnTrack();
}

void CScaleView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Cleared first, so OnTrackEnd already sees no drag.
        m_dragMode = kNoDrag;
        OnTrackEnd();
    }
    QWidget::mouseReleaseEvent(event);
}
