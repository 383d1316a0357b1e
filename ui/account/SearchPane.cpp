/*
 * A collapsible pane whose height is decided by its parent's layout. Toggling flips a flag and has
 * the parent lay out again; the size query that reaches OnWinMgr is then answered from that flag.
 * Inside, the pane's own layout manager places the result list on each resize.
 */
#include "ui/account/SearchPane.h"

#include "app/services/MainWindowIds.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QAbstractButton>
#include <QListWidget>

namespace {

std::vector<LayoutEntry> SearchPaneTable()
{
    // The manager gets only a pointer to these entries, so the closing ones must stay last.
    return {
        {LAYOUT_ROWS | LAYOUT_REST, 0, LayoutMargins(4, 0)},
        {LAYOUT_REST, CSearchPane::kResultListId, 0},
        {LAYOUT_FIXED, -1, 4},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_TABLE, -1, 0},
    };
}

} // namespace

// m_winMgr points into m_table, which must therefore be declared before it and never resized.
CSearchPane::CSearchPane(QWidget* parent)
    : QWidget(parent), m_table(SearchPaneTable()), m_winMgr(m_table.data()), m_results(new QListWidget(this))
{
    SetDlgCtrlID(*m_results, kResultListId);
}

void CSearchPane::ToggleCollapsed()
{
    m_collapsed = !m_collapsed;
    QWidget* parent = parentWidget();
    if (parent == nullptr)
        return;
    // The button belongs to the parent; without one the pane still toggles.
    if (auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(*parent, IDC_SEARCH_BUTTON))) {
        const unsigned caption = m_collapsed ? IDS_SEARCH_BUTTON : IDS_HIDE_SEARCH;
        button->setText(QString::fromStdString(LoadStringResource(caption).value_or("")));
    }
    if (!m_collapsed)
        setFocus(Qt::OtherFocusReason);
    (void)RefreshLayout(*parent);
}

int CSearchPane::DesiredHeight() const
{
    return m_collapsed ? 0 : DialogUnitsToPixels(0, 0, 0, 80).height();
}

bool CSearchPane::OnWinMgr(int id, LayoutNotify& notify)
{
    // False leaves other controls and other notices unanswered.
    if (notify.code != WINMGR_SIZE_QUERY || id != GetDlgCtrlID(*this))
        return false;
    notify.sizeInfo.desiredHeight = DesiredHeight();
    return true;
}

void CSearchPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_winMgr.ComputeLayout(*this);
    m_winMgr.MoveChildWindows(*this);
}
