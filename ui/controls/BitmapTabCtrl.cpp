/*
 * Draws a centred row of equal picture tabs and turns a left press into a selection. LayoutTabs
 * stores a rectangle in each tab; painting draws into these rectangles and the mouse handler tests
 * the pointer against them. Presses and SelectTab both end in Select, which changes the index,
 * asks for a repaint and emits the signal.
 */
#include "ui/controls/BitmapTabCtrl.h"

#include "ui/controls/DlgItem.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/WinMgr.h"

#include <QMouseEvent>
#include <QPainter>

// The normal picture sets the size of every tab. m_normal must stay declared before m_tabWidth and
// m_tabHeight, since members are initialised in declaration order.
CBitmapTabCtrl::CBitmapTabCtrl(const UiTheme& theme, QWidget* parent)
    : QWidget(parent), m_theme(theme),
      m_normal(LoadMaskedPixmap(QStringLiteral(":/bitmaps/24002.png"))),
      m_selectedBitmap(LoadMaskedPixmap(QStringLiteral(":/bitmaps/24004.png"))),
      m_tabWidth(m_normal.width()),
      m_tabHeight(m_normal.height()),
      m_background(palette().color(QPalette::Mid))
{
    // Qt no longer erases the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CBitmapTabCtrl::AddTab(const QString& label, std::uint32_t value, int position)
{
    BitmapTabItem item{label, value, {}};
    if (position < 0 || position >= GetTabCount())
        m_tabs.push_back(std::move(item));
    else
        m_tabs.insert(m_tabs.begin() + position, std::move(item));
    LayoutTabs();
    update();
}

void CBitmapTabCtrl::RemoveAllTabs()
{
    m_tabs.clear();
    update();
}

void CBitmapTabCtrl::SelectTab(int index)
{
    if (index >= 0 && index < GetTabCount())
        Select(index);
}

// The index must be valid, as it is used unchecked to fetch the value. Selecting the current tab
// again still emits the signal.
void CBitmapTabCtrl::Select(int index)
{
    m_selected = index;
    update();
    emit TabClicked(index, m_tabs[static_cast<std::size_t>(index)].value);
}

bool CBitmapTabCtrl::OnWinMgr(int id, LayoutNotify& notify)
{
    if (notify.code != WINMGR_SIZE_QUERY || id != GetDlgCtrlID(*this))
        return false;
    notify.sizeInfo.desiredWidth = GetTabCount() * m_tabWidth;
    notify.sizeInfo.desiredHeight = m_tabHeight;
    return true;
}

// Three tabs of 80 in a width of 300 leave 60, so they start at 30, 110 and 190.
void CBitmapTabCtrl::LayoutTabs()
{
    // Centred; starts left of 0 (cut evenly) when the tabs are too wide.
    const int x0 = (width() - GetTabCount() * m_tabWidth) / 2;
    int x = x0;
    for (BitmapTabItem& tab : m_tabs) {
        tab.rectangle = QRect(x, 0, m_tabWidth, m_tabHeight);
        x += m_tabWidth;
    }
}

void CBitmapTabCtrl::paintEvent(QPaintEvent*)
{
    // No resize handler moves the tabs, so each paint lays them out for the current width.
    LayoutTabs();
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setPen(m_theme.GetColor(39));
    // Drawn before the tabs, so a tab picture reaching the last row covers it.
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);

    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        const BitmapTabItem& tab = m_tabs[i];
        const QRect& r = tab.rectangle;
        const bool selected = static_cast<int>(i) == m_selected;
        painter.drawPixmap(r.topLeft(), selected ? m_selectedBitmap : m_normal);
        painter.setFont(m_theme.GetFont(selected ? 2 : 1));
        painter.setPen(m_theme.GetColor(60));
        painter.drawText(QRect(QPoint(r.left() + 2, r.top() + 3), QPoint(r.right(), r.bottom() - 3)),
                         Qt::AlignCenter | Qt::TextSingleLine, tab.label);
        if (!selected) {
            // The selected tab has no bottom line: it opens onto the page.
            painter.setPen(palette().color(QPalette::Shadow));
            painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        }
    }
}

void CBitmapTabCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The tab was reported by the first press; a double click is no press of its own.
    event->accept();
}

void CBitmapTabCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        for (std::size_t i = 0; i < m_tabs.size(); ++i)
            if (m_tabs[i].rectangle.contains(p))
                Select(static_cast<int>(i));
    }
    QWidget::mousePressEvent(event);
}
