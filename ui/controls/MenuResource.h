#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QMenu;

// A menu resource as data: items with their texts ("label\tshortcut"),
// command ids and sub-menus; a command id of 0 with no sub-menu is a separator.
// An item may name the string of its status text, which the status bar shows
// while the item is highlighted and the item's tool tip shows beside it.
struct MenuItemTemplate {
    std::string text;
    int commandId = 0;
    std::vector<MenuItemTemplate> subMenu;
    unsigned statusTextId = 0;
};

// Shorthands for writing menu tables.
inline MenuItemTemplate MenuItem(const char* text, int commandId, unsigned statusTextId = 0)
{
    return {text, commandId, {}, statusTextId};
}
inline MenuItemTemplate MenuPopup(const char* text, std::vector<MenuItemTemplate> items)
{
    return {text, 0, std::move(items)};
}
inline MenuItemTemplate MenuSeparator()
{
    return {};
}

struct MenuTemplate {
    int id = 0;
    std::vector<MenuItemTemplate> items;
};

// Menus by id: windows register theirs before they first load them.
void RegisterMenuResource(MenuTemplate menu);
// A new menu of the resource (command ids in the actions' data), or null
// for an unknown id.
std::unique_ptr<QMenu> LoadMenuResource(int id);
