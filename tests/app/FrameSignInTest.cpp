// The network side first: its payload container has a parameter named
// "slots", which Qt's headers would take for their keyword.
#include "app/services/NetworkApplication.h"
#include "tests/netcore/NetCoreFixture.h"

#include "app/FrameHost.h"
#include "app/LiveMainPane.h"
#include "app/MainContainerPane.h"
#include "app/PaneContainer.h"
#include "app/VadroFrame.h"
#include "app/WorkspacePane.h"
#include "app/services/windows/ActivityPane.h"
#include "app/services/ServiceSettings.h"
#include "core/live/ArgListQueue.h"
#include "core/live/LiveEvent.h"
#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "core/runtime/PPL_Socket.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "netcore/directory/CurlHandlePool.h"
#include "netcore/directory/EndpointTable.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "netcore/VadroNetCore.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerChatMessages.h"
#include "tests/support/BuildPaths.h"
#include "ui/account/windows/LogoutDlg.h"
#include "ui/controls/CollapsibleSizerBar.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/ExtStatusControlBar.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScopedCredentials.h"
#include "tests/support/SettingsFileText.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/NullFrameHost.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <netinet/in.h>

namespace tulk::test {
namespace {

// The user's side of the sign-in: the dialogs and messages it would see.
class SignInHost : public tulk::test::NullFrameHost {
public:
    int RunSignInDialog(QWidget*) override
    {
        calls.push_back("sign-in dialog");
        return 2;
    }
    void ShowMessage(unsigned stringId) override { calls.push_back("message " + std::to_string(stringId)); }
    bool IsOnline() override { return ::IsOnline(); }
    VadroNetCore* Core() const override { return core; }
    // The update question, open while `whileAsked` runs.
    bool RunProductUpdate(QWidget*, const std::string&, int kind) override
    {
        calls.push_back("update " + std::to_string(kind));
        if (whileAsked)
            whileAsked();
        return false;
    }
    std::vector<std::string> calls;
    VadroNetCore* core = nullptr;
    std::function<void()> whileAsked;
};

// The main window signing in through the real sign-in run against the
// loopback server: its directory, its ClientLogin and its refusals.
class FrameSignInTest : public ::testing::Test {
protected:
    static constexpr const char* kUserKey = "Software\\Project Tulk\\FrameSignInTest\\User";

    static void SetUpTestSuite() { s_server = std::make_unique<LoopbackServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_server && s_server->IsRunning());
        for (const char* command : {"directory endpoints", "fault none", "reset_signin", "clear"})
            ASSERT_EQ(s_server->Command(command), "ok") << command;
        GetEndpointTable().Clear();
        CurlHandlePool::SetLimits({.transferSeconds = 5, .connectSeconds = 5, .stallSeconds = 2});
        if (QApplication::instance() == nullptr) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            m_qt = std::make_unique<QApplication>(m_argc, m_argv.data());
        }
        ASSERT_TRUE(m_user.Open(kUserKey, nullptr));
        ASSERT_TRUE(m_global.Open("Software\\Project Tulk\\FrameSignInTest\\Global", nullptr));
        RegisterSettings();
        SetServiceSettings(&m_global, &m_user);
        m_app.emplace();
        m_appScope.emplace(*m_app);

        const auto handler = MakeRefCounted<NullEventHandler>();
        const auto database = MakeRefCounted<NullDatabase>();
        ASSERT_EQ(VadroNetCore::Startup(handler.get(), database.get(), NoPeerRequests(), Clock::Real(), &m_core),
                  VNC_OK);
        m_host.core = m_core;
        VadroNetCore& core = *m_core;
        core.SetProperty("Version", "2.0.0.1");
        core.SetProperty("CertificatePath", s_server->CaPath());
        core.SetProperty("NetworkDirectoryURL", s_server->HttpsUrl("/directory"));
        // Discovery, which a sign-in starts, stays on the loopback network.
        PPL_Socket probe;
        PPL_SockAddr any;
        any.SetAnyAddress();
        PPL_SockAddr bound;
        std::uint16_t port = 0;
        ASSERT_EQ(probe.OpenDatagram(), PPL_OK);
        ASSERT_EQ(probe.Bind(any), PPL_OK);
        ASSERT_EQ(probe.GetLocalAddress(bound), PPL_OK);
        ASSERT_EQ(bound.GetPort(port), PPL_OK);
        probe.Close();
        PPL_SockAddr broadcast;
        broadcast.SetAddress(0x7FFFFFFF);
        broadcast.SetPort(port);
        core.SetDiscoverySettings({port, broadcast, 0x7F000002});
        core.SetListenAddress(INADDR_LOOPBACK);
        m_errors = std::make_unique<ArgListQueue>();
        m_errorCookie = EV_UI_SHOW_ERROR.Event()->SubscribeQueue(m_errors.get(), 1);
        // The frame's commands show the errors too; no dialog waits for a user here.
        SetMessageDlgRunner([](CMessageDlg&) {});
    }

    void TearDown() override
    {
        SetMessageDlgRunner({});
        if (m_frame) {
            (void)PumpUntil([&] { return !m_frame->IsSignInInProgress(); });
            m_frame.reset();
        }
        if (m_errors)
            (void)EV_UI_SHOW_ERROR.Event()->Unsubscribe(m_errorCookie);
        (void)VadroNetCore::Shutdown();
        m_core = nullptr;
        m_host.core = nullptr;
        CurlHandlePool::SetLimits({});
        m_appScope.reset();
        m_app.reset();
        SetServiceSettings(nullptr, nullptr);
    }

    void RegisterSettings()
    {
        m_user.RegisterString("OnlineStatus", "Network", "0000", false);
        m_user.RegisterString("StickyOnlineStatus", "Network", "0001", false);
        for (const char* name : {"ClientGUID", "LocalClientGUID", "MachineGUID", "PublicKey", "ISOCountry",
                                 "ISOLanguage", "Username", "Password", "Version", "RequiredTwinspotSignatureType",
                                 "RedirectURL", "ScreenName", "HomeProxyHostname", "HomeProxyNodeID", "IPAddress",
                                 "PendingServerCoupons", "EmailAddress"})
            m_user.RegisterString(name, "Network", "", false);
        for (const char* name : {"PingUpdateFrequency", "MaxPublicUpload", "PublicSearchEnabled", "IsFirewalled",
                                 "HomeProxyPort", "AdRunningTime", "ListenPort", "UseUPNPPortForwarding",
                                 "ActiveSlots", "InitialContactAdded"})
            m_user.RegisterDWORD(name, "Network", 0, false);
        m_user.RegisterDWORD("ConnectionType", "Network", 1, false);
        m_user.RegisterDWORD("TotalSlots", "Network", 1, false);
        m_user.RegisterDWORD("SearchLocalNetwork", "Network", 1, false);
        m_user.RegisterDWORD("AutoLogin", "Application", 1, false);
        m_user.RegisterDWORD("ExitToTray", "Application", 1, false);
        m_user.Register("WindowPosition", "Application", CLiveOption::OPTION_BINARY, 0);
        m_global.RegisterString("ProductCode", "Global", "PT-TEST-0001", false);
        m_global.RegisterString("NetworkDirectoryURL", "Global", s_server->HttpsUrl("/directory"), false);
        for (const char* name : {"InviteSenderUsername", "InviteSenderAlias"})
            m_global.RegisterString(name, "Global", "", false);
        m_user.SetString("Username", "alice", true);
        (void)StoreNetworkPassword(m_user, "wonderland");
        m_user.SetString("MachineGUID", "MACHINE0000000000000000000000001", true);
        m_user.SetString("Version", "2.0.0.1", true);
        m_user.SetString("ISOLanguage", "en", true);
    }

    // The frame made with the automatic sign-in as stored.
    CVadroFrame& MakeFrame()
    {
        m_frame = std::make_unique<CVadroFrame>(GetUiTheme(), m_user, m_global, m_host, nullptr, m_clock);
        EXPECT_TRUE(m_frame->Create(false));
        return *m_frame;
    }

    template <class Condition>
    static bool PumpUntil(Condition condition)
    {
        return WaitFor([&] {
            QCoreApplication::processEvents();
            return condition();
        });
    }

    bool Shows(const char* text) const
    {
        return m_frame->StatusPaneText(CVadroFrame::kStateTextIndex) == QString::fromUtf8(text);
    }

    // The texts UI_SHOW_ERROR carried so far.
    std::vector<std::string> ErrorsShown()
    {
        std::vector<std::string> texts;
        std::uint32_t message = 0;
        ArgList delivery;
        while (m_errors->Wait(&message, &delivery, 0) == 1) {
            if (ArgList* const args = EV_UI_SHOW_ERROR.Event()->PopArgs(m_errorCookie)) {
                if (const auto error = EV_UI_SHOW_ERROR.Read(*args))
                    texts.push_back(std::get<0>(*error));
                args->Release();
            }
            delivery.Release();
            delivery = ArgList();
        }
        return texts;
    }

    int ClientLogins() const
    {
        const int total = std::stoi(s_server->Command("count"));
        int found = 0;
        for (int i = 0; i < total; ++i)
            found += s_server->Recorded(i, "element") == "ClientLogin" ? 1 : 0;
        return found;
    }

    static std::unique_ptr<LoopbackServer> s_server;
    int m_argc = 1;
    char m_name[10] = "app_tests";
    std::array<char*, 2> m_argv {m_name, nullptr};
    std::unique_ptr<QApplication> m_qt;
    TempHome m_home;
    ScopedCredentials m_credentials;
    CLiveOption m_user;
    CLiveOption m_global;
    std::optional<CNetworkApplication> m_app;
    // The core SetUp started, until TearDown.
    VadroNetCore* m_core = nullptr;
    std::optional<CurrentInstance<INetworkApplication>::Scope> m_appScope;
    SignInHost m_host;
    FakeClock m_clock;
    std::unique_ptr<ArgListQueue> m_errors;
    std::uint32_t m_errorCookie = 0;
    std::unique_ptr<CVadroFrame> m_frame;
};

std::unique_ptr<LoopbackServer> FrameSignInTest::s_server;

TEST_F(FrameSignInTest, AutomaticSignInWithASavedPasswordShowsNoDialogAndEndsOnline)
{
    CVadroFrame& frame = MakeFrame();
    // The run starts once the window is up; its first report shows at once.
    ASSERT_TRUE(PumpUntil([&] { return frame.IsSignInInProgress(); }));
    ASSERT_TRUE(PumpUntil([&] { return Shows(" You are online") && !frame.IsSignInInProgress(); }));
    EXPECT_TRUE(m_host.calls.empty()) << m_host.calls.front();
    EXPECT_EQ(ClientLogins(), 1);
    EXPECT_FALSE(frame.IsAnimationPlaying());
    EXPECT_TRUE(frame.ConnectionIcon()->isVisibleTo(frame.StatusBar()));

    // The relay's home went and the client with it: a background run signs
    // in again.
    ASSERT_EQ(m_core->GoOffline(), VNC_OK);
    frame.OnLoginStateChanged(0);
    EV_START_AUTO_RECONNECT.Fire();
    ASSERT_TRUE(PumpUntil([&] { return frame.IsSignInInProgress(); }));
    ASSERT_TRUE(PumpUntil([&] { return Shows(" You are online") && !frame.IsSignInInProgress(); }));
    EXPECT_EQ(ClientLogins(), 2);
    EXPECT_TRUE(ErrorsShown().empty());
}

// A profile of an older version keeps the password in its settings file:
// the automatic sign-in moves it into the credential store, erases it from
// the file and signs in with it.
TEST_F(FrameSignInTest, AnOlderProfilesPasswordMovesIntoTheStoreAndSignsIn)
{
    ForgetNetworkPassword(m_user);
    m_user.RegisterString("Password", "Network", "", true);
    m_user.SetString("Password", "wonderland", true);
    (void)m_user.Flush();
    CVadroFrame& frame = MakeFrame();
    ASSERT_TRUE(PumpUntil([&] { return frame.IsSignInInProgress(); }));
    ASSERT_TRUE(PumpUntil([&] { return Shows(" You are online") && !frame.IsSignInInProgress(); }));
    EXPECT_TRUE(m_host.calls.empty()) << m_host.calls.front();
    EXPECT_EQ(m_credentials.Kept("alice"), "wonderland");
    EXPECT_EQ(ReadSettingsFileText(kUserKey, "Network", "Password"), "");
}

// The run waits for the window's answer to an offered update. The program may
// end while the question is open: the core's shut-down, on the window's
// thread, cancels the run, which stops waiting for an answer that the thread
// cannot give, so the shut-down that waits for the run returns.
TEST_F(FrameSignInTest, TheCoresShutdownWhileAnUpdateIsAskedDoesNotWaitForTheAnswer)
{
    ASSERT_EQ(s_server->Command("directory required"), "ok");
    m_host.whileAsked = [this] {
        EXPECT_EQ(VadroNetCore::Shutdown(), VNC_OK);
        m_host.core = nullptr;
    };
    CVadroFrame& frame = MakeFrame();
    ASSERT_TRUE(PumpUntil([&] { return !m_host.calls.empty(); }));
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"update 2"}));
    EXPECT_EQ(VadroNetCore::Shutdown(), VNC_NotRunning);
    EXPECT_TRUE(PumpUntil([&] { return !frame.IsSignInInProgress(); }));
    EXPECT_EQ(ClientLogins(), 0);
}

TEST_F(FrameSignInTest, RefusalsShowTheirMessages)
{
    struct Case {
        int code;
        std::vector<std::string> calls;
        std::vector<std::string> errors;
        std::string password;
    };
    const std::string connectError = LoadStringResource(IDS_SERVER_CONNECT_ERROR).value_or("");
    for (const Case& c : {Case {4002, {"message 8339"}, {}, ""},
                          Case {4003, {"message 8340"}, {}, "wonderland"},
                          Case {4005, {}, {connectError}, "wonderland"}}) {
        (void)StoreNetworkPassword(m_user, "wonderland");
        m_host.calls.clear();
        ASSERT_EQ(s_server->Command("login_refuse " + std::to_string(c.code)), "ok");
        CVadroFrame& frame = MakeFrame();
        ASSERT_TRUE(PumpUntil([&] { return frame.IsSignInInProgress(); })) << c.code;
        ASSERT_TRUE(PumpUntil([&] {
            return !frame.IsSignInInProgress() && Shows(" You are offline") && m_host.calls.size() == c.calls.size();
        })) << c.code;
        // Later messages of the run have arrived by now.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_host.calls, c.calls) << c.code;
        EXPECT_EQ(ErrorsShown(), c.errors) << c.code;
        EXPECT_EQ(LoadNetworkPassword(m_user), c.password) << c.code;
        m_frame.reset();
    }
}

TEST_F(FrameSignInTest, WithoutASavedPasswordTheDialogIsAsked)
{
    ForgetNetworkPassword(m_user);
    CVadroFrame& frame = MakeFrame();
    ASSERT_TRUE(PumpUntil([&] { return !m_host.calls.empty(); }));
    EXPECT_EQ(m_host.calls, std::vector<std::string>{"sign-in dialog"});
    EXPECT_FALSE(frame.IsSignInInProgress()) << "cancelled";
    EXPECT_TRUE(Shows(" You are offline"));
    EXPECT_EQ(ClientLogins(), 0);
}

TEST_F(FrameSignInTest, SigningOutTellsTheServerAndEndsOffline)
{
    CVadroFrame& frame = MakeFrame();
    ASSERT_TRUE(PumpUntil([&] { return frame.IsSignInInProgress(); }));
    ASSERT_TRUE(PumpUntil([&] { return Shows(" You are online") && !frame.IsSignInInProgress(); }));
    m_user.SetString("OnlineStatus", "0001", true);

    CLogoutDlg dialog(m_core, &frame);
    dialog.show();
    for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &press);
    }
    EXPECT_TRUE(dialog.isVisible()) << "Enter and Escape do not end it";
    // The server answers, and so does the multicast that had nobody to go
    // to: both answers end the wait before the time-out.
    EXPECT_EQ(dialog.exec(), IDOK);
    EXPECT_EQ(dialog.Sent(), 2);
    EXPECT_EQ(dialog.Replies(), 2);
    std::string status;
    ASSERT_TRUE(m_user.GetStdString("OnlineStatus", status));
    EXPECT_EQ(status, "0000");
    bool loggedOff = false;
    const int total = std::stoi(s_server->Command("count"));
    for (int i = 0; i < total; ++i)
        loggedOff = loggedOff || s_server->Recorded(i, "element") == "ClientLogoff";
    EXPECT_TRUE(loggedOff);
}

// A chat line still waiting for its answer when the member signs out is not
// lost: it goes to the server for delivery ahead of the sign-out, and the
// chat window hears that it was relayed.
TEST_F(FrameSignInTest, AChatLineWaitingAtSignOutGoesThroughTheServer)
{
    CVadroFrame& frame = MakeFrame();
    ASSERT_TRUE(PumpUntil([&] { return Shows(" You are online") && !frame.IsSignInInProgress(); }));
    RefCountImpl<CLiveEvent>* made = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&made);
    ASSERT_NE(made, nullptr);
    const auto chat = RefPtr<CLiveEvent>::Adopt(made);
    ArgListQueue answers;
    const std::uint32_t cookie = chat->SubscribeQueue(&answers, 1);
    auto line = std::make_unique<ccm::message>();
    line->request = std::make_unique<ccm::request>();
    line->request->Add<ccm::SendChatMessage>().Message = "still there?";
    // A contact that never answers: the line waits with relay fallback, as
    // the chat window sends it.
    m_core->SetProperty("ClientGUID", "A11CE000000000000000000000000001"); // as the session gives it
    ASSERT_TRUE(SendClientMessage(std::move(line), "C0C00000000000000000000000000099", chat.get(), true, 60));

    CLogoutDlg dialog(m_core, &frame);
    EXPECT_EQ(dialog.exec(), IDOK);
    std::uint32_t message = 0;
    ArgList delivery;
    ASSERT_EQ(answers.Wait(&message, &delivery, kWaitMs), 1);
    delivery.Release();
    ArgList* const answer = chat->PopArgs(cookie);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Get<std::int32_t>(0), 0) << "not failed";
    const auto* const reply = answer->size() > 3 ? answer->Get<const ccm::message*>(3) : nullptr;
    EXPECT_TRUE(reply != nullptr && reply->response && reply->response->Get<ccm::MessageRelayedResponse>() != nullptr);
    answer->Release();
    (void)chat->Unsubscribe(cookie);

    std::vector<std::string> elements;
    const int total = std::stoi(s_server->Command("count"));
    for (int i = 0; i < total; ++i) {
        const std::string element = s_server->Recorded(i, "element");
        if (element == "ClientRelay" || element == "ClientLogoff")
            elements.push_back(element);
    }
    EXPECT_EQ(elements, (std::vector<std::string>{"ClientRelay", "ClientLogoff"}));
}

// The window a user meets after start-up: signed in at the server, the three
// columns over the activity pane and the status bar. Its picture goes to the
// build folder as main-window.png.
TEST_F(FrameSignInTest, TheSignedInMainWindowHoldsItsColumnsPanesAndStatusBar)
{
    // As at the program's start: its colours and fonts, and the handler of
    // the server's replies, which brings the account online.
    GetUiTheme().Init();
    CServerResponseHandler replies{m_app->PeerRequests()};
    ASSERT_EQ(replies.Start(m_core), 1);
    CVadroFrame& frame = MakeFrame();
    ASSERT_TRUE(PumpUntil(
        [&] { return Shows(" You are online") && !frame.IsSignInInProgress() && frame.IsShowingOnlineIcon(); }));
    frame.showNormal();
    frame.resize(1024, 720);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.grab().save(QString::fromUtf8(BuildPath("BINARY_DIR")) + QStringLiteral("/main-window.png")));

    // Columns: margins of 8, bars of 12, sides of 200 to 450, the workspace
    // the rest.
    CLiveMainPane* const main = frame.LiveMainPane();
    ASSERT_NE(main, nullptr);
    const QRect albums = main->AlbumContainer().geometry();
    const QRect albumBar = main->AlbumBar().geometry();
    const QRect workspace = main->GetWorkspacePane()->geometry();
    const QRect contactBar = main->ContactBar().geometry();
    const QRect contacts = main->ContactContainer().geometry();
    EXPECT_EQ(albums.topLeft(), QPoint(8, 8));
    EXPECT_EQ(contacts.right(), main->width() - 1 - 8);
    EXPECT_EQ(albums.bottom(), main->height() - 1 - 8);
    for (const QRect& side : {albums, contacts}) {
        EXPECT_GE(side.width(), 200);
        EXPECT_LE(side.width(), 450);
    }
    EXPECT_EQ(albumBar.width(), 12);
    EXPECT_EQ(contactBar.width(), 12);
    EXPECT_EQ(albumBar.left(), albums.right() + 1);
    EXPECT_EQ(workspace.left(), albumBar.right() + 1);
    EXPECT_EQ(contactBar.left(), workspace.right() + 1);
    EXPECT_EQ(contacts.left(), contactBar.right() + 1);
    ASSERT_NE(frame.ContainerPane(), nullptr);
    EXPECT_TRUE(frame.ContainerPane()->isVisibleTo(&frame));

    // Below them the activity pane, 115 high, and the status bar's panes.
    const QRect activity = frame.ActivityPane()->geometry();
    EXPECT_EQ(activity.height(), 115);
    EXPECT_EQ(activity.top(), frame.MainPane()->geometry().bottom() + 1);
    EXPECT_EQ(frame.StatusBar()->geometry().top(), activity.bottom() + 1);
    const int transfersText = QFontMetrics(frame.TransfersButton()->font())
                                  .horizontalAdvance(QString::fromStdString(
                                      LoadStringResource(IDS_MANAGE_TRANSFERS).value_or(std::string())));
    const std::array<int, 4> widths {130, 16, 100, transfersText + 10};
    for (int i = 0; i < 4; ++i) {
        StatusPaneInfo pane;
        ASSERT_TRUE(frame.StatusBar()->ReadPaneData(i + 2, pane));
        EXPECT_EQ(pane.width, widths[static_cast<std::size_t>(i)]) << i;
    }
}

} // namespace
} // namespace tulk::test
