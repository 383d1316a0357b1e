/*
 * Drives the frame's command handling through command ids and messages, with a fake host and fake
 * services recording what it asks for, then runs the default services with dialogs caught by a
 * replaced runner, so that nothing waits for a user. Commands go straight into CFrameCommands,
 * while events, shell changes and status texts are posted to the queue behind m_frame and take
 * effect when a test calls Pump. Many checks compare a whole call list, so order and repetition
 * matter as much as presence. Runners, settings and current instances are installed program-wide
 * and refer to locals or to the fixture, so they have to be put back before those objects go.
 */
#include "app/AppShareHost.h"
#include "app/DefaultFrameServices.h"
#include "app/RelayConnectionStatus.h"
#include "app/FrameCommandIds.h"
#include "app/FrameCommands.h"
#include "app/services/ServiceSettings.h"
#include "app/services/windows/ConnectionStatusDlg.h"
#include "core/live/ArgList.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/Object.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/albums/AlbumContactNotifier.h"
#include "database/tables/Tables.h"
#include "database/watched/CacheWatched.h"
#include "imaging/windows/ModalRunner.h"
#include "platform/QueueMessageTarget.h"
#include "platform/Registry.h"
#include "tests/app/FakeFrameCommandHost.h"
#include "tests/app/FakeFrameServices.h"
#include "tests/support/RecordingTranscoder.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/NoNetworkCore.h"
#include "transfers/windows/ManageTrafficDlg.h"
#include "ui/controls/UiTheme.h"
#include "ui/people/windows/AlbumHistoryDlg.h"
#include "ui/people/windows/ImageHistoryDlg.h"
#include "ui/people/windows/InviteHistTreeDlg.h"
#include "ui/account/options/windows/TransHelperDlg.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/LogWnd.h"
#include "ui/controls/LogWndHolder.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UrlOpener.h"
#include "ui/people/windows/AddContactDlg.h"
#include "ui/people/windows/GroupMgrDlg.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Packs a string's address into a message parameter. The receiver reads the caller's string
// itself, so it must be a named one that lives until the message is handled; that holds for Send,
// which returns only after the handler has run.
std::uintptr_t Address(const std::string& text)
{
    return reinterpret_cast<std::uintptr_t>(&text);
}

// Member order matters here: the application comes before anything that may make widgets, and the
// host, services and settings come before m_commands, which is constructed from them. Destruction
// runs the other way, so m_commands goes before what it was built on.
class FrameCommandsTest : public ::testing::Test {
protected:
    // QApplication keeps referring to argc and argv for its whole life, which is why they are
    // members declared ahead of m_qt and not locals.
    FrameCommandsTest() : m_qt(m_argc, m_argv), m_commands(m_host, m_services, m_settings) {}

    void SetUp() override
    {
        // Cleared before opening, so values stored by an earlier test cannot decide which dialogs
        // this one sees.
        platform::RegistryReset();
        ASSERT_TRUE(m_settings.Open("Software\\Test\\FrameCommands", nullptr));
        // Zero means the wizard is shown. The add-album test relies on this start value and later
        // sets it to 1 to reach the dialog directly.
        m_settings.RegisterDWORD("HideAddWizard", "Application", 0, true);
        m_settings.RegisterDWORD("HideTranscodeHelper", "Application", 0, true);
        // Message boxes are recorded as text instead of being shown, so a test can count them and
        // a command that raises one returns at once.
        m_previousRunner = SetMessageDlgRunner(
            [this](CMessageDlg& dialog) { m_messages.push_back(dialog.MessageText().toStdString()); });
        // Stands in for the frame's window: posted messages wait in its queue, and Pump passes
        // them to OnMessage. Resetting this pointer is how tests end the frame while others still
        // refer to it.
        m_frame = std::make_shared<platform::QueueMessageTarget>([this](const platform::Message& message) {
            std::uintptr_t result = 0;
            m_handled += m_commands.OnMessage(message, result) ? 1 : 0;
        });
    }
    void TearDown() override
    {
        // The installed runner captures this fixture, so it must be replaced before the fixture is
        // destroyed.
        SetMessageDlgRunner(m_previousRunner);
        m_settings.Close();
        platform::RegistryReset();
    }

    // Calls OnMessage directly, past the queue, and returns the handler's result, which for the
    // chat messages is a window pointer or 0. An unhandled message fails the test but lets it go
    // on with result 0.
    std::uintptr_t Send(std::uint32_t id, std::uintptr_t wParam, std::uintptr_t lParam = 0)
    {
        std::uintptr_t result = 0;
        EXPECT_TRUE(m_commands.OnMessage({id, wParam, lParam, nullptr}, result)) << id;
        return result;
    }

    int m_argc = 1;
    // A writable array, because argv takes char* and not a literal; nine letters and the
    // terminating zero fill its ten bytes.
    char m_name[10] = "app_tests";
    char* m_argv[2] = {m_name, nullptr};
    QApplication m_qt;
    tulk::test::TempHome m_home;
    FakeFrameCommandHost m_host;
    FakeFrameServices m_services;
    CLiveOption m_settings;
    CFrameCommands m_commands;
    MessageDlgRunner m_previousRunner;
    std::vector<std::string> m_messages;
    std::shared_ptr<platform::QueueMessageTarget> m_frame;
    // Counts the messages pumped through m_frame that OnMessage accepted. Messages given by Send
    // are not included.
    int m_handled = 0;
};

TEST_F(FrameCommandsTest, ViewItemsSayWhatTheyWillDo)
{
    struct Case {
        int id;
        // A pointer to member lets one loop check a different flag of the host for each command.
        bool FakeFrameCommandHost::*hidden;
        const char* whenShown;
        const char* whenHidden;
    };
    for (const Case& c : {Case{ID_TOGGLE_ALBUM_PANE, &FakeFrameCommandHost::albumPaneHidden,
                               "Hide &Albums Pane\tAlt+A", "Show &Albums Pane\tAlt+A"},
                          Case{ID_TOGGLE_CONTACT_PANE, &FakeFrameCommandHost::contactPaneHidden,
                               "Hide &Contacts Pane\tAlt+C", "Show &Contacts Pane\tAlt+C"},
                          Case{ID_TOGGLE_TAB_BAR, &FakeFrameCommandHost::activityCollapsed, "Hide Tab &Bar\tAlt+T",
                               "Show Tab &Bar\tAlt+T"}}) {
        // Starts with a text no command produces, so the first comparison passes only if the
        // update really wrote the item.
        QAction item(QStringLiteral("<placeholder>"));
        CCmdUI cmdUI(c.id, nullptr, &item);
        ASSERT_TRUE(m_commands.OnUpdateCommand(cmdUI));
        EXPECT_EQ(item.text().toStdString(), c.whenShown);
        // The same id toggles: the first call hides the pane and the second, below, shows it
        // again. Each case thus ends as it began, and the next starts with its part visible.
        ASSERT_TRUE(m_commands.OnCommand(c.id));
        EXPECT_TRUE(m_host.*c.hidden);
        ASSERT_TRUE(m_commands.OnUpdateCommand(cmdUI));
        EXPECT_EQ(item.text().toStdString(), c.whenHidden);
        ASSERT_TRUE(m_commands.OnCommand(c.id));
        EXPECT_FALSE(m_host.*c.hidden);
    }
    // Hide All collapses the tab bar with the side panes; Show All opens all.
    ASSERT_TRUE(m_commands.OnCommand(ID_HIDE_ALL));
    // All three flags are needed here; with the tab bar left out of Hide All, the third term would
    // be false.
    EXPECT_TRUE(m_host.albumPaneHidden && m_host.contactPaneHidden && m_host.activityCollapsed);
    ASSERT_TRUE(m_commands.OnCommand(ID_SHOW_ALL));
    EXPECT_FALSE(m_host.albumPaneHidden || m_host.contactPaneHidden || m_host.activityCollapsed);
}

TEST_F(FrameCommandsTest, ContactCommandsWaitForTheSignIn)
{
    // While a sign-in runs: message 6290 and nothing opened.
    m_host.signingIn = true;
    ASSERT_TRUE(m_commands.OnCommand(ID_ADD_CONTACTS));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0],
              "Please wait until you are logged in to the Project Tulk Network before using this function.");
    EXPECT_EQ(m_services.Count("AddContact"), 0);
    EXPECT_EQ(m_services.Count("ConfirmSignIn"), 0);

    // Signed out: asked to sign in, and the command is not carried out even
    // when the user chooses to sign in.
    m_host.signingIn = false;
    m_services.answers["ConfirmSignIn"] = IDOK;
    for (const int id : {ID_ADD_CONTACTS, ID_MANAGE_GROUPS, ID_IGNORED_CONTACTS})
        ASSERT_TRUE(m_commands.OnCommand(id));
    EXPECT_EQ(m_services.Count("ConfirmSignIn"), 3);
    // Choosing OK leads to one sign-in request for each of the three commands, yet none of the
    // three services below is called. The user has to give the command again once signed in.
    EXPECT_EQ(m_host.Count("SignIn 10"), 3);
    EXPECT_EQ(m_services.Count("AddContact") + m_services.Count("GroupManager") + m_services.Count("BlockedContacts"),
              0);

    m_host.signedIn = true;
    for (const int id : {ID_ADD_CONTACTS, ID_MANAGE_GROUPS, ID_IGNORED_CONTACTS})
        ASSERT_TRUE(m_commands.OnCommand(id));
    // The counts are added up, so this shows three openings in total. The zero above makes sure
    // they all come from the signed-in round.
    EXPECT_EQ(m_services.Count("AddContact") + m_services.Count("GroupManager") + m_services.Count("BlockedContacts"),
              3);
    // Still the one message from the sign-in in progress: the question to a signed-out user goes
    // through ConfirmSignIn, not through a message box.
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(FrameCommandsTest, DatabaseMaintenanceOnlyOffline)
{
    m_host.signedIn = true;
    ASSERT_TRUE(m_commands.OnCommand(ID_DATABASE_MAINTENANCE));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "You must be offline to perform the database maintenance task.");
    // The refusal has to come before the service is called, not after it; the count stays 0
    // although the message was shown.
    EXPECT_EQ(m_services.Count("DatabaseMaintenance"), 0);
    m_host.signedIn = false;
    ASSERT_TRUE(m_commands.OnCommand(ID_DATABASE_MAINTENANCE));
    EXPECT_EQ(m_services.Count("DatabaseMaintenance"), 1);
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(FrameCommandsTest, FrameCommandsReachTheFrame)
{
    for (const int id : {ID_SWITCH_USER, ID_APP_EXIT, ID_TRAY_EXIT, ID_TRAY_OPEN_INBOX, ID_THUMBS_DETAIL, ID_SEARCH})
        ASSERT_TRUE(m_commands.OnCommand(id)) << id;
    // Six commands leave seven host calls, so one command may need several. The inbox itself is
    // opened through the services and therefore is counted separately below.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"RequestSwitchUser", "CloseFrame", "ExitFromTray",
                                                      "OpenMainWindow", "HideToolTip", "SetThumbStyle 6",
                                                      "ToggleSearchPane"}));
    EXPECT_EQ(m_services.Count("Inbox"), 1);
    m_commands.AddFolder("/home/user/Pictures");
    EXPECT_EQ(m_services.Count("ScanFolderIntoAlbums"), 1);
    // No session: no watched folders to scan.
    EXPECT_EQ(m_commands.RescanWatchedFolders(), 0);
    // Keys without a handler of the frame.
    for (const int id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO, ID_ROTATE_LEFT, ID_ROTATE_RIGHT})
        EXPECT_FALSE(m_commands.HasCommandHandler(id)) << id;
}

TEST_F(FrameCommandsTest, WatchedFoldersAreWatchedAnewOnlyAfterOk)
{
    ASSERT_TRUE(m_commands.OnCommand(ID_WATCHED_FOLDERS)); // closed without OK
    EXPECT_EQ(m_host.Count("RegisterWatchedFolders"), 0);
    // The fake's key contains the number of the message passed to the dialog. If another message
    // id were passed, this answer would not be found and the count below would be 0.
    m_services.answers["WatchedFolders " + std::to_string(UI_SHELL_CHANGE)] = IDOK;
    ASSERT_TRUE(m_commands.OnCommand(ID_WATCHED_FOLDERS));
    // Both openings are counted, the cancelled one too, while the host registers the folders once.
    // Registering on every close would give 2.
    EXPECT_EQ(m_services.Count("WatchedFolders " + std::to_string(UI_SHELL_CHANGE)), 2);
    EXPECT_EQ(m_host.Count("RegisterWatchedFolders"), 1);
}

TEST_F(FrameCommandsTest, LogKeyShowsTheLogWindow)
{
    // Starting creates the window but leaves it hidden; the command only makes it visible, so it
    // needs Start to have run first.
    GetLogWnd().Start(); // as the program's start-up does
    ASSERT_NE(GetLogWnd().GetWindow(), nullptr);
    EXPECT_FALSE(GetLogWnd().GetWindow()->isVisible());
    ASSERT_TRUE(m_commands.OnCommand(ID_SHOW_LOG));
    EXPECT_TRUE(GetLogWnd().GetWindow()->isVisible());
    // Stopped while the fixture's QApplication is still alive, since a widget must not outlive it.
    GetLogWnd().Stop();
}

TEST_F(FrameCommandsTest, AddAlbumWizardOrTheDialogDirectly)
{
    m_services.answers["AddAlbumWizard"] = IDOK;
    m_services.answers["AddAlbum"] = IDOK;
    // The wizard's own result is OK in both runs; this choice decides which service is called
    // next, the folder scan here and the single-album dialog below.
    m_services.wizardChoice = IDC_WIZARD_SCAN;
    ASSERT_TRUE(m_commands.OnCommand(ID_ADD_ALBUM_WIZARD));
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"AddAlbumWizard", "ScanFolderIntoAlbums"}));
    m_services.calls.clear();
    m_services.wizardChoice = IDC_WIZARD_ADD_ONE;
    ASSERT_TRUE(m_commands.OnCommand(ID_ADD_ALBUM_WIZARD));
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"AddAlbumWizard", "AddAlbum"}));
    // The host's list is not cleared between the two runs, so this is the total for both: one
    // sort, not one per wizard.
    EXPECT_EQ(m_host.Count("SortAlbumGroups"), 1);

    // With "HideAddWizard" the album pane's add button opens the dialog.
    m_services.calls.clear();
    m_settings.SetDWORD("HideAddWizard", 1, true);
    // The pane's button reaches the commands as an event posted to the subscribed window. Fire
    // alone only queues it, so the handler runs in Pump.
    const std::uint32_t cookie = EV_UI_ALBUMS_ADD.SubscribeWindow(m_frame);
    EV_UI_ALBUMS_ADD.Fire();
    m_frame->Pump();
    EV_UI_ALBUMS_ADD.UnsubscribeWindow(m_frame);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"AddAlbum"}));
}

TEST_F(FrameCommandsTest, MoreMenusRunTheChosenCommand)
{
    int chosen = ID_CLEAR_SEARCH_RESULTS;
    // Takes the place of a user's click: it returns the entry whose data equals the wanted command
    // id. The variable is captured by reference, so assigning to it picks another entry for the
    // next menu. If the menu lacks that entry the result is null, as when a menu is dismissed, and
    // the final list comes out short.
    const PopupMenuRunner previous = SetPopupMenuRunner([&chosen](QMenu& popup, QPoint) -> QAction* {
        for (QAction* action : popup.actions()) {
            if (action->data().toInt() == chosen)
                return action;
        }
        return nullptr;
    });
    // Managing groups asks a signed-out user to sign in instead of opening, so the last choice
    // needs this.
    m_host.signedIn = true;
    m_commands.ShowAlbumsMoreMenu();
    chosen = ID_MORE_ADD_ALBUM;
    m_commands.ShowAlbumsMoreMenu();
    chosen = ID_MANAGE_GROUPS;
    m_commands.ShowContactsMoreMenu();
    SetPopupMenuRunner(previous);
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"ClearSearchResults", "AddAlbum", "GroupManager"}));
}

TEST_F(FrameCommandsTest, ErrorEventsShowOnlyOverANonDialogWindow)
{
    (void)EV_UI_SHOW_ERROR.SubscribeWindow(m_frame);
    (void)EV_REMOTE_DOWNLOAD_DISALLOW.SubscribeWindow(m_frame);
    const std::string alice(32, 'A');
    const std::string stranger(32, 'B');
    // Only this key has a name. The refusal from the other key is accepted as a message but shows
    // nothing, since there is no contact to name in the text.
    m_services.contacts[alice] = "Alice";
    const auto fireError = [](const std::string& text) { EV_UI_SHOW_ERROR.Fire(text); };
    const auto fireDisallow = [](const std::string& key) { EV_REMOTE_DOWNLOAD_DISALLOW.Fire(key); };
    fireError("The listen port is taken.");
    fireDisallow(alice);
    fireDisallow(stranger);
    m_frame->Pump();
    // From here the foreground window counts as a dialog, and both kinds of event must stay
    // silent.
    m_services.foregroundNonDialog = false;
    fireError("Not shown over a dialog.");
    fireDisallow(alice);
    m_frame->Pump();
    EV_UI_SHOW_ERROR.UnsubscribeWindow(m_frame);
    EV_REMOTE_DOWNLOAD_DISALLOW.UnsubscribeWindow(m_frame);
    // Three messages before the switch and two after it make five. The unknown contact's refusal
    // and the two events over a dialog count as handled although nothing was shown, which is why
    // only two texts follow.
    EXPECT_EQ(m_handled, 5);
    EXPECT_EQ(m_messages, (std::vector<std::string>{"The listen port is taken.",
                                                    "Alice does not allow original files to be downloaded."}));
}

TEST_F(FrameCommandsTest, ChatWindowsOnePerContact)
{
    const std::string alice(32, 'A');
    const std::string bob(32, 'B');
    const std::string carol(32, 'C');
    // The result is the window's address carried as an integer. This contact has no chat yet, so
    // the message creates one and keeps it under the contact's key.
    auto* const first = reinterpret_cast<QWidget*>(Send(UI_OPEN_CHAT, Address(alice), 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<QWidget*>(Send(UI_OPEN_CHAT, Address(alice), 0)), first);
    // Two open messages, but a single creation: the second found the existing window. A second
    // creation would leave two chats with the same contact.
    EXPECT_EQ(m_services.calls,
              (std::vector<std::string>{"CreateChatWindow " + alice, "BringToFront", "Flash 5"}));
    // Finding answers 0 for a contact without a chat and does not open one.
    EXPECT_EQ(Send(UI_FIND_CHAT, Address(bob)), 0u);
    EXPECT_EQ(reinterpret_cast<QWidget*>(Send(UI_FIND_CHAT, Address(alice))), first);

    // A chat window that closes takes itself out; one destroyed without
    // saying so is not found either.
    QPointer<QWidget> chatWithBob = reinterpret_cast<QWidget*>(Send(UI_OPEN_CHAT, Address(bob), 1));
    QPointer<QWidget> chatWithCarol = reinterpret_cast<QWidget*>(Send(UI_OPEN_CHAT, Address(carol), 1));
    // The message removes only the entry; the window is still alive and is deleted on the next
    // line, as a closing window would do for itself.
    Send(UI_CHAT_CLOSED, Address(carol));
    delete chatWithCarol.data();
    // Three chats were opened and one closed, which leaves Alice and Bob.
    EXPECT_EQ(m_commands.Chats().Count(), 2u);
    // No closing message is sent this time, so the entry outlives its window. The lookup has to
    // notice that and answer 0 rather than hand out a dangling pointer.
    delete chatWithBob.data();
    EXPECT_EQ(Send(UI_FIND_CHAT, Address(bob)), 0u);

    // The frame's end destroys the rest.
    QPointer<QWidget> chatWithAlice = first;
    // Bob's earlier window is gone, so this has to create a new one in place of the stale entry.
    chatWithBob = reinterpret_cast<QWidget*>(Send(UI_OPEN_CHAT, Address(bob), 1));
    chatWithCarol = reinterpret_cast<QWidget*>(Send(UI_OPEN_CHAT, Address(carol), 1));
    // The raw pointers stored here all refer to live windows that nobody else deletes, so this
    // call must both destroy them and empty the list.
    m_commands.DestroyChatWindows();
    EXPECT_TRUE(chatWithAlice.isNull() && chatWithBob.isNull() && chatWithCarol.isNull());
    EXPECT_EQ(m_commands.Chats().Count(), 0u);
}

TEST_F(FrameCommandsTest, ChatWindowKeyIgnoresLetterCase)
{
    const std::string lower = "9f3a6c1e0b7d4e2a8c5f1b3d7e9a0c4f";
    const std::string upper = "9F3A6C1E0B7D4E2A8C5F1B3D7E9A0C4F";
    auto* const chat = reinterpret_cast<QWidget*>(Send(UI_OPEN_CHAT, Address(lower), 1));
    ASSERT_NE(chat, nullptr);
    // Both spellings name the same 32-digit key. If letter case counted, this would create a
    // second window and the count below would be 2.
    EXPECT_EQ(reinterpret_cast<QWidget*>(Send(UI_OPEN_CHAT, Address(upper), 1)), chat);
    EXPECT_EQ(reinterpret_cast<QWidget*>(Send(UI_FIND_CHAT, Address(upper))), chat);
    EXPECT_EQ(m_commands.Chats().Count(), 1u);
    // Closing with the other spelling must remove the same entry, or the next lookup would still
    // find the window.
    Send(UI_CHAT_CLOSED, Address(upper));
    EXPECT_EQ(Send(UI_FIND_CHAT, Address(lower)), 0u);
    // The closing message took the chat out of the list without destroying it, so
    // DestroyChatWindows would no longer reach it and the test deletes it.
    delete chat;
}

TEST_F(FrameCommandsTest, StatusTextIsAlwaysFreed)
{
    // The text must outlive this call, because it is read only when the queue is pumped; its
    // storage travels with the message.
    ASSERT_TRUE(CFrameCommands::PostStatusText(m_frame, std::string("Preparing media files...")));
    m_frame->Pump();
    EXPECT_EQ(m_host.panes[0], "Preparing media files...");
    // No text clears the pane: it held the first text and is empty after the pump.
    ASSERT_TRUE(CFrameCommands::PostStatusText(m_frame, std::nullopt));
    m_frame->Pump();
    EXPECT_EQ(m_host.panes[0], "");

    // Without a status bar, never handled, and to a frame that is gone: the
    // texts go with their messages (the leak check of the sanitizer build
    // holds this).
    m_host.statusBar = false;
    ASSERT_TRUE(CFrameCommands::PostStatusText(m_frame, std::string("no bar")));
    m_frame->Pump();
    EXPECT_EQ(m_host.panes[0], "");
    // Deliberately not pumped, so the message is still queued when the frame is reset below and
    // its text has to be freed along with the queue.
    ASSERT_TRUE(CFrameCommands::PostStatusText(m_frame, std::string("never handled")));
    // This reference must not keep the frame alive, or the reset would not end it and the post
    // after it would succeed.
    const platform::MessageTargetRef gone = m_frame;
    m_frame.reset();
    EXPECT_FALSE(CFrameCommands::PostStatusText(gone, std::string("after the frame")));
}

// The announcement of public files shows its progress in the status bar and
// clears it at its end, from its own thread.
TEST_F(FrameCommandsTest, ShareRunProgressReachesTheStatusBar)
{
    CAppShareHost host;
    host.ShowStatusText("before any frame"); // goes nowhere
    host.SetStatusTarget(m_frame);
    // The join makes sure the post has happened before the pump. The worker thread only queues the
    // text; the pane changes on the test's thread, inside Pump.
    std::thread([&host] { host.ShowStatusText("Preparing files for public search... (5 of 9)"); }).join();
    m_frame->Pump();
    EXPECT_EQ(m_host.panes[0], "Preparing files for public search... (5 of 9)");
    host.ShowStatusText("");
    m_frame->Pump();
    EXPECT_EQ(m_host.panes[0], "");
}

TEST_F(FrameCommandsTest, ABurstOfShellChangesRefreshesOnce)
{
    // Changes are posted through this target and not to m_frame directly, so the commands know how
    // many are still on their way and can hold the refresh back until the last one is done.
    const platform::MessageTargetRef shell = m_commands.ShellChangeTarget(m_frame);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(platform::PostMessage(shell, UI_SHELL_CHANGE, 1, 0));
    m_frame->Pump();
    // All three changes are queued before the pump. Each is applied and its database work awaited,
    // but while others are outstanding nothing is refreshed, so the three pairs are followed by a
    // single notification.
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"Apply", "AfterDatabaseWork", "Apply",
                                                          "AfterDatabaseWork", "Apply", "AfterDatabaseWork",
                                                          "NotifyAlbumsChanged 1"}));
    EXPECT_EQ(m_host.Count("ReselectCurrentAlbum"), 1);

    // A change that makes no work refreshes nothing; a later one alone does.
    m_services.calls.clear();
    // With 0 the change yields no work, so Apply is not followed by a database wait. The change
    // must still be counted as finished, or the next one would wait for it for ever.
    m_services.changeWork = 0;
    ASSERT_TRUE(platform::PostMessage(shell, UI_SHELL_CHANGE, 2, 0));
    m_frame->Pump();
    m_services.changeWork = 1;
    ASSERT_TRUE(platform::PostMessage(shell, UI_SHELL_CHANGE, 3, 0));
    m_frame->Pump();
    EXPECT_EQ(m_services.calls,
              (std::vector<std::string>{"Apply", "Apply", "AfterDatabaseWork", "NotifyAlbumsChanged 1"}));
    // The host's counts run through the whole test while the services' list is cleared for each
    // part: one refresh from the burst and one from the last change make 2.
    EXPECT_EQ(m_host.Count("ReselectCurrentAlbum"), 2);

    // While the database has not answered, the window goes on and refreshes
    // nothing; once every change of the burst is stored, it refreshes once.
    m_services.calls.clear();
    // The fake now stores the database's answers in held instead of giving them at once; calling
    // an entry is the moment the database answers.
    m_services.holdDatabase = true;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(platform::PostMessage(shell, UI_SHELL_CHANGE, 1, 0));
    m_frame->Pump();
    ASSERT_EQ(m_services.held.size(), 2U);
    // One of two changes is stored and the other is still outstanding, so the count stays at 2.
    // The second answer brings it to 3.
    m_services.held[0]();
    EXPECT_EQ(m_host.Count("ReselectCurrentAlbum"), 2);
    m_services.held[1]();
    EXPECT_EQ(m_host.Count("ReselectCurrentAlbum"), 3);
    EXPECT_EQ(m_services.Count("NotifyAlbumsChanged 1"), 1);

    // While the watched-folder worker has not answered, the window goes on;
    // a burst whose last change made no work still refreshes once, after it.
    m_services.calls.clear();
    m_services.holdDatabase = false;
    m_services.holdScans = true;
    ASSERT_TRUE(platform::PostMessage(shell, UI_SHELL_CHANGE, 1, 0));
    m_frame->Pump();
    // Set after the first change was applied with work and before the second, which has none. That
    // the burst needs a refresh must be remembered from the first, since the last answer alone
    // would not call for one.
    m_services.changeWork = 0;
    ASSERT_TRUE(platform::PostMessage(shell, UI_SHELL_CHANGE, 1, 0));
    m_frame->Pump();
    // Each change had its own pump, yet they form one burst, because the second arrived while the
    // first had no answer.
    ASSERT_EQ(m_services.heldScans.size(), 2U);
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"Apply", "Apply"}));
    // This answer reports work, but the second change is still open, so the count stays at 3 until
    // that one has answered too.
    m_services.heldScans[0]();
    EXPECT_EQ(m_host.Count("ReselectCurrentAlbum"), 3);
    m_services.heldScans[1]();
    EXPECT_EQ(m_host.Count("ReselectCurrentAlbum"), 4);
    EXPECT_EQ(m_services.Count("NotifyAlbumsChanged 1"), 1);

    // Once the frame is gone the post fails and nothing stays counted.
    m_frame.reset();
    EXPECT_FALSE(platform::PostMessage(shell, UI_SHELL_CHANGE, 1, 0));
}

TEST_F(FrameCommandsTest, AWatchedFolderPassRefreshesWhenItAnswersThatFilesChanged)
{
    CCacheWatched cache;
    EXPECT_EQ(m_commands.ScanWatchedFolderCache(cache), 0); // nothing to scan, nothing queued
    CMapStringToPtr records;
    // A folder has to be in the cache for a pass to be queued. After release() the test no longer
    // owns the record, so it must not be used or deleted here.
    auto record = std::make_unique<CT_WatchedLocalFolderList>();
    record->WatchedFolderGUID.SetValue(std::string(32, 'F'));
    records.SetAt(std::string(32, 'F'), ObjectValue(record.release()));
    cache.TakeRecords(records);

    // The pass is queued and the window goes on; what it answers decides.
    m_services.holdScans = true;
    // The result is the number of passes queued, one for the single folder, and not the number of
    // files found, which is unknown until the worker answers.
    EXPECT_EQ(m_commands.ScanWatchedFolderCache(cache), 1);
    EXPECT_EQ(m_commands.ScanWatchedFolderCache(cache), 1);
    ASSERT_EQ(m_services.heldScans.size(), 2U);
    EXPECT_EQ(m_services.calls, (std::vector<std::string>{"Scan", "Scan"}));
    m_services.heldScans[0](); // found nothing: no refresh
    EXPECT_EQ(m_services.Count("AfterDatabaseWork"), 0);
    // Set before the third pass is queued, so that its answer reports two changed files while the
    // first pass had found none.
    m_services.scanFound = 2;
    EXPECT_EQ(m_commands.ScanWatchedFolderCache(cache), 1);
    // Index 2 is the third pass; the second is left unanswered. Unlike a burst of shell changes, a
    // pass that found something refreshes without waiting for the others.
    m_services.heldScans[2]();
    EXPECT_EQ(m_services.calls,
              (std::vector<std::string>{"Scan", "Scan", "Scan", "AfterDatabaseWork", "NotifyAlbumsChanged 1"}));
    EXPECT_EQ(m_host.Count("ReselectCurrentAlbum"), 1);
}

TEST_F(FrameCommandsTest, NewUrlOpensOnlyWebAddresses)
{
    std::vector<std::string> opened;
    // Collects the addresses instead of starting a browser, and reports success so that OnNewUrl
    // returns true for those it passes on.
    const UrlOpener previous = SetUrlOpener([&opened](const QString& url) {
        opened.push_back(url.toStdString());
        return true;
    });
    struct Case {
        const char* url;
        bool opens;
    };
    for (const Case& c : {Case{"http://www.example.net/page?id=7", true}, Case{"HTTPS://example.net/", true},
                          Case{"ftp://example.net/file", false}, Case{"file:///etc/passwd", false},
                          Case{"mailto:someone@example.net", false}, Case{"javascript:alert(1)", false},
                          Case{"/usr/bin/xterm", false}, Case{"http:///no-host", false}, Case{"", false}}) {
        const std::size_t before = opened.size();
        EXPECT_EQ(m_commands.OnNewUrl(c.url), c.opens) << c.url;
        // The return value alone could be wrong about what happened, so the list is checked too:
        // it grows by one for an accepted address and not at all for a refused one.
        EXPECT_EQ(opened.size(), before + (c.opens ? 1 : 0)) << c.url;
    }
    SetUrlOpener(previous);
    // Equals the number of accepted cases, two of nine; a refused address leaves the page as it
    // is.
    EXPECT_EQ(m_host.Count("ShowBlankPage"), 2);
}

// The services' dialogs are windows.
class DefaultFrameServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt permits one application object at a time, so an existing one is used and this fixture
        // creates its own only when there is none.
        if (QApplication::instance() == nullptr)
            m_qt = std::make_unique<QApplication>(m_argc, m_argv);
    }

    int m_argc = 1;
    char m_name[10] = "app_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_qt;
    tulk::test::NoNetworkCore m_noCore;
    // Built on m_noCore and therefore declared after it, so that it is also destroyed first.
    CRelayConnectionStatus m_connections {m_noCore};
};

TEST_F(DefaultFrameServicesTest, MissingDialogsSaySoEachTimeAndAnswerCancelled)
{
    std::vector<std::string> messages;
    const MessageDlgRunner previous =
        SetMessageDlgRunner([&messages](CMessageDlg& dialog) { messages.push_back(dialog.MessageText().toStdString()); });
    CDefaultFrameServices services(GetUiTheme(), m_connections);
    EXPECT_EQ(services.Options(nullptr, 0), IDCANCEL) << "no user session: no options dialog, no message";
    EXPECT_EQ(services.PluginProperties(nullptr), IDCANCEL) << "no settings to keep the answers in";
    EXPECT_EQ(services.PluginProperties(nullptr), IDCANCEL);
    EXPECT_EQ(services.CreateChatWindow(std::string(32, 'A')), nullptr) << "chat needs a session";
    // Two messages for two PluginProperties calls; the options dialog and the chat window, which
    // need a session, return without one.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("is not available in this version of Project Tulk yet."), std::string::npos);
    EXPECT_EQ(messages[1], messages[0]);
    // The message repeats each time, but a missing dialog is listed once however often it is asked
    // for.
    EXPECT_EQ(services.MissingAsked().size(), 1u);
    // Without a session there is no watched folder to change.
    EXPECT_FALSE(services.ApplyWatchedFolderShellChange(1, 0, [](int) { ADD_FAILURE(); }));
    // The runner writes to the local list, so it has to be replaced before that list goes out of
    // scope.
    SetMessageDlgRunner(previous);
}

// Ctrl+Shift+K's dialog, over the frame, lists the relay's connections as
// its source gives them.
TEST_F(DefaultFrameServicesTest, TheConnectionStatusListsTheSourcesConnections)
{
    struct Source : IConnectionStatusSource {
        std::vector<ConnectionStatusEntry> Snapshot() const override
        {
            ConnectionStatusEntry entry;
            entry.connectionId = 4;
            entry.address = 0x7F000001;
            entry.state = 4;
            entry.kind = 1;
            entry.peers = {std::string(32, 'F')};
            return {entry};
        }
        std::optional<std::pair<std::uint32_t, std::uint16_t>> HomeProxyAddress() const override
        {
            return std::nullopt;
        }
        std::optional<std::string> ContactName(const std::string&) const override { return "Friend"; }
    } source;
    struct Runner : IModalRunner {
        int RunModal(CVadroDlg& dialog) override
        {
            auto* const status = dynamic_cast<CConnectionStatusDlg*>(&dialog);
            // Any other dialog gives IDCANCEL, so the IDOK expected below also proves that the
            // right window was run.
            if (status == nullptr)
                return IDCANCEL;
            // No real modal loop runs here, so the list is filled only because the runner
            // initialises the dialog itself.
            status->InitDialog();
            for (int row = 0; row < status->List().topLevelItemCount(); ++row)
                rows.push_back(status->List().topLevelItem(row)->text(0).toStdString() + " " +
                               status->List().topLevelItem(row)->text(1).toStdString());
            // Noted, like the rows, while the dialog exists; it need not survive the call to
            // ConnectionStatus.
            parent = status->parentWidget();
            return IDOK;
        }
        std::vector<std::string> rows;
        QWidget* parent = nullptr;
    } runner;
    // Makes the runner current for this block. It is declared after the runner and so ends first,
    // leaving no pointer to a destroyed object.
    const CurrentInstance<IModalRunner>::Scope scope{runner};
    QWidget frame;
    CDefaultFrameServices services(GetUiTheme(), source);
    EXPECT_EQ(services.ConnectionStatus(&frame), IDOK);
    EXPECT_EQ(runner.rows, std::vector<std::string>{"Friend 127.0.0.1"});
    EXPECT_EQ(runner.parent, &frame);
    EXPECT_TRUE(services.MissingAsked().empty());
}

// A change to the member's albums: the online contacts are told and the
// transcoder looks for work, telling the frame when the flag asks.
TEST_F(DefaultFrameServicesTest, AlbumChangesAreToldToTheContactsAndStartTheTranscoder)
{
    struct Notifier : IAlbumContactNotifier {
        void NotifyContactsIfOnline() override { ++notices; }
        int notices = 0;
    } notifier;
    const CurrentInstance<IAlbumContactNotifier>::Scope notifierScope{notifier};
    // Not passed to the services, yet it receives their starts; it has to exist for as long as the
    // notifications are sent.
    const tulk::test::RecordingTranscoder transcoder;
    CDefaultFrameServices services(GetUiTheme(), m_connections);
    services.NotifyAlbumsChanged(1);
    services.NotifyAlbumsChanged(0);
    EXPECT_EQ(notifier.notices, 2);
    // The flag reaches the transcoder unchanged and in order, while the contacts are told both
    // times whatever its value.
    EXPECT_EQ(transcoder.starts, (std::vector<int>{1, 0}));
    EXPECT_TRUE(services.MissingAsked().empty());
}

TEST_F(DefaultFrameServicesTest, FindContactsAndGroupsRunTheirWindowsModally)
{
    struct Runner : IModalRunner {
        int RunModal(CVadroDlg& dialog) override
        {
            // The cast tells which window was run. A wrong dialog would leave both counts
            // unchanged, although the IDCANCEL results would look the same.
            finds += dynamic_cast<CAddContactDlg*>(&dialog) != nullptr ? 1 : 0;
            groups += dynamic_cast<CGroupMgrDlg*>(&dialog) != nullptr ? 1 : 0;
            return IDCANCEL;
        }
        int finds = 0;
        int groups = 0;
    } runner;
    const CurrentInstance<IModalRunner>::Scope scope{runner};
    CDefaultFrameServices services(GetUiTheme(), m_connections);
    EXPECT_EQ(services.AddContact(nullptr), IDCANCEL);
    EXPECT_EQ(services.GroupManager(), IDCANCEL);
    EXPECT_EQ(runner.finds, 1);
    EXPECT_EQ(runner.groups, 1);
    EXPECT_TRUE(services.MissingAsked().empty());
}

TEST_F(DefaultFrameServicesTest, ManageTransfersRunsItsWindowModally)
{
    struct Runner : IModalRunner {
        int RunModal(CVadroDlg& dialog) override
        {
            auto* const traffic = dynamic_cast<CManageTrafficDlg*>(&dialog);
            if (traffic != nullptr) {
                // The group rows are looked up after initialisation, as the runner replaces the
                // loop that would otherwise start the dialog.
                traffic->InitDialog();
                groups = traffic->GetGroupRow(CManageTrafficDlg::Downloads) != nullptr;
            }
            // Counts any dialog, so runs proves a single window and groups proves that it was the
            // traffic one with its downloads group.
            ++runs;
            return IDCANCEL;
        }
        int runs = 0;
        bool groups = false;
    } runner;
    const CurrentInstance<IModalRunner>::Scope scope{runner};
    CDefaultFrameServices services(GetUiTheme(), m_connections);
    EXPECT_EQ(services.ManageTransfers(nullptr), IDCANCEL);
    EXPECT_EQ(runner.runs, 1);
    EXPECT_TRUE(runner.groups);
    EXPECT_TRUE(services.MissingAsked().empty());
}

TEST_F(DefaultFrameServicesTest, TheHistoryCommandsRunTheirWindowsModally)
{
    struct Runner : IModalRunner {
        int RunModal(CVadroDlg& dialog) override
        {
            // A dialog of another kind adds nothing, so a missing or swapped window shows up as a
            // different list below.
            if (dynamic_cast<CInviteHistTreeDlg*>(&dialog) != nullptr)
                shown.push_back("invites");
            else if (dynamic_cast<CAlbumHistoryDlg*>(&dialog) != nullptr)
                shown.push_back("albums");
            else if (dynamic_cast<CImageHistoryDlg*>(&dialog) != nullptr)
                shown.push_back("files");
            return IDCANCEL;
        }
        std::vector<std::string> shown;
    } runner;
    const CurrentInstance<IModalRunner>::Scope scope{runner};
    CDefaultFrameServices services(GetUiTheme(), m_connections);
    EXPECT_EQ(services.InviteHistory(), IDCANCEL);
    EXPECT_EQ(services.AlbumHistory(), IDCANCEL);
    EXPECT_EQ(services.FileHistory(), IDCANCEL);
    EXPECT_EQ(runner.shown, (std::vector<std::string>{"invites", "albums", "files"}));
    EXPECT_TRUE(services.MissingAsked().empty());
}

TEST_F(DefaultFrameServicesTest, TheTranscodingNoticeOpensOnTheSessionsSettings)
{
    struct Runner : IModalRunner {
        int RunModal(CVadroDlg& dialog) override
        {
            auto* const notice = dynamic_cast<CTransHelperDlg*>(&dialog);
            // A different dialog would be noted as false. The first expected value is true, which
            // therefore also confirms the type.
            asking.push_back(notice != nullptr && notice->AsksForSpeed());
            return IDCANCEL;
        }
        std::vector<bool> asking;
    } runner;
    const CurrentInstance<IModalRunner>::Scope scope{runner};
    CDefaultFrameServices services(GetUiTheme(), m_connections);
    EXPECT_EQ(services.TranscodeHelper(nullptr), IDCANCEL) << "no session: no notice";
    // Without settings the call ends before the runner, so this first IDCANCEL comes from the
    // service and not from a dialog.
    EXPECT_TRUE(runner.asking.empty());

    const tulk::test::TempHome home;
    platform::RegistryReset();
    CLiveOption settings;
    ASSERT_TRUE(settings.Open("Software\\Test\\Notice", nullptr));
    for (const char* name : {"ConnectionType", "TotalSlots"})
        settings.RegisterDWORD(name, "Network", 1, false);
    // Zero makes the notice ask for the connection speed; set to 1 below, it no longer asks. The
    // two openings give true and then false.
    settings.RegisterDWORD("HasAskedForConnectionType", "Network", 0, false);
    settings.RegisterDWORD("HideTranscodeHelper", "Application", 0, false);
    // From here the services see a local object by pointer. It is withdrawn again before the
    // settings are closed, so that later calls cannot reach a destroyed object.
    SetServiceSettings(nullptr, &settings);
    EXPECT_EQ(services.TranscodeHelper(nullptr), IDCANCEL);
    settings.SetDWORD("HasAskedForConnectionType", 1, true);
    EXPECT_EQ(services.TranscodeHelper(nullptr), IDCANCEL);
    SetServiceSettings(nullptr, nullptr);
    settings.Close();
    platform::RegistryReset();
    EXPECT_EQ(runner.asking, (std::vector<bool>{true, false}));
    EXPECT_TRUE(services.MissingAsked().empty());
}

} // namespace
