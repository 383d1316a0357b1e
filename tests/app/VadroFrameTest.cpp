#include "app/AppInboxIndicator.h"
#include "app/DefaultFrameServices.h"
#include "app/RelayConnectionStatus.h"
#include "app/FrameAlbumCommands.h"
#include "app/FrameContainerHost.h"
#include "app/FrameCommandIds.h"
#include "app/FrameCommands.h"
#include "app/FrameHost.h"
#include "app/FrameTimers.h"
#include "app/LiveMainPane.h"
#include "app/MainContainerPane.h"
#include "app/PaneContainer.h"
#include "app/TrayIcon.h"
#include "app/VadroApp.h"
#include "app/ChatRouter.h"
#include "app/VadroFrame.h"
#include "app/WindowPlacement.h"
#include "app/WorkspacePane.h"
#include "app/services/DocumentOpener.h"
#include "app/services/MainWindowIds.h"
#include "app/services/NetworkApplication.h"
#include "app/services/ServiceSettings.h"
#include "app/services/SearchService.h"
#include "app/services/windows/ActivityPane.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/WatermarkAlbumSetDlg.h"
#include "media/plugins/PluginManager.h"
#include "media/plugins/windows/PluginPropertiesDlg.h"
#include "netcore/shared/UiBridge.h"
#include "tests/app/FakeAppPrompt.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedCredentials.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "ui/albums/windows/AddEditAlbumDlg.h"
#include "ui/account/search/windows/SearchPane.h"
#include "ui/account/viewers/windows/ImageViewer.h"
#include "ui/account/windows/ClientLoginDlg.h"
#include "app/services/windows/ConnectionStatusDlg.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/CtlColor.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/controls/ViewerCtrl.h"
#include "ui/albums/windows/AlbumPermitDlg.h"
#include "ui/controls/CollapsibleSizerBar.h"
#include "ui/controls/ConfirmLoginDlg.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/ExtStatusControlBar.h"
#include "ui/controls/HeaderInfoCtrl.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/ShellBrowseDlg.h"
#include "ui/controls/ShellTreeCtrl.h"
#include "ui/controls/UiEvents.h"
#include "ui/people/ContactPresence.h"
#include "ui/people/windows/ChatWnd.h"
#include "ui/controls/VadroTreeCtrl.h"
#include "ui/people/windows/ContactPane.h"
#include "ui/people/windows/NewInboxDlg.h"
#include "tests/support/windows/NoNetworkCore.h"
#include "tests/support/windows/NullFrameHost.h"
#include "tests/support/windows/NullAppServices.h"

#include <QApplication>
#include <QCursor>
#include <QWindow>
#include <QDialog>
#include <QHeaderView>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace tulk::test {
namespace {

// Stands in for the network side, the application and the user's answers;
// what the frame asked for is kept as lines.
class FakeFrameHost : public tulk::test::NullFrameHost {
public:
    bool IsOnline() override { return online; }
    bool IsSharingAlbums() override { return sharing; }
    bool IsTranscoding() override { return transcoding; }
    // The three periodic calls are counted instead of written to the list, so a timer falling due
    // does not disturb the tests that compare the whole list.
    void PollPendingActions() override { ++polls; }
    void ExpireIdleWriters() override { ++expiries; }
    void PollContactsOnlineStatus() override { ++contactPolls; }
    void RegisterWatchedFolderNotifications(platform::MessageTargetRef /*target*/, std::uint32_t /*message*/) override
    {
        calls.push_back("watch folders");
    }
    void StartTranscoding() override { calls.push_back("transcode"); }
    void UnsubscribeNetworkEvents() override { calls.push_back("unsubscribe"); }
    void SwitchUser() override { calls.push_back("switch user"); }
    void QuitMessageLoop() override { calls.push_back("quit"); }
    // Answers without opening anything. The answer starts as IDCANCEL, so a test that wants
    // another outcome has to set it first.
    int RunSignInDialog(QWidget*) override
    {
        calls.push_back("sign-in dialog");
        return signInAnswer;
    }
    void RunSignOut(QWidget*) override
    {
        calls.push_back("sign out");
        // Signing out takes effect at once here, so a test that needs a second sign-out has to set
        // the flag again.
        online = false;
    }
    bool Confirm(unsigned stringId, const char* key, CLiveOption&, QWidget*) override
    {
        // The line carries the string's number and the option's name, for example "confirm 6319
        // ShutdownWhileOnlineConfirm", so a test can see which question was put. Unless a test
        // changes it, the answer is No.
        calls.push_back("confirm " + std::to_string(stringId) + " " + key);
        return confirmAnswer;
    }
    void ShowMessage(unsigned stringId) override { calls.push_back("message " + std::to_string(stringId)); }
    void ShowMessageText(const std::string& text) override { calls.push_back("text " + text); }
    void ShowErrorMessageBox(const std::string& text) override { calls.push_back("error box " + text); }

    // Compares whole lines, not beginnings: "confirm" alone would not find "confirm 6319
    // ShutdownWhileOnlineConfirm".
    bool Called(const std::string& line) const { return std::find(calls.begin(), calls.end(), line) != calls.end(); }

    bool online = false;
    bool sharing = false;
    bool transcoding = false;
    bool confirmAnswer = false;
    int signInAnswer = IDCANCEL;
    int polls = 0;
    int expiries = 0;
    int contactPolls = 0;
    std::vector<std::string> calls;
};

// Keeps the handlers the window registers, so that a test can call the double click or the context
// menu itself, and keeps tip and balloons for comparison.
class FakeTray : public ITrayIcon {
public:
    bool IsAvailable() const override { return available; }
    void SetHandlers(Handlers h) override { handlers = std::move(h); }
    void Add(const QIcon&, const QString& text) override
    {
        // Without a notification area the icon does not come up, though the attempt is still
        // counted.
        shown = available;
        tip = text;
        ++adds;
    }
    void Remove() override { shown = false; }
    bool IsShown() const override { return shown; }
    void ShowBalloon(const QString& title, const QString& text, int timeoutMs) override
    {
        // Title, text and time are joined with bars into one string, so one comparison covers all
        // three.
        balloons.push_back(title + QLatin1Char('|') + text + QLatin1Char('|') + QString::number(timeoutMs));
    }

    bool available = true;
    bool shown = false;
    int adds = 0;
    QString tip;
    Handlers handlers;
    std::vector<QString> balloons;
};

QString Text(unsigned id)
{
    // A number without a string gives an empty text, so a missing resource shows up as a failed
    // comparison and not as an exception.
    return QString::fromStdString(LoadStringResource(id).value_or(std::string()));
}

// Chat windows as plain windows, so that closing the frame can end them.
class ChatServices : public CDefaultFrameServices {
public:
    ChatServices() : CDefaultFrameServices(GetUiTheme(), m_connections) {}
    QWidget* CreateChatWindow(const std::string&) override { return new QWidget; }
    void FlashWindow(QWidget&, int) override {}

private:
    tulk::test::NoNetworkCore m_noCore;
    // Built from the member above it, and members are built in the order of their declaration, so
    // these two must not change places.
    CRelayConnectionStatus m_connections {m_noCore};
};

class VadroFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An application object that already exists is used and left to its owner. Otherwise one
        // is made for this test; the platform has to be chosen before that, because Qt reads the
        // variable while the object is constructed.
        if (QApplication::instance() == nullptr) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            m_qt = std::make_unique<QApplication>(m_argc, m_argv.data());
        }
        ASSERT_TRUE(m_user.Open("Software\\Project Tulk\\FrameTest\\User", nullptr));
        ASSERT_TRUE(m_global.Open("Software\\Project Tulk\\FrameTest\\Global", nullptr));
        // These start values decide much of what follows: closing goes to the tray, three balloons
        // are left, and leaving while online asks first. Tests change single options from here.
        for (const auto& [name, value] : std::vector<std::pair<const char*, std::uint32_t>>{
                 {"AutoLogin", 1}, {"ExitToTray", 1}, {"TrayBalloonViewsLeft", 3},
                 {"ShutdownWhileOnlineConfirm", 1}, {"PingUpdateFrequency", 600}})
            m_user.RegisterDWORD(name, "Application", value, true);
        m_user.RegisterString("Password", "Network", "", true);
        m_user.Register("WindowPosition", "Application", CLiveOption::OPTION_BINARY, 0);
        // Set to a name on purpose: the creation test expects the window to have emptied it.
        m_global.RegisterString("InviteSenderUsername", "Global", "someone", true);
        m_global.RegisterString("InviteSenderAlias", "Global", "", true);
    }

    // Ends the window while the settings, the host, the tray and the Qt application still exist.
    // Tests that already let it go are not affected, as resetting an empty pointer does nothing.
    void TearDown() override { m_frame.reset(); }

    // A frame with the automatic sign-in off, made and its first messages handled.
    CVadroFrame& MakeFrame(bool hidden = false, bool autoLogin = false)
    {
        // Written before the window exists, since the automatic sign-in looks at the option while
        // the first messages are handled. The stored start value is 1, so without this line a
        // frame would try to sign in.
        m_user.SetDWORD("AutoLogin", autoLogin ? 1 : 0, true);
        m_frame = std::make_unique<CVadroFrame>(GetUiTheme(), m_user, m_global, m_host, &m_tray, m_clock);
        EXPECT_TRUE(m_frame->Create(hidden));
        Pump();
        return *m_frame;
    }

    // Handles what is queued now and does not wait. For work that another thread still has to
    // post, PumpUntil is the one to use.
    static void Pump() { QCoreApplication::processEvents(); }
    // Handles the frame's messages until the condition holds (bounded).
    template <class Condition>
    static bool PumpUntil(Condition condition)
    {
        return WaitFor([&] {
            Pump();
            return condition();
        });
    }

    // An option that cannot be read gives 0 too, so a check for 0 means something only for an
    // option the fixture has registered.
    std::uint32_t Number(const char* name)
    {
        std::uint32_t value = 0;
        (void)m_user.GetDWORD(name, value);
        return value;
    }

    // QApplication keeps a reference to the count and the pointer to the arguments for its whole
    // life, so these are members declared before it and not locals of SetUp.
    int m_argc = 1;
    // Nine letters and the closing zero fill the ten bytes exactly; a longer name needs a larger
    // array.
    char m_name[10] = "app_tests";
    std::array<char*, 2> m_argv {m_name, nullptr};
    std::unique_ptr<QApplication> m_qt;
    TempHome m_home;
    tulk::test::ScopedCredentials m_credentials;
    CLiveOption m_user;
    CLiveOption m_global;
    FakeFrameHost m_host;
    FakeTray m_tray;
    FakeClock m_clock;
    std::unique_ptr<CVadroFrame> m_frame;
};

TEST_F(VadroFrameTest, LayoutTableAndStatusPanesHoldTheirSizes)
{
    // The order of the entries is the order from top to bottom: the main pane takes what is left,
    // and the activity pane and the status bar take the height they ask for. The last two entries
    // close the group and the table.
    const auto table = CVadroFrame::LayoutTable();
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table[0].flags, LAYOUT_ROWS | LAYOUT_REST);
    EXPECT_EQ(table[1].flags, LAYOUT_REST);
    EXPECT_EQ(table[1].id, CVadroFrame::kMainPaneId);
    EXPECT_EQ(table[2].flags, LAYOUT_FIT);
    EXPECT_EQ(table[2].id, CVadroFrame::kActivityPaneId);
    EXPECT_EQ(table[3].flags, LAYOUT_FIT);
    EXPECT_EQ(table[3].id, CVadroFrame::kStatusBarId);
    EXPECT_EQ(table[4].flags, LAYOUT_END_GROUP);
    EXPECT_EQ(table[5].flags, LAYOUT_END_TABLE);

    CVadroFrame& frame = MakeFrame();
    frame.showNormal();
    frame.resize(900, 700);
    Pump();
    QWidget& client = *frame.ClientArea();
    const int height = client.height();
    CExtStatusControlBar& bar = *frame.StatusBar();
    // The rectangles are worked out from the bottom up. In a client area 600 high, the status bar
    // would start at 572, the activity pane at 457, and the main pane would fill the 457 above
    // them.
    EXPECT_EQ(bar.geometry(), QRect(0, height - 28, client.width(), 28)) << "the bar's height plus 6";
    EXPECT_EQ(frame.ActivityPane()->geometry(), QRect(0, height - 28 - 115, client.width(), 115));
    EXPECT_EQ(frame.MainPane()->geometry(), QRect(0, 0, client.width(), height - 28 - 115));
    frame.ActivityPane()->SetCollapsed(true);
    Pump();
    EXPECT_EQ(frame.ActivityPane()->height(), 30);
    // Collapsing takes the activity pane from 115 to 30, and the 85 freed go to the main pane.
    EXPECT_EQ(frame.MainPane()->height(), height - 28 - 30);

    // Panes: 0 (stretching), 6370, 6510, 6352, 6355, 6359.
    const std::array<unsigned, 6> ids {0, CVadroFrame::kSpacerPane, CVadroFrame::kViewTextPane,
                                       CVadroFrame::kConnectionPane, CVadroFrame::kStateTextPane,
                                       CVadroFrame::kTransfersPane};
    // Measured with the button's own font, because the text's width differs between the fonts of
    // one machine and another. The pane is expected to be 10 wider than the text.
    const int transfersText =
        QFontMetrics(frame.TransfersButton()->font()).horizontalAdvance(Text(IDS_MANAGE_TRANSFERS));
    const std::array<int, 6> widths {0, 0, 130, 16, 100, transfersText + 10};
    ASSERT_EQ(bar.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        StatusPaneInfo pane;
        ASSERT_TRUE(bar.ReadPaneData(i, pane));
        EXPECT_EQ(pane.id, ids[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(pane.width, widths[static_cast<std::size_t>(i)]) << i;
    }
    StatusPaneInfo pane;
    ASSERT_TRUE(bar.ReadPaneData(0, pane));
    EXPECT_NE(pane.style & SBPS_STRETCH, 0u);
    ASSERT_TRUE(bar.ReadPaneData(1, pane));
    EXPECT_EQ(pane.style, SBPS_NOBORDERS);
    EXPECT_EQ(frame.TransfersButton()->text(), QStringLiteral("Manage Transfers"));
    EXPECT_EQ(frame.TransfersButton()->parentWidget(), &bar);

    // Size queries: only code 1, only the two children.
    LayoutNotify notify;
    notify.code = WINMGR_SPLITTER_MOVED;
    // A marker that no pane asks for. If it is still 7 after the refused calls, they wrote nothing
    // to the structure.
    notify.sizeInfo.minHeight = 7;
    EXPECT_FALSE(frame.OnWinMgr(CVadroFrame::kStatusBarId, notify));
    notify.code = WINMGR_SIZE_QUERY;
    EXPECT_FALSE(frame.OnWinMgr(CVadroFrame::kMainPaneId, notify));
    EXPECT_EQ(notify.sizeInfo.minHeight, 7) << "left as it was";
    // The pane was collapsed above and must be open again for the full 115. The query then answers
    // the same least and greatest height, which leaves the layout no room to stretch it.
    frame.ActivityPane()->SetCollapsed(false);
    EXPECT_TRUE(frame.OnWinMgr(CVadroFrame::kActivityPaneId, notify));
    EXPECT_EQ(notify.sizeInfo.minHeight, 115);
    EXPECT_EQ(notify.sizeInfo.maxHeight, 115);
}

// The menu bar's item of the command, and the pop-up that holds it.
std::pair<QMenu*, QAction*> FindMenuItem(const QMenuBar& bar, int id)
{
    // Looks at the items directly in each top menu and does not go down into submenus. The first
    // match wins.
    for (QAction* top : bar.actions()) {
        if (QMenu* popup = top->menu()) {
            for (QAction* item : popup->actions()) {
                // An item without data counts as 0, so looking for 0 could find a separator;
                // callers pass a proper command number.
                if (item->data().toInt() == id)
                    return {popup, item};
            }
        }
    }
    // Both pointers are empty when the command is not in the bar, so callers check the item before
    // they use the menu.
    return {nullptr, nullptr};
}

// The frame is the target of its menu bar and keys: the View commands reach
// the three columns and the activity pane, and the menu follows them.
TEST_F(VadroFrameTest, ViewCommandsReachTheColumnsByMenuAndKey)
{
    CVadroFrame& frame = MakeFrame();
    frame.showNormal();
    frame.resize(1000, 700);
    Pump();
    CLiveMainPane* const main = frame.LiveMainPane();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(frame.ContainerPane(), nullptr);
    EXPECT_TRUE(frame.ContainerPane()->isVisibleTo(frame.Workspace()));
    // The rest of the program finds the panes through the accessors.
    EXPECT_EQ(GetLiveMainPane(), main);
    EXPECT_EQ(GetAlbumPane(), main->GetAlbumPane());
    EXPECT_EQ(GetContactPane(), main->GetContactPane());
    EXPECT_EQ(GetWorkspacePane(), main->GetWorkspacePane());
    EXPECT_EQ(GetMainContainerPane(), frame.ContainerPane());
    // The comparisons above would also hold if both sides were null; this line rules that out for
    // the album pane.
    EXPECT_NE(GetAlbumPane(), nullptr);

    const auto [view, toggleAlbums] = FindMenuItem(*frame.menuBar(), ID_TOGGLE_ALBUM_PANE);
    ASSERT_NE(toggleAlbums, nullptr);
    // The menu is not opened here, so the signal that goes before its opening is sent by hand, and
    // again before each later look at the text.
    emit view->aboutToShow();
    EXPECT_EQ(toggleAlbums->text(), Text(IDS_HIDE_ALBUMS_PANE));

    // The key goes to a child of the window and not to the window itself, which shows that the
    // shortcut works while a pane has the keyboard.
    QTest::keyClick(frame.MainPane(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(main->AlbumContainer().IsHidden());
    emit view->aboutToShow();
    EXPECT_EQ(toggleAlbums->text(), Text(IDS_SHOW_ALBUMS_PANE));
    toggleAlbums->trigger();
    EXPECT_FALSE(main->AlbumContainer().IsHidden());

    // One command closes both side columns and the activity pane, and Alt+S below opens all three
    // again. Checking them one by one catches a command that forgets one.
    ASSERT_TRUE(frame.OnCommand(ID_HIDE_ALL));
    EXPECT_TRUE(main->AlbumContainer().IsHidden());
    EXPECT_TRUE(main->ContactContainer().IsHidden());
    EXPECT_TRUE(frame.ActivityPane()->IsCollapsed());
    QTest::keyClick(frame.MainPane(), Qt::Key_S, Qt::AltModifier);
    EXPECT_FALSE(main->AlbumContainer().IsHidden());
    EXPECT_FALSE(main->ContactContainer().IsHidden());
    EXPECT_FALSE(frame.ActivityPane()->IsCollapsed());

    // Commands nobody handles stay disabled; the frame's own are enabled.
    EXPECT_FALSE(frame.IsCommandEnabled(ID_EDIT_COPY));
    EXPECT_TRUE(frame.IsCommandEnabled(ID_SIGN_IN));
    EXPECT_TRUE(frame.IsCommandEnabled(ID_TRAY_OPEN));
}

// The window's least size is the layout's, asked again whenever a column or
// the activity pane opens or closes: collapsed sides and a collapsed activity
// pane let it shrink further, and opening them makes room again.
TEST_F(VadroFrameTest, TheLeastWindowSizeFollowsTheCollapsedPanes)
{
    CVadroFrame& frame = MakeFrame();
    frame.showNormal();
    Pump();
    CLiveMainPane* const main = frame.LiveMainPane();
    ASSERT_NE(main, nullptr);
    QWidget& client = *frame.ClientArea();
    const int statusBar = frame.StatusBar()->height();
    // As a member drags the frame's corner once the panes have settled.
    const auto shrink = [&frame] {
        // Lets a change of the least size arrive before the window is made smaller. The size of
        // 100 by 100 is below any least size expected here, so the window stops at its limit and
        // the client area shows what that limit is.
        Pump();
        frame.resize(100, 100);
        Pump();
    };
    // Both sides at 200 at least, the workspace 200, the bars 12, margins 8.
    shrink();
    // Three columns of 200 make 600, two bars of 12 add 24, and a margin of 8 on each side adds
    // 16: 640 in all.
    EXPECT_EQ(client.width(), 640);
    EXPECT_EQ(client.height(), 336 + 115 + statusBar);

    ASSERT_TRUE(frame.OnCommand(ID_HIDE_ALL));
    shrink();
    // A closed side goes from 200 to a strip of 32 or less, saving at least 168. With both closed
    // the width must fall below 640 - 336 = 304.
    EXPECT_LT(client.width(), 640 - 2 * (200 - 32)) << "each side a strip";
    EXPECT_EQ(client.height(), 336 + 30 + statusBar);

    ASSERT_TRUE(frame.OnCommand(ID_SHOW_ALL));
    shrink();
    EXPECT_EQ(client.width(), 640);
    EXPECT_EQ(client.height(), 336 + 115 + statusBar);

    // A side closed by its own bar, which tells the main pane alone.
    (void)main->AlbumBar().Toggle(true);
    Pump();
    ASSERT_TRUE(main->AlbumContainer().IsHidden());
    shrink();
    // With one side closed the limit is 640 - 168 = 472.
    EXPECT_LT(client.width(), 640 - (200 - 32));
    (void)main->AlbumBar().Toggle(true);
    Pump();
    ASSERT_FALSE(main->AlbumContainer().IsHidden());
    shrink();
    EXPECT_EQ(client.width(), 640);
}

// A menu item with a status text shows it in the first status pane while it
// is highlighted, and the pane's own text is back once the item is left or
// the menu closes; the item carries the text as its tool tip too.
TEST_F(VadroFrameTest, AHighlightedMenuItemShowsItsStatusTextUntilItIsLeft)
{
    const std::string prompt = "Cleanup the database for size and speed.";
    CVadroFrame& frame = MakeFrame();
    frame.showNormal();
    Pump();
    frame.SetStatusPaneText(0, "Scanning folders");
    // Read back from the pane and not taken from the text set above, because the pane puts a blank
    // in front. The later checks compare with exactly what stood there.
    const std::string idle = frame.StatusPaneText(0).toStdString();
    const auto [tools, maintenance] = FindMenuItem(*frame.menuBar(), ID_DATABASE_MAINTENANCE);
    const auto [sameMenu, search] = FindMenuItem(*frame.menuBar(), ID_SEARCH);
    ASSERT_NE(maintenance, nullptr);
    // The highlight is moved between the two items inside one menu, so they have to share it.
    ASSERT_EQ(sameMenu, tools);
    EXPECT_EQ(maintenance->toolTip().toStdString(), prompt);
    EXPECT_TRUE(tools->toolTipsVisible());

    // The menu is really opened this time, because the last part of the test is about what happens
    // when it closes.
    frame.menuBar()->setActiveAction(tools->menuAction());
    Pump();
    ASSERT_TRUE(tools->isVisible());
    tools->setActiveAction(maintenance);
    EXPECT_EQ(frame.StatusPaneText(0).toStdString(), " " + prompt);
    tools->setActiveAction(search); // an item without a status text
    EXPECT_EQ(frame.StatusPaneText(0).toStdString(), idle);
    tools->setActiveAction(maintenance);
    EXPECT_EQ(frame.StatusPaneText(0).toStdString(), " " + prompt);
    // The item with the status text is still highlighted here, so the pane's own text can come
    // back only through the closing of the menu.
    tools->hide();
    Pump();
    EXPECT_EQ(frame.StatusPaneText(0).toStdString(), idle);
}

TEST_F(VadroFrameTest, CreationSetsUpTrayEventsAndAccessors)
{
    // The accessors are process-wide, so this also shows that no earlier test left its window
    // registered.
    EXPECT_EQ(GetMainFrame(), nullptr);
    EXPECT_EQ(GetLiveMainPane(), nullptr);
    QWidget* made = nullptr;
    ChatServices services;
    m_frame = std::make_unique<CVadroFrame>(GetUiTheme(), m_user, m_global, m_host, &m_tray, m_clock);
    // The factory and the services are handed over before Create, which builds the main pane with
    // them. The plain widget made here is what the accessor must return later.
    m_frame->SetMainPaneFactory([&made](QWidget* parent) { return made = new QWidget(parent); });
    m_frame->SetFrameServices(services);
    ASSERT_TRUE(m_frame->Create(false));
    EXPECT_EQ(GetMainFrame(), m_frame.get());
    EXPECT_EQ(GetLiveMainPane(), made);
    EXPECT_EQ(GetMainContainerPane(), nullptr) << "a main pane of another kind holds none";
    EXPECT_EQ(GetActivityPane(), m_frame->ActivityPane());
    EXPECT_TRUE(m_tray.shown);
    EXPECT_EQ(m_tray.tip, QStringLiteral("Project Tulk"));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Project Tulk"));
    // The fixture stored "someone" here, so the empty text shows that creating the window clears
    // an invitation left over from before.
    std::string sender;
    ASSERT_TRUE(m_global.GetStdString("InviteSenderUsername", sender));
    EXPECT_EQ(sender, "");
    EXPECT_TRUE(m_frame->isMaximized()) << "no stored placement";

    // The automatic sign-in runs once the window is up: offline, no
    // sign-in (AutoLogin off), then watched folders and transcoding.
    m_user.SetDWORD("AutoLogin", 0, true);
    // The option was changed after Create and is still obeyed, because the automatic sign-in waits
    // for the messages handled by this call.
    Pump();
    EXPECT_EQ(m_frame->StatusPaneText(CVadroFrame::kStateTextIndex), QStringLiteral(" You are offline"));
    // The whole list is compared, so a sign-in dialog slipped in between, or the two calls in the
    // other order, would fail.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"watch folders", "transcode"}));

    // A re-created task bar gets the icon again.
    m_tray.shown = false;
    m_frame->OnTaskbarCreated();
    EXPECT_TRUE(m_tray.shown);
    // One call came from Create and one from the message about the new task bar.
    EXPECT_EQ(m_tray.adds, 2);

    // Three chat windows close with the frame.
    std::vector<QPointer<QWidget>> chats;
    for (const char* guid : {"A", "B", "C"})
        chats.emplace_back(m_frame->Commands()->OpenChat(guid, false));
    // The three names differ, so each call opens a window of its own.
    EXPECT_EQ(m_frame->Commands()->Chats().Count(), 3u);
    m_user.SetDWORD("ShutdownWhileOnlineConfirm", 0, true);
    (void)m_frame->OnCommand(CVadroFrame::kExitCommand);
    // The window is gone but the object is still there, which is why it can be asked after the
    // exit and why other tests call Create on it again.
    EXPECT_FALSE(m_frame->Exists());
    EXPECT_EQ(m_frame->Commands()->Chats().Count(), 0u);
    // A QPointer becomes null when its widget is deleted, so this proves that the chat windows
    // were destroyed and not just hidden.
    for (const auto& chat : chats)
        EXPECT_TRUE(chat.isNull());
    EXPECT_FALSE(m_tray.shown);
    EXPECT_EQ(GetMainFrame(), nullptr);
    EXPECT_EQ(GetLiveMainPane(), nullptr);
}

// A peer's chat line that comes before the main window is made (the peer
// was told it arrived) waits for it, and shows in the contact's chat window
// once the window is there; someone writing meanwhile is not kept.
TEST_F(VadroFrameTest, ChatThatComesBeforeTheWindowShowsOnceItIsMade)
{
    // A session's settings, which chat windows belong to.
    SetServiceSettings(&m_global, &m_user);
    CNetworkApplication application;
    const CurrentInstance<INetworkApplication>::Scope applicationScope{application};
    m_user.SetDWORD("AutoLogin", 0, true);
    m_frame = std::make_unique<CVadroFrame>(GetUiTheme(), m_user, m_global, m_host, &m_tray, m_clock);
    CVadroFrame* const frame = m_frame.get();
    // The router and the bridge are tied to the frame object before its window exists, which is
    // the situation under test: lines can come in that early.
    const CChatRouter router(frame, [frame](const std::string& contactGuid, bool open) {
        return frame->ChatWindow(contactGuid, open);
    });
    const UiBridge bridge(router.Target());
    const std::string bob(32, 'B');
    bridge.PostChat(UiBridge::kChatMessage, bob, "first before the window");
    bridge.PostChat(UiBridge::kChatWriting, bob, {});
    bridge.PostChat(UiBridge::kChatMessage, bob, "second before the window");
    // Gives the posted lines a chance to be handled while there is no window, so they must be kept
    // by the program and not simply lie in the event queue.
    Pump();
    ASSERT_TRUE(frame->Create(false));
    QWidget* chat = nullptr;
    // The search does not open a chat itself, so the window found here was opened by the waiting
    // lines.
    ASSERT_TRUE(PumpUntil([&] { return (chat = frame->Commands()->FindChat(bob)) != nullptr; }));
    // The cast relies on the default frame services, which this test leaves in place; ChatServices
    // above makes plain widgets, for which it would be wrong.
    const QString shown = static_cast<CChatWnd*>(chat)->History().toPlainText();
    const qsizetype first = shown.indexOf(QStringLiteral("first before the window"));
    // A missing text gives -1, so this check has to hold before the comparison of the two
    // positions says anything about their order.
    EXPECT_GE(first, 0) << shown.toStdString();
    EXPECT_GT(shown.indexOf(QStringLiteral("second before the window")), first) << "in the order they came";
    // The frame and its chat windows go while the session's settings are still set; only then are
    // the settings taken away. TearDown later finds an empty pointer.
    m_frame.reset();
    SetServiceSettings(nullptr, nullptr);
}

TEST_F(VadroFrameTest, ConnectionDisplayFollowsTheSignInStates)
{
    CVadroFrame& frame = MakeFrame();
    struct Case {
        int state;
        const char* text;
        bool busy;
    };
    // The states are passed through in one window, so each case also has to undo the one before.
    // While state 1 or 2 lasts, the animation takes the place of the connection icon. The unknown
    // state 7 leaves just the blank that stands before each text.
    for (const Case& c : {Case {1, " Connecting...", true}, Case {2, " Signing in...", true},
                          Case {3, " You are online", false}, Case {0, " You are offline", false},
                          Case {7, " ", false}}) {
        frame.OnLoginStateChanged(c.state);
        EXPECT_EQ(frame.StatusPaneText(CVadroFrame::kStateTextIndex), QString::fromUtf8(c.text)) << c.state;
        EXPECT_EQ(frame.IsAnimationPlaying(), c.busy) << c.state;
        EXPECT_EQ(frame.ConnectionIcon()->isVisibleTo(frame.StatusBar()), !c.busy) << c.state;
    }

    // From another thread the text arrives as a message.
    std::thread([&frame] { frame.SetStatusPaneText(CVadroFrame::kViewTextIndex, "12 files"); }).join();
    // The thread has ended, so the text has been posted, but the pane changes only when this
    // thread handles its messages.
    EXPECT_EQ(frame.StatusPaneText(CVadroFrame::kViewTextIndex), QString());
    Pump();
    EXPECT_EQ(frame.StatusPaneText(CVadroFrame::kViewTextIndex), QStringLiteral(" 12 files"));
}

TEST_F(VadroFrameTest, OnlineTimersRunOnTheClockAndTimerTwoSurvivesGoingOffline)
{
    CVadroFrame& frame = MakeFrame();
    // The option is in seconds and the timers run in milliseconds: 120 becomes a period of
    // 120'000.
    m_user.SetDWORD("PingUpdateFrequency", 120, true);
    m_host.online = true;
    EV_NS_STATUS_CHANGE.Fire(true);
    // The event does not act at once; its effect is waited for by handling messages until the
    // first timer runs.
    ASSERT_TRUE(PumpUntil([&] { return frame.Timers().IsRunning(CVadroFrame::kPendingActionsTimer); }));
    // Timer 1 polls the pending actions at the member's own frequency. Timers 2 and 3, for idle
    // writers and the contacts' status, run at fixed periods of 30 seconds and 5 minutes.
    EXPECT_EQ(frame.Timers().Period(1), std::chrono::milliseconds(120'000));
    EXPECT_EQ(frame.Timers().Period(2), std::chrono::milliseconds(30'000));
    EXPECT_EQ(frame.Timers().Period(3), std::chrono::milliseconds(300'000));
    EXPECT_TRUE(frame.IsShowingOnlineIcon());
    EXPECT_EQ(frame.StatusPaneText(CVadroFrame::kStateTextIndex), QStringLiteral(" You are online"));
    // The status bar shows the contacts' on line picture, and later their off line one.
    const auto shows = [&frame](int icon) {
        // Both pictures are brought to the same pixel format first, as images in different formats
        // could not be relied on to compare equal.
        return frame.ConnectionIcon()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) ==
               LoadIconSized(icon, 16).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_TRUE(shows(6128));

    // A period that passes more than once while nobody looked counts once,
    // as a window timer's message does.
    const auto advance = [&](int ms) {
        // The timers' thread must already be waiting on the clock, or the jump would happen before
        // it has set its next due time and the expected call would come late or not at all.
        ASSERT_TRUE(m_clock.AwaitWaiters(1));
        m_clock.Advance(std::chrono::milliseconds(ms));
    };
    // At 30 seconds only timer 2 is due.
    advance(30'000);
    EXPECT_TRUE(PumpUntil([&] { return m_host.expiries == 1; }));
    // The clock is now at 120 seconds. Timer 1 is due for the first time; timer 2 has passed 60,
    // 90 and 120 but adds just one call, making two.
    advance(90'000);
    EXPECT_TRUE(PumpUntil([&] { return m_host.polls == 1 && m_host.expiries == 2; }));
    // The clock is now at 300 seconds. Timer 1 passed 240, timer 3 reached 300, and timer 2 passed
    // several periods that again count as one.
    advance(180'000);
    EXPECT_TRUE(PumpUntil([&] { return m_host.contactPolls == 1 && m_host.polls == 2 && m_host.expiries == 3; }));

    // Away (flag 0 while online): icon and text only, the periods go on.
    EV_NS_STATUS_CHANGE.Fire(false);
    Pump();
    EXPECT_EQ(frame.Timers().Period(1), std::chrono::milliseconds(120'000));
    EXPECT_TRUE(frame.Timers().IsRunning(3));

    // The event carries the same flag as for away; what makes the difference is that the host no
    // longer says it is online.
    m_host.online = false;
    EV_NS_STATUS_CHANGE.Fire(false);
    ASSERT_TRUE(PumpUntil([&] { return !frame.Timers().IsRunning(1); }));
    EXPECT_FALSE(frame.Timers().IsRunning(3));
    EXPECT_TRUE(frame.Timers().IsRunning(2));
    EXPECT_FALSE(frame.IsShowingOnlineIcon());
    EXPECT_TRUE(shows(6127));
    EXPECT_EQ(frame.StatusPaneText(CVadroFrame::kStateTextIndex), QStringLiteral(" You are offline"));
    // Five minutes would be enough for all three timers, so the unchanged counts of the other two
    // show that they are stopped.
    advance(300'000);
    EXPECT_TRUE(PumpUntil([&] { return m_host.expiries == 4; }));
    EXPECT_EQ(m_host.polls, 2);
    EXPECT_EQ(m_host.contactPolls, 1);

    // A frequency of 0 takes the default instead of polling without pause.
    m_user.SetDWORD("PingUpdateFrequency", 0, true);
    m_host.online = true;
    EV_NS_STATUS_CHANGE.Fire(true);
    ASSERT_TRUE(PumpUntil([&] { return frame.Timers().IsRunning(CVadroFrame::kPendingActionsTimer); }));
    EXPECT_EQ(frame.Timers().Period(1), std::chrono::milliseconds(600'000));
}

TEST_F(VadroFrameTest, CloseHidesToTheTrayWithTheBalloonOnTheFirstThreeCloses)
{
    CVadroFrame& frame = MakeFrame();
    // One round more than there are balloons: the counter goes 3, 2, 1, 0, and the fourth close
    // hides the window without a balloon.
    for (int i = 0; i < 4; ++i) {
        frame.show();
        // The close is refused because the window is hidden instead, so Qt reports false although
        // the window disappears.
        EXPECT_FALSE(frame.close());
        EXPECT_TRUE(frame.Exists());
        EXPECT_TRUE(frame.isHidden()) << i;
    }
    ASSERT_EQ(m_tray.balloons.size(), 3u);
    EXPECT_EQ(m_tray.balloons[0], QStringLiteral("Project Tulk is still running!|Double-click the Project Tulk logo "
                                                 "to restore the application.|10000"));
    EXPECT_EQ(Number("TrayBalloonViewsLeft"), 0u);
    EXPECT_EQ(frame.BalloonKind(), CVadroFrame::kPlainBalloon);

    // The double click, and the tray menu's first item, bring it back.
    m_tray.handlers.doubleClick();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_FALSE(m_host.Called("quit"));
}

TEST_F(VadroFrameTest, ExitWhileSharingAsksAndNoKeepsRunning)
{
    CVadroFrame& frame = MakeFrame();
    m_host.sharing = true;
    (void)frame.OnCommand(CVadroFrame::kExitCommand);
    // The host answers No unless told otherwise, so this exit stops at the question.
    EXPECT_TRUE(m_host.Called("confirm 6319 ShutdownWhileOnlineConfirm"));
    EXPECT_TRUE(frame.Exists());
    EXPECT_FALSE(frame.IsExitRequested()) << "cleared by the No";
    // A later close box hides again.
    frame.show();
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isHidden());
    EXPECT_TRUE(frame.Exists());

    // The question fits what is going on.
    m_host.calls.clear();
    // Sharing is still on, so the first exit meets both activities and asks 6543. With sharing
    // switched off before the second, transcoding alone asks 6545.
    m_host.transcoding = true;
    (void)frame.OnCommand(CVadroFrame::kExitCommand);
    m_host.sharing = false;
    (void)frame.OnCommand(CVadroFrame::kExitCommand);
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"confirm 6543 ShutdownWhileOnlineConfirm",
                                                      "confirm 6545 ShutdownWhileOnlineConfirm"}));

    // Yes signs out when online and closes for good.
    m_host.confirmAnswer = true;
    m_host.online = true;
    m_host.calls.clear();
    (void)frame.OnCommand(CVadroFrame::kExitCommand);
    // The order matters to the member's session: the question first, then the sign-out, and the
    // message loop ends last.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"confirm 6545 ShutdownWhileOnlineConfirm", "sign out",
                                                      "unsubscribe", "quit"}));
    EXPECT_FALSE(frame.Exists());
}

TEST_F(VadroFrameTest, ExitWithoutConfirmationSignsOutAndCloses)
{
    CVadroFrame& frame = MakeFrame();
    m_user.SetDWORD("ShutdownWhileOnlineConfirm", 0, true);
    m_host.sharing = true;
    m_host.online = true;
    (void)frame.OnCommand(CVadroFrame::kExitCommand);
    // The list was not cleared after the window was made, so it starts with the two lines from its
    // creation. No confirm line stands in it although sharing is on.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"watch folders", "transcode", "sign out", "unsubscribe", "quit"}));
    EXPECT_FALSE(frame.Exists());

    // The exit request of another process asks nothing either; switching
    // the user closes without ending the loop.
    ASSERT_TRUE(frame.Create(false));
    // The question is switched on again and would be answered No, so a closing that did ask would
    // leave the window standing and fail below.
    m_user.SetDWORD("ShutdownWhileOnlineConfirm", 1, true);
    m_host.calls.clear();
    frame.CloseForExit();
    // There is no sign-out line, because the sign-out above already put the host offline.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"unsubscribe", "quit"}));
    ASSERT_TRUE(frame.Create(false));
    m_host.calls.clear();
    // Close ends the window but leaves the message loop running, so "quit" must be missing from
    // the list.
    EXPECT_TRUE(frame.Close());
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"unsubscribe"}));
}

TEST_F(VadroFrameTest, WithoutANotificationAreaCloseEndsTheProgramAfterTheCloseRules)
{
    // Set before the window is made, since it asks the tray during creation whether it may start
    // hidden.
    m_tray.available = false;
    CVadroFrame& frame = MakeFrame(true);
    EXPECT_TRUE(frame.isMinimized()) << "\"/startup\" starts minimised";
    EXPECT_FALSE(frame.isHidden());
    // Nothing could bring a hidden window back: the close box asks as Exit
    // does, and a No keeps the window.
    frame.showNormal();
    m_host.sharing = true;
    m_host.online = true;
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.Exists());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(m_tray.balloons.empty());
    // Nothing was hidden, so no balloon was used up and the counter keeps its start value.
    EXPECT_EQ(Number("TrayBalloonViewsLeft"), 3u);
    m_host.confirmAnswer = true;
    m_host.calls.clear();
    (void)frame.close();
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"confirm 6319 ShutdownWhileOnlineConfirm", "sign out",
                                                      "unsubscribe", "quit"}));
    EXPECT_FALSE(frame.Exists());

    // With one, "/startup" keeps the window hidden.
    m_frame.reset();
    // The same request for a hidden start is repeated with the tray present, so the difference in
    // the result comes from the tray alone.
    m_tray.available = true;
    CVadroFrame& hidden = MakeFrame(true);
    EXPECT_TRUE(hidden.isHidden());
    EXPECT_TRUE(m_tray.shown);
}

TEST_F(VadroFrameTest, SuspendAndSessionEndSignOutFirst)
{
    CVadroFrame& frame = MakeFrame();
    frame.OnSuspend();
    EXPECT_FALSE(m_host.Called("sign out")) << "nothing while signed out";
    m_host.online = true;
    // Suspending signs out without a question: the host would have answered No, and no question is
    // needed for the line to appear.
    frame.OnSuspend();
    EXPECT_TRUE(m_host.Called("sign out"));

    m_host.calls.clear();
    // The sign-out a moment ago set this to false, so it has to be set again for the end of the
    // session to have something to sign out of.
    m_host.online = true;
    m_host.sharing = true;
    // A No holds back the end of the session and also the sign-out. With a Yes the sign-out
    // happens before the call returns.
    EXPECT_FALSE(frame.OnQueryEndSession()) << "the user said no";
    EXPECT_FALSE(m_host.Called("sign out"));
    m_host.confirmAnswer = true;
    EXPECT_TRUE(frame.OnQueryEndSession());
    EXPECT_TRUE(m_host.Called("sign out"));
}

TEST_F(VadroFrameTest, SignInAsksForTheAccountUnlessAutomaticWithASavedPassword)
{
    CVadroFrame& frame = MakeFrame();
    // No saved password: the dialog; cancelled, nothing starts.
    EXPECT_EQ(frame.SignIn(true, false), 0);
    EXPECT_TRUE(m_host.Called("sign-in dialog"));
    EXPECT_FALSE(frame.IsSignInInProgress());

    // Another account: the user is switched.
    m_host.signInAnswer = CVadroFrame::kOtherAccount;
    // The call reports 0, as for a cancelled dialog, so the result does not tell the two apart.
    // The request to switch and the two flags set for closing do.
    EXPECT_EQ(frame.SignIn(true, false), 0);
    EXPECT_TRUE(m_host.Called("switch user"));
    EXPECT_TRUE(frame.IsExitRequested());
    EXPECT_TRUE(frame.IsForceClose());

    // The sign-in dialog up already: nothing, and 1.
    m_host.calls.clear();
    m_host.signInAnswer = IDCANCEL;
    {
        // Shown without being run, so the test goes on while the dialog stays up. The block ends
        // it again before the next case.
        CClientLoginDlg signIn(m_user, &frame);
        signIn.setWindowModality(Qt::ApplicationModal);
        signIn.show();
        EXPECT_EQ(frame.SignIn(true, false), 1);
        EXPECT_TRUE(m_host.calls.empty());
    }
    // Any other dialog in front, as the inbox offering the sign-in is: the
    // sign-in goes ahead and asks for the account.
    QDialog inbox(&frame);
    inbox.setWindowModality(Qt::ApplicationModal);
    inbox.show();
    // Makes sure that a modal dialog is in front; without that the sign-in below would prove
    // nothing about it.
    ASSERT_EQ(QApplication::activeModalWidget(), &inbox);
    EXPECT_EQ(frame.SignIn(true, false), 0);
    EXPECT_TRUE(m_host.Called("sign-in dialog"));
}

TEST_F(VadroFrameTest, NetworkEventsSignInOutAndShowTheServersText)
{
    CVadroFrame& frame = MakeFrame();
    // "UI_GO_ONLINE" and a lost session (code 1000) start a sign-in, which
    // asks for the account here: no password is saved.
    EV_UI_GO_ONLINE.Fire(true);
    ASSERT_TRUE(PumpUntil([&] { return m_host.Called("sign-in dialog"); }));
    // Cleared so that the second wait cannot be satisfied by the dialog the first event opened.
    m_host.calls.clear();
    const std::string text = "The server is going down";
    EV_CO_SERVER_MESSAGE_FAIL.Fire(1000, std::string());
    ASSERT_TRUE(PumpUntil([&] { return m_host.Called("sign-in dialog"); }));

    // Any other code shows its text over a window of the program; not over
    // a dialog, not while the program is in the background, and never an
    // empty one.
    m_host.calls.clear();
    // A window becomes active through messages, not within the call, so the helper waits for it
    // and reports whether it came about.
    const auto activate = [](QWidget& window) {
        window.activateWindow();
        return PumpUntil([&window] { return QApplication::activeWindow() == &window; });
    };
    {
        QDialog dialog(&frame);
        dialog.show();
        ASSERT_TRUE(activate(dialog));
        EV_CO_SERVER_MESSAGE_FAIL.Fire(5, text);
        EV_UI_GO_OFFLINE.Fire(); // signed out already: nothing
        Pump();
        // The list stays empty for two reasons: the server's text is held back by the dialog, and
        // going offline has nothing to do as the host is signed out.
        EXPECT_TRUE(m_host.calls.empty());
    }
    frame.hide();
    // With the dialog gone and the frame hidden no window of the program is active, which is what
    // counts as the background here.
    ASSERT_TRUE(PumpUntil([] { return QApplication::activeWindow() == nullptr; }));
    EV_CO_SERVER_MESSAGE_FAIL.Fire(5, text);
    Pump();
    EXPECT_TRUE(m_host.calls.empty()) << "in the background";
    frame.show();
    ASSERT_TRUE(activate(frame));
    EV_CO_SERVER_MESSAGE_FAIL.Fire(5, std::string());
    Pump();
    EXPECT_TRUE(m_host.calls.empty()) << "an empty notice";
    // The same code and text that were passed over above are shown now, so the silence came from
    // the conditions and not from an event that never arrived.
    EV_CO_SERVER_MESSAGE_FAIL.Fire(5, text);
    ASSERT_TRUE(PumpUntil([&] { return m_host.Called("text The server is going down"); }));

    m_host.online = true;
    EV_UI_GO_OFFLINE.Fire();
    ASSERT_TRUE(PumpUntil([&] { return m_host.Called("sign out"); }));
    EXPECT_TRUE(frame.Exists());
}

TEST(WindowPlacementTest, FortyFourBytesLittleEndianFieldByField)
{
    CWindowPlacement placement;
    placement.flags = 2;
    placement.showCmd = CWindowPlacement::kShowMaximized;
    placement.minPosition = {-1, -1};
    placement.maxPosition = {-8, -8};
    placement.normal = QRect(100, 50, 800, 600);
    const auto bytes = placement.ToBytes();
    // The rectangle is written as left, top, right and bottom, not as a size. Right is 100 + 800 =
    // 900, or 0x0384, and bottom is 50 + 600 = 650, or 0x028A, each with the low byte first. The
    // first field is the length of the whole record, 44.
    const std::array<std::uint8_t, 44> expected {
        44, 0, 0, 0,  2, 0, 0, 0,  3, 0, 0, 0,  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xF8, 0xFF, 0xFF, 0xFF, 0xF8, 0xFF, 0xFF, 0xFF, 100, 0, 0, 0, 50, 0, 0, 0,
        0x84, 0x03, 0, 0, 0x8A, 0x02, 0, 0};
    EXPECT_EQ(bytes, expected);
    const auto back = CWindowPlacement::FromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->showCmd, CWindowPlacement::kShowMaximized);
    EXPECT_EQ(back->maxPosition, QPoint(-8, -8));
    EXPECT_EQ(back->normal, QRect(100, 50, 800, 600));

    // Wrong sizes, a wrong length field or an empty rectangle are refused.
    EXPECT_FALSE(CWindowPlacement::FromBytes(bytes.data(), 43));
    auto bad = bytes;
    // The first byte belongs to the length field, so the record now claims 40 bytes although 44
    // are passed.
    bad[0] = 40;
    EXPECT_FALSE(CWindowPlacement::FromBytes(bad.data(), bad.size()));
    bad = bytes;
    // Three numbers of 4 bytes and two points of 8 take 28 bytes; left and top follow at 28 and
    // 32, right at 36. Both low bytes are changed because 900 uses two, and 100 equals left, so
    // the width becomes 0.
    bad[36] = 100; // right == left
    bad[37] = 0;
    EXPECT_FALSE(CWindowPlacement::FromBytes(bad.data(), bad.size()));
}

TEST(WindowPlacementTest, ClampsOntoTheScreenItOverlapsMost)
{
    // Two screens side by side with different heights: the first ends at x 1920 and y 1080, the
    // second at x 3200 and y 1024.
    const std::vector<QRect> screens {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        QRect stored;
        QRect clamped;
    };
    // The second row touches no screen and goes to the first: 1920 - 800 = 1120 and 1080 - 600 =
    // 480. The third lies on the second screen: 3200 - 800 = 2400 and 1024 - 600 = 424. The fourth
    // covers both, the first with more area, and is cut to its size. The last has 120 of its width
    // on the first screen and 280 on the second, so it moves to x 1920.
    for (const Case& c : {Case {QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
                          Case {QRect(5000, 4000, 800, 600), QRect(1120, 480, 800, 600)},
                          Case {QRect(3000, 900, 800, 600), QRect(2400, 424, 800, 600)},
                          Case {QRect(-300, -50, 4000, 3000), QRect(0, 0, 1920, 1080)},
                          Case {QRect(1800, 10, 400, 300), QRect(1920, 10, 400, 300)}}) {
        CWindowPlacement placement;
        placement.normal = c.stored;
        placement.ClampToScreens(screens);
        EXPECT_EQ(placement.normal, c.clamped) << c.stored.x() << "," << c.stored.y();
    }
    CWindowPlacement untouched;
    untouched.normal = QRect(5000, 5000, 10, 10);
    // With no screens there is nothing to clamp to, and the rectangle must stay as it is.
    untouched.ClampToScreens({});
    EXPECT_EQ(untouched.normal, QRect(5000, 5000, 10, 10));
}

TEST_F(VadroFrameTest, WindowPositionIsStoredOnCloseAndRestoredOnAScreen)
{
    // Above the three columns' least size.
    CVadroFrame& frame = MakeFrame();
    frame.showNormal();
    frame.setGeometry(QRect(40, 30, 700, 560));
    Pump();
    ASSERT_TRUE(frame.Close());
    std::uint32_t size = 0;
    // Closing writes the placement. The size is asked for before the bytes are read, so a record
    // of another length fails here and does not end up cut short in the array.
    ASSERT_TRUE(m_user.GetBinarySize("WindowPosition", size));
    ASSERT_EQ(size, 44u);
    std::array<std::uint8_t, 44> bytes {};
    ASSERT_TRUE(m_user.GetBinary("WindowPosition", bytes.data(), 44));
    const auto stored = CWindowPlacement::FromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->showCmd, CWindowPlacement::kShowNormal);
    EXPECT_EQ(stored->normal, QRect(40, 30, 700, 560));

    // The same object makes a new window, which has to read the position back from the settings as
    // there is no other hand-over.
    ASSERT_TRUE(frame.Create(false));
    EXPECT_FALSE(frame.isMaximized());
    EXPECT_EQ(frame.geometry(), QRect(40, 30, 700, 560));
    ASSERT_TRUE(frame.Close());

    // A placement off every screen comes back on one.
    CWindowPlacement away = *stored;
    // The size is kept and just the position is moved far away, so the result tests the return to
    // a screen and not a change of size.
    away.normal = QRect(20000, 15000, 700, 560);
    const auto awayBytes = away.ToBytes();
    m_user.SetBinary("WindowPosition", awayBytes.data(), 44, true);
    ASSERT_TRUE(frame.Create(false));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(frame.geometry())) << frame.geometry().x() << "," << frame.geometry().y();

    // Also a window that was never shown stores its placement.
    ASSERT_TRUE(frame.Close());
    // A length of 0 empties the stored value. The 44 bytes read at the end must therefore come
    // from the hidden window's own close.
    m_user.SetBinary("WindowPosition", bytes.data(), 0, true);
    m_frame.reset();
    MakeFrame(true);
    ASSERT_TRUE(m_frame->Close());
    ASSERT_TRUE(m_user.GetBinarySize("WindowPosition", size));
    EXPECT_EQ(size, 44u);
    ASSERT_TRUE(m_user.GetBinary("WindowPosition", bytes.data(), 44));
    const auto hidden = CWindowPlacement::FromBytes(bytes.data(), 44);
    ASSERT_TRUE(hidden);
    // The window was closed without having been visible, and its record says so instead of
    // claiming a normal window.
    EXPECT_EQ(hidden->showCmd, CWindowPlacement::kHide);
}

TEST(FrameTimersTest, PeriodsRestartWhenStartedAgain)
{
    FakeClock clock;
    std::mutex mutex;
    std::vector<int> due;
    // The due numbers are handed over on another thread than the test's, so both this callback and
    // the reader below take the lock.
    CFrameTimers timers(clock, [&](int id) {
        const std::lock_guard lock(mutex);
        due.push_back(id);
    });
    const auto seen = [&] {
        const std::lock_guard lock(mutex);
        return due;
    };
    timers.Start(7, std::chrono::milliseconds(1000));
    ASSERT_TRUE(clock.AwaitWaiters(1));
    clock.Advance(std::chrono::milliseconds(600));
    timers.Start(7, std::chrono::milliseconds(1000)); // again: a new full period
    // Waits until the timer's thread sleeps towards the new due time of 1600. Advancing earlier
    // could still meet a thread that waits for the old one at 1000.
    ASSERT_TRUE(clock.AwaitWaitersAt(clock.Now() + std::chrono::milliseconds(1000), 1));
    // The clock goes to 1200, past the first due time of 1000 but short of the new one, so nothing
    // may have come yet. The next 400 reach 1600.
    clock.Advance(std::chrono::milliseconds(600));
    EXPECT_TRUE(seen().empty());
    clock.Advance(std::chrono::milliseconds(400));
    EXPECT_TRUE(WaitFor([&] { return seen() == std::vector<int>{7}; }));
    timers.Stop(7);
    EXPECT_FALSE(timers.IsRunning(7));
    // Five periods pass after the stop and the list must still hold the single entry.
    clock.Advance(std::chrono::milliseconds(5000));
    EXPECT_EQ(seen(), std::vector<int>{7});
}

TEST_F(VadroFrameTest, TheInboxIndicatorShowsTheUnreadCountInTheContactPanesHeader)
{
    MakeFrame();
    CContactPane* const pane = GetContactPane();
    ASSERT_NE(pane, nullptr);
    const CHeaderInfoCtrl& header = pane->InboxHeader();
    EXPECT_EQ(header.Title(), "Inbox");
    EXPECT_EQ(header.LinkText(), "No unread items");
    ASSERT_FALSE(header.Icon().isNull());
    // Kept as an image for two later comparisons: the icon must differ while there are unread
    // items and be the same again at 0.
    const QImage noneIcon = header.Icon().toImage();

    CAppInboxIndicator indicator(GetUiTheme(), m_user);
    // As a notice on a network thread asks for it.
    std::thread([&indicator] { indicator.ShowUnreadCount(3); }).join();
    // The count was asked for from a thread that has ended, but the header belongs to this one and
    // changes while messages are handled.
    EXPECT_TRUE(PumpUntil([&header] { return header.LinkText() == "3 Unread"; }));
    ASSERT_FALSE(header.Icon().isNull());
    EXPECT_NE(header.Icon().toImage(), noneIcon) << "the unread icon";
    indicator.ShowUnreadCount(0);
    EXPECT_TRUE(PumpUntil([&header] { return header.LinkText() == "No unread items"; }));
    EXPECT_EQ(header.Icon().toImage(), noneIcon);
}

// Stands in for the member at each dialog the album commands open: which
// dialog it was, over which frame, and the answer given.
class DialogRecorder : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        // Adding and editing share one dialog class, so the session inside decides which of the
        // two words is noted. A dialog of a kind not listed is noted by its type name, which makes
        // a failed comparison tell what opened. No dialog is run, so the test is not held up.
        auto* const edit = dynamic_cast<CAddEditAlbumDlg*>(&dialog);
        opened.push_back(edit ? (edit->Session().IsEdit() ? "edit" : "add")
                         : dynamic_cast<const CAlbumPermitDlg*>(&dialog)      ? "permits"
                         : dynamic_cast<const CWatermarkAlbumSetDlg*>(&dialog) ? "watermark"
                         : dynamic_cast<const CPluginPropertiesDlg*>(&dialog)  ? "plugins"
                         : dynamic_cast<const CConfirmLoginDlg*>(&dialog)      ? "sign-in"
                         : dynamic_cast<const CNewInboxDlg*>(&dialog)          ? "inbox"
                                                                                : typeid(dialog).name());
        parents.push_back(dialog.parentWidget());
        return answer;
    }
    int answer = IDOK;
    std::vector<std::string> opened;
    std::vector<QWidget*> parents;
};

TEST_F(VadroFrameTest, TheInboxHeadersLinkOpensTheInboxOverTheContactPane)
{
    MakeFrame();
    CContactPane* const pane = GetContactPane();
    ASSERT_NE(pane, nullptr);
    DialogRecorder dialogs;
    // The runner serves for as long as this scope lives. It refers to the recorder, which is
    // declared before it and so is destroyed after it.
    const CurrentInstance<IModalRunner>::Scope dialogScope{dialogs};
    // Sends the link's signal directly and so tests the connection behind it; the tests with
    // PressLink go through the mouse.
    emit pane->InboxHeader().LinkClicked(CContactPane::kInboxHeaderId);
    EXPECT_EQ(dialogs.opened, std::vector<std::string>{"inbox"});
    EXPECT_EQ(dialogs.parents, std::vector<QWidget*>{pane});
}

// A press on a header's link, as a person gives it: the link's work is
// done, and the press ends there.
void PressLink(const CHeaderInfoCtrl& header)
{
    // The link's rectangle is in screen coordinates, while the click needs a point inside the
    // header.
    const QPoint at = header.mapFromGlobal(header.GetLinkRect().center());
    QTest::mouseClick(const_cast<CHeaderInfoCtrl*>(&header), Qt::LeftButton, Qt::NoModifier, at);
}

// The member signs out and in through the File menu, signs in through the
// presence menu of the contact pane's status link, and opens the inbox by
// its link: the contact pane stays open throughout. A click on its title
// leaves it open too; a click on the collapsed strip still opens it.
TEST_F(VadroFrameTest, TheContactPaneStaysOpenThroughSignOutSignInAndTheInbox)
{
    CVadroFrame& frame = MakeFrame();
    frame.showNormal();
    frame.resize(1000, 700);
    (void)frame.grab(); // the headers' links are where they were drawn
    CLiveMainPane& main = *frame.LiveMainPane();
    CContactPane& pane = *GetContactPane();
    // The column and its bar each keep a state of their own, so the pane counts as open only when
    // both agree.
    const auto shown = [&main] { return !main.ContactContainer().IsHidden() && !main.ContactBar().IsCollapsed(); };
    ASSERT_TRUE(shown());

    m_host.online = true;
    m_host.calls.clear();
    ASSERT_TRUE(frame.OnCommand(ID_SIGN_OUT));
    ASSERT_TRUE(frame.OnCommand(ID_SIGN_IN));
    // Going by the File menu, both commands have acted by the time they return, so the list can be
    // compared without handling messages first.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"sign out", "sign-in dialog"}));
    EXPECT_TRUE(shown());

    // Signed out, the status link's presence menu, right below the link,
    // offers "Online", which signs in.
    m_host.calls.clear();
    QPoint menuAt;
    // Takes the place of the menu's own loop, which would wait for a person. It notes where the
    // menu would open and returns the enabled "Online" item, or null as if nothing were chosen.
    // The runner before it is kept and put back after the press.
    const PopupMenuRunner previous = SetPopupMenuRunner([&menuAt](QMenu& popup, QPoint topLeft) -> QAction* {
        menuAt = topLeft;
        for (QAction* const item : popup.actions())
            if (item->data().toInt() == CContactPresence::kOnline && item->isEnabled())
                return item;
        return nullptr;
    });
    PressLink(pane.StatusHeader());
    (void)SetPopupMenuRunner(previous);
    const QRect link = pane.StatusHeader().GetLinkRect();
    ASSERT_FALSE(link.isEmpty());
    // Written as top plus height because QRect::bottom is one pixel less, which would place the
    // menu over the link's last row.
    EXPECT_EQ(menuAt, QPoint(link.left(), link.top() + link.height()));
    // The choice in the menu starts the sign-in by a message, so it is waited for here.
    EXPECT_TRUE(PumpUntil([&] { return m_host.Called("sign-in dialog"); }));
    EXPECT_TRUE(shown());

    DialogRecorder dialogs;
    const CurrentInstance<IModalRunner>::Scope dialogScope{dialogs};
    PressLink(pane.InboxHeader());
    EXPECT_EQ(dialogs.opened, std::vector<std::string>{"inbox"});
    EXPECT_TRUE(shown());
    QTest::mouseClick(&pane.StatusHeader(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(shown());

    ASSERT_TRUE(frame.OnCommand(ID_TOGGLE_CONTACT_PANE));
    ASSERT_TRUE(main.ContactContainer().IsHidden());
    // A point near the left edge, so that it falls on the narrow strip left of the closed column.
    QTest::mouseClick(&main.ContactContainer(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 40));
    EXPECT_TRUE(shown());
}

// Signed out, "Find and Add Contacts..." and "Manage Groups..." of the
// contact pane's menus offer the sign-in first; refused, neither dialog opens.
TEST_F(VadroFrameTest, TheContactPanesFindAndGroupCommandsOfferTheSignInFirst)
{
    CVadroFrame& frame = MakeFrame();
    frame.showNormal();
    frame.resize(1000, 700);
    CContactPane& pane = *GetContactPane();
    CVadroTreeCtrl& tree = pane.Tree();
    DialogRecorder dialogs;
    // Cancelling stands for the member refusing the sign-in.
    dialogs.answer = IDCANCEL;
    const CurrentInstance<IModalRunner>::Scope dialogScope{dialogs};
    // Each command is found in the menu of its own root row, so the row that gets the right click
    // goes together with the item to choose.
    const std::pair<CContactTreeModel::Root, int> choices[] = {{CContactTreeModel::kOnline, CContactPane::kFindAndAdd},
                                                               {CContactTreeModel::kGroups, CContactPane::kManageGroups}};
    for (const auto& [root, command] : choices) {
        QTreeWidgetItem* const row = pane.RowOf(pane.Model().RootItem(root));
        ASSERT_NE(row, nullptr);
        const PopupMenuRunner previous = SetPopupMenuRunner([command](QMenu& popup, QPoint) -> QAction* {
            for (QAction* const item : popup.actions())
                if (item->data().toInt() == command)
                    return item;
            return nullptr;
        });
        const QPoint at = tree.visualItemRect(row).center();
        // The event is made by hand and sent to the viewport, with the position both in the
        // viewport and on the screen, as a right click would carry it.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
        (void)QCoreApplication::sendEvent(tree.viewport(), &click);
        (void)SetPopupMenuRunner(previous);
    }
    EXPECT_EQ(dialogs.opened, (std::vector<std::string>{"sign-in", "sign-in"}));
}

TEST_F(VadroFrameTest, TheAlbumPanesCommandsReachTheirDialogsOverTheFrame)
{
    CVadroFrame& frame = MakeFrame();
    CFrameContainerHost host(frame);
    CFrameAlbumCommands commands(frame, host);
    DialogRecorder dialogs;
    const CurrentInstance<IModalRunner>::Scope dialogScope{dialogs};
    std::vector<std::string> messages;
    // Catches message boxes for the whole test, so that one opening would neither stop the run nor
    // go unnoticed in the last check.
    const MessageDlgRunner previous = SetMessageDlgRunner([&messages](CMessageDlg&) { messages.emplace_back("told"); });
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(std::string(32, 'A'));

    EXPECT_TRUE(commands.AddSubAlbum(album));
    EXPECT_TRUE(commands.EditAlbum(album, std::string(32, 'B')));
    EXPECT_TRUE(commands.EditAlbumAccess(album));
    // The answer also decides the result: with IDOK the commands above report true, and with a
    // cancel this one reports false.
    dialogs.answer = IDCANCEL;
    EXPECT_FALSE(commands.SetAlbumWatermark(album.AlbumGUID.GetValue())) << "the member cancelled";
    EXPECT_EQ(dialogs.opened, (std::vector<std::string>{"add", "edit", "permits", "watermark"}));

    // A watermark set while a picture is on show: the picture is read again.
    const std::string file(32, 'F');
    const std::unique_ptr<CSelfManagedCollection> files{CSelfManagedCollection::Create("FramePictures")};
    auto* const item = new CLiveThumbObject(file.c_str());
    auto record = std::make_unique<CT_FileInfo>();
    record->FileGUID.SetValue(file);
    record->ContentTypeFlag.SetValue("0001");
    item->SetFileRecord(record.release()); // the object owns it
    // The number given here is how the picture is opened below and how the test later sees that
    // the same item is still current.
    const int itemId = files->AddObject(item);
    CMainContainerPane& container = *frame.ContainerPane();
    container.ShowCollection(files.get(), true);
    container.OpenItem(itemId, true, true);
    ASSERT_EQ(container.GetViewMode(), ViewPicture);
    CImageViewer& viewer = *container.GetImageViewer();
    ArgList report;
    auto picture = std::make_shared<Bitmap32>();
    ASSERT_TRUE(picture->Create(40, 30));
    // Builds the report a finished retrieval would send, with a picture of 40 by 30 for this file,
    // so that the viewer has something on show without any loading.
    ImageRetrievalReport::Make(report, ImageRetrievalReport::Started, picture, 40, 30, file);
    viewer.GetResultEvent()->Fire(report);
    QApplication::processEvents();
    // The picture has to be there first, otherwise its absence after the watermark command would
    // say nothing.
    ASSERT_NE(viewer.GetNormalView().GetBitmap(), nullptr);
    dialogs.answer = IDOK;
    EXPECT_TRUE(commands.SetAlbumWatermark(album.AlbumGUID.GetValue()));
    // The old bitmap is dropped while the item stays the current one, which is the state of a
    // picture that has been requested again.
    EXPECT_EQ(viewer.GetNormalView().GetBitmap(), nullptr) << "asked for again";
    EXPECT_EQ(viewer.GetCurrentItemId(), itemId);
    // The pane lets go of the collection while it still exists; the collection is a local and ends
    // before the fixture's window does.
    container.ShowCollection(nullptr, true);
    // Checks each dialog opened so far, so a command added above is covered without a line of its
    // own.
    for (QWidget* parent : dialogs.parents)
        EXPECT_EQ(parent, &frame);

    ASSERT_NE(frame.ContainerPane(), nullptr);
    EXPECT_EQ(commands.MainContainer(), frame.ContainerPane());
    commands.ClearView();
    EXPECT_EQ(frame.ContainerPane()->GetViewMode(), ViewHtml) << "the start page";

    // The quick share goes through the frame's services: offline, it offers
    // the sign-in first.
    commands.QuickShare(album.AlbumGUID.GetValue());
    EXPECT_EQ(dialogs.opened.back(), "sign-in");
    EXPECT_EQ(dialogs.parents.back(), &frame);

    // A dropped file the profile does not know is passed over in silence.
    commands.DownloadFiles({std::string(32, 'C')});
    EXPECT_TRUE(messages.empty());
    (void)SetMessageDlgRunner(previous);
}

// The member at the folder chooser: picks the folder, or cancels.
class FolderPicker : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        auto* const chooser = dynamic_cast<CShellBrowseDlg*>(&dialog);
        // Another kind of dialog is treated as cancelled, and the empty start folder then makes
        // the test fail instead of hanging.
        if (!chooser)
            return IDCANCEL;
        // The chooser is not run, so its set-up is called by hand. The start folder is read before
        // anything is picked.
        chooser->InitDialog();
        started = chooser->GetPathStd();
        parent = chooser->parentWidget();
        if (pick.empty())
            return IDCANCEL;
        // Goes through the tree and the OK command as a member would, so it is the dialog that
        // stores the folder. What it returns is the dialog's own result, not a fixed answer.
        EXPECT_TRUE(chooser->Tree()->SelectPath(QString::fromStdString(pick)));
        EXPECT_TRUE(chooser->OnCommand(IDOK));
        return chooser->result();
    }
    std::string pick;
    std::string started;
    QWidget* parent = nullptr;
};

// "Recent Downloads": the chooser opens at "DownloadDirectory" and writes the
// folder picked; the opener is handed that folder (made when missing), and
// nothing but a folder.
TEST_F(VadroFrameTest, TheDownloadFolderIsChosenAndHandedToTheDesktopsOpener)
{
    // Both options have to be known to the settings before the chooser can read and write them;
    // the fixture does not register them.
    m_user.RegisterString("DownloadDirectory", "Paths", "", false);
    m_user.RegisterString(CShellBrowseDlg::kLastFolderOption, "Application", "", false);
    const std::filesystem::path first = m_home.path() / "Downloads";
    const std::filesystem::path chosen = m_home.path() / "Pictures" / "From friends";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(chosen);
    m_user.SetString("DownloadDirectory", first.string(), true);
    // The album commands look up the member's settings through the services, so these are set
    // before the window and the commands are made.
    SetServiceSettings(&m_global, &m_user);
    CNetworkApplication application;
    const CurrentInstance<INetworkApplication>::Scope applicationScope{application};
    CVadroFrame& frame = MakeFrame();
    CFrameContainerHost host(frame);
    CFrameAlbumCommands commands(frame, host);
    FolderPicker member;
    const CurrentInstance<IModalRunner>::Scope memberScope{member};
    std::vector<std::string> opened;
    const DocumentOpener previous = SetDocumentOpener([&opened](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    const auto folder = [this] {
        std::string value;
        (void)m_user.GetStdString("DownloadDirectory", value);
        return value;
    };

    commands.ChooseDownloadDirectory();
    EXPECT_EQ(member.started, first.string());
    EXPECT_EQ(member.parent, &frame);
    EXPECT_EQ(folder(), first.string()) << "cancelled";
    member.pick = chosen.string();
    commands.ChooseDownloadDirectory();
    EXPECT_EQ(folder(), chosen.string());

    commands.OpenDownloadDirectory();
    // This removes a folder only while it is empty, as it is here. The next call finds it missing
    // and has to make it again before handing it over.
    std::filesystem::remove(chosen);
    commands.OpenDownloadDirectory();
    EXPECT_EQ(opened, (std::vector<std::string>{chosen.string(), chosen.string()}));
    EXPECT_TRUE(std::filesystem::is_directory(chosen)) << "made again";
    std::filesystem::remove(chosen);
    // The stream is a temporary and is closed at the end of the statement, so the file is complete
    // before the command looks at the path.
    std::ofstream(chosen) << "a file where the folder was";
    commands.OpenDownloadDirectory();
    // Still two, from the two calls before: with a file in the way the opener is not called at
    // all.
    EXPECT_EQ(opened.size(), 2U) << "a file is no folder";

    (void)SetDocumentOpener(previous);
    // The window goes first, while the session's settings it was made with are still in place.
    m_frame.reset();
    SetServiceSettings(nullptr, nullptr);
}

// The program's frame over the program's services: the Tools menu's
// plug-in command is there once a plug-in is loaded, and opens Plugin
// Settings over the frame.
TEST_F(VadroFrameTest, ThePluginsCommandOpensPluginSettingsOverTheFrame)
{
    FakeAppPrompt prompt;
    NullAppServices appServices;
    CVadroApp app(prompt, appServices);
    CRelayConnectionStatus connections(appServices);
    CDefaultFrameServices services(GetUiTheme(), connections, &app);
    PluginManager& plugins = GetPluginManager();
    // The manager is shared by the whole process, so plug-ins loaded earlier are removed for the
    // first half of the test, and the one loaded here is removed at the end.
    plugins.UnloadAll();
    {
        // A frame of its own inside a block, so that it is gone before the plug-ins are unloaded
        // and before the services it was given end.
        CVadroFrame frame(GetUiTheme(), m_user, m_global, m_host, &m_tray, m_clock);
        frame.SetFrameServices(services);
        ASSERT_TRUE(frame.Create(false));
        Pump();
        DialogRecorder dialogs;
        const CurrentInstance<IModalRunner>::Scope dialogScope{dialogs};
        const auto [tools, command] = FindMenuItem(*frame.menuBar(), ID_PLUGINS);
        ASSERT_NE(command, nullptr);
        emit tools->aboutToShow();
        EXPECT_FALSE(command->isEnabled()) << "no plug-in";

        // One plug-in is loaded from the build folder. The menu learns of it when it is about to
        // show again, hence the signal a second time.
        ASSERT_EQ(plugins.Load(BuildPath("DARKROOM")), 1);
        emit tools->aboutToShow();
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        EXPECT_EQ(dialogs.opened, std::vector<std::string>{"plugins"});
        EXPECT_EQ(dialogs.parents, std::vector<QWidget*>{&frame});
        EXPECT_TRUE(services.MissingAsked().empty());
    }
    plugins.UnloadAll();
}

// The session's search as the frame's windows reach it: what they asked
// for, as lines.
class RecordingSearch : public ISearchService {
public:
    int StorePublicSearchResults(const std::string&, const csm::PublicSearchResponse&) override { return 0; }
    void StartSearch(bool, const std::string& text) override { calls.push_back("search " + text); }
    void StartVuvuRarevSearch(CLiveThumbObject& picture) override
    {
        // The picture's key goes into the line, so a test sees which file was searched for and not
        // just that a search began.
        calls.push_back(std::string("find alike ") + picture.GetKey().c_str());
    }
    bool RemoveSearchAlbum(int id) override
    {
        calls.push_back("remove " + std::to_string(id));
        return true;
    }
    void ClearSearchResults() override { calls.emplace_back("clear"); }
    void RemoveFromSearchResults(const std::string& file) override { calls.push_back("unlist " + file); }
    void AnnouncePublicFiles() override {}
    void IndexPublicFiles() override {}
    void AnnounceNewPublicFiles() override {}
    void FinishPublicAnnouncement() override {}

    std::vector<std::string> calls;
};

// The workspace's find-alike button starts the search on the one selected
// file of the thumbnail view; two selected start nothing.
TEST_F(VadroFrameTest, TheFindAlikeButtonSearchesForTheSelectedPicture)
{
    RecordingSearch search;
    const CurrentInstance<ISearchService>::Scope searchScope{search};
    CVadroFrame& frame = MakeFrame();
    ASSERT_NE(frame.Workspace(), nullptr);
    ASSERT_NE(frame.ContainerPane(), nullptr);
    const std::unique_ptr<CSelfManagedCollection> files{CSelfManagedCollection::Create("FrameFiles")};
    const std::string picture(32, 'F');
    ASSERT_GE(files->AddObject(new CLiveThumbObject(picture.c_str())), 0);
    frame.ContainerPane()->ShowCollection(files.get(), true);
    CThumbViewer& thumbs = *frame.ContainerPane()->GetThumbViewer();
    // The thumbnail view fills by messages, so selecting everything right away could select
    // nothing.
    ASSERT_TRUE(PumpUntil([&] { return thumbs.GetItemCount() == 1; }));
    thumbs.SelectAll();

    frame.Workspace()->OnCommand(IDC_TWINSPOT_BUTTON);
    EXPECT_EQ(search.calls, std::vector<std::string>{"find alike " + picture});

    // The second file makes the same steps select two, and the button is pressed with nothing else
    // changed.
    ASSERT_GE(files->AddObject(new CLiveThumbObject(std::string(32, 'E').c_str())), 0);
    ASSERT_TRUE(PumpUntil([&] { return thumbs.GetItemCount() == 2; }));
    thumbs.SelectAll();
    search.calls.clear();
    frame.Workspace()->OnCommand(IDC_TWINSPOT_BUTTON);
    EXPECT_TRUE(search.calls.empty()) << "one picture at a time";
    // Takes the collection out of the pane before the local pointer deletes it, since the frame
    // lives on until TearDown.
    frame.ContainerPane()->ShowCollection(nullptr, true);
}

// The album pane's "Search results" menus reach the workspace's search pane
// and the session's search albums.
TEST_F(VadroFrameTest, TheSearchResultsMenusReachTheSearchPaneAndTheSearchAlbums)
{
    RecordingSearch search;
    const CurrentInstance<ISearchService>::Scope searchScope{search};
    CVadroFrame& frame = MakeFrame();
    CFrameContainerHost host(frame);
    CFrameAlbumCommands commands(frame, host);
    ASSERT_NE(frame.Workspace(), nullptr);
    CSearchPane* const pane = frame.Workspace()->GetSearchPane();
    // The pane starts closed; otherwise the check after the first command would pass without the
    // command doing anything.
    ASSERT_TRUE(pane->IsCollapsed());
    commands.ShowSearchPane();
    EXPECT_FALSE(pane->IsCollapsed());
    commands.ShowSearchPane();
    EXPECT_FALSE(pane->IsCollapsed()) << "an open pane stays open";

    EXPECT_TRUE(commands.RemoveSearchResult(7));
    commands.ClearSearchResults();
    // The number given to the command comes through unchanged, and clearing is a separate call to
    // the service.
    EXPECT_EQ(search.calls, (std::vector<std::string>{"remove 7", "clear"}));
}

// The workspace's buttons stand on its gradient: the top row (Search,
// Share, Settings) on the theme's brush 5, the bottom row (Twinspot,
// Download, Filter) on brush 6; the pixels round a button's rounded face
// show it.
TEST_F(VadroFrameTest, TheWorkspaceButtonsStandOnTheThemesTopAndBottomBrushes)
{
    GetUiTheme().Init(); // as the program starts
    CVadroFrame& frame = MakeFrame();
    ASSERT_NE(frame.Workspace(), nullptr);
    // The loop relies on the six button numbers following one another, with the top row's three
    // below IDC_TWINSPOT_BUTTON and the bottom row's three from it on.
    for (int id = IDC_SEARCH_BUTTON; id <= IDC_FILTER_BUTTON; ++id) {
        CVadroButton* const button = frame.Workspace()->Button(id);
        ASSERT_NE(button, nullptr) << id;
        const QColor brush = GetUiTheme().GetBrush(id < IDC_TWINSPOT_BUTTON ? 5 : 6).color();
        EXPECT_EQ(ButtonBackgroundBrush(*button).color(), brush) << id;
        // A fixed size makes room for the rounded corner, so that the pixel at 0, 0 lies outside
        // the face and shows the brush behind it.
        button->resize(80, 24);
        EXPECT_EQ(button->grab().toImage().pixelColor(0, 0), brush) << id;
    }
}

// Ctrl+Shift+K's connection list draws its grid: a line down every
// column's right edge, in the button face colour.
TEST_F(VadroFrameTest, TheConnectionListHasItsGridLines)
{
    CVadroFrame& frame = MakeFrame();
    // Runs in place of the dialog's loop, takes a picture of the list and notes the colours,
    // because the dialog need not exist any more when the command has returned.
    class GridLook : public IModalRunner {
    public:
        int RunModal(CVadroDlg& dialog) override
        {
            auto* const status = dynamic_cast<CConnectionStatusDlg*>(&dialog);
            if (status == nullptr)
                return IDCANCEL;
            status->InitDialog();
            status->show();
            QTreeWidget& list = status->List();
            list.resize(700, 200);
            shot = list.viewport()->grab().toImage();
            // The line is the last pixel of the first column: a column 120 wide would have it at x
            // 119.
            edge = list.header()->sectionSize(0) - 1;
            face = list.palette().color(QPalette::Button);
            base = list.palette().color(QPalette::Base);
            return IDOK;
        }
        QImage shot;
        int edge = 0;
        QColor face, base;
    } look;
    const CurrentInstance<IModalRunner>::Scope scope{look};
    ASSERT_TRUE(frame.OnCommand(ID_CONNECTION_STATUS));
    ASSERT_FALSE(look.shot.isNull()) << "the dialog opened";
    // If the two colours were equal, the line could not be told from the cell and the checks below
    // would prove nothing.
    ASSERT_NE(look.face, look.base);
    EXPECT_EQ(look.shot.pixelColor(look.edge, look.shot.height() / 2), look.face);
    // Five pixels to the left is inside the cell, so a list filled with the line's colour would
    // fail here. Half the height is used for both points.
    EXPECT_EQ(look.shot.pixelColor(look.edge - 5, look.shot.height() / 2), look.base);
}

// A right click on the tray icon opens the tray menu at the cursor, drawn
// flat like the window's menus; its "Open Inbox" brings the hidden window
// back and opens the inbox over it.
TEST_F(VadroFrameTest, TheTrayMenuOpensTheWindowAndTheInbox)
{
    GetUiTheme().Init(); // as the program starts
    CVadroFrame& frame = MakeFrame(true);
    ASSERT_FALSE(frame.isVisible());
    // Checks that the window has given the tray a handler, as calling an empty one would throw.
    ASSERT_TRUE(m_tray.handlers.contextMenu);
    std::vector<int> items;
    QPoint at;
    QColor stripStart;
    const PopupMenuRunner previous = SetPopupMenuRunner([&](QMenu& popup, QPoint topLeft) -> QAction* {
        at = topLeft;
        // The menu is really shown for a moment, as its items need their places before one can be
        // measured and drawn. It is hidden again before the choice is returned.
        popup.popup(topLeft);
        Pump();
        const QRect first = popup.actionGeometry(popup.actions().first());
        stripStart = popup.grab().toImage().pixelColor(first.left(), first.center().y());
        popup.hide();
        QAction* inbox = nullptr;
        for (QAction* const item : popup.actions()) {
            // Separators are noted as 0, so the comparison below fixes their place in the menu
            // too.
            items.push_back(item->isSeparator() ? 0 : item->data().toInt());
            if (item->data().toInt() == CVadroFrame::kOpenInboxCommand)
                inbox = item;
        }
        return inbox;
    });
    DialogRecorder dialogs;
    const CurrentInstance<IModalRunner>::Scope dialogScope{dialogs};
    m_tray.handlers.contextMenu();
    (void)SetPopupMenuRunner(previous);
    EXPECT_EQ(items, (std::vector<int>{CVadroFrame::kOpenCommand, CVadroFrame::kOpenInboxCommand, 0,
                                       CVadroFrame::kExitCommand}));
    EXPECT_EQ(at, QCursor::pos()) << "at the cursor, left-aligned";
    EXPECT_EQ(stripStart, QColor(203, 211, 223)) << "the icon strip's first band";
    // The window was hidden before the menu was used, so it is the choice of the inbox that
    // brought it back.
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(dialogs.opened, std::vector<std::string>{"inbox"});
    EXPECT_EQ(dialogs.parents, std::vector<QWidget*>{&frame});
}

} // namespace
} // namespace tulk::test
