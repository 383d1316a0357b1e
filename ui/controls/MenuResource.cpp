/*
 * Keeps menu descriptions in a process-wide table and builds a fresh QMenu from one on each load.
 * Registering an id again replaces its description, and menus built earlier are not affected.
 */
#include "ui/controls/MenuResource.h"

#include "core/text/StringTable.h"

#include <QAction>
#include <QMenu>

#include <map>
#include <mutex>
#include <utility>

namespace {

// The mutex guards the map, for both registering and loading.
struct MenuRegistry {
    std::mutex mutex;
    std::map<int, MenuTemplate> menus;
};

MenuRegistry& TheMenuRegistry()
{
    static MenuRegistry registry;
    return registry;
}

void AddItems(QMenu& menu, const std::vector<MenuItemTemplate>& items)
{
    for (const MenuItemTemplate& item : items) {
        const QString text = QString::fromStdString(item.text);
        // Sub-menus are tested before the command id, because a popup also carries id 0 and would
        // otherwise turn into a separator. The recursion handles any depth of nesting.
        if (!item.subMenu.empty()) {
            QMenu* sub = menu.addMenu(text);
            AddItems(*sub, item.subMenu);
        } else if (item.commandId == 0) {
            menu.addSeparator();
        } else {
            QAction* const action = menu.addAction(text);
            action->setData(item.commandId);
            if (item.statusTextId != 0) {
                const QString tip = QString::fromStdString(LoadStringResource(item.statusTextId).value_or(""));
                action->setStatusTip(tip);
                action->setToolTip(tip);
                // Only items with a tip of their own show one.
                menu.setToolTipsVisible(true);
            }
        }
    }
}

} // namespace

void RegisterMenuResource(MenuTemplate menu)
{
    MenuRegistry& registry = TheMenuRegistry();
    const std::lock_guard lock(registry.mutex);
    // The id is read out first, as the menu is moved from in the next statement.
    const int id = menu.id;
    registry.menus[id] = std::move(menu);
}

std::unique_ptr<QMenu> LoadMenuResource(int id)
{
    MenuRegistry& registry = TheMenuRegistry();
    MenuTemplate copy;
    {
        const std::lock_guard lock(registry.mutex);
        const auto found = registry.menus.find(id);
        if (found == registry.menus.end())
            return nullptr;
        // Copying under the lock lets the widgets and their status strings be built after it is
        // released, and a registration made meanwhile cannot disturb the items being walked.
        copy = found->second;
    }
    auto menu = std::make_unique<QMenu>();
    AddItems(*menu, copy.items);
    return menu;
}
