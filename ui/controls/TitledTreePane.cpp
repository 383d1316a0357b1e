/*
 * Builds a pane of a title, two buttons and a tree, and places them from a layout table. The
 * constructor creates the children with their control ids and routes button clicks to the given
 * events; a resize computes the layout, then moves them. The title's paint signal comes back to
 * PaintBackground, which draws the matching part of one gradient spanning the pane.
 */
#include "ui/controls/TitledTreePane.h"

#include "core/text/TitleStringIds.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/GradientFill.h"
#include "ui/controls/NamedUiEvent.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/TitleStatic.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/VadroTreeCtrl.h"

#include <QPainter>

#include <utility>

namespace {

constexpr int kAddIcon = 6100;
constexpr int kMoreIcon = 6125;
constexpr int kIconSize = 16;

CVadroButton* MakeEventButton(const UiTheme& theme, QWidget& parent, int id, int skin, const QString& caption,
                              int icon, const UiEvent<EventArgs<>>& event)
{
    auto* button = new CVadroButton(theme, skin, &parent);
    SetDlgCtrlID(*button, id);
    button->setText(caption);
    button->SetIcon(LoadIconSized(icon, kIconSize));
    // The event is captured by reference, so it must outlive this connection.
    QObject::connect(button, &QAbstractButton::clicked, &parent, [&event] { event.Fire(); });
    return button;
}

} // namespace

// The layout manager is given a pointer into m_table, so the vector must be filled before m_winMgr
// is built and must not reallocate later.
CTitledTreePane::CTitledTreePane(const UiTheme& theme, std::vector<LayoutEntry> table, const Ids& ids,
                                 unsigned titleId, const UiEvent<EventArgs<>>& addEvent,
                                 const UiEvent<EventArgs<>>& moreEvent, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_table(std::move(table)), m_winMgr(m_table.data()),
      m_title(new CTitleStatic(theme, this)),
      m_add(MakeEventButton(theme, *this, ids.add, ids.addSkin, LoadResourceText(IDS_PANE_ADD_BUTTON), kAddIcon,
                            addEvent)),
      m_more(MakeEventButton(theme, *this, ids.more, ids.moreSkin, QString(), kMoreIcon, moreEvent)),
      m_tree(new CVadroTreeCtrl(theme, this))
{
    SetDlgCtrlID(*m_title, ids.title);
    m_title->setText(LoadResourceText(titleId));
    QObject::connect(m_title, &CTitleStatic::PaintBackground, this,
                     [this](QPainter& painter) { PaintBackground(painter, *m_title); });
    SetDlgCtrlID(*m_tree, ids.tree);
    m_tree->setHeaderHidden(true);
}

QRect CTitledTreePane::BackgroundExtent() const
{
    return {mapToGlobal(QPoint(0, 0)), size()};
}

void CTitledTreePane::PaintBackground(QPainter& painter, const QWidget& onto, const QRect& framed) const
{
    QRect extent = BackgroundExtent();
    // Pane and child meet in global coordinates. For a pane at (100, 200) and a title at (110,
    // 205) the extent starts at (-10, -5) in the title, so the gradient runs on across the title's
    // edge.
    extent.moveTopLeft(onto.mapFromGlobal(extent.topLeft()));
    CGradientFill(extent, m_theme.GetColor(5), m_theme.GetColor(6), false).Draw(painter, onto.rect());
    if (framed.isEmpty())
        return;
    painter.setPen(m_theme.GetPen(7));
    painter.setBrush(Qt::NoBrush);
    // Puts the outline just outside the framed area: 20 by 20 at (10, 10) gets its lines at 9 and
    // 30.
    painter.drawRect(framed.adjusted(-1, -1, 0, 0));
}

void CTitledTreePane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_winMgr.ComputeLayout(*this);
    m_winMgr.MoveChildWindows(*this);
}
