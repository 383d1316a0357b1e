/*
 * Loads a menu resource, takes its first sub-menu as the popup and runs it at a screen position.
 * The caller may first enable, check, remove or insert items; these calls do nothing when there is
 * no popup. Just before showing, the popup and its sub-menus are prepared for the owner's look and
 * their status texts are routed to the owner. Every popup runs through one replaceable runner, and
 * the chosen action's data holds the command id.
 */
#include "ui/controls/ContextMenu.h"

#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/CmdUI.h"
#include "ui/controls/MenuResource.h"
#include "ui/controls/menus/MenuXP.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QStatusTipEvent>
#include <QWidget>

#include <utility>

namespace {

PopupMenuRunner& CurrentRunner()
{
    // Starts empty, which RunPopupMenu takes as the sign to run the menu modally.
    static PopupMenuRunner runner;
    return runner;
}

// The result still belongs to the given menu, so that menu has to outlive its use.
QMenu* FirstSubMenu(QMenu* menu)
{
    if (menu == nullptr)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr)
            return action->menu();
    }
    return nullptr;
}

// The command's item and the menu holding it: the menu itself or, as menus
// look commands up, one of its sub-menus.
std::pair<QMenu*, QAction*> FindItem(QMenu& menu, int commandId)
{
    // A menu's own items win over those in its sub-menus, which are then searched depth first in
    // order. The holding menu is returned too because RemoveItem has to detach the action from it.
    if (const int position = FindMenuItemPosition(menu, commandId); position >= 0)
        return {&menu, menu.actions().at(position)};
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            if (const auto found = FindItem(*sub, commandId); found.second != nullptr)
                return found;
        }
    }
    return {nullptr, nullptr};
}

// A menu is a window of its own, where the status texts of its items stop:
// they go on to the owner, whose window shows them.
class StatusTipForwarder : public QObject {
public:
    static constexpr const char* kName = "StatusTipForwarder";

    StatusTipForwarder(QWidget* owner, QObject* parent) : QObject(parent), m_owner(owner)
    {
        setObjectName(QLatin1String(kName));
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        // The owner may be destroyed before the menu; the guarded pointer then reads null and the
        // event takes its normal course.
        if (event->type() != QEvent::StatusTip || m_owner.isNull())
            return false;
        QStatusTipEvent tip(static_cast<QStatusTipEvent*>(event)->tip());
        QCoreApplication::sendEvent(m_owner, &tip);
        // Handled: the menu itself does not process the text as well.
        return true;
    }

private:
    QPointer<QWidget> m_owner;
};

void ForwardStatusTips(QMenu& menu, QObject& forwarder)
{
    menu.installEventFilter(&forwarder);
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu())
            ForwardStatusTips(*sub, forwarder);
    }
}

// A menu and every sub-menu in it, as each would be prepared on opening:
// their items are all in by the time the popup is tracked.
void PrepareWithSubMenus(QWidget* owner, QMenu& menu, bool xpStyle)
{
    CMenuXP::PrepareMenu(owner, menu, xpStyle, false);
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu())
            PrepareWithSubMenus(owner, *sub, xpStyle);
    }
}

// A popup of an owner with the owner-drawn look is prepared like its other
// menus, sub-menus included; its status texts reach the owner's window.
void Prepare(QWidget* owner, QMenu& popup)
{
    PrepareWithSubMenus(owner, popup, CMenuXP::HasXPStyle(owner));
    // The named child marks a popup that already has its forwarder, so tracking it again does not
    // send each text twice. The filter reaches the sub-menus present at that first time, so insert
    // them before tracking. The popup owns the forwarder.
    if (owner != nullptr && popup.findChild<QObject*>(QLatin1String(StatusTipForwarder::kName), Qt::FindDirectChildrenOnly) == nullptr)
        ForwardStatusTips(popup, *new StatusTipForwarder(owner, &popup));
}

} // namespace

// Hands back the previous runner so that the caller can restore it; an empty one brings back the
// modal run.
PopupMenuRunner SetPopupMenuRunner(PopupMenuRunner runner)
{
    return std::exchange(CurrentRunner(), std::move(runner));
}

QAction* RunPopupMenu(QMenu& popup, QPoint topLeft)
{
    if (const PopupMenuRunner& runner = CurrentRunner())
        return runner(popup, topLeft);
    return popup.exec(topLeft);
}

// m_popup is read from m_menu, which works because the header declares m_menu first. m_menu keeps
// ownership.
CContextMenu::CContextMenu(QWidget* owner, int menuId, QPoint point)
    : m_menu(LoadMenuResource(menuId)), m_owner(owner), m_popup(FirstSubMenu(m_menu.get())),
      m_point(point == QPoint(-1, -1) ? QCursor::pos() : point)
{
}

CContextMenu::CContextMenu(QWidget* owner, int menuId, QWidget* anchor, bool left)
    : m_menu(LoadMenuResource(menuId)), m_owner(owner), m_popup(FirstSubMenu(m_menu.get())), m_leftAligned(left)
{
    if (anchor == nullptr) {
        m_point = QCursor::pos();
    } else {
        const QPoint bottomLeft = anchor->mapToGlobal(QPoint(0, anchor->height()));
        // m_point is the corner the popup hangs from: its top left when left-aligned, otherwise
        // its top right.
        m_point = left ? bottomLeft : bottomLeft + QPoint(anchor->width(), 0);
    }
}

// Defined here, where QMenu is a complete type, as the unique_ptr needs it to delete the menu.
CContextMenu::~CContextMenu() = default;

QPoint CContextMenu::PopupPosition(int popupWidth) const
{
    // An anchor at x = 100 and 80 wide gives a right edge of 180; a popup 120 wide then starts at
    // 60.
    return m_leftAligned ? m_point : m_point - QPoint(popupWidth, 0);
}

int CContextMenu::Track()
{
    if (m_popup == nullptr)
        return 0;
    Prepare(m_owner, *m_popup);
    QAction* chosen = RunPopupMenu(*m_popup, PopupPosition(m_popup->sizeHint().width()));
    // An action whose data holds no number also gives 0, the same answer as a cancelled menu.
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

QAction* CContextMenu::FindAction(int commandId) const
{
    return m_popup != nullptr ? FindItem(*m_popup, commandId).second : nullptr;
}

void CContextMenu::EnableItem(int commandId, bool enable)
{
    if (QAction* action = FindAction(commandId))
        action->setEnabled(enable);
}

void CContextMenu::CheckItem(int commandId, bool check)
{
    if (QAction* action = FindAction(commandId)) {
        // QAction ignores setChecked while it is not checkable, so this comes first.
        action->setCheckable(true);
        action->setChecked(check);
    }
}

void CContextMenu::RemoveItem(int commandId)
{
    if (m_popup == nullptr)
        return;
    if (const auto [menu, action] = FindItem(*m_popup, commandId); action != nullptr) {
        // removeAction only detaches the action, so later lookups miss it at once; the object
        // itself goes when the event loop next runs.
        menu->removeAction(action);
        action->deleteLater();
    }
}

int CContextMenu::InsertSubMenu(int commandId, QMenu* subMenu, const QString& text)
{
    if (subMenu == nullptr || m_popup == nullptr)
        return 0;
    // Looks in the popup itself only, not in its sub-menus as the other item calls do.
    const int position = FindMenuItemPosition(*m_popup, commandId);
    if (position < 0)
        return 0;
    subMenu->setTitle(text);
    const QList<QAction*> actions = m_popup->actions();
    // Qt inserts before an action, so the one after the match is needed: position 0 of 3 gives
    // item 1, while position 2 has no successor and null appends. The caller keeps ownership of
    // the sub-menu.
    QAction* before = position + 1 < actions.size() ? actions.at(position + 1) : nullptr;
    m_popup->insertMenu(before, subMenu);
    return 1;
}

CPopupMenu::CPopupMenu(QWidget* owner, int menuId, QPoint point)
{
    // Lives until the constructor returns, so the chosen action is still valid when its command is
    // sent.
    const std::unique_ptr<QMenu> menu = LoadMenuResource(menuId);
    QMenu* popup = FirstSubMenu(menu.get());
    if (popup == nullptr)
        return;
    Prepare(owner, *popup);
    QAction* chosen = RunPopupMenu(*popup, point == QPoint(-1, -1) ? QCursor::pos() : point);
    if (chosen == nullptr)
        return;
    // A null owner, or one that is not a command target, makes the cast null and the choice is
    // dropped.
    if (auto* target = dynamic_cast<ICommandTarget*>(owner))
        (void)target->OnCommand(chosen->data().toInt());
}
