/*
 * Keeps the main window's menus, keys and menu images as fixed tables and ties them to a command
 * target. InstallMenuBar registers the templates, loads the main one back as Qt menus, moves its
 * pop-ups into the bar and connects their items to OnCommand with the id held in the action's
 * data. That id is the link throughout: images are set by it, and when a pop-up opens UpdateMenu
 * asks the target about it. IsCommandEnabled puts the same question without a menu.
 */
#include "app/FrameMenuTable.h"

#include "app/FrameCommandIds.h"
#include "core/text/StringIds.h"
#include "ui/controls/CmdUI.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/menus/MenuXP.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Walks the menu tree, so that items at every depth send their id and each pop-up refreshes its
// own items as it opens. The lambdas hold the target by reference, so it must outlive the menus;
// the menu as context object ends the connections when it is destroyed. A second call on the same
// menu would connect everything again and send each command twice.
void ConnectCommands(QMenu& menu, ICommandTarget& target)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            ConnectCommands(*sub, target);
            continue;
        }
        // An action without data gives 0 here, so 0 means no command and cannot serve as an id.
        const int id = action->data().toInt();
        if (id != 0)
            QObject::connect(action, &QAction::triggered, &menu, [&target, id] { (void)target.OnCommand(id); });
    }
    QObject::connect(&menu, &QMenu::aboutToShow, &menu,
                     [&menu, &target] { CFrameMenuTable::UpdateMenu(menu, target); });
}

} // namespace

const MenuTemplate& CFrameMenuTable::MainMenu()
{
    // Built on the first call and kept to the program's end, so the returned reference stays
    // valid. The key after a tab is repeated in Accelerators(), so a changed key has to be changed
    // in both.
    static const MenuTemplate menu{
        IDR_MAINFRAME,
        {
            MenuPopup("&File",
                      {MenuItem("Sign &In...\tAlt+I", ID_SIGN_IN), MenuItem("Sign &Out\tAlt+O", ID_SIGN_OUT),
                       MenuSeparator(), MenuItem("Sign In With a Different Username...\tCtrl+D", ID_SWITCH_USER),
                       MenuSeparator(), MenuItem("Manage &Transfers...\tCtrl+M", ID_MANAGE_TRANSFERS),
                       MenuItem("My &Profile and Preferences...       \tCtrl+P", ID_PREFERENCES), MenuSeparator(),
                       MenuItem("E&xit", ID_APP_EXIT)}),
            // The three pane items get their texts from their update handlers.
            MenuPopup("&View",
                      {MenuItem("&Full Screen\tF11", ID_FULL_SCREEN), MenuItem("Select &All\tCtrl+A", ID_SELECT_ALL),
                       MenuSeparator(), MenuItem("<placeholder>", ID_TOGGLE_ALBUM_PANE),
                       MenuItem("<placeholder>", ID_TOGGLE_CONTACT_PANE), MenuItem("<placeholder>", ID_TOGGLE_TAB_BAR),
                       MenuSeparator(), MenuItem("&Show All\tAlt+S", ID_SHOW_ALL),
                       MenuItem("&Hide All\tAlt+H", ID_HIDE_ALL)}),
            MenuPopup("&Albums", {MenuItem("Add &Individual Album...\tCtrl+I", ID_ADD_ALBUM),
                                  MenuItem("Instant Album &Builder...\tCtrl+B", ID_INSTANT_ALBUMS),
                                  MenuItem("Manage &Watched Folders...\tCtrl+W", ID_WATCHED_FOLDERS)}),
            MenuPopup("&Share",
                      {MenuItem("&Share an Album...\tCtrl+S", ID_SHARE_ALBUM), MenuSeparator(),
                       MenuItem("View &Invites Sent...\tCtrl+N", ID_INVITES_SENT),
                       MenuItem("&Albums Viewed...", ID_ALBUMS_VIEWED), MenuItem("&Files Viewed...", ID_FILES_VIEWED)}),
            MenuPopup("&Contacts", {MenuItem("Find and &Add Contacts...", ID_ADD_CONTACTS), MenuSeparator(),
                                    MenuItem("Manage &Groups...", ID_MANAGE_GROUPS),
                                    MenuItem("Manage &Ignored Contacts...", ID_IGNORED_CONTACTS)}),
            MenuPopup("&Tools",
                      {MenuItem("Search for Files...\tCtrl+F", ID_SEARCH), MenuSeparator(),
                       MenuItem("Manage &Watermarks...", ID_WATERMARKS),
                       MenuItem("Manage &Plugins...", ID_PLUGINS, IDS_MANAGE_PLUGINS_STATUS),
                       MenuItem("&Open Inbox...\tCtrl+O", ID_OPEN_INBOX), MenuSeparator(),
                       MenuItem("&Database Maintenance...", ID_DATABASE_MAINTENANCE,
                                IDS_DATABASE_MAINTENANCE_STATUS)}),
            MenuPopup("&Help",
                      {MenuItem("&Help Topics\tF1", ID_HELP_FINDER), MenuSeparator(),
                       MenuItem("Technical &Support...", ID_SUPPORT), MenuItem("&Project Tulk Online...", ID_HOME_PAGE),
                       MenuSeparator(), MenuItem("&About Project Tulk...", ID_APP_ABOUT)}),
        }};
    return menu;
}

const MenuTemplate& CFrameMenuTable::AlbumsMoreMenu()
{
    // The first item has an id of its own; the next two share theirs with the main menu's Albums
    // pop-up, so one handler serves both places.
    static const MenuTemplate menu{
        IDR_ALBUMS_MORE_MENU,
        {MenuPopup("More", {MenuItem("&Add Individual Album...", ID_MORE_ADD_ALBUM),
                            MenuItem("&Instant Album Builder...", ID_INSTANT_ALBUMS),
                            MenuItem("Manage &Watched Folders...", ID_WATCHED_FOLDERS), MenuSeparator(),
                            MenuItem("&Clear Search Results", ID_CLEAR_SEARCH_RESULTS)})}};
    return menu;
}

const MenuTemplate& CFrameMenuTable::ContactsMoreMenu()
{
    static const MenuTemplate menu{IDR_CONTACTS_MORE_MENU,
                                   {MenuPopup("More", {MenuItem("Find and &Add Contacts...", ID_ADD_CONTACTS),
                                                       MenuSeparator(), MenuItem("Manage &Groups...", ID_MANAGE_GROUPS),
                                                       MenuItem("Manage &Ignored List...", ID_IGNORED_CONTACTS)})}};
    return menu;
}

const MenuTemplate& CFrameMenuTable::TrayMenu()
{
    static const MenuTemplate menu{IDR_TRAY_MENU,
                                   {MenuPopup("TrayMenu", {MenuItem("Open &Project Tulk", ID_TRAY_OPEN),
                                                           MenuItem("Open &Inbox", ID_TRAY_OPEN_INBOX), MenuSeparator(),
                                                           MenuItem("&Exit", ID_TRAY_EXIT)})}};
    return menu;
}

const std::vector<FrameAccelerator>& CFrameMenuTable::Accelerators()
{
    // A command may have two keys, as Ctrl+C and Ctrl+Ins for ID_EDIT_COPY, but a key stands only
    // once. Some commands, such as ID_ROTATE_LEFT, have a key and no item in the menus above.
    static const std::vector<FrameAccelerator> keys{
        {"Ctrl+I", ID_ADD_ALBUM},        {"Ctrl+W", ID_WATCHED_FOLDERS},
        {"Shift+F1", ID_CONTEXT_HELP},   {"Ctrl+Shift+K", ID_CONNECTION_STATUS},
        {"Ctrl+Shift+L", ID_SHOW_LOG},   {"Ctrl+C", ID_EDIT_COPY},
        {"Ctrl+Ins", ID_EDIT_COPY},      {"Shift+Del", ID_EDIT_CUT},
        {"Ctrl+X", ID_EDIT_CUT},         {"Ctrl+V", ID_EDIT_PASTE},
        {"Shift+Ins", ID_EDIT_PASTE},    {"Alt+Backspace", ID_EDIT_UNDO},
        {"Ctrl+Z", ID_EDIT_UNDO},        {"Ctrl+M", ID_MANAGE_TRANSFERS},
        {"Ctrl+P", ID_PREFERENCES},      {"Alt+I", ID_SIGN_IN},
        {"Ctrl+D", ID_SWITCH_USER},      {"Alt+O", ID_SIGN_OUT},
        {"F1", ID_HELP_FINDER},          {"Ctrl+B", ID_INSTANT_ALBUMS},
        {"Ctrl+L", ID_ROTATE_LEFT},      {"Ctrl+R", ID_ROTATE_RIGHT},
        {"Ctrl+N", ID_INVITES_SENT},     {"Alt+1", ID_THUMBS_SMALL},
        {"Alt+2", ID_THUMBS_MEDIUM},     {"Alt+3", ID_THUMBS_LARGE},
        {"Alt+4", ID_THUMBS_LARGEST},    {"Alt+0", ID_THUMBS_DETAIL},
        {"Ctrl+O", ID_OPEN_INBOX},       {"Ctrl+F", ID_SEARCH},
        {"F11", ID_FULL_SCREEN},         {"Alt+H", ID_HIDE_ALL},
        {"Ctrl+A", ID_SELECT_ALL},       {"Alt+S", ID_SHOW_ALL},
        {"Alt+A", ID_TOGGLE_ALBUM_PANE}, {"Alt+C", ID_TOGGLE_CONTACT_PANE},
        {"Alt+T", ID_TOGGLE_TAB_BAR},    {"Ctrl+S", ID_SHARE_ALBUM},
    };
    return keys;
}

const std::vector<ToolBarButtonDef>& CFrameMenuTable::MenuImageButtons()
{
    // The image numbers count the real buttons only: ID_FILE_PRINT is the seventh entry but image
    // 4, as two separators stand before it.
    static const std::vector<ToolBarButtonDef> buttons{
        {ID_FILE_SAVE, 0}, {-1}, {ID_EDIT_CUT, 1},   {ID_EDIT_COPY, 2}, {ID_EDIT_PASTE, 3},
        {-1},              {ID_FILE_PRINT, 4},       {-1},              {ID_APP_ABOUT, 5},
    };
    return buttons;
}

void CFrameMenuTable::InstallMenuImages()
{
    constexpr QSize kImage(16, 15);
    const QPixmap strip = LoadMaskedPixmap(QStringLiteral(":/bitmaps/7140.png"));
    if (strip.isNull())
        return; // the menus go without images
    for (const ToolBarButtonDef& button : MenuImageButtons()) {
        // The right edge of the image must lie inside the strip. Image 5 ends at (5 + 1) * 16 = 96
        // and is cut from x = 80; a strip 80 wide would leave that command without an image and
        // still serve images 0 to 4.
        if (button.command == -1 || (button.image + 1) * kImage.width() > strip.width())
            continue;
        CMenuXP::SetItemImage(button.command, QIcon(strip.copy(button.image * kImage.width(), 0, kImage.width(),
                                                               kImage.height())));
    }
}

void CFrameMenuTable::RegisterMenus()
{
    for (const MenuTemplate* menu : {&MainMenu(), &AlbumsMoreMenu(), &ContactsMoreMenu(), &TrayMenu()})
        RegisterMenuResource(*menu);
}

void CFrameMenuTable::InstallMenuBar(QMenuBar& bar, ICommandTarget& target)
{
    // Comes first because LoadMenuResource finds the main menu by its registered id.
    RegisterMenus();
    // The resource's pop-ups move from the loaded menu into the bar.
    const std::unique_ptr<QMenu> loaded = LoadMenuResource(IDR_MAINFRAME);
    for (QAction* action : loaded->actions()) {
        QMenu* popup = action->menu();
        if (popup == nullptr)
            continue;
        // addMenu does not take ownership, so the bar is made the parent here; otherwise the
        // pop-up would go with `loaded` at the end of the function. The flags are passed on
        // because setParent without them clears them, and the menu would no longer be a pop-up
        // window.
        popup->setParent(&bar, popup->windowFlags());
        bar.addMenu(popup);
        ConnectCommands(*popup, target);
    }
}

void CFrameMenuTable::UpdateMenu(QMenu& menu, ICommandTarget& target)
{
    for (QAction* action : menu.actions()) {
        const int id = action->data().toInt();
        // A sub-menu's items are left to its own aboutToShow.
        if (action->menu() != nullptr || id == 0)
            continue;
        // The handler changes the action itself through cmdUI. Only when it returns false does the
        // existence of a command handler decide, so a command that the target does not handle is
        // greyed.
        CCmdUI cmdUI(id, nullptr, action);
        if (!target.OnUpdateCommand(cmdUI))
            action->setEnabled(target.HasCommandHandler(id));
    }
}

bool CFrameMenuTable::IsCommandEnabled(ICommandTarget& target, int commandId)
{
    // A new QAction is enabled, so an update handler that answers without touching the enabled
    // state counts as yes. The probe takes what the handler sets, and no visible item changes.
    QAction probe;
    CCmdUI cmdUI(commandId, nullptr, &probe);
    if (!target.OnUpdateCommand(cmdUI))
        return target.HasCommandHandler(commandId);
    return probe.isEnabled();
}
