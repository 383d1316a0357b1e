/*
 * Draws the window text as one centred line on a themed background and answers the layout
 * manager's query for its height. OnWinMgr and paintEvent only filter and prepare, then call the
 * virtual SizeQuery and Paint, so a derived title changes both without handling the events itself.
 */
#include "app/WorkspaceTitleWnd.h"

#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/WinMgr.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kTitleColor = 38;
constexpr int kTitleFont = 10;

} // namespace

// The colour is read once here, the font at each paint and size query.
CWorkspaceTitleWnd::CWorkspaceTitleWnd(const UiTheme& theme, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_background(theme.GetColor(kTitleColor))
{
}

bool CWorkspaceTitleWnd::Create(QWidget* parent, int id)
{
    setParent(parent);
    SetDlgCtrlID(*this, id);
    show();
    return true;
}

bool CWorkspaceTitleWnd::OnWinMgr(int id, LayoutNotify& notify)
{
    if (notify.code != WINMGR_SIZE_QUERY || id != GetDlgCtrlID(*this))
        return false;
    SizeQuery(notify.sizeInfo);
    return true;
}

void CWorkspaceTitleWnd::Paint(QPainter& painter)
{
    painter.fillRect(rect(), m_background);
    painter.setFont(m_theme.GetFont(kTitleFont));
    const QFontMetrics metrics(painter.font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                     metrics.elidedText(windowTitle(), Qt::ElideRight, width()));
}

void CWorkspaceTitleWnd::SizeQuery(LayoutSizeInfo& info)
{
    // Glyphs 9 pixels high ask for 9 + 5 = 14.
    info.minHeight = QFontMetrics(m_theme.GetFont(kTitleFont)).boundingRect(QStringLiteral("ABC")).height() + 5;
}

void CWorkspaceTitleWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint(painter);
}
