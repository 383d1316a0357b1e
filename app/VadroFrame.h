#pragma once

#include "app/AppServices.h"
#include "app/FrameCommandHost.h"
#include "app/FrameHost.h"
#include "app/NetworkPackageHost.h"
#include "app/TrayIcon.h"
#include "core/runtime/CurrentInstance.h"
#include "core/threads/Clock.h"
#include "core/live/RefCounted.h"
#include "platform/MessageTarget.h"
#include "ui/controls/CmdUI.h"
#include "ui/controls/WinMgr.h"
#include "ui/controls/WinMgrClient.h"
#include "ui/people/IContactGroupsView.h"

#include <QMainWindow>
#include <QPixmap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ArgList;
class CActivityPane;
class CAlbumPane;
class CContactPane;
class CExtStatusControlBar;
class CFrameAccelerators;
class CFrameCommands;
class CFrameAlbumCommands;
class CFrameContainerHost;
class CFrameSignIn;
class CFrameTimers;
class CLiveMainPane;
class CMainContainerPane;
class CPPToolTip;
class CWorkspacePane;
class IConnectionStatusSource;
class IFrameServices;
class CLiveOption;
class IActivitySource;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;
class UiTheme;

namespace platform {
class QtMessageTarget;
}

// The program's one top-level window: the main pane, the activity pane
// below it and the status bar with the connection state; the tray icon, the
// running sign-in attempt, the periodic work while signed in, and the close
// rules (hide to the tray, ask before leaving while sharing, sign out
// first); the menu bar, the accelerator keys and the commands behind them.
// The panes are made elsewhere and handed in.
class CVadroFrame : public QMainWindow,
                    public IMainFrame,
                    public IWinMgrClient,
                    public IFrameCommandHost,
                    public ICommandTarget {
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
    // The sign-in and tray commands (the command set carries them out).
    static constexpr int kSignInCommand = 2144;
    static constexpr int kSignOutCommand = 2146;
    static constexpr int kSwitchUserCommand = 10186;
    static constexpr int kExitCommand = 2107;
    static constexpr int kOpenCommand = 2108;
    static constexpr int kOpenInboxCommand = 10383;
    // The result of the sign-in dialog that asks for another account.
    static constexpr int kOtherAccount = 200;

    // Makes the main pane; a CLiveMainPane gets the View commands.
    using PaneFactory = std::function<QWidget*(QWidget* parent)>;

    // `user` and `global` are the open setting stores; `tray` may be null
    // (no notification area); the theme is what its windows paint with. All
    // outlive the frame.
    CVadroFrame(const UiTheme& theme, CLiveOption& user, CLiveOption& global, IFrameHost& host, ITrayIcon* tray,
                Clock& clock = Clock::Real());
    ~CVadroFrame() override;
    CVadroFrame(const CVadroFrame&) = delete;
    CVadroFrame& operator=(const CVadroFrame&) = delete;

    // Wiring, before Create: the maker of the main pane (default the three
    // columns with the main container pane inside) and the dialogs the
    // commands open (default CDefaultFrameServices without the application).
    void SetMainPaneFactory(PaneFactory factory) { m_mainPaneFactory = std::move(factory); }
    void SetFrameServices(IFrameServices& services) { m_services = &services; }
    // The dialogs the commands open; null before Create.
    IFrameServices* FrameServices() const { return m_services; }
    // The network core the frame's host runs; null while none runs.
    VadroNetCore* NetworkCore() const { return m_host.Core(); }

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

    // Commands (menus, keys, tray, buttons), carried out by CFrameCommands.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& cmdUI) override;
    bool HasCommandHandler(int id) const override;
    // As the menu shows it: enabled by its update handler, or handled at all.
    [[nodiscard]] bool IsCommandEnabled(int id);
    // The commands and messages behind the menus; null before Create.
    [[nodiscard]] CFrameCommands* Commands() const { return m_commands.get(); }
    // The contact's chat window for chat from peers, opened when `open` is
    // set; null while the window is not made (chat then waits for it).
    [[nodiscard]] QWidget* ChatWindow(const std::string& contactGuid, bool open);
    // What the album pane asks of the frame; null until the pane is made.
    [[nodiscard]] CFrameAlbumCommands* AlbumCommands() const { return m_albumCommands.get(); }

    // Sign-in and out.
    int SignIn(bool allowAutomatic, bool silent) override;
    void ReleaseLoginController();
    void CancelSignIn();
    [[nodiscard]] bool IsSignInInProgress() override { return static_cast<bool>(m_loginController); }
    void RequestSwitchUser() override;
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
    void SetStatusPaneText(int index, const std::string& text) override;
    [[nodiscard]] QString StatusPaneText(int index) const;

    // Power and session end: true lets them go on.
    void OnSuspend();
    [[nodiscard]] bool OnQueryEndSession();

    // Accessors of the children (null before Create).
    [[nodiscard]] QWidget* MainPane() const { return m_mainPane; }
    // The main pane as the three columns, and what is inside them; null when
    // the factory made another window.
    [[nodiscard]] CLiveMainPane* LiveMainPane() const;
    [[nodiscard]] CWorkspacePane* Workspace() const;
    [[nodiscard]] CMainContainerPane* ContainerPane() const;
    [[nodiscard]] CActivityPane* ActivityPane() const { return m_activityPane; }
    [[nodiscard]] CExtStatusControlBar* StatusBar() const { return m_statusBar; }
    [[nodiscard]] QPushButton* TransfersButton() const { return m_transfersButton; }
    [[nodiscard]] QLabel* ConnectionIcon() const { return m_connectionIcon; }
    [[nodiscard]] bool IsAnimationPlaying() const;
    [[nodiscard]] bool IsShowingOnlineIcon() const { return m_showingOnline; }
    [[nodiscard]] const CFrameTimers& Timers() const { return *m_timers; }
    [[nodiscard]] QWidget* ClientArea() const { return m_client; }
    [[nodiscard]] CWinMgr& WinMgr() { return m_winMgr; }
    [[nodiscard]] bool IsExitRequested() const { return m_exitRequested != 0; }
    [[nodiscard]] bool IsForceClose() const { return m_forceClose != 0; }

    // IFrameCommandHost: what the commands do to the frame and its panes.
    QWidget* FrameWindow() override { return this; }
    bool IsSignedIn() override;
    void SignOut() override;
    void CloseFrame() override;
    void ExitFromTray() override;
    void OpenMainWindow() override { OpenWindow(); }
    bool HasStatusBar() override { return m_statusBar != nullptr; }
    void HideToolTip() override;
    bool IsAlbumPaneHidden() override;
    bool IsContactPaneHidden() override;
    void ToggleAlbumPane() override;
    void ToggleContactPane() override;
    void HideSidePanes() override;
    void ShowSidePanes() override;
    bool IsActivityPaneCollapsed() override;
    void SetActivityPaneCollapsed(bool collapsed) override;
    void ToggleSearchPane() override;
    void SetThumbStyle(int style) override;
    bool IsPictureViewActive() override;
    bool IsThumbViewActive() override;
    void TogglePictureFullScreen() override;
    void SelectAllThumbs() override;
    void ShowBlankPage() override;
    void SortAlbumGroups() override;
    void ReselectCurrentAlbum() override;
    void RegisterWatchedFolders() override;
    std::string ShareAlbumGuid() override;
    QWidget* AlbumMoreButton() override;
    QWidget* ContactMoreButton() override;

    // Layout: the size queries of the status bar and the activity pane.
    bool OnWinMgr(int id, LayoutNotify& notify) override;
    void RecalcLayout();
    // The client area's least size from the layout as it stands now: a
    // collapsed column or activity pane needs less room than an open one.
    void ApplySizeLimits();

    // The window that the accessors reach, or null.
    static CVadroFrame* Current();
    // Where other threads post to this window; posts fail once it is gone.
    platform::MessageTargetRef MessageTarget() const;
    // The layout of the client area: rows [main pane (rest), activity
    // pane (fit), status bar (fit)].
    static std::vector<LayoutEntry> LayoutTable();

protected:
    // A hovered menu item's status text shows in pane 0 (QStatusTipEvent).
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    class Client;

    [[nodiscard]] bool CreateStatusBar();
    // The default main pane: the three columns, the container pane inside.
    QWidget* MakeLiveMainPane(QWidget* parent);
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
    // A menu item's status text in pane 0; an empty one ends it.
    void ShowStatusTip(const QString& tip);
    void OnTimer(int id);
    void OnAutoLogin();
    // Where the folder watcher posts the watched folders' changes for this
    // window: made once, counting the changes not yet taken.
    platform::MessageTargetRef ShellChangeTarget();
    void OnLoginReport(const platform::Message& message);
    void StartController(bool interactive, bool reconnect);
    void OpenWindow();
    void SetSignedInIcon(bool online);
    void SetAnimationPlaying(bool playing);
    void AdvanceAnimation();
    std::uint32_t ReadSetting(const char* name, std::uint32_t fallback) const;


    CLiveOption& m_user;
    CLiveOption& m_global;
    const UiTheme& m_theme;
    IFrameHost& m_host;
    ITrayIcon* m_tray;
    Clock& m_clock;
    PaneFactory m_mainPaneFactory;
    IFrameServices* m_services = nullptr;
    // Without services given, the program's own over the relay's connections.
    std::unique_ptr<IConnectionStatusSource> m_defaultConnections;
    std::unique_ptr<IFrameServices> m_defaultServices;
    std::unique_ptr<CFrameCommands> m_commands;
    std::unique_ptr<CFrameAccelerators> m_accelerators;
    std::unique_ptr<CFrameContainerHost> m_containerHost;
    std::unique_ptr<CFrameAlbumCommands> m_albumCommands;
    // The contact pane hears of group changes made in the group dialogs.
    std::optional<CurrentInstance<IContactGroupsView>::Scope> m_groupsViewCurrent;
    CNetworkPackageHost m_networkPackages;

    std::vector<LayoutEntry> m_layout;
    CWinMgr m_winMgr;
    QWidget* m_client = nullptr;
    CExtStatusControlBar* m_statusBar = nullptr;
    // Pane 0's text while a menu item's status text covers it, and that
    // text as the pane shows it.
    std::optional<QString> m_paneTextUnderTip;
    QString m_tipShown;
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
    std::unique_ptr<IActivitySource> m_packages;
    CPPToolTip* m_toolTip = nullptr;
    int m_exitRequested = 0;
    int m_forceClose = 0;
    RefPtr<CFrameSignIn> m_loginController;
    int m_balloonKind = kPlainBalloon;

    bool m_created = false;
    std::uintptr_t m_creation = 0; // counts the windows made
    bool m_quitOnClose = true;
    std::shared_ptr<platform::QtMessageTarget> m_target;
    platform::MessageTargetRef m_shellChanges;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_cookies; // message, cookie
    std::unique_ptr<CFrameTimers> m_timers;
};

// The main window and its panes, or null when there is none (or the main
// pane is not the three columns).
CVadroFrame* GetMainFrame();
QWidget* GetLiveMainPane();
CActivityPane* GetActivityPane();
CAlbumPane* GetAlbumPane();
CContactPane* GetContactPane();
CWorkspacePane* GetWorkspacePane();
CMainContainerPane* GetMainContainerPane();
