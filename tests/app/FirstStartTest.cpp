#include "app/AppFrameHost.h"
#include "app/ContainerMenuTable.h"
#include "app/DefaultFrameServices.h"
#include "app/RelayConnectionStatus.h"
#include "app/FrameCommandIds.h"
#include "app/MainContainerPane.h"
#include "app/TrayIcon.h"
#include "app/VadroApp.h"
#include "app/VadroFrame.h"
#include "app/services/windows/ConnectionStatusDlg.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/tables/Tables.h"
#include "core/runtime/CurrentInstance.h"
#include "imaging/windows/ModalRunner.h"
#include "media/plugins/PluginManager.h"
#include "platform/Registry.h"
#include "tests/app/FakeAppPrompt.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/NullAppServices.h"
#include "ui/account/windows/ClientLoginDlg.h"
#include "ui/albums/AlbumFunctions.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/YesNoWarnDlg.h"
#include "ui/people/windows/NewInboxDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr const char* kProfile = "0123456789ABCDEF0123456789ABCDEF";
constexpr int kInboxBalloon = 1000;

// A desktop without a notification area (GNOME's default).
class NoTray : public ITrayIcon {
public:
    bool IsAvailable() const override { return false; }
    void SetHandlers(Handlers) override {}
    void Add(const QIcon&, const QString&) override {}
    void Remove() override {}
    bool IsShown() const override { return false; }
    void ShowBalloon(const QString&, const QString&, int) override {}
};

// The program as a new user meets it: a fresh home, one profile, the real
// main window with its host and commands, and no notification area.
// Stands in for the member at the dialogs the first start opens (the
// sign-in dialog of an account without a password): Cancel, and the names.
class CancellingMember : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        opened.emplace_back(dynamic_cast<const CClientLoginDlg*>(&dialog) ? "sign-in" : typeid(dialog).name());
        return IDCANCEL;
    }
    std::vector<std::string> opened;
};

class FirstStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_painterWarnings.clear();
        m_previousHandler = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains(QStringLiteral("QPainter")))
                s_painterWarnings.push_back(text.toStdString());
        });
        platform::RegistryReset();
        m_prompt.choices = {kProfile};
        m_frame.SetFrameServices(m_services);
        m_app.SetMainFrame(&m_frame);
        ASSERT_TRUE(m_app.InitInstance(""));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // As in the program, the window goes before the session.
        EXPECT_TRUE(m_frame.Close());
        (void)m_app.ExitInstance();
        platform::RegistryReset();
        qInstallMessageHandler(m_previousHandler);
        EXPECT_TRUE(s_painterWarnings.empty()) << "nothing paints on a null device: " << s_painterWarnings.front();
    }

    // The menu bar's item of the command.
    QAction* MenuItem(int id)
    {
        for (QAction* top : m_frame.menuBar()->actions()) {
            if (QMenu* popup = top->menu()) {
                for (QAction* item : popup->actions()) {
                    if (item->data().toInt() == id)
                        return item;
                }
            }
        }
        return nullptr;
    }

    static inline std::vector<std::string> s_painterWarnings;
    QtMessageHandler m_previousHandler = nullptr;
    int m_argc = 1;
    char m_name[10] = "app_tests";
    char* m_argv[2] = {m_name, nullptr};
    QApplication m_qt {m_argc, m_argv};
    CancellingMember m_member;
    CurrentInstance<IModalRunner>::Scope m_memberScope {m_member};
    tulk::test::TempHome m_home;
    FakeAppPrompt m_prompt;
    tulk::test::NullAppServices m_appServices;
    CVadroApp m_app {m_prompt, m_appServices};
    NoTray m_tray;
    CAppFrameHost m_host {m_app};
    CRelayConnectionStatus m_connections {m_appServices};
    CDefaultFrameServices m_services {m_app.Theme(), m_connections, &m_app};
    CVadroFrame m_frame {m_app.Theme(), m_app.UserSettings(), m_app.GlobalSettings(), m_host, &m_tray};
};

TEST_F(FirstStartTest, TheWindowFillsTheScreenAndEveryButtonShowsItsWholeText)
{
    ASSERT_TRUE(m_frame.Exists());
    // Maximised, and, where no window manager maximises it, as large anyway.
    const QRect available = m_frame.screen()->availableGeometry();
    EXPECT_TRUE(m_frame.isMaximized());
    EXPECT_EQ(m_frame.frameGeometry(), available);
    EXPECT_EQ(m_frame.normalGeometry(), available);
    (void)m_frame.grab().save(QString::fromUtf8(tulk::test::BuildPath("BINARY_DIR")) + QStringLiteral("/first-start.png"));

    int buttons = 0;
    for (const QAbstractButton* button : m_frame.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&m_frame) || button->text().isEmpty())
            continue;
        ++buttons;
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        EXPECT_GE(button->height(), button->sizeHint().height()) << button->text().toStdString();
    }
    EXPECT_GE(buttons, 7) << "the workspace's six and Manage Transfers";
    for (const std::string& dialog : m_member.opened)
        EXPECT_EQ(dialog, "sign-in") << "a first start asks nothing else";

    // Its menus open and draw.
    for (QAction* top : m_frame.menuBar()->actions()) {
        if (QMenu* popup = top->menu()) {
            popup->popup(m_frame.geometry().center());
            (void)popup->grab();
            popup->hide();
        }
    }
}

// Ctrl+Shift+K opens the connection status dialog over the frame; a click
// on the contact pane's inbox balloon opens the inbox.
TEST_F(FirstStartTest, TheKeyOpensTheConnectionStatusAndTheInboxBalloonTheInbox)
{
    m_member.opened.clear();
    QTest::keyClick(m_frame.MainPane(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_member.opened, std::vector<std::string>{typeid(CConnectionStatusDlg).name()});

    m_member.opened.clear();
    m_frame.ShowTrayBalloon(kInboxBalloon, "Project Tulk Inbox", "You have a new item in your Project Tulk inbox!");
    m_frame.OnTrayBalloonClick();
    EXPECT_EQ(m_member.opened, std::vector<std::string>{typeid(CNewInboxDlg).name()});
    m_frame.OnTrayBalloonClick();
    EXPECT_EQ(m_member.opened.size(), 1U) << "a balloon opens the inbox once";
}

// With an own album public the program's host says albums are shared: the
// exit asks its question first, and No keeps the program.
TEST_F(FirstStartTest, ExitingWhileSharingAnAlbumAsksFirst)
{
    EXPECT_TRUE(m_frame.ConfirmShutdownWhileOnline()) << "nothing shared: no question";
    CT_AlbumInfo album;
    ASSERT_TRUE(CreateLocalAlbum("Trip", album, "", false, false, false));
    std::string asked;
    QTimer::singleShot(0, &m_qt, [&asked] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* const question = dynamic_cast<CYesNoWarnDlg*>(window);
            if (question == nullptr || !question->isVisible())
                continue;
            for (const QLabel* label : question->findChildren<QLabel*>())
                asked += label->text().toStdString();
            question->reject();
        }
    });
    EXPECT_FALSE(m_frame.ConfirmShutdownWhileOnline());
    EXPECT_NE(asked.find(LoadStringResource(IDS_EXIT_WHILE_SHARING).value_or("?").substr(0, 40)), std::string::npos)
        << asked;
}

// Hovering a command of the thumbnail view's menu of own files shows its
// status text in the frame's status bar; leaving it brings back what was
// there.
TEST_F(FirstStartTest, AHoveredCopyCommandShowsItsStatusText)
{
    m_frame.SetStatusPaneText(0, "Preparing");
    std::vector<std::string> shown;
    const PopupMenuRunner previous = SetPopupMenuRunner([this, &shown](QMenu& popup, QPoint at) -> QAction* {
        popup.popup(at);
        for (QAction* item : popup.actions()) {
            QMenu* const sub = item->menu();
            if (sub == nullptr || item->text() != QStringLiteral("&Copy Selected"))
                continue;
            sub->popup(at);
            for (QAction* command : sub->actions()) {
                sub->setActiveAction(command);
                shown.push_back(m_frame.StatusPaneText(0).toStdString());
            }
            sub->setActiveAction(nullptr);
            sub->hide();
        }
        popup.hide();
        return nullptr;
    });
    CContainerMenuTable::RegisterMenus(); // as the view does before its first menu
    CContextMenu menu(m_frame.ContainerPane(), CContainerMenuTable::kOwnPictures, QPoint(10, 10));
    EXPECT_EQ(menu.Track(), 0);
    SetPopupMenuRunner(previous);
    EXPECT_EQ(shown, (std::vector<std::string>{" Copy the files to a new or existing album",
                                               " Copy the files to a new or existing disk folder"}));
    EXPECT_EQ(m_frame.StatusPaneText(0).toStdString(), " Preparing");
}

// The menu bar's Tools > Manage Plugins tells what it is for while hovered
// (with a plug-in loaded, as the program ships, so that it is enabled).
TEST_F(FirstStartTest, AHoveredManagePluginsShowsItsStatusText)
{
    PluginManager& plugins = GetPluginManager();
    ASSERT_EQ(plugins.Load(tulk::test::BuildPath("DARKROOM")), 1);
    ASSERT_GT(plugins.GetCount(), 0u);
    m_frame.SetStatusPaneText(0, "Preparing");
    QAction* const item = MenuItem(ID_PLUGINS);
    ASSERT_NE(item, nullptr);
    QMenu* const tools = qobject_cast<QMenu*>(item->parent());
    ASSERT_NE(tools, nullptr);
    // Opened from the bar, as the member opens it.
    m_frame.menuBar()->setActiveAction(tools->menuAction());
    tools->setActiveAction(item);
    EXPECT_EQ(m_frame.StatusPaneText(0).toStdString(), " Set your plugin preferences");
    tools->setActiveAction(nullptr);
    tools->hide();
    EXPECT_EQ(m_frame.StatusPaneText(0).toStdString(), " Preparing");
    plugins.UnloadAll();
}

TEST_F(FirstStartTest, WithoutANotificationAreaFileExitEndsTheProgram)
{
    QAction* exit = MenuItem(ID_APP_EXIT);
    ASSERT_NE(exit, nullptr);
    QTimer::singleShot(0, exit, &QAction::trigger);
    // Bounds the loop only when the exit is broken.
    QTimer::singleShot(30000, &m_qt, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(m_frame.Exists());
    EXPECT_EQ(m_app.ExitInstance(), 0);
}

} // namespace
