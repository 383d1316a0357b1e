#include "ui/controls/TitledTreePane.h"

#include "core/text/TitleStringIds.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/NamedUiEvent.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/TitleStatic.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/VadroTreeCtrl.h"

#include <utility>

namespace {

CVadroButton* MakeEventButton(const UiTheme& theme, QWidget& parent, int id, const QString& caption,
                              const UiEvent<EventArgs<>>& event)
{
    auto* button = new CVadroButton(theme, 1, &parent);
    SetDlgCtrlID(*button, id);
    button->setText(caption);
    QObject::connect(button, &QAbstractButton::clicked, &parent, [&event] { event.Fire(); });
    return button;
}

} // namespace

CTitledTreePane::CTitledTreePane(const UiTheme& theme, std::vector<LayoutEntry> table, const Ids& ids,
                                 unsigned titleId, const UiEvent<EventArgs<>>& addEvent,
                                 const UiEvent<EventArgs<>>& moreEvent, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_table(std::move(table)), m_winMgr(m_table.data()),
      m_title(new CTitleStatic(theme, this)),
      m_add(MakeEventButton(theme, *this, ids.add, LoadResourceText(IDS_PANE_ADD_BUTTON), addEvent)),
      m_more(MakeEventButton(theme, *this, ids.more, QStringLiteral("More"), moreEvent)),
      m_tree(new CVadroTreeCtrl(theme, this))
{
    SetDlgCtrlID(*m_title, ids.title);
    m_title->setText(LoadResourceText(titleId));
    SetDlgCtrlID(*m_tree, ids.tree);
    m_tree->setHeaderHidden(true);
}

void CTitledTreePane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_winMgr.ComputeLayout(*this);
    m_winMgr.MoveChildWindows(*this);
}
