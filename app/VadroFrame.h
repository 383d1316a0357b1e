#pragma once

#include "app/AppServices.h"
#include "app/FrameHost.h"
#include "app/TrayIcon.h"
#include "core/Clock.h"
#include "core/RefCounted.h"
#include "platform/MessageTarget.h"
#include "ui/controls/WinMgr.h"
#include "ui/controls/WinMgrClient.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ArgList;
class CActivityPane;
class CExtStatusControlBar;
class CFrameSignIn;
class CFrameTimers;
class CLiveOption;
class IActivitySource;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace platform {
class QtMessageTarget;
}

// The program's one top-level window: the main pane, the activity pane
// below it and the status bar with the connection state; the tray icon, the
// running sign-in attempt, the periodic work while signed in, and the close
// rules (hide to the tray, ask before leaving while sharing, sign out
// first). The panes and the menus are made elsewhere and handed in.
class CVadroFrame : public QMainWindow, public IMainFrame, public IWinMgrClient {
public:
    // Control ids of the children and the status panes.
    static constexpr int kMainPaneId = 59649;
    static constexpr int kActivityPaneId = 59650;
    static constexpr int kStatusBarId = 59393;
    static constexpr unsigned kTransfersPane = 6359;   // also the button's id and command
    static constexpr unsigned kConnectionPane = 6352;  // also the icon's id
    static constexpr unsigned kStateTextPane = 6355;
    static constexpr unsigned kViewTextPane = 6510;
    static constexpr unsigned kSpacerPane = 6370;
    static constexpr int kAnimationId = 1000;
    // The status pane indexes that SetStatusPaneText takes.
    static constexpr int kViewTextIndex = 2;
    static constexpr int kStateTextIndex = 4;
    // Timers while signed in.
    static constexpr int kPendingActionsTimer = 1;
    static constexpr int kIdleWritersTimer = 2;
    static constexpr int kContactStatusTimer = 3;
    // Balloon kinds.
    static constexpr int kPlainBalloon = 0;
    static constexpr int kContactBalloon = 1000;
    // Commands the frame handles itself.
    static constexpr int kSignInCommand = 2144;
    static constexpr int kSignOutCommand = 2146;
    static constexpr int kSwitchUserCommand = 10186;
    static constexpr int kExitCommand = 2107;
    static constexpr int kOpenCommand = 2108;
    static constexpr int kOpenInboxCommand = 10383;
    // The result of the sign-in dialog that asks for another account.
    static constexpr int kOtherAccount = 200;

    using PaneFactory = std::function<QWidget*(QWidget* parent)>;
    using ActivityPaneFactory = std::function<CActivityPane*(QWidget* parent)>;
    // Offered every command the frame does not handle itself; true when handled.
    using CommandHandler = std::function<bool(int id)>;
    // Offered the argument list of the events that the commands handle
    // (albums and contacts add/more, errors to show, refused downloads): the
    // event's message and its list, released by the frame afterwards.
    using EventHandler = std::function<void(std::uint32_t message, ArgList& args)>;
    // A folder handed over on the command line, to add as albums.
    using FolderHandler = std::function<void(const std::string& folder)>;

    // `user` and `global` are the open setting stores; `tray` may be null
    // (no notification area). All outlive the frame.
    CVadroFrame(CLiveOption& user, CLiveOption& global, IFrameHost& host, ITrayIcon* tray,
                Clock& clock = Clock::Real());
    ~CVadroFrame() override;
    CVadroFrame(const CVadroFrame&) = delete;
    CVadroFrame& operator=(const CVadroFrame&) = delete;

    // Wiring, before Create: the makers of the two panes (default an empty
    // main pane and an activity pane without activities), the commands.
    void SetMainPaneFactory(PaneFactory factory) { m_mainPaneFactory = std::move(factory); }
    void SetActivityPaneFactory(ActivityPaneFactory factory) { m_activityPaneFactory = std::move(factory); }
    void SetCommandHandler(CommandHandler handler) { m_commandHandler = std::move(handler); }
    void SetEventHandler(EventHandler handler) { m_eventHandler = std::move(handler); }
    void SetAddFolderHandler(FolderHandler handler) { m_addFolder = std::move(handler); }
    // Replaces the (empty) menu bar; the frame owns it. Any time after Create.
    void InstallMenuBar(QMenuBar* bar);

    // IMainFrame: makes the window's contents and shows it (or keeps it
    // hidden, or minimised when hidden and there is no notification area),
    // placed as "WindowPosition" says, maximised when none is stored.
    [[nodiscard]] bool Create(bool hidden) override;
    bool Exists() const override { return m_created; }
    void BringToFront() override;
    void AddFolder(const std::string& folder) override;
    void CloseForExit() override { ForceExit(); }
    // Closes without a question and without ending the message loop (the
    // user is switched); false when it refused.
    [[nodiscard]] bool Close() override;
    bool OnIdle(long count) override;

    // Commands: those of the frame itself, then the command handler's.
    bool OnCommand(int id);
    [[nodiscard]] bool IsCommandEnabled(int id);

    // Sign-in and out.
    int SignIn(bool allowAutomatic, bool silent);
    void ReleaseLoginController();
    void CancelSignIn();
    // The running attempt with an added reference, or false.
    bool GetLoginController(RefPtr<CFrameSignIn>& controller) const;
    [[nodiscard]] bool IsSignInInProgress() const { return static_cast<bool>(m_loginController); }
    void RequestSwitchUser();
    [[nodiscard]] bool ConfirmShutdownWhileOnline();
    void ForceExit();

    // The connection display (state 0 offline, 1 connecting, 2 signing in, 3 online).
    void OnLoginStateChanged(int state);

    // The tray icon and its balloons.
    void SetTrayIcon(bool add);
    void ShowTrayBalloon(int kind, const std::string& title, const std::string& text);
    [[nodiscard]] int BalloonKind() const { return m_balloonKind; }
    void OnTrayContextMenu();
    void OnTrayDoubleClick();
    void OnTrayBalloonClick();
    // The desktop's notification area came back: the icon again.
    void OnTaskbarCreated();

    // The status panes: the text (from any thread) with a blank in front.
    void SetStatusPaneText(int index, const std::string& text);
    [[nodiscard]] QString StatusPaneText(int index) const;

    // Power and session end: true lets them go on.
    void OnSuspend();
    [[nodiscard]] bool OnQueryEndSession();

    // The chat windows by contact GUID; the frame does not own them.
    std::map<std::string, QPointer<QWidget>>& ChatWindows() { return m_chatWindows; }

    // Accessors of the children (null before Create).
    [[nodiscard]] QWidget* MainPane() const { return m_mainPane; }
    [[nodiscard]] CActivityPane* ActivityPane() const { return m_activityPane; }
    [[nodiscard]] CExtStatusControlBar* StatusBar() const { return m_statusBar; }
    [[nodiscard]] QPushButton* TransfersButton() const { return m_transfersButton; }
    [[nodiscard]] QLabel* ConnectionIcon() const { return m_connectionIcon; }
    [[nodiscard]] QLabel* ConnectingAnimation() const { return m_animation; }
    [[nodiscard]] bool IsAnimationPlaying() const;
    [[nodiscard]] bool IsShowingOnlineIcon() const { return m_showingOnline; }
    [[nodiscard]] const CFrameTimers& Timers() const { return *m_timers; }
    [[nodiscard]] QWidget* ClientArea() const { return m_client; }
    [[nodiscard]] CWinMgr& WinMgr() { return m_winMgr; }
    [[nodiscard]] bool IsExitRequested() const { return m_exitRequested != 0; }
    [[nodiscard]] bool IsForceClose() const { return m_forceClose != 0; }

    // Layout: the size queries of the status bar and the activity pane.
    bool OnWinMgr(int id, LayoutNotify& notify) override;
    void RecalcLayout();

    // The window that the accessors reach, or null.
    static CVadroFrame* Current();
    // The layout of the client area: rows [main pane (rest), activity
    // pane (fit), status bar (fit)].
    static std::vector<LayoutEntry> LayoutTable();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    class Client;

    [[nodiscard]] bool CreateStatusBar();
    void CreateStatusControls();
    void SubscribeEvents();
    void UnsubscribeEvents();
    void Destroy();
    void RestorePlacement(bool hidden);
    void SavePlacement();
    // The close rules; true when the window closed.
    bool HandleClose();
    void FinishClose();
    void OnMessage(const platform::Message& message);
    void OnEvent(std::uint32_t message, ArgList& args);
    void OnStatusChange(bool cameOnline);
    void OnTimer(int id);
    void OnAutoLogin();
    void OnLoginReport(const platform::Message& message);
    void StartController(bool interactive, bool reconnect);
    void OpenWindow();
    void SetSignedInIcon(bool online);
    void SetAnimationPlaying(bool playing);
    void AdvanceAnimation();
    std::uint32_t ReadSetting(const char* name, std::uint32_t fallback) const;


    CLiveOption& m_user;
    CLiveOption& m_global;
    IFrameHost& m_host;
    ITrayIcon* m_tray;
    Clock& m_clock;
    PaneFactory m_mainPaneFactory;
    ActivityPaneFactory m_activityPaneFactory;
    CommandHandler m_commandHandler;
    EventHandler m_eventHandler;
    FolderHandler m_addFolder;

    std::vector<LayoutEntry> m_layout;
    CWinMgr m_winMgr;
    QWidget* m_client = nullptr;
    CExtStatusControlBar* m_statusBar = nullptr;
    int m_statusBarHeight = 0;
    QPushButton* m_transfersButton = nullptr;
    QLabel* m_connectionIcon = nullptr;
    QLabel* m_animation = nullptr;
    QTimer* m_animationTimer = nullptr;
    int m_animationFrame = 0;
    QPixmap m_onlineIcon;
    QPixmap m_offlineIcon;
    bool m_showingOnline = false;
    QWidget* m_mainPane = nullptr;
    CActivityPane* m_activityPane = nullptr;
    std::unique_ptr<IActivitySource> m_noActivities;
    std::map<std::string, QPointer<QWidget>> m_chatWindows;
    int m_exitRequested = 0;
    int m_forceClose = 0;
    RefPtr<CFrameSignIn> m_loginController;
    int m_balloonKind = kPlainBalloon;

    bool m_created = false;
    std::uintptr_t m_creation = 0; // counts the windows made
    bool m_quitOnClose = true;
    std::shared_ptr<platform::QtMessageTarget> m_target;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_cookies; // message, cookie
    std::unique_ptr<CFrameTimers> m_timers;
};

// The main window and its panes, or null when there is none.
CVadroFrame* GetMainFrame();
QWidget* GetLiveMainPane();
CActivityPane* GetActivityPane();
