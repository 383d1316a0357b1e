/*
 * Draws a row of status panes and keeps child controls placed over them. Controls refer to their
 * pane by id, not by index, so each layout looks the index up again. GetItemRect is the single
 * source of pane positions, for painting as well as for controls. Whatever changes a pane's width
 * or the bar's size has to be followed by LayoutPaneControls, since painting moves no controls.
 */
#include "ui/controls/ExtStatusControlBar.h"

#include "ui/controls/SystemMetrics.h"

#include <QPainter>

namespace {

constexpr int kTop = 2;

} // namespace

CExtStatusControlBar::CExtStatusControlBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(22);
}

CExtStatusControlBar::~CExtStatusControlBar()
{
    // This runs before QWidget deletes its children: a control deleted here leaves the child list
    // first, so it is not deleted twice. The QPointer is null for controls destroyed earlier.
    for (PaneControl& control : m_controls) {
        if (control.window == nullptr)
            continue;
        control.window->hide();
        if (control.autoDestroy)
            delete control.window.data();
    }
}

void CExtStatusControlBar::SetIndicators(const std::vector<unsigned>& ids)
{
    // Attached controls stay in their list and find their pane again at the next layout if the new
    // ids include it.
    m_panes.clear();
    for (const unsigned id : ids)
        m_panes.push_back({id, 100, 0, QString()});
    update();
}

int CExtStatusControlBar::CommandToIndex(unsigned id) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

QRect CExtStatusControlBar::GetItemRect(int index) const
{
    // Panes from the left, each its width plus a border on both sides; a
    // stretching pane takes what the others leave.
    const int e = SM_CXEDGE;
    int fixed = 0;
    for (const StatusPaneInfo& pane : m_panes) {
        if ((pane.style & SBPS_STRETCH) == 0)
            fixed += pane.width + 2 * e;
    }
    int x = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const StatusPaneInfo& pane = m_panes[static_cast<std::size_t>(i)];
        // With an edge of 2, a 500 pixel bar and panes of 100, stretching and 100, fixed is 208:
        // the middle pane gets 292 and the last starts at 104 + 292 = 396. In a bar too narrow for
        // the fixed panes the stretching one shrinks to 0.
        const int w = (pane.style & SBPS_STRETCH) != 0 ? std::max(width() - fixed, 0) : pane.width + 2 * e;
        if (i == index)
            return QRect(x, kTop, w, height() - kTop);
        x += w;
    }
    return QRect();
}

bool CExtStatusControlBar::AttachPaneControl(QWidget* control, unsigned paneId, bool autoDestroy)
{
    if (CommandToIndex(paneId) < 0)
        return false;
    // The layout sets positions in the bar's coordinates, so the control must already be the bar's
    // child.
    m_controls.push_back({control, paneId, autoDestroy});
    LayoutPaneControls();
    return true;
}

bool CExtStatusControlBar::ReadPaneData(int index, StatusPaneInfo& info) const
{
    if (index < 0 || index >= GetCount())
        return false;
    info = m_panes[static_cast<std::size_t>(index)];
    return true;
}

bool CExtStatusControlBar::WritePaneData(int index, const StatusPaneInfo& info)
{
    if (index < 0 || index >= GetCount())
        return false;
    // The whole record is replaced, id included, so a caller changing one field reads the pane
    // first, as ResizePane does.
    m_panes[static_cast<std::size_t>(index)] = info;
    // Controls follow their pane's disabled style, so a write also enables or disables them.
    EnablePaneControls(index, (info.style & SBPS_DISABLED) == 0);
    update();
    return true;
}

void CExtStatusControlBar::ResizePane(int index, int width)
{
    StatusPaneInfo info;
    if (!ReadPaneData(index, info))
        return;
    info.width = width;
    (void)WritePaneData(index, info);
    // Writing the pane only repaints; this pane's control and those to its right still have to
    // move.
    LayoutPaneControls();
}

void CExtStatusControlBar::EnablePaneControls(int index, bool enable)
{
    if (index < 0 || index >= GetCount())
        return;
    const unsigned id = m_panes[static_cast<std::size_t>(index)].id;
    for (PaneControl& control : m_controls) {
        if (control.paneId == id && control.window != nullptr)
            control.window->setEnabled(enable);
    }
}

void CExtStatusControlBar::LayoutPaneControls()
{
    const int e = SM_CXEDGE;
    for (PaneControl& control : m_controls) {
        const int index = CommandToIndex(control.paneId);
        if (index < 0 || control.window == nullptr)
            continue;
        const StatusPaneInfo& pane = m_panes[static_cast<std::size_t>(index)];
        const QRect item = GetItemRect(index);
        int left = item.left();
        int top = item.top();
        int right = item.left() + item.width();
        int bottom = item.top() + item.height();
        // The last pane gets its own right edge. Stretching, it ends at the bar's edge or leaves
        // room for the size grip. With a fixed width it gets a third e, so after the insets below
        // its control is pane.width + e wide, against pane.width in the other panes.
        if (index == GetCount() - 1) {
            if ((pane.style & SBPS_STRETCH) != 0)
                right = width() - (m_sizeGrip ? e + SM_CXSMICON : 0);
            else
                right = left + pane.width + 3 * e;
        }
        // Without a border to keep clear of, a control needs only one pixel above and below.
        if ((pane.style & SBPS_NOBORDERS) != 0) {
            left += e;
            top += 1;
            right -= e;
            bottom -= 1;
        } else {
            left += e;
            top += e;
            right -= e;
            bottom -= e;
        }
        control.window->setGeometry(QRect(left, top, right - left, bottom - top));
        control.window->update();
    }
}

void CExtStatusControlBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    for (int i = 0; i < GetCount(); ++i) {
        const StatusPaneInfo& pane = m_panes[static_cast<std::size_t>(i)];
        const QRect item = GetItemRect(i);
        if ((pane.style & SBPS_NOBORDERS) == 0) {
            // Dark above and to the left, light below and to the right, makes the pane look
            // sunken.
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawLine(item.topLeft(), item.topRight());
            painter.drawLine(item.topLeft(), item.bottomLeft());
            painter.setPen(palette().color(QPalette::Light));
            painter.drawLine(item.bottomLeft(), item.bottomRight());
            painter.drawLine(item.topRight(), item.bottomRight());
        }
        painter.setPen(palette().color((pane.style & SBPS_DISABLED) != 0 ? QPalette::Mid : QPalette::WindowText));
        painter.drawText(item.adjusted(SM_CXEDGE + 2, 0, -SM_CXEDGE, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, pane.text);
    }
}

void CExtStatusControlBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A stretching pane's width depends on the bar's, which also shifts the panes after it.
    LayoutPaneControls();
}
