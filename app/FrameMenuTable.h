#pragma once

#include "ui/controls/MenuResource.h"
#include "ui/controls/VadroToolBar.h"

#include <vector>

class ICommandTarget;
class QMenu;
class QMenuBar;

// One key of the main window's accelerator table: the key as QKeySequence
// writes it ("Ctrl+Shift+L") and the command it sends.
struct FrameAccelerator {
    const char* keys;
    int commandId;
};

// The main window's menus and accelerators as data: the menu bar, the two
// "more" menus of the album and contact panes, the tray menu and the keys.
// The window builds its menu bar and keys from here, and the pop-up menus
// are registered as menu resources by their ids.
class CFrameMenuTable {
public:
    static const MenuTemplate& MainMenu();
    static const MenuTemplate& AlbumsMoreMenu();
    static const MenuTemplate& ContactsMoreMenu();
    static const MenuTemplate& TrayMenu();
    static const std::vector<FrameAccelerator>& Accelerators();
    // The buttons of tool bar 7140, whose images (16 x 15, strip 7140) the
    // menus show beside the same commands; -1 is a separator.
    static const std::vector<ToolBarButtonDef>& MenuImageButtons();

    // Registers the four menus as menu resources; again does no harm.
    static void RegisterMenus();
    // Adds the main menu's pop-ups to the bar. A chosen item sends its
    // command to the target; as a pop-up opens, its items are offered to
    // the target's update handlers (UpdateMenu).
    static void InstallMenuBar(QMenuBar& bar, ICommandTarget& target);
    // Gives each command of tool bar 7140 its image in every menu.
    static void InstallMenuImages();
    // Each command item of the menu is enabled when the target's update
    // handler enables it or, without an update handler, when the target has
    // a command handler for it; an update handler may also rename it.
    static void UpdateMenu(QMenu& menu, ICommandTarget& target);
    // Whether the target would carry the command out now: its update
    // handler's answer, else whether it has a handler.
    static bool IsCommandEnabled(ICommandTarget& target, int commandId);
};
