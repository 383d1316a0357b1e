#include "app/AppFrameHost.h"
#include "app/DefaultFrameServices.h"
#include "app/FrameCommandIds.h"
#include "app/TrayIcon.h"
#include "app/VadroApp.h"
#include "app/VadroFrame.h"
#include "core/runtime/CurrentInstance.h"
#include "imaging/windows/ModalRunner.h"
#include "platform/Registry.h"
#include "tests/app/FakeAppPrompt.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempHome.h"
#include "ui/account/windows/ClientLoginDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "tests/support/windows/NullAppServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr const char* kProfile = "0123456789ABCDEF0123456789ABCDEF";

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
    CDefaultFrameServices m_services {&m_app};
    CVadroFrame m_frame {m_app.UserSettings(), m_app.GlobalSettings(), m_host, &m_tray};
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
