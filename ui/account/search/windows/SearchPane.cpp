/*
 * Shows or hides the search bar within the parent's layout. Toggling flips one flag and asks the
 * parent to lay out again; the size query that OnWinMgr answers then turns the flag into a height.
 * A resize runs the pane's own table to place the bar, and painting takes its frame from where the
 * bar ended up.
 */
#include "ui/account/search/windows/SearchPane.h"

#include "app/services/MainWindowIds.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "ui/account/search/windows/SessionSearchBarHost.h"
#include "ui/account/search/windows/SimpleSearchDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/GradientFill.h"
#include "ui/controls/UiTheme.h"

#include <QAbstractButton>
#include <QPainter>

namespace {

// The bar takes what the fixed strip of 4 at the bottom leaves; paintEvent subtracts the same 4,
// so change both together.
std::vector<LayoutEntry> SearchPaneTable()
{
    return {
        {LAYOUT_ROWS | LAYOUT_REST, 0, LayoutMargins(4, 0)},
        {LAYOUT_REST, CSearchPane::kSearchBarId, 0},
        {LAYOUT_FIXED, -1, 4},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_TABLE, -1, 0},
    };
}

} // namespace

// Member order matters: m_winMgr points into m_table's storage, so the table is built first and
// must not be resized later, and m_ownHost must exist before the bar takes a reference to it.
CSearchPane::CSearchPane(const UiTheme& theme, QWidget* parent, ISearchBarHost* host)
    : QWidget(parent), m_theme(theme), m_ownHost(host ? nullptr : std::make_unique<CSessionSearchBarHost>()),
      m_table(SearchPaneTable()), m_winMgr(m_table.data()),
      m_bar(new CSimpleSearchDlg(theme, host ? *host : *m_ownHost, this))
{
    SetDlgCtrlID(*m_bar, kSearchBarId);
}

CSearchPane::~CSearchPane() = default;

void CSearchPane::ToggleCollapsed()
{
    // Flips even without a parent, so the state is right once there is one to ask for the height.
    m_collapsed = !m_collapsed;
    QWidget* parent = parentWidget();
    if (parent == nullptr)
        return;
    if (auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(*parent, IDC_SEARCH_BUTTON))) {
        const unsigned caption = m_collapsed ? IDS_SEARCH_BUTTON : IDS_HIDE_SEARCH;
        button->setText(QString::fromStdString(LoadStringResource(caption).value_or("")));
    }
    if (!m_collapsed)
        m_bar->setFocus(Qt::OtherFocusReason);
    (void)RefreshLayout(*parent);
}

int CSearchPane::DesiredHeight() const
{
    return m_collapsed ? 0 : DialogUnitsToPixels(0, 0, 0, 80).height();
}

bool CSearchPane::OnWinMgr(int id, LayoutNotify& notify)
{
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

void CSearchPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    const QRect bar = m_bar->geometry();
    // drawRect with a thin pen covers one pixel more than the rectangle each way, hence the -1.
    // With a client height of 130 and the bar at 0, the height is 125 and rows 0 to 125 are drawn,
    // leaving 4 below.
    const QRect frame(client.left(), bar.top(), client.width() - 1, client.height() - 4 - bar.top() - 1);
    QRegion outside(client);
    outside -= QRegion(frame.adjusted(0, 0, 1, 1));
    painter.setClipRegion(outside);
    // From top to bottom, as the panes round it.
    CGradientFill(client, m_theme.GetColor(5), m_theme.GetColor(6), false).Draw(painter, client);
    painter.setClipping(false);
    painter.setPen(m_theme.GetColor(7));
    painter.setBrush(m_theme.GetColor(22));
    painter.drawRect(frame);
}
