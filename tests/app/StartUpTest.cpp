/*
 * Drives the application object from start-up to exit with fakes for its frame, prompt and
 * services, a temporary home and a reset registry. The tests script the fakes, call InitInstance
 * or a smaller part of the program, and then read what the fakes, the settings or the real help
 * and log windows hold. A start needs the frame set and a profile choice queued, which the fixture
 * does beforehand.
 */
#include "app/AppServices.h"
#include "app/HelpWindow.h"
#include "app/VadroApp.h"
#include "app/services/DocumentOpener.h"
#include "core/text/StringIds.h"
#include "media/graphs/CodecFilterLoader.h"
#include "platform/com/ComPtr.h"
#include "netcore/signin/ComponentStats.h"
#include "platform/Registry.h"
#include "tests/app/FakeAppPrompt.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempHome.h"
#include "ui/controls/HtmlWnd.h"
#include "ui/controls/LogWnd.h"
#include "ui/controls/LogWndHolder.h"
#include "ui/controls/TreeListCtrl.h"
#include "ui/controls/menus/MenuXP.h"
#include "tests/support/windows/NullAppServices.h"
#include "tests/ui/controls/TestInput.h"
#include "ui/people/windows/InviteHistTreeDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace start_up_test {

constexpr const char* kProfile = "0123456789ABCDEF0123456789ABCDEF";

// Records calls as text in the order they come, so a test can compare the whole sequence. makes
// and closes script whether creating and closing succeed, and exists follows them: a refused Close
// leaves it true.
class FakeFrame : public IMainFrame {
public:
    bool Create(bool hidden) override
    {
        calls.push_back(hidden ? "create hidden" : "create shown");
        exists = makes;
        return makes;
    }
    bool Exists() const override { return exists; }
    void BringToFront() override { calls.emplace_back("front"); }
    void AddFolder(const std::string& folder) override { calls.push_back("add " + folder); }
    void CloseForExit() override
    {
        calls.emplace_back("close for exit");
        exists = false;
        // Leaves the event loop with code 0, the result that the exit request's test expects from
        // exec().
        QCoreApplication::quit();
    }
    bool Close() override
    {
        calls.emplace_back("close");
        exists = !closes;
        return closes;
    }
    bool OnIdle(long) override { return true; }

    bool makes = true;
    bool closes = true;
    bool exists = false;
    std::vector<std::string> calls;
};

class FakeServices : public tulk::test::NullAppServices {
public:
    bool OpenPackageFile(const std::string& path) override
    {
        packages.push_back(path);
        // A true result makes the application show IDS_OWN_INVITE, so "Own.zro" leads to the
        // message and "Other.zro" does not.
        return path.find("Own") != std::string::npos; // the user's own invitation
    }
    std::vector<std::string> packages;
};

class StartUpTest : public ::testing::Test {
protected:
    // The registry is emptied first so that values of an earlier test cannot steer this start. One
    // queued profile is enough for one InitInstance; a test that switches user queues another.
    void SetUp() override
    {
        platform::RegistryReset();
        m_app.SetMainFrame(&m_frame);
        m_prompt.choices = {kProfile};
    }
    // Some tests call ExitInstance themselves, so it runs a second time here and has to bear that.
    // The registry is reset after it, which also drops what the shut-down wrote.
    void TearDown() override
    {
        (void)m_app.ExitInstance();
        platform::RegistryReset();
    }

    // QApplication keeps references to argc and argv, so these three are declared before m_qt and
    // outlive it. The array has room for the nine characters of the name and the terminator.
    int m_argc = 1;
    char m_name[10] = "app_tests";
    char* m_argv[2] = {m_name, nullptr};
    QApplication m_qt {m_argc, m_argv};
    tulk::test::TempHome m_home;
    FakeAppPrompt m_prompt;
    FakeServices m_services;
    FakeFrame m_frame;
    // Declared last and so destroyed first, while the prompt, services and frame it was given
    // still exist.
    CVadroApp m_app {m_prompt, m_services};
};

TEST_F(StartUpTest, AFrameThatFailsEndsTheStartUp)
{
    m_frame.makes = false;
    EXPECT_FALSE(m_app.InitInstance(""));
    EXPECT_EQ(m_app.ExitInstance(), 0);
    EXPECT_FALSE(m_app.IsSessionStarted());
}

TEST_F(StartUpTest, SignInsReportThePrimaryScreensSize)
{
    // Cleared first, so the size read below can only have been set by the start.
    SetPrimaryScreenSize(0, 0);
    ASSERT_TRUE(m_app.InitInstance(""));
    const QScreen* const screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_GT(screen->size().width(), 0);
    EXPECT_EQ(GetScreenResolutionText(),
              std::to_string(screen->size().width()) + ", " + std::to_string(screen->size().height()));
}

// The menus' gradients follow what the user set in the application's profile.
TEST_F(StartUpTest, TheMenusLookComesFromTheApplicationsProfile)
{
    // The menus' profile is static and shared with other tests, so it is kept here and put back
    // before the expectations run.
    const CMenuXP::Profile before = CMenuXP::GetProfile();
    // The ASSERTs leave only this lambda, not the test. The value is stored as its raw bytes,
    // typed REG_DWORD.
    const auto set = [](const char* section, const char* entry, platform::DWORD value) {
        platform::HKEY key = nullptr;
        ASSERT_EQ(platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER,
                                           (std::string("Software\\Project Tulk\\Project Tulk\\") + section).c_str(), 0,
                                           nullptr, platform::REG_OPTION_NON_VOLATILE, platform::KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr),
                  platform::ERROR_SUCCESS);
        ASSERT_EQ(platform::RegSetValueEx(key, entry, 0, platform::REG_DWORD,
                                          reinterpret_cast<const platform::BYTE*>(&value), sizeof value),
                  platform::ERROR_SUCCESS);
        (void)platform::RegCloseKey(key);
    };
    set("MenuXP", "ShowGradient", 0);
    set("MenuEx", "ShowGradientSel", 0);
    set("MenuXP", "GradientWidth", 50);
    m_app.LoadRegistryPaths();
    ASSERT_TRUE(m_app.InitProcessServices());
    const CMenuXP::Profile read = CMenuXP::GetProfile();
    CMenuXP::SetProfile(before);
    EXPECT_FALSE(read.showGradient);
    EXPECT_FALSE(read.showGradientOnSelection);
    EXPECT_EQ(read.gradientWidth, 50);
}

// The tree-list's window class is there from the start: the invitation
// history shows its tree also as the first window with a tree-list opened.
TEST_F(StartUpTest, TheInvitationHistoryShowsItsTreeAsTheFirstTreeListOpened)
{
    ASSERT_TRUE(m_app.InitInstance(""));
    CInviteHistTreeDlg dialog(nullptr);
    dialog.InitDialog();
    ASSERT_NE(dialog.Tree(), nullptr);
    // isVisibleTo asks whether the tree would show once the dialog does, so the dialog itself need
    // not be shown.
    EXPECT_TRUE(dialog.Tree()->isVisibleTo(&dialog));
}

TEST_F(StartUpTest, TheCommandLineOfTheStartAndOfLaterStarts)
{
    const std::filesystem::path folder = m_home.path() / "my pictures";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(m_app.InitInstance("/startup"));
    EXPECT_EQ(m_frame.calls, std::vector<std::string> {"create hidden"});
    std::string last;
    ASSERT_TRUE(m_app.GlobalSettings().GetString("LastClientGUID", last));
    EXPECT_EQ(last, kProfile);

    m_frame.calls.clear();
    // Quotes around a path are stripped, single or doubled, so both lines add the same folder
    // despite the space in its name. Neither spelling of the switch adds or opens anything, ".ZRO"
    // counts as a package in capitals too, and the bare quotes name nothing. Six lines yield five
    // "front" entries.
    m_app.OnCommandLine(("\"" + folder.string() + "\"").c_str());
    m_app.OnCommandLine(("\"\"" + folder.string() + "\"\"").c_str());
    m_app.OnCommandLine("/startup");
    m_app.OnCommandLine("/STARTUP");
    m_app.OnCommandLine("\"Holiday.ZRO\"");
    m_app.OnCommandLine("\"\"\"");
    EXPECT_EQ(m_frame.calls, (std::vector<std::string> {"front", "add " + folder.string(), "front",
                                                        "add " + folder.string(), "front", "front", "front"}));
    EXPECT_EQ(m_services.packages, std::vector<std::string> {"Holiday.ZRO"});
    // HandleCommandLine recognises the package and returns true without opening it, so the count
    // stays at one.
    EXPECT_TRUE(m_app.HandleCommandLine("x.zro")) << "left to the caller";
    EXPECT_EQ(m_services.packages.size(), 1u);
    EXPECT_TRUE(m_app.OnIdle(0));
}

// The log window runs from the process services on, hidden: what the
// start-up and the session logged is there when Ctrl+Shift+L shows it.
TEST_F(StartUpTest, TheLogWindowKeepsTheLinesOfTheStartUp)
{
    ASSERT_TRUE(m_app.InitInstance(""));
    const CLogWnd* const window = GetLogWnd().GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    // Lets pending events run before the text is read, so that lines handed to the window through
    // the loop are in it.
    QCoreApplication::processEvents();
    const QString text = window->GetText();
    EXPECT_TRUE(text.contains(QStringLiteral("INFO:     Database established at "))) << text.toStdString();
}

// The codec modules the media graphs loaded are let go as the last step of
// the shut-down.
TEST_F(StartUpTest, TheShutDownLetsGoOfTheCodecModules)
{
    ASSERT_TRUE(m_app.InitInstance(""));
    {
        // The decoder is released at the end of this block, so the count of one below shows the
        // module outliving the last object made from it.
        platform::ComPtr<platform::IBaseFilter> decoder;
        ASSERT_EQ(GetCodecFilterLoader()->CreateZepaDecoder(decoder.Out()), platform::S_OK);
    }
    ASSERT_EQ(GetCodecFilterLoader()->LoadedModuleCount(), 1u) << "from the codec folder beside the program";
    (void)m_app.ExitInstance();
    EXPECT_EQ(GetCodecFilterLoader()->LoadedModuleCount(), 0u);
}

TEST_F(StartUpTest, TheUsersOwnInvitationFileIsAnsweredWithAMessage)
{
    ASSERT_TRUE(m_app.InitInstance(""));
    m_app.OnCommandLine("\"Other.zro\"");
    EXPECT_TRUE(m_prompt.shown.empty());
    m_app.OnCommandLine("\"Own.zro\"");
    EXPECT_EQ(m_prompt.shown, std::vector<unsigned> {IDS_OWN_INVITE});
}

TEST_F(StartUpTest, TheInvitationOfTheInstallationIsOpenedOnce)
{
    const std::string invite = (m_home.path() / "Invite.zro").string();
    std::ofstream(invite) << "<VadroPackage><EmailInvite version=\"2.0\"><InviteType>0001</InviteType><InviteMessage/>"
                             "<Sender><ClientGUID/><MachineGUID/><Username>bob</Username><Alias>Bob B.</Alias>"
                             "<ProfileName/></Sender><InviteContentContainer><GUID/><Name/><Type/><Rating/>"
                             "</InviteContentContainer><ServerCoupon/><ClientCoupon/><WebPresenceURL/><DateTime/>"
                             "</EmailInvite></VadroPackage>";
    {
        // An earlier run of the program leaves the location in the registry. It is shut down and
        // destroyed before m_app starts, and the registry is not reset in between.
        FakeAppPrompt prompt;
        CVadroApp first(prompt, m_services);
        first.LoadRegistryPaths();
        ASSERT_TRUE(first.InitProcessServices());
        first.GlobalSettings().SetString("InitialInviteLocation", invite, true);
        first.ShutdownApplication();
    }
    ASSERT_TRUE(m_app.InitInstance("Other.zro"));
    EXPECT_EQ(m_services.packages, (std::vector<std::string> {"Other.zro", invite}));
    // Starts with a value other than the expected one, so the empty text must come from GetString.
    // The emptied entry leaves a later start no invitation to open again.
    std::string location = "unread";
    ASSERT_TRUE(m_app.GlobalSettings().GetString("InitialInviteLocation", location));
    EXPECT_EQ(location, "");
    // Its sender, for the sign-up, read before the profile was chosen.
    std::string sender;
    ASSERT_TRUE(m_app.GlobalSettings().GetString("InviteSenderAlias", sender));
    EXPECT_EQ(sender, "Bob B.");
}

TEST_F(StartUpTest, AnExitRequestClosesTheFrameAndTheLoopEnds)
{
    ASSERT_TRUE(m_app.InitInstance(""));
    // A timer of zero fires once exec() runs; a quit before that would have no effect on the loop.
    // The second timer turns a loop that never ends into exit code 1 after ten seconds.
    QTimer::singleShot(0, &m_qt, [this] { m_app.OnExitRequest(); });
    QTimer::singleShot(10000, &m_qt, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(m_frame.calls.back(), "close for exit");
}

TEST_F(StartUpTest, ARefusedCloseLeavesTheSessionAsItWas)
{
    ASSERT_TRUE(m_app.InitInstance(""));
    // With the close refused, SwitchUser stops before asking: forcedChoices still holds the one
    // entry of the start.
    m_frame.closes = false;
    m_app.SwitchUser();
    EXPECT_TRUE(m_app.IsSessionStarted());
    EXPECT_TRUE(m_prompt.forcedChoices.size() == 1) << "no second choice";
    m_frame.closes = true;
    // The start used up the first choice. Once the frame closes, the switch asks again, starts the
    // next session and creates a new shown frame.
    m_prompt.choices = {"FEDCBA9876543210FEDCBA9876543210"};
    m_app.SwitchUser();
    EXPECT_TRUE(m_app.IsSessionStarted());
    EXPECT_EQ(m_frame.calls.back(), "create shown");
}

TEST_F(StartUpTest, AHomeThatCannotBeWrittenIsNamedAndTheProgramFails)
{
    // A home below a file stands in for a read-only mount, whoever runs the test.
    const std::filesystem::path file = m_home.path() / "not a folder";
    std::ofstream(file) << "x";
    const std::string home = (file / "home").string();
    ::setenv("PROJECTTULK_HOME", home.c_str(), 1);
    EXPECT_FALSE(m_app.InitInstance(""));
    ::setenv("PROJECTTULK_HOME", m_home.path().c_str(), 1);
    // The environment is restored before the first ASSERT, so a failure cannot carry the bad home
    // into TearDown.
    ASSERT_EQ(m_prompt.texts.size(), 1u);
    EXPECT_NE(m_prompt.texts[0].find(home), std::string::npos) << m_prompt.texts[0];
    EXPECT_TRUE(m_prompt.forcedChoices.empty()) << "no profile is asked for";
    EXPECT_TRUE(m_frame.calls.empty());
    // Exit code 1 tells this failure from a frame that could not be made, which ends with 0.
    EXPECT_EQ(m_app.ExitInstance(), 1);
}

TEST_F(StartUpTest, WithoutADesktopOpenerTheHelpShowsInTheProgramsOwnPage)
{
    // An opener that returns false plays a desktop without one, which makes ShowHelp fall back to
    // its own window. The opener is process-wide, so the previous one goes back right after the
    // call.
    const DocumentOpener previous = SetDocumentOpener([](const std::string&) { return false; });
    m_app.ShowHelp(std::string(tulk::test::BuildPath("SOURCE_DIR")) + "/app/help/index.html");
    SetDocumentOpener(previous);
    ASSERT_NE(m_app.HelpWindow(), nullptr);
    EXPECT_TRUE(m_app.HelpWindow()->isVisible());
    EXPECT_EQ(m_app.HelpWindow()->windowTitle(), QStringLiteral("Project Tulk Help"));
    EXPECT_TRUE(m_app.HelpWindow()->Page()->toPlainText().contains(QStringLiteral("Set 'Away' status after")));

    // Opened by the desktop, the program shows nothing of its own.
    m_app.HelpWindow()->hide();
    int opened = 0;
    const DocumentOpener before = SetDocumentOpener([&opened](const std::string&) { return ++opened > 0; });
    m_app.ShowHelp(std::string(tulk::test::BuildPath("SOURCE_DIR")) + "/app/help/index.html");
    SetDocumentOpener(before);
    EXPECT_EQ(opened, 1);
    // The window of the first half still exists, hidden, so this shows that ShowHelp did not bring
    // it back.
    EXPECT_FALSE(m_app.HelpWindow()->isVisible());
}

// The help's contents are links to its sections: a click on one, or Enter
// on one reached with Tab, moves the page to that section.
TEST_F(StartUpTest, TheHelpsContentsLinksMoveThePage)
{
    const DocumentOpener previous = SetDocumentOpener([](const std::string&) { return false; });
    m_app.ShowHelp(std::string(tulk::test::BuildPath("SOURCE_DIR")) + "/app/help/index.html");
    SetDocumentOpener(previous);
    ASSERT_NE(m_app.HelpWindow(), nullptr);
    CHtmlWnd& page = *m_app.HelpWindow()->Page();
    // Lets the page be laid out before scroll positions and cursor rectangles are read.
    QApplication::processEvents();
    QScrollBar& scroll = *page.verticalScrollBar();
    ASSERT_EQ(scroll.value(), 0);

    // The last entry of the contents, "Keys", names the last section.
    QTextCursor link = page.document()->find(QStringLiteral("Keys"));
    ASSERT_FALSE(link.isNull());
    ASSERT_EQ(link.charFormat().anchorHref(), QStringLiteral("#keys"));
    // One character into the word, so that the rectangle's centre lies on the link's text rather
    // than at its edge. cursorRect is in viewport coordinates, hence the mouse events go to the
    // viewport.
    link.setPosition(link.selectionStart() + 1);
    const QPoint at = page.cursorRect(link).center();
    SendMouse(*page.viewport(), QEvent::MouseButtonPress, at);
    SendMouse(*page.viewport(), QEvent::MouseButtonRelease, at);
    QApplication::processEvents();
    EXPECT_GT(scroll.value(), page.viewport()->height()) << "a click moves to the section";

    // Back at the top, Tab reaches the first entry and Enter follows it.
    page.moveCursor(QTextCursor::Start);
    scroll.setValue(0);
    page.setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&page, &tab);
    ASSERT_EQ(page.textCursor().charFormat().anchorHref(), QStringLiteral("#start"));
    // Taken after Tab, which may itself scroll, so only Enter's move is measured.
    const int before = scroll.value();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&page, &enter);
    QApplication::processEvents();
    EXPECT_GT(scroll.value(), before) << "Enter moves to the section";
    EXPECT_TRUE(m_app.HelpWindow()->isVisible()) << "and does not close the help";
    m_app.HelpWindow()->hide();
}

// The help names keys as the menus do, and in a face where the letter O of
// "Ctrl+O" and the zero of "Alt+0" cannot be taken for each other: they are
// not of one width, as every character of a fixed-pitch face is.
TEST_F(StartUpTest, TheHelpsKeysTellTheLetterOFromZero)
{
    const DocumentOpener previous = SetDocumentOpener([](const std::string&) { return false; });
    m_app.ShowHelp(std::string(tulk::test::BuildPath("SOURCE_DIR")) + "/app/help/index.html");
    SetDocumentOpener(previous);
    ASSERT_NE(m_app.HelpWindow(), nullptr);
    QTextDocument& page = *m_app.HelpWindow()->Page()->document();
    for (const char* key : {"Ctrl+O", "Alt+O", "Alt+0"}) {
        // The search leaves the match selected, and charFormat then describes the character before
        // the cursor, the last one of the key.
        const QTextCursor found = page.find(QString::fromLatin1(key), 0, QTextDocument::FindCaseSensitively);
        ASSERT_FALSE(found.isNull()) << key;
        const QFontMetrics metrics(found.charFormat().font());
        EXPECT_NE(metrics.horizontalAdvance(QLatin1Char('O')), metrics.horizontalAdvance(QLatin1Char('0')))
            << key << " in " << found.charFormat().font().family().toStdString();
    }
    m_app.HelpWindow()->hide();
}

TEST_F(StartUpTest, ACancelledChoiceEndsQuietly)
{
    // An empty queue makes the prompt answer as a user who cancels. Neither a message nor a frame
    // may follow.
    m_prompt.choices.clear();
    EXPECT_FALSE(m_app.InitInstance(""));
    EXPECT_TRUE(m_prompt.shown.empty());
    EXPECT_TRUE(m_frame.calls.empty());
}

} // namespace start_up_test
