/*
 * Routes the main window's commands and messages to the frame (IFrameCommandHost) and to the
 * dialogs and background work behind IFrameServices. Two tables built in the constructor map a
 * command id to its action and to the handler that updates its menu entry; OnCommand and
 * OnUpdateCommand only look ids up in them. OnMessage takes the window's private messages and
 * hands other ids to OnEvent, which unpacks the named UI events. Watched-folder work runs
 * elsewhere and answers through callbacks, which test a weak pointer to m_alive before they touch
 * the object. A few counters hold the refresh back until a burst of folder changes is over.
 */
#include "app/FrameCommands.h"

#include "app/FrameCommandHost.h"
#include "app/FrameCommandIds.h"
#include "app/FrameMenuTable.h"
#include "app/FrameServices.h"
#include "app/services/StringResource.h"
#include "app/services/WebLinks.h"
#include "core/live/ArgList.h"
#include "core/live/EventDelivery.h"
#include "core/text/Guid.h"
#include "core/settings/LiveOption.h"
#include "core/runtime/Log.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/watched/CacheWatched.h"
#include "database/dispatch/WFDispatch.h"
#include "database/watched/WatchedFolderCmds.h"
#include "database/watched/WatchedFolderHost.h"
#include "database/watched/WatchedFolderScan.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/LogWndHolder.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UrlOpener.h"

#include <QApplication>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace {

// The web-link kinds of the Help menu.
constexpr int kHomePageLink = 0;
constexpr int kSupportLink = 1;
// The preferences' first page.
constexpr int kFirstOptionsPage = 1;
// How often a chat window that is not in front flashes.
constexpr int kChatFlashes = 5;

// The value must be the address of a living std::string. Zero is not tested here, so callers check
// the parameter first.
const std::string& TextAt(std::uintptr_t value)
{
    return *reinterpret_cast<const std::string*>(value);
}

// A setting that is on; off when it cannot be read.
bool SettingOn(CLiveOption& settings, const char* name)
{
    // Both tests are needed: the first tells whether the setting could be read, the second whether
    // it is on.
    std::uint32_t value = 0;
    return settings.GetDWORD(name, value) != 0 && value != 0;
}

QString Text(unsigned id)
{
    return QString::fromStdString(StringFromResource(id));
}

} // namespace

CFrameCommands::CFrameCommands(IFrameCommandHost& host, IFrameServices& services, CLiveOption& userSettings)
    : m_host(host), m_services(services), m_settings(userSettings)
{
    // The "more" and tray menus this object tracks.
    CFrameMenuTable::RegisterMenus();
    BuildCommands();
}

CFrameCommands::~CFrameCommands() = default;

void CFrameCommands::BuildCommands()
{
    // The lambdas capture what these references are bound to, not the local names, so they stay
    // valid after this method returns. The host and the services must outlive this object.
    IFrameCommandHost& host = m_host;
    IFrameServices& services = m_services;
    // The frame window is asked for when a command runs, not when the table is built.
    const auto parent = [&host] { return host.FrameWindow(); };

    m_commands = {
        // The window runs from the program's start on; this only shows it.
        {ID_SHOW_LOG, [] { GetLogWnd().Show(true); }},
        {ID_CONNECTION_STATUS, [&services, parent] { (void)services.ConnectionStatus(parent()); }},
        {ID_MANAGE_TRANSFERS, [&services, parent] { (void)services.ManageTransfers(parent()); }},
        {ID_TRANSFERS_BUTTON, [&services, parent] { (void)services.ManageTransfers(parent()); }},
        {ID_PREFERENCES, [&services, parent] { (void)services.Options(parent(), kFirstOptionsPage); }},
        {ID_SIGN_IN,
         [&host] {
             // Commands can arrive by other ways than an enabled menu entry, and OnCommand does
             // not consult m_updates, so the state is tested again here.
             if (!host.IsSignedIn())
                 (void)host.SignIn(true, false);
         }},
        {ID_SIGN_OUT, [&host] { host.SignOut(); }},
        {ID_SWITCH_USER, [&host] { host.RequestSwitchUser(); }},
        {ID_APP_EXIT, [&host] { host.CloseFrame(); }},
        {ID_FULL_SCREEN, [&host] { host.TogglePictureFullScreen(); }},
        {ID_SELECT_ALL, [&host] { host.SelectAllThumbs(); }},
        {ID_TOGGLE_ALBUM_PANE, [&host] { host.ToggleAlbumPane(); }},
        {ID_TOGGLE_CONTACT_PANE, [&host] { host.ToggleContactPane(); }},
        {ID_TOGGLE_TAB_BAR, [&host] { host.SetActivityPaneCollapsed(!host.IsActivityPaneCollapsed()); }},
        {ID_HIDE_ALL,
         [&host] {
             host.HideSidePanes();
             host.SetActivityPaneCollapsed(true);
         }},
        {ID_SHOW_ALL,
         [&host] {
             host.ShowSidePanes();
             host.SetActivityPaneCollapsed(false);
         }},
        {ID_ADD_ALBUM,
         [&host, &services, parent] {
             if (services.AddAlbum(parent()) == IDOK)
                 host.SortAlbumGroups();
         }},
        {ID_INSTANT_ALBUMS, [&services, parent] { (void)services.ScanFolderIntoAlbums(parent(), {}); }},
        {ID_INSTANT_ALBUMS_BUTTON, [&services, parent] { (void)services.ScanFolderIntoAlbums(parent(), {}); }},
        {ID_ADD_ALBUM_WIZARD, [this] { AddAlbumWizard(); }},
        {ID_WATCHED_FOLDERS, [this] { EditWatchedFolders(); }},
        {ID_CLEAR_SEARCH_RESULTS, [&services] { services.ClearSearchResults(); }},
        {ID_SHARE_ALBUM, [&host, &services, parent] { (void)services.QuickShare(host.ShareAlbumGuid(), parent()); }},
        {ID_INVITES_SENT, [&services] { (void)services.InviteHistory(); }},
        {ID_ALBUMS_VIEWED, [&services] { (void)services.AlbumHistory(); }},
        {ID_FILES_VIEWED, [&services] { (void)services.FileHistory(); }},
        {ID_ADD_CONTACTS, [this] { AddContacts(); }},
        {ID_MANAGE_GROUPS,
         [this] {
             if (RequireSignedIn())
                 (void)m_services.GroupManager();
         }},
        {ID_IGNORED_CONTACTS,
         [this] {
             if (RequireSignedIn())
                 (void)m_services.BlockedContacts();
         }},
        {ID_SEARCH, [&host] { host.ToggleSearchPane(); }},
        {ID_WATERMARKS, [&services, parent] { (void)services.Watermarks(parent()); }},
        {ID_PLUGINS, [&services, parent] { (void)services.PluginProperties(parent()); }},
        {ID_OPEN_INBOX,
         [&host, &services, parent] {
             host.HideToolTip();
             (void)services.Inbox(parent());
         }},
        {ID_DATABASE_MAINTENANCE,
         [&host, &services, parent] {
             if (host.IsSignedIn() && !host.IsSignInInProgress())
                 (void)ShowMessageDlg(IDS_MAINTENANCE_NEEDS_OFFLINE, IDB_MESSAGE_BANNER);
             else
                 (void)services.DatabaseMaintenance(parent());
         }},
        {ID_SUPPORT, [] { OpenWebLink(kSupportLink); }},
        {ID_HOME_PAGE, [] { OpenWebLink(kHomePageLink); }},
        {ID_HELP_FINDER, [&services] { services.Help(); }},
        {ID_HELP_INDEX, [&services] { services.Help(); }},
        {ID_HELP, [&services] { services.Help(); }},
        {ID_CONTEXT_HELP, [&services] { services.Help(); }},
        {ID_APP_ABOUT, [&services] { services.About(); }},
        {ID_THUMBS_SMALL, [&host] { host.SetThumbStyle(1); }},
        {ID_THUMBS_MEDIUM, [&host] { host.SetThumbStyle(2); }},
        {ID_THUMBS_LARGE, [&host] { host.SetThumbStyle(3); }},
        {ID_THUMBS_LARGEST, [&host] { host.SetThumbStyle(4); }},
        {ID_THUMBS_DETAIL, [&host] { host.SetThumbStyle(6); }},
        {ID_TRAY_EXIT, [&host] { host.ExitFromTray(); }},
        {ID_TRAY_OPEN, [&host] { host.OpenMainWindow(); }},
        {ID_TRAY_OPEN_INBOX,
         [this] {
             // The window is opened first because the inbox command then uses the frame window as
             // the parent of its dialog.
             m_host.OpenMainWindow();
             (void)OnCommand(ID_OPEN_INBOX);
         }},
    };

    // The condition is stored and evaluated at each update, so that an entry follows the present
    // state and not the one at construction.
    const auto enableWhen = [](std::function<bool()> condition) {
        return [condition = std::move(condition)](CCmdUI& cmdUI) { cmdUI.Enable(condition()); };
    };
    // The text names what the command would do next, the opposite of the present state. With the
    // album pane hidden, shown() is false and the entry reads IDS_SHOW_ALBUMS_PANE; with the pane
    // visible it reads IDS_HIDE_ALBUMS_PANE.
    const auto flipText = [](std::function<bool()> shown, unsigned whenHidden, unsigned whenShown) {
        return [shown = std::move(shown), whenHidden, whenShown](CCmdUI& cmdUI) {
            cmdUI.SetText(Text(shown() ? whenShown : whenHidden));
        };
    };
    m_updates = {
        {ID_SIGN_IN, enableWhen([&host] { return !host.IsSignedIn(); })},
        {ID_SIGN_OUT, enableWhen([&host] { return host.IsSignedIn(); })},
        {ID_DATABASE_MAINTENANCE, enableWhen([&host] { return !host.IsSignInInProgress(); })},
        {ID_PLUGINS, enableWhen([&services] { return services.PluginCount() > 0; })},
        {ID_FULL_SCREEN, enableWhen([&host] { return host.IsPictureViewActive(); })},
        {ID_SELECT_ALL, enableWhen([&host] { return host.IsThumbViewActive(); })},
        {ID_TOGGLE_ALBUM_PANE, flipText([&host] { return !host.IsAlbumPaneHidden(); }, IDS_SHOW_ALBUMS_PANE,
                                        IDS_HIDE_ALBUMS_PANE)},
        {ID_TOGGLE_CONTACT_PANE, flipText([&host] { return !host.IsContactPaneHidden(); }, IDS_SHOW_CONTACTS_PANE,
                                          IDS_HIDE_CONTACTS_PANE)},
        {ID_TOGGLE_TAB_BAR,
         flipText([&host] { return !host.IsActivityPaneCollapsed(); }, IDS_SHOW_TAB_BAR, IDS_HIDE_TAB_BAR)},
    };
    // These commands have no condition, but still get a handler so that OnUpdateCommand reports
    // them as handled. As emplace does not overwrite, an id that also stood in the table above
    // would keep its condition there.
    for (const int id : {ID_HELP_FINDER, ID_HELP_INDEX, ID_HELP, ID_CONTEXT_HELP, ID_SUPPORT, ID_ADD_ALBUM,
                         ID_WATCHED_FOLDERS, ID_INSTANT_ALBUMS, ID_CLEAR_SEARCH_RESULTS, ID_SHARE_ALBUM, ID_ADD_CONTACTS,
                         ID_MANAGE_GROUPS, ID_IGNORED_CONTACTS, ID_WATERMARKS, ID_SEARCH, ID_OPEN_INBOX,
                         ID_INVITES_SENT, ID_ALBUMS_VIEWED, ID_FILES_VIEWED, ID_SWITCH_USER, ID_HIDE_ALL, ID_SHOW_ALL})
        m_updates.emplace(id, [](CCmdUI& cmdUI) { cmdUI.Enable(true); });
}

// True means that the id has an action, not that the action succeeded or that the user went
// through with a dialog. The enabled state is not checked. Actions may call this method again for
// another id, which is fine because running a command does not change the table.
bool CFrameCommands::OnCommand(int id)
{
    const auto found = m_commands.find(id);
    if (found == m_commands.end())
        return false;
    found->second();
    return true;
}

// False leaves the entry untouched and tells the caller that no update handler exists. That does
// not mean the command is missing: ID_PREFERENCES, for example, has an action but no entry in
// m_updates.
bool CFrameCommands::OnUpdateCommand(CCmdUI& cmdUI)
{
    const auto found = m_updates.find(cmdUI.GetID());
    if (found == m_updates.end())
        return false;
    found->second(cmdUI);
    return true;
}

bool CFrameCommands::HasCommandHandler(int id) const
{
    return m_commands.count(id) != 0;
}

void CFrameCommands::AddAlbumWizard()
{
    // A setting that cannot be read counts as off, so the wizard is shown in that case.
    if (SettingOn(m_settings, "HideAddWizard")) {
        (void)OnCommand(ID_ADD_ALBUM);
        return;
    }
    // Zero matches neither wizard id, so an accepted wizard that sets no choice leads to nothing.
    int choice = 0;
    if (m_services.AddAlbumWizard(choice) != IDOK)
        return;
    if (choice == IDC_WIZARD_ADD_ONE)
        (void)OnCommand(ID_ADD_ALBUM);
    else if (choice == IDC_WIZARD_SCAN)
        (void)m_services.ScanFolderIntoAlbums(m_host.FrameWindow(), {});
}

void CFrameCommands::ShowAlbumsMoreMenu()
{
    // ID_MORE_ADD_ALBUM exists only as an entry of this menu and has no action in m_commands, so
    // the switch translates it to ID_ADD_ALBUM.
    CContextMenu menu(m_host.FrameWindow(), IDR_ALBUMS_MORE_MENU, m_host.AlbumMoreButton(), true);
    switch (menu.Track()) {
    case ID_MORE_ADD_ALBUM:
        (void)OnCommand(ID_ADD_ALBUM);
        break;
    case ID_INSTANT_ALBUMS:
        (void)m_services.ScanFolderIntoAlbums(m_host.FrameWindow(), {});
        break;
    case ID_WATCHED_FOLDERS:
        (void)OnCommand(ID_WATCHED_FOLDERS);
        break;
    case ID_CLEAR_SEARCH_RESULTS:
        m_services.ClearSearchResults();
        break;
    default:
        break;
    }
}

void CFrameCommands::ShowContactsMoreMenu()
{
    CContextMenu menu(m_host.FrameWindow(), IDR_CONTACTS_MORE_MENU, m_host.ContactMoreButton(), false);
    const int chosen = menu.Track();
    // Only the three contact commands are let through; another result of the menu is dropped.
    if (chosen == ID_ADD_CONTACTS || chosen == ID_MANAGE_GROUPS || chosen == ID_IGNORED_CONTACTS)
        (void)OnCommand(chosen);
}

void CFrameCommands::AddContacts()
{
    // This comes before RequireSignedIn, which looks only at IsSignedIn and would offer a second
    // sign-in while the first one is still running.
    if (m_host.IsSignInInProgress()) {
        (void)ShowMessageDlg(IDS_WAIT_UNTIL_SIGNED_IN, IDB_MESSAGE_BANNER);
        return;
    }
    if (RequireSignedIn())
        (void)m_services.AddContact(m_host.FrameWindow());
}

bool CFrameCommands::RequireSignedIn()
{
    if (m_host.IsSignedIn())
        return true;
    // The command itself is not carried out: the user gives it again once
    // signed in.
    if (m_services.ConfirmSignIn(m_host.FrameWindow()) == IDOK)
        (void)m_host.SignIn(true, false);
    // False is returned even after SignIn was called, because its result tells only that an
    // attempt was started or is running, not that the user is signed in by now.
    return false;
}

// The text is shown only while IsForegroundNonDialog answers true. Otherwise it is dropped and not
// kept for later.
void CFrameCommands::ShowError(const std::string& text)
{
    if (m_services.IsForegroundNonDialog())
        (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER);
}

void CFrameCommands::RemoteDownloadDisallowed(const std::string& userGuid)
{
    if (!m_services.IsForegroundNonDialog())
        return;
    // Without a name for the contact there is nothing to put into the sentence, so no message
    // appears.
    const std::optional<std::string> name = m_services.ContactName(userGuid);
    std::string text;
    if (name && LoadFormatString(text, IDS_DOWNLOAD_NOT_ALLOWED, name->c_str()))
        (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER);
}

// Looks the contact up in m_chats first and makes a window only when none is found, so repeated
// requests for one GUID share a window for as long as it is registered. A window that could not be
// made is not registered, and the next request tries again. When the window is not to come to the
// front, it flashes, unless it is the active one already.
QWidget* CFrameCommands::OpenChat(const std::string& contactGuid, bool bringToFront)
{
    QWidget* window = m_chats.Find(contactGuid);
    if (window == nullptr) {
        window = m_services.CreateChatWindow(contactGuid);
        if (window == nullptr)
            return nullptr;
        m_chats.Add(contactGuid, *window);
    }
    if (bringToFront)
        m_services.BringToFront(*window);
    else if (!window->isActiveWindow())
        m_services.FlashWindow(*window, kChatFlashes);
    return window;
}

// A null text empties pane 0, as an empty text does.
void CFrameCommands::SetStatusText(const std::string* text)
{
    if (m_host.HasStatusBar())
        m_host.SetStatusPaneText(0, text != nullptr ? *text : std::string());
}

bool CFrameCommands::PostStatusText(const platform::MessageTargetRef& frame, std::optional<std::string> text)
{
    if (!text)
        return platform::PostMessage(frame, UI_SET_STATUS_TEXT, 0, 0);
    // The receiver reads the text through a bare address in wParam, so the message carries the
    // shared pointer as well and keeps the text alive until it has been handled. The address is
    // taken before the pointer is moved into the message, as the moved pointer no longer holds it.
    auto owned = std::make_shared<const std::string>(std::move(*text));
    const auto address = reinterpret_cast<std::uintptr_t>(owned.get());
    return platform::PostMessage(frame, platform::Message{UI_SET_STATUS_TEXT, address, 0, std::move(owned)});
}

// Wraps the frame in a target that counts the shell-change messages on their way. The same object
// stays in m_shellChanges, because OnShellChange reports each message it takes and
// RefreshAfterShellChanges asks how many are still waiting.
platform::MessageTargetRef CFrameCommands::ShellChangeTarget(platform::MessageTargetRef frame)
{
    m_shellChanges = std::make_shared<CShellChangeTarget>(std::move(frame));
    return m_shellChanges;
}

// Applies one change and refreshes once for a whole burst. Say change A is being applied
// (m_shellApplying 1) and ends with work 2: the count drops to 0, m_shellChanged is set and
// m_shellRefreshes becomes 1. Change B now arrives and m_shellApplying is 1 again. When the
// database is done with A, m_shellRefreshes returns to 0, but B still blocks the refresh. B ends
// with work 0, m_shellApplying is 0, and if no message waits the refresh that A asked for runs
// now.
int CFrameCommands::OnShellChange(std::uintptr_t wParam, std::uintptr_t lParam)
{
    if (m_shellChanges)
        m_shellChanges->Taken();
    // The change is applied on the watched-folder worker; the window goes on
    // and hears back when it ran.
    ++m_shellApplying;
    // The answer may come after this object is gone. The callback therefore holds only a weak
    // pointer to m_alive and returns before using any member once that has expired.
    const bool queued = m_services.ApplyWatchedFolderShellChange(
        wParam, lParam, [this, alive = std::weak_ptr<int>(m_alive)](int work) {
            if (alive.expired())
                return;
            --m_shellApplying;
            // A change without work asks for no refresh of its own, but it may be the last one
            // that an earlier change was waiting for.
            if (work <= 0) {
                RefreshAfterShellChanges();
                return;
            }
            // The refresh comes once the database has stored the change.
            m_shellChanged = true;
            // Counted up before the request and down in its callback, so that no other change of
            // the burst refreshes while the database still has this one to store.
            ++m_shellRefreshes;
            m_services.AfterDatabaseWork([this, alive] {
                if (alive.expired())
                    return;
                --m_shellRefreshes;
                RefreshAfterShellChanges();
            });
        });
    if (!queued) {
        // A request that was not queued is taken to bring no callback, so its count is taken back
        // here. Otherwise m_shellApplying would stay above zero and block every later refresh.
        --m_shellApplying;
        RefreshAfterShellChanges(); // an earlier change of the burst may have waited for this one
    }
    return 0;
}

void CFrameCommands::RefreshAfterShellChanges()
{
    // A burst refreshes once, after its last change, and only when one of
    // its changes made work.
    if (!m_shellChanged || m_shellApplying > 0 || m_shellRefreshes > 0 ||
        (m_shellChanges && m_shellChanges->Waiting() != 0))
        return;
    // Cleared before the two steps below, so that a call that comes back here during them finds
    // nothing left to do.
    m_shellChanged = false;
    m_host.ReselectCurrentAlbum();
    m_services.NotifyAlbumsChanged(1);
}

void CFrameCommands::AddFolder(const std::string& folder)
{
    (void)m_services.ScanFolderIntoAlbums(m_host.FrameWindow(), folder);
}

// Returns 1 when the pass was queued, and then its callback also announces the albums made.
// Returns 0 when there are no folders or the request was refused; no announcement follows then,
// and it is left to the caller.
int CFrameCommands::ScanWatchedFolderCache(const CCacheWatched& cache, bool albumsMade)
{
    if (cache.FolderGuids().empty())
        return 0;
    const bool queued = m_services.ScanWatchedFolders(
        cache, [this, alive = std::weak_ptr<int>(m_alive), albumsMade](int changed) {
            if (alive.expired())
                return;
            // No file changed, so there is no database work to wait for and no album to select
            // again. Albums made in the dialog still have to be announced.
            if (changed <= 0) {
                if (albumsMade)
                    m_services.NotifyAlbumsChanged(1);
                return;
            }
            // The selection and the announcement wait until the changes are stored, since they
            // would otherwise show the old content. This one announcement also covers the albums
            // made, so albumsMade is not looked at here.
            m_services.AfterDatabaseWork([this, alive] {
                if (alive.expired())
                    return;
                m_host.ReselectCurrentAlbum();
                m_services.NotifyAlbumsChanged(1);
            });
        });
    return queued ? 1 : 0;
}

void CFrameCommands::EditWatchedFolders()
{
    bool albumsMade = false;
    if (m_services.WatchedFolders(m_host.FrameWindow(), UI_SHELL_CHANGE, albumsMade) != IDOK)
        return;
    // Changes are dropped while the session's list is empty: it is read
    // anew with the pass over the folders, and the watches follow it. The
    // pass announces the albums made with what it found; without a pass
    // they are announced here.
    if (RescanWatchedFolders(albumsMade) == 0 && albumsMade)
        m_services.NotifyAlbumsChanged(1);
    // Reached whether or not a pass was queued, as the list may have changed or become empty in
    // the dialog.
    m_host.RegisterWatchedFolders();
}

// Refills the session's own list, which other code reaches through the host, and scans it. The
// result 0 covers a missing session, a failed read, an empty list and a refused pass alike; for
// the caller they all mean that no pass will announce anything.
int CFrameCommands::RescanWatchedFolders(bool albumsMade)
{
    IWatchedFolderHost* const session = GetWatchedFolderHost();
    if (session == nullptr)
        return 0;
    CCacheWatched& cache = session->WatchedFolders();
    // The read fills this same object, so it is emptied first; folders taken off the stored list
    // would otherwise stay in it.
    cache.RemoveAll();
    if (DB_GetAllWatched(&cache) == 0)
        return 0;
    return ScanWatchedFolderCache(cache, albumsMade);
}

// Opens http and https addresses with a host and refuses the rest, so a file or mailto address
// does not reach the desktop's opener. The scheme is compared in lower case. False means refused,
// and the container pane keeps its page. An accepted address gives true and the blank page even
// when the browser did not start, which is only logged.
bool CFrameCommands::OnNewUrl(const std::string& url)
{
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || address.host().isEmpty()) {
        PPL_LogPrint(2, "Address refused: not a web page");
        return false;
    }
    if (!OpenUrl(address.toString()))
        PPL_LogPrint(2, "The browser could not be started");
    m_host.ShowBlankPage();
    return true;
}

bool CFrameCommands::OnEvent(const platform::Message& message)
{
    // The ids come from Message() at run time, so they cannot be labels of the switch in
    // OnMessage. This list must name the same events as the chain of Pop calls below: an event
    // missing here is turned away before it is unpacked.
    const NamedUiEvent* const events[] = {&EV_UI_ALBUMS_ADD,  &EV_UI_ALBUMS_MORE, &EV_UI_CONTACTS_ADD,
                                          &EV_UI_CONTACTS_MORE, &EV_UI_SHOW_ERROR, &EV_REMOTE_DOWNLOAD_DISALLOW};
    if (std::none_of(std::begin(events), std::end(events), [&message](const NamedUiEvent* event) {
            // An event whose Message() is 0 does not match, so a message with id 0 is not mistaken
            // for it.
            return event->Message() != 0 && event->Message() == message.id;
        }))
        return false;
    if (EV_UI_ALBUMS_ADD.Pop(message))
        AddAlbumWizard();
    else if (EV_UI_ALBUMS_MORE.Pop(message))
        ShowAlbumsMoreMenu();
    else if (EV_UI_CONTACTS_ADD.Pop(message))
        AddContacts();
    else if (EV_UI_CONTACTS_MORE.Pop(message))
        ShowContactsMoreMenu();
    else if (const auto error = EV_UI_SHOW_ERROR.Pop(message))
        ShowError(std::get<0>(*error));
    else if (const auto owner = EV_REMOTE_DOWNLOAD_DISALLOW.Pop(message))
        RemoteDownloadDisallowed(std::get<0>(*owner));
    // The message belongs to one of the events even if no Pop gave a value, so it counts as taken.
    return true;
}

// True means that the message was taken, also when a parameter it needs is zero and nothing was
// done. The result is set to 0 first, so for the chat messages it is either a window pointer or 0.
bool CFrameCommands::OnMessage(const platform::Message& message, std::uintptr_t& result)
{
    result = 0;
    switch (message.id) {
    case UI_OPEN_CHAT:
        if (message.wParam != 0)
            result = reinterpret_cast<std::uintptr_t>(OpenChat(TextAt(message.wParam), message.lParam != 0));
        return true;
    case UI_FIND_CHAT:
        if (message.wParam != 0)
            result = reinterpret_cast<std::uintptr_t>(FindChat(TextAt(message.wParam)));
        return true;
    case UI_CHAT_CLOSED:
        if (message.wParam != 0)
            ChatClosed(TextAt(message.wParam));
        return true;
    case UI_SEND_COMMENT:
        // The order of the tests matters: both addresses are checked before TextAt reads through
        // them. Empty GUIDs are dropped without a message.
        if (message.wParam != 0 && message.lParam != 0 && !TextAt(message.wParam).empty() &&
            !TextAt(message.lParam).empty())
            m_services.CommentOnContactFile(m_host.FrameWindow(), TextAt(message.wParam), TextAt(message.lParam));
        return true;
    case UI_SET_STATUS_TEXT:
        // No test for zero is needed here, since it becomes a null pointer, which SetStatusText
        // takes as a request to clear the pane.
        SetStatusText(reinterpret_cast<const std::string*>(message.wParam));
        return true;
    case UI_TRANSCODE_NOTICE:
        if (!SettingOn(m_settings, "HideTranscodeHelper"))
            (void)m_services.TranscodeHelper(QApplication::activeWindow());
        return true;
    case UI_SHELL_CHANGE:
        result = static_cast<std::uintptr_t>(OnShellChange(message.wParam, message.lParam));
        return true;
    default:
        return OnEvent(message);
    }
}
