/*
 * Runs the program's main window: it builds the panes, status bar, menus and tray icon, follows
 * the sign-in, and decides what a close request does. Create and Destroy bracket one window's
 * life, with m_created as the mark, while the command set, menu bar and accelerators are made once
 * and outlive Destroy. Timers, sign-in reports and subscribed events arrive as messages at
 * m_target, and OnMessage sorts them: the frame's own ids first, then the command set, then the
 * events. Closing runs through HandleClose, FinishClose and Destroy, with m_exitRequested,
 * m_forceClose and m_quitOnClose choosing the branch. The functions at the end give other code the
 * current window's panes, or null while there is none.
 */
#include "app/VadroFrame.h"

#include "app/AppShareHelperHost.h"
#include "app/DefaultFrameServices.h"
#include "app/RelayConnectionStatus.h"
#include "app/FrameAccelerators.h"
#include "app/FrameCommandIds.h"
#include "app/FrameCommands.h"
#include "app/FrameAlbumCommands.h"
#include "app/FrameContainerHost.h"
#include "app/FrameMenuTable.h"
#include "app/FrameMessages.h"
#include "app/FrameSignIn.h"
#include "app/FrameTimers.h"
#include "app/FrameTranscodeNotices.h"
#include "app/LiveCollections.h"
#include "app/LiveMainPane.h"
#include "app/MainContainerPane.h"
#include "app/PackageActivitySource.h"
#include "app/PaneContainer.h"
#include "app/WindowPlacement.h"
#include "app/WorkspacePane.h"
#include "app/services/OptionsDialogs.h"
#include "app/services/MainWindowIds.h"
#include "app/services/windows/ActivityPane.h"
#include "app/services/windows/PPToolTip.h"
#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "core/runtime/Log.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "media/MediaTranscodeWorker.h"
#include "netcore/VadroNetCore.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/account/search/windows/SearchPane.h"
#include "ui/account/windows/ClientLoginDlg.h"
#include "ui/account/windows/LogoutDlg.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/albums/windows/AlbumPropertiesBasicDlg.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/ExtStatusControlBar.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/menus/MenuXP.h"
#include "ui/people/ShareHelper.h"
#include "ui/people/windows/ContactPane.h"
#include "ui/people/windows/ContactPermissionDlg.h"
#include "ui/people/windows/GroupMgrDlg.h"
#include "ui/people/windows/ProfileDlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusTipEvent>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

// The sign-in dialog's result that lets SignIn go on; kOtherAccount switches the user, and other
// results end the attempt.
constexpr int kIdOk = 1;
constexpr int kBalloonTimeoutMs = 10'000;
// Counts both the dots in the ring and the steps of one turn, so AnimationFrame and
// AdvanceAnimation have to share it.
constexpr int kAnimationFrames = 8;
// The contacts' on line and off line pictures.
constexpr int kOnlineIcon = 6128;
constexpr int kOfflineIcon = 6127;
// Half a minute here and five minutes below; OnStatusChange starts both timers when the host comes
// online.
constexpr std::chrono::milliseconds kIdleWritersPeriod {30'000};
constexpr std::chrono::milliseconds kContactStatusPeriod {300'000};

// The frame whose window exists, not owned. Create sets it as it succeeds; Destroy and the
// destructor clear it only if it still names their own frame, so an old frame going away cannot
// wipe out a newer one.
CVadroFrame* s_current = nullptr;

// The eleven events the frame listens to, in the order it subscribes.
const std::array<const NamedUiEvent*, 11>& FrameEvents()
{
    // This one list drives SubscribeEvents, UnsubscribeEvents and the lookup in OnMessage, so an
    // entry added here is subscribed and dispatched at once; what it does still needs a branch in
    // OnEvent or in the command set. The size must grow with the list, and a size larger than the
    // list would leave null pointers that those loops dereference.
    static const std::array<const NamedUiEvent*, 11> events {
        &EV_UI_ALBUMS_ADD,    &EV_UI_ALBUMS_MORE,      &EV_UI_CONTACTS_ADD,      &EV_UI_CONTACTS_MORE,
        &EV_UI_GO_ONLINE,     &EV_UI_GO_OFFLINE,       &EV_NS_STATUS_CHANGE,     &EV_CO_SERVER_MESSAGE_FAIL,
        &EV_UI_SHOW_ERROR,    &EV_REMOTE_DOWNLOAD_DISALLOW, &EV_START_AUTO_RECONNECT};
    return events;
}

// A string missing from the table becomes an empty text, so callers need no check of their own.
QString Text(unsigned id)
{
    return QString::fromStdString(LoadStringResource(id).value_or(std::string()));
}

// One frame of the connecting animation: a dot running round a ring.
QPixmap AnimationFrame(int frame)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kAnimationFrames; ++i) {
        // The angle starts at the right and y grows downwards, so dot 2 of 8 (90 degrees) sits at
        // the bottom and the highlight runs clockwise. With radius 5.5 and dots of radius 1.7 the
        // ring spans 0.8 to 15.2 and stays inside the 16 pixels.
        const double angle = 2 * 3.14159265358979 * i / kAnimationFrames;
        const QPointF centre(8 + 5.5 * std::cos(angle), 8 + 5.5 * std::sin(angle));
        painter.setPen(Qt::NoPen);
        painter.setBrush(i == frame ? QColor(40, 110, 200) : QColor(190, 200, 215));
        painter.drawEllipse(centre, 1.7, 1.7);
    }
    return pixmap;
}

// The sign-in or the sign-out dialog is up, in front or under a message of
// its own.
bool IsSignInOrOutDialogOpen()
{
    // Dialogs that exist but are not visible do not count, so a closed sign-in dialog that has not
    // been deleted yet does not block the next sign-in.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() &&
               (dynamic_cast<const CClientLoginDlg*>(window) != nullptr ||
                dynamic_cast<const CLogoutDlg*>(window) != nullptr);
    });
}

QIcon AppIcon()
{
    // Painted in memory, so the window and tray icon depend on no image resource.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 110, 200));
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(22);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("T"));
    return QIcon(pixmap);
}

} // namespace

// The frame's client area: the window the layout table places the three
// children in; its size queries go to the frame.
class CVadroFrame::Client : public QWidget, public IWinMgrClient {
public:
    // The frame is the parent and Destroy deletes the client before the frame goes, so the
    // reference kept here stays valid.
    explicit Client(CVadroFrame& frame) : QWidget(&frame), m_frame(frame) {}
    bool OnWinMgr(int id, LayoutNotify& notify) override { return m_frame.OnWinMgr(id, notify); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The layout works on the client's size, which also changes when the frame's does not, for
        // instance when the menu bar changes height. RecalcLayout returns early while m_client is
        // not yet set.
        QWidget::resizeEvent(event);
        m_frame.RecalcLayout();
    }
    // A child whose least size changed (a side of the main pane opened or
    // closed) asks for its room again.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            m_frame.ApplySizeLimits();
        return QWidget::event(event);
    }

private:
    CVadroFrame& m_frame;
};

// Rows from top to bottom: the main pane takes what is left after the activity pane and the status
// bar, whose heights OnWinMgr supplies. The ids must match those Create gives the children, as the
// layout finds its windows by them.
std::vector<LayoutEntry> CVadroFrame::LayoutTable()
{
    return {{LAYOUT_ROWS | LAYOUT_REST, 0, 0},
            {LAYOUT_REST, kMainPaneId, 0},
            {LAYOUT_FIT, kActivityPaneId, 0},
            {LAYOUT_FIT, kStatusBarId, 0},
            {LAYOUT_END_GROUP, -1, 0},
            {LAYOUT_END_TABLE, -1, 0}};
}

CVadroFrame::CVadroFrame(const UiTheme& theme, CLiveOption& user, CLiveOption& global, IFrameHost& host,
                         ITrayIcon* tray, Clock& clock)
    : m_user(user), m_global(global), m_theme(theme), m_host(host), m_tray(tray), m_clock(clock),
      m_layout(LayoutTable()), m_winMgr(m_layout.data()), m_packages(std::make_unique<CPackageActivitySource>())
{
    // The single entrance for posted messages. Whatever is handed m_target, such as the timers,
    // the sign-in and the transcode notices, reaches the frame through OnMessage and needs no
    // pointer to it.
    m_target = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        OnMessage(message);
    });
    // The timer callback holds the target instead of the frame and only posts, so the work of a
    // period is done in OnMessage, where a timer stopped in the meantime can still be recognised.
    const platform::MessageTargetRef target = m_target;
    m_timers = std::make_unique<CFrameTimers>(m_clock, [target](int id) {
        (void)platform::PostMessage(target, UI_FRAME_TIMER, static_cast<std::uintptr_t>(id), 0);
    });
    // Lets the frame itself take the focus, which focusInEvent then passes on to the main pane.
    setFocusPolicy(Qt::StrongFocus);
}

CVadroFrame::~CVadroFrame()
{
    // Destroy unsubscribes through m_target and stops the timers, so both have to outlive it and
    // are released only afterwards.
    if (m_created)
        Destroy();
    ReleaseLoginController();
    m_timers.reset();
    m_target.reset();
    if (s_current == this)
        s_current = nullptr;
}

platform::MessageTargetRef CVadroFrame::MessageTarget() const
{
    return m_target;
}

CVadroFrame* CVadroFrame::Current()
{
    // Null before the first Create has succeeded and from the start of Destroy until the next
    // Create, so callers cannot reach panes that are being torn down.
    return s_current != nullptr && s_current->Exists() ? s_current : nullptr;
}

// Builds the window in dependency order: command set and menus, client, status bar, panes, tray,
// subscriptions, then the placement that shows it. A second call on an existing window changes
// nothing and returns true. On false m_created stays unset, so Current does not hand out the
// half-built frame.
bool CVadroFrame::Create(bool hidden)
{
    if (m_created)
        return true;
    setWindowTitle(Text(IDS_APP_CAPTION));
    if (!m_commands) {
        // Made once: a command may close the window it came from, and the
        // next window of a switched user reuses them.
        if (m_services == nullptr) {
            // The default services keep a reference to the connection status, so that object comes
            // first. Neither is made when services were supplied from outside.
            m_defaultConnections = std::make_unique<CRelayConnectionStatus>(m_host);
            m_defaultServices = std::make_unique<CDefaultFrameServices>(m_theme, *m_defaultConnections);
            m_services = m_defaultServices.get();
        }
        m_commands = std::make_unique<CFrameCommands>(*this, *m_services, m_user);
        auto* bar = new QMenuBar(this);
        CFrameMenuTable::InstallMenuBar(*bar, *this);
        setMenuBar(bar);
        // The window's menus are drawn flat: the style goes on first, or the
        // bar would not take it; each pop-up is measured as it opens, after
        // its items were updated.
        CMenuXP::SetXPStyle(*this, true);
        CMenuXP::PrepareMenuBar(*this);
        CFrameMenuTable::InstallMenuImages();
        m_accelerators = std::make_unique<CFrameAccelerators>(*this, *this);
    }
    // New for each window, unlike the command set above: Destroy deletes the client with the
    // children it holds.
    m_client = new Client(*this);
    setCentralWidget(m_client);
    if (!CreateStatusBar()) {
        PPL_LogPrint(3, "The main window's status bar could not be made");
        return false;
    }
    CreateStatusControls();

    // A factory can put another widget in place of the live pane. LiveMainPane then finds no
    // CLiveMainPane, and the pane commands further down turn into no-ops.
    m_mainPane = m_mainPaneFactory ? m_mainPaneFactory(m_client) : MakeLiveMainPane(m_client);
    m_activityPane = new CActivityPane(m_theme, *m_packages, m_client);
    if (m_mainPane == nullptr || m_activityPane == nullptr) {
        PPL_LogPrint(3, "The main window's panes could not be made");
        return false;
    }
    // A factory's widget may come with a different parent. Both panes have to be children of the
    // client, since the layout places the client's children and deleting the client is what frees
    // them.
    m_mainPane->setParent(m_client);
    m_activityPane->setParent(m_client);
    SetDlgCtrlID(*m_mainPane, kMainPaneId);
    SetDlgCtrlID(*m_activityPane, kActivityPaneId);
    // The client is the connection's context object, so the connection ends with it and cannot
    // call into the frame after Destroy. The limits go first because a new pane height also
    // changes the least size of the client.
    QObject::connect(m_activityPane, &CActivityPane::DesiredHeightChanged, m_client, [this] {
        ApplySizeLimits();
        RecalcLayout();
    });

    m_toolTip = new CPPToolTip();
    m_toolTip->setParent(m_client);
    m_toolTip->Create(this, true);
    SetupToolTip(*m_toolTip);

    setWindowIcon(AppIcon());
    if (m_tray != nullptr) {
        m_tray->SetHandlers({[this] { OnTrayContextMenu(); }, [this] { OnTrayDoubleClick(); },
                             [this] { OnTrayBalloonClick(); }});
    }
    SetTrayIcon(true);
    SubscribeEvents();
    GetMediaTranscodeWorker()->SetNotices(std::make_shared<CFrameTranscodeNotices>(m_target));
    // Tagged with this creation: one left over from an earlier window is dropped.
    ++m_creation;
    (void)platform::PostMessage(m_target, UI_AUTO_LOGIN, m_creation, 0);
    m_global.SetString("InviteSenderUsername", "", false);
    m_global.SetString("InviteSenderAlias", "", false);

    // Set before the window is shown, so that a close event or a call to Current during
    // RestorePlacement already meets a living frame. The limits are applied before the placement,
    // and the layout is computed again once the final size is known.
    m_created = true;
    s_current = this;
    ApplySizeLimits();
    RestorePlacement(hidden);
    RecalcLayout();
    if (!isHidden())
        setFocus();
    return true;
}

// Makes the pane tree and connects it to the services: workspace, contact pane and album pane each
// get their actions only if the tree contains them. Null when the pane cannot be created; on
// success the widget belongs to its parent.
QWidget* CVadroFrame::MakeLiveMainPane(QWidget* parent)
{
    // Kept from one window to the next, since container panes and album commands take it by
    // reference.
    if (!m_containerHost)
        m_containerHost = std::make_unique<CFrameContainerHost>(*this);
    auto pane = std::make_unique<CLiveMainPane>(m_theme, [this](QWidget* workspace) -> QWidget* {
        auto container = std::make_unique<CMainContainerPane>(m_theme, *m_containerHost, m_clock);
        if (!container->Create(workspace, IDC_MAIN_CONTAINER_PANE))
            return nullptr;
        return container.release(); // the workspace's child now
    });
    if (!pane->Create(parent, kMainPaneId))
        return nullptr;
    if (CWorkspacePane* const workspace = pane->GetWorkspacePane()) {
        CWorkspacePane::Actions actions;
        actions.quickShare = [this](const std::string& album, QWidget* from) {
            (void)m_services->QuickShare(album, from);
        };
        actions.startTwinspotSearch = [this](CLiveThumbObject& picture) { m_services->StartTwinspotSearch(picture); };
        actions.downloadFiles = [this](const std::vector<std::string>& files) {
            m_services->DownloadFiles(files, this);
        };
        // Tested when the user acts, not now: m_albumCommands is made further down, once the album
        // pane has been found.
        actions.chooseDownloadDirectory = [this] {
            if (m_albumCommands)
                m_albumCommands->ChooseDownloadDirectory();
        };
        actions.openDownloadDirectory = [this] {
            if (m_albumCommands)
                m_albumCommands->OpenDownloadDirectory();
        };
        workspace->SetActions(std::move(actions));
    }
    if (CContactPane* const contacts = pane->GetContactPane()) {
        contacts->SetInboxOpener([this](QWidget* from) { (void)m_services->Inbox(from); });
        ContactPaneActions actions;
        actions.openChat = [this](const std::string& contact) {
            if (m_commands)
                (void)m_commands->OpenChat(contact, true);
        };
        actions.findAndAdd = [this](QWidget* from) { (void)m_services->AddContact(from); };
        actions.manageGroups = [](QWidget* from, const std::string& group) { (void)OpenGroupManager(from, group); };
        actions.privateAccess = [](QWidget* from, const std::string& guid, bool group) {
            (void)OpenContactPermissions(from, guid, group);
        };
        actions.showProfileOptions = [this] {
            if (IOptionsDialogs* const options = CurrentInstance<IOptionsDialogs>::Get())
                (void)options->ShowProfileOptions(this);
        };
        actions.quickShare = [this](QWidget* from, const std::string& album, const ShareRecipient& recipient) {
            (void)m_services->QuickShareTo(album, recipient, from);
        };
        actions.isSigningIn = [this] { return IsSignInInProgress(); };
        actions.cancelSignIn = [this] { CancelSignIn(); };
        actions.checkSignedIn = [this](QWidget* from) {
            CAppShareHelperHost host(*m_services, from);
            return CShareHelper(host).CheckSignedIn();
        };
        actions.toolTipLookups = m_containerHost->GetToolTipLookups();
        actions.isMainFrameForeground = [this] { return m_services->IsForegroundNonDialog(); };
        actions.showTrayBalloon = [this](int kind, const std::string& title, const std::string& text) {
            ShowTrayBalloon(kind, title, text);
        };
        actions.albumProperties = [](QWidget* from, const CT_AlbumInfo& album) {
            CAlbumPropertiesBasicDlg dialog(album, from);
            (void)RunModal(dialog);
        };
        actions.showAlbumInHeader = [this](const CT_AlbumInfo& album) { m_containerHost->ShowAlbumInHeader(album); };
        actions.viewProfile = [](QWidget* from, const std::string& contact, const std::string& username,
                                 const std::string& alias) {
            CProfileDlg dialog(from);
            dialog.SetContact(contact, username, alias);
            (void)RunModal(dialog);
        };
        contacts->SetActions(std::move(actions));
        m_groupsViewCurrent.emplace(*contacts);
        contacts->Initialize(GetLiveCollection(LiveCollectionSlot::Contacts),
                             GetLiveCollection(LiveCollectionSlot::ContactAlbums));
    }
    if (CAlbumPane* const albums = pane->GetAlbumPane()) {
        // Made before Initialize, which takes the object by reference, and made anew for the album
        // pane of each window.
        m_albumCommands = std::make_unique<CFrameAlbumCommands>(*this, *m_containerHost);
        albums->Initialize(*m_albumCommands, GetLiveCollection(LiveCollectionSlot::SearchResults),
                           GetLiveCollection(LiveCollectionSlot::ThumbnailFiles));
        // Without this collection the album pane still works on the two lists above but is not
        // attached to the network packages.
        if (CBaseCollection* const entries = GetLiveCollection(LiveCollectionSlot::PrePopulated))
            albums->AttachNetwork(*entries, m_networkPackages);
    }
    return pane.release(); // the client area's child now
}

QWidget* CVadroFrame::ChatWindow(const std::string& contactGuid, bool open)
{
    // Null when there is no window, even though the command set outlives it: a chat window must
    // not be opened beside a frame that is closed. With `open` false an existing chat is looked up
    // and none is made.
    if (!m_created || !m_commands)
        return nullptr;
    return open ? m_commands->OpenChat(contactGuid, false) : m_commands->FindChat(contactGuid);
}

bool CVadroFrame::CreateStatusBar()
{
    m_statusBar = new CExtStatusControlBar(m_client);
    SetDlgCtrlID(*m_statusBar, kStatusBarId);
    // The bar's own height is what it asks for; the layout may give it more.
    m_statusBarHeight = m_statusBar->height();
    m_statusBar->setMinimumHeight(0);
    m_statusBar->setMaximumHeight(QWIDGETSIZE_MAX);
    // The order fixes the pane indexes 0 to 5 that CreateStatusControls and SetStatusPaneText use.
    // Pane 0 is the stretching one where ShowStatusTip writes its tips.
    m_statusBar->SetIndicators({0, kSpacerPane, kViewTextPane, kConnectionPane, kStateTextPane, kTransfersPane});
    // With fewer than six panes those indexes would point at the wrong place or nowhere, so Create
    // gives up instead.
    return m_statusBar->GetCount() == 6;
}

void CVadroFrame::CreateStatusControls()
{
    const QString transfers = Text(IDS_MANAGE_TRANSFERS);
    m_transfersButton = new QPushButton(transfers, m_statusBar);
    // The pane's id serves as the button's id and as the command that a click sends through
    // OnCommand.
    SetDlgCtrlID(*m_transfersButton, static_cast<int>(kTransfersPane));
    m_transfersButton->setFocusPolicy(Qt::TabFocus);
    QObject::connect(m_transfersButton, &QPushButton::clicked, this,
                     [this] { (void)OnCommand(static_cast<int>(kTransfersPane)); });

    m_animation = new QLabel(m_statusBar);
    SetDlgCtrlID(*m_animation, kAnimationId);
    m_animation->setAlignment(Qt::AlignCenter);
    m_animation->setPixmap(AnimationFrame(0));
    m_animation->hide();
    // A child of the label, so it is deleted together with it; Destroy only has to drop the
    // pointer.
    m_animationTimer = new QTimer(m_animation);
    // Eight frames at 90 ms make one turn in 720 ms.
    m_animationTimer->setInterval(90);
    QObject::connect(m_animationTimer, &QTimer::timeout, m_animation, [this] { AdvanceAnimation(); });

    m_connectionIcon = new QLabel(m_statusBar);
    SetDlgCtrlID(*m_connectionIcon, static_cast<int>(kConnectionPane));
    m_connectionIcon->setAlignment(Qt::AlignCenter);
    m_onlineIcon = LoadIconSized(kOnlineIcon, 16).pixmap(16, 16);
    m_offlineIcon = LoadIconSized(kOfflineIcon, 16).pixmap(16, 16);
    SetSignedInIcon(false);

    // The button's pane is sized from the loaded text, which can differ in length: a text 80
    // pixels wide gives a pane of 90.
    const int textWidth = QFontMetrics(m_transfersButton->font()).horizontalAdvance(transfers);
    StatusPaneInfo stretch;
    // The pane data is read first and written back, so the stretch flag joins the style the pane
    // already has. The spacer below has its style replaced instead.
    if (m_statusBar->ReadPaneData(0, stretch)) {
        stretch.width = 0;
        stretch.style |= SBPS_STRETCH;
        (void)m_statusBar->WritePaneData(0, stretch);
    }
    m_statusBar->ResizePane(1, 0);
    StatusPaneInfo spacer;
    if (m_statusBar->ReadPaneData(1, spacer)) {
        spacer.style = SBPS_NOBORDERS;
        (void)m_statusBar->WritePaneData(1, spacer);
    }
    m_statusBar->EnablePaneControls(1, true);
    m_statusBar->ResizePane(2, 130);
    m_statusBar->ResizePane(3, 16);
    m_statusBar->ResizePane(4, 100);
    m_statusBar->ResizePane(5, textWidth + 10);

    (void)m_statusBar->AttachPaneControl(m_transfersButton, kTransfersPane, false);
    (void)m_statusBar->AttachPaneControl(m_animation, kConnectionPane, false);
    (void)m_statusBar->AttachPaneControl(m_connectionIcon, kConnectionPane, false);
    // The icon covers the animation when both show.
    m_connectionIcon->raise();
    m_animation->lower();
}

void CVadroFrame::SubscribeEvents()
{
    // An entry whose Event() is null is passed over here, when unsubscribing and in OnMessage
    // alike. A cookie of 0 means no subscription, and nothing is noted for it.
    for (const NamedUiEvent* event : FrameEvents()) {
        if (event->Event() == nullptr)
            continue;
        const std::uint32_t cookie = event->SubscribeWindow(m_target);
        if (cookie != 0)
            m_cookies.emplace_back(event->Message(), cookie);
    }
}

void CVadroFrame::UnsubscribeEvents()
{
    // The subscriptions are found by target, not by cookie, so m_target must still exist here; the
    // cookies are merely forgotten.
    for (const NamedUiEvent* event : FrameEvents()) {
        if (event->Event() != nullptr)
            (void)event->UnsubscribeWindow(m_target);
    }
    m_cookies.clear();
}

void CVadroFrame::RestorePlacement(bool hidden)
{
    // A hidden start is honoured only when there is a tray icon to open the window from; otherwise
    // the window starts minimised. This return comes before the stored placement is read, so the
    // window keeps its default geometry until it is opened.
    const bool trayAvailable = m_tray != nullptr && m_tray->IsAvailable();
    if (hidden && trayAvailable)
        return; // the tray icon is the way in
    std::optional<CWindowPlacement> placement;
    std::uint32_t size = 0;
    // A stored value of any other size is ignored, and the window then opens as on a first start:
    // filling the screen's free area and maximised.
    if (m_user.GetBinarySize("WindowPosition", size) && size == CWindowPlacement::kSize) {
        std::array<std::uint8_t, CWindowPlacement::kSize> bytes {};
        if (m_user.GetBinary("WindowPosition", bytes.data(), CWindowPlacement::kSize))
            placement = CWindowPlacement::FromBytes(bytes.data(), bytes.size());
    }
    if (placement) {
        std::vector<QRect> areas;
        for (const QScreen* screen : QGuiApplication::screens())
            areas.push_back(screen->availableGeometry());
        // The screens may have changed since the placement was saved, so the stored rectangle is
        // fitted to the areas that exist now before it is used.
        placement->ClampToScreens(areas);
        setGeometry(placement->normal);
    }
    if (!placement && screen() != nullptr) {
        // Where no window manager maximises the window, it still fills the
        // screen's free area.
        setGeometry(screen()->availableGeometry());
    }
    // The `hidden` request wins over the stored state. Without it, a missing placement or a stored
    // maximised one opens maximised, and anything else opens at the rectangle set above.
    if (hidden)
        showMinimized(); // no notification area: never out of reach
    else if (!placement || placement->showCmd == CWindowPlacement::kShowMaximized)
        showMaximized();
    else
        showNormal(); // a stored hidden or minimised state opens normally
}

void CVadroFrame::SavePlacement()
{
    CWindowPlacement placement;
    if (isHidden())
        placement.showCmd = CWindowPlacement::kHide;
    else if (isMinimized())
        placement.showCmd = CWindowPlacement::kShowMinimized;
    else if (isMaximized())
        placement.showCmd = CWindowPlacement::kShowMaximized;
    // The rectangle of the unmaximised window is stored, so that restoring a maximised window
    // later returns to a sensible size. The current geometry stands in when Qt has no valid normal
    // one.
    placement.normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    const auto bytes = placement.ToBytes();
    m_user.SetBinary("WindowPosition", bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
}

// Takes the window down but leaves the frame object usable for another Create. Needs m_commands,
// m_timers and m_target alive, which holds whenever m_created was true.
void CVadroFrame::Destroy()
{
    m_created = false; // what arrives during the teardown finds no window
    m_commands->DestroyChatWindows();
    // Has to come before hide() below: SavePlacement looks at isHidden, and a window already
    // hidden here would be stored as kHide whatever state the user left it in.
    SavePlacement();
    SetTrayIcon(false);
    UnsubscribeEvents();
    m_timers->StopAll();
    ReleaseLoginController();
    hide();
    if (s_current == this)
        s_current = nullptr;
    // The panes go after their pointers: a pane's teardown delivers what is
    // still posted to it, and that must find no status bar or pane.
    QWidget* const client = takeCentralWidget();
    m_client = nullptr;
    m_statusBar = nullptr;
    m_transfersButton = nullptr;
    m_connectionIcon = nullptr;
    m_animation = nullptr;
    m_animationTimer = nullptr;
    m_mainPane = nullptr;
    m_activityPane = nullptr;
    m_toolTip = nullptr;
    // takeCentralWidget handed the ownership to this function. Deleting the client also deletes
    // its children: the panes, the status bar with its controls and timer, and the tool tip.
    delete client;
}

void CVadroFrame::BringToFront()
{
    OpenWindow();
}

void CVadroFrame::OpenWindow()
{
    // Does nothing without a window. A minimised or hidden window is shown first, as raising and
    // activating have an effect only on a visible one.
    if (!m_created)
        return;
    if (isMinimized())
        showNormal();
    if (isHidden())
        show();
    raise();
    activateWindow();
}

void CVadroFrame::AddFolder(const std::string& folder)
{
    if (m_commands)
        m_commands->AddFolder(folder);
}

bool CVadroFrame::Close()
{
    if (!m_created)
        return true;
    // With both flags set HandleClose asks nothing and does not stop at the tray. m_quitOnClose is
    // off just for this call, so the message loop goes on and the caller can open another window,
    // as a user switch needs.
    m_exitRequested = 1;
    m_forceClose = 1;
    m_quitOnClose = false;
    const bool closed = HandleClose();
    m_quitOnClose = true;
    return closed;
}

bool CVadroFrame::OnIdle(long count)
{
    auto* const main = dynamic_cast<CLiveMainPane*>(m_mainPane);
    CWorkspacePane* const workspace = main != nullptr ? main->GetWorkspacePane() : nullptr;
    // True asks for more idle time; without a workspace there is nothing left to do and the answer
    // is false.
    return workspace != nullptr && workspace->IdleUpdate(count) != 0;
}

bool CVadroFrame::OnCommand(int id)
{
    // Every command, the frame's own included, is the command set's; it
    // reaches the frame through IFrameCommandHost.
    return m_commands && m_commands->OnCommand(id);
}

bool CVadroFrame::OnUpdateCommand(CCmdUI& cmdUI)
{
    return m_commands && m_commands->OnUpdateCommand(cmdUI);
}

bool CVadroFrame::HasCommandHandler(int id) const
{
    return m_commands && m_commands->HasCommandHandler(id);
}

bool CVadroFrame::IsCommandEnabled(int id)
{
    return CFrameMenuTable::IsCommandEnabled(*this, id);
}

CLiveMainPane* CVadroFrame::LiveMainPane() const
{
    // Null while there is no window and also when a factory supplied some other widget, so the
    // methods built on it test the result before use.
    return dynamic_cast<CLiveMainPane*>(m_mainPane);
}

CWorkspacePane* CVadroFrame::Workspace() const
{
    CLiveMainPane* const main = LiveMainPane();
    return main != nullptr ? main->GetWorkspacePane() : nullptr;
}

CMainContainerPane* CVadroFrame::ContainerPane() const
{
    const CWorkspacePane* const workspace = Workspace();
    return workspace != nullptr ? dynamic_cast<CMainContainerPane*>(workspace->GetMainContainerPane()) : nullptr;
}

bool CVadroFrame::IsSignedIn()
{
    return m_host.IsOnline();
}

void CVadroFrame::SignOut()
{
    if (m_host.IsOnline())
        m_host.RunSignOut(this);
}

void CVadroFrame::CloseFrame()
{
    (void)HandleClose();
}

void CVadroFrame::ExitFromTray()
{
    // The flag keeps HandleClose from merely hiding the window again. The question about running
    // work is still asked, unlike in ForceExit.
    m_exitRequested = 1;
    (void)HandleClose();
}

void CVadroFrame::HideToolTip()
{
    if (m_toolTip != nullptr)
        m_toolTip->HideTip();
}

bool CVadroFrame::IsAlbumPaneHidden()
{
    const CLiveMainPane* const main = LiveMainPane();
    // A pane that does not exist counts as hidden, here and in IsContactPaneHidden. The activity
    // pane differs: when missing it counts as not collapsed.
    return main == nullptr || main->AlbumContainer().IsHidden();
}

bool CVadroFrame::IsContactPaneHidden()
{
    const CLiveMainPane* const main = LiveMainPane();
    return main == nullptr || main->ContactContainer().IsHidden();
}

void CVadroFrame::ToggleAlbumPane()
{
    if (CLiveMainPane* const main = LiveMainPane())
        main->ToggleAlbumPane();
}

void CVadroFrame::ToggleContactPane()
{
    if (CLiveMainPane* const main = LiveMainPane())
        main->ToggleContactPane();
}

void CVadroFrame::HideSidePanes()
{
    if (CLiveMainPane* const main = LiveMainPane())
        main->HideSidePanes();
}

void CVadroFrame::ShowSidePanes()
{
    if (CLiveMainPane* const main = LiveMainPane())
        main->ShowSidePanes();
}

bool CVadroFrame::IsActivityPaneCollapsed()
{
    return m_activityPane != nullptr && m_activityPane->IsCollapsed();
}

void CVadroFrame::SetActivityPaneCollapsed(bool collapsed)
{
    if (m_activityPane != nullptr)
        m_activityPane->SetCollapsed(collapsed);
}

void CVadroFrame::ToggleSearchPane()
{
    if (const CWorkspacePane* const workspace = Workspace(); workspace != nullptr && workspace->GetSearchPane())
        workspace->GetSearchPane()->ToggleCollapsed();
}

void CVadroFrame::SetThumbStyle(int style)
{
    if (CWorkspacePane* const workspace = Workspace())
        workspace->SetThumbStyle(style);
}

bool CVadroFrame::IsPictureViewActive()
{
    const CMainContainerPane* const container = ContainerPane();
    return container != nullptr && container->GetViewMode() == ViewPicture;
}

bool CVadroFrame::IsThumbViewActive()
{
    const CMainContainerPane* const container = ContainerPane();
    return container != nullptr && container->GetViewMode() == ViewThumbnails;
}

void CVadroFrame::TogglePictureFullScreen()
{
    CMainContainerPane* const container = ContainerPane();
    if (container != nullptr && container->GetViewMode() == ViewPicture)
        container->GetImageViewer()->ToggleFullScreen();
}

void CVadroFrame::SelectAllThumbs()
{
    if (CMainContainerPane* const container = ContainerPane())
        container->SelectAllThumbs();
}

void CVadroFrame::ShowBlankPage()
{
    if (CMainContainerPane* const container = ContainerPane())
        container->ShowBlankPage();
}

void CVadroFrame::SortAlbumGroups()
{
    if (const CLiveMainPane* const main = LiveMainPane(); main != nullptr && main->GetAlbumPane() != nullptr)
        main->GetAlbumPane()->SortAlbumGroups();
}

void CVadroFrame::ReselectCurrentAlbum()
{
    if (const CLiveMainPane* const main = LiveMainPane(); main != nullptr && main->GetAlbumPane() != nullptr)
        main->GetAlbumPane()->ReshowSelection();
}

std::string CVadroFrame::ShareAlbumGuid()
{
    std::string guid;
    if (const CLiveMainPane* const main = LiveMainPane(); main != nullptr && main->GetAlbumPane() != nullptr)
        main->GetAlbumPane()->GetShareAlbumGuid(guid);
    // Empty when there is no album pane or when the pane put nothing into it.
    return guid;
}

QWidget* CVadroFrame::AlbumMoreButton()
{
    const CLiveMainPane* const main = LiveMainPane();
    return main != nullptr && main->GetAlbumPane() != nullptr ? GetDlgItem(*main->GetAlbumPane(), CAlbumPane::kMoreId)
                                                               : nullptr;
}

QWidget* CVadroFrame::ContactMoreButton()
{
    const CLiveMainPane* const main = LiveMainPane();
    return main != nullptr && main->GetContactPane() != nullptr
               ? GetDlgItem(*main->GetContactPane(), CContactPane::kMoreId)
               : nullptr;
}

std::uint32_t CVadroFrame::ReadSetting(const char* name, std::uint32_t fallback) const
{
    std::uint32_t value = fallback;
    // The fallback is assigned again because the failed read was handed `value` and may have
    // changed it.
    if (!m_user.GetDWORD(name, value))
        value = fallback;
    return value;
}

// Returns 1 when an attempt is already under way, a sign-in or sign-out dialog is open, or a new
// attempt was handed to StartController; 0 when the user cancelled or chose another account. The
// result of the sign-in itself comes later through OnLoginReport.
int CVadroFrame::SignIn(bool allowAutomatic, bool silent)
{
    const bool autoLogin = ReadSetting("AutoLogin", 1) != 0;
    // An attempt under way, or the sign-in or sign-out dialog up already:
    // nothing more. Any other dialog, such as the inbox offering the sign-in,
    // lets it go ahead.
    if (m_loginController || IsSignInOrOutDialogOpen())
        return 1;
    // The dialog is skipped for a silent sign-in, or when AutoLogin is on, the caller allows it
    // and a password is stored. With AutoLogin 1 and a stored password, SignIn(true, false) starts
    // at once, while SignIn(false, false) still shows the dialog.
    if (!silent && !(autoLogin && allowAutomatic && !LoadNetworkPassword(m_user).empty())) {
        const int result = m_host.RunSignInDialog(this);
        if (result == kOtherAccount) {
            RequestSwitchUser();
            return 0;
        }
        if (result != kIdOk)
            return 0;
    }
    StartController(!silent, false);
    return 1;
}

void CVadroFrame::StartController(bool interactive, bool reconnect)
{
    // The old attempt is detached before the new one exists, so at most one controller is current
    // and late reports from the old one fail the sender test in OnLoginReport. If Start fails the
    // pointer is cleared again, since a set pointer means an attempt is running and would block
    // SignIn.
    ReleaseLoginController();
    m_loginController = MakeRefCounted<CFrameSignIn>(m_host.Core(), m_target, m_clock);
    if (!m_loginController->Start(interactive, reconnect))
        ReleaseLoginController();
}

void CVadroFrame::ReleaseLoginController()
{
    if (!m_loginController)
        return;
    // The controller is reference counted and may live on in another holder, so dropping the
    // pointer is not enough to cut it off from the frame.
    m_loginController->Detach();
    m_loginController = nullptr;
}

void CVadroFrame::CancelSignIn()
{
    ReleaseLoginController();
    // The detached controller's reports no longer count, so the frame has to put the offline state
    // on the status bar itself.
    OnLoginStateChanged(0);
}


void CVadroFrame::RequestSwitchUser()
{
    // The switch is already decided, so these flags let the close that follows pass without the
    // tray and without a question. A running attempt is dropped first, as it belongs to the user
    // being left.
    m_exitRequested = 1;
    m_forceClose = 1;
    if (m_loginController) {
        ReleaseLoginController();
        OnLoginStateChanged(0);
    }
    m_host.SwitchUser();
}

bool CVadroFrame::ConfirmShutdownWhileOnline()
{
    // The setting is the user's "do not ask again": 0 lets the program close without a question.
    // Its name is handed to Confirm below together with the user's settings.
    if (ReadSetting("ShutdownWhileOnlineConfirm", 1) == 0)
        return true;
    const bool transcoding = m_host.IsTranscoding();
    const bool sharing = m_host.IsSharingAlbums();
    if (!transcoding && !sharing)
        return true;
    // Read as a table: only sharing gives IDS_EXIT_WHILE_SHARING, both give
    // IDS_EXIT_WHILE_PREPARING_AND_SHARING, only transcoding gives IDS_EXIT_WHILE_PREPARING. The
    // case of neither has returned above.
    const unsigned question = !transcoding ? IDS_EXIT_WHILE_SHARING
                              : sharing    ? IDS_EXIT_WHILE_PREPARING_AND_SHARING
                                           : IDS_EXIT_WHILE_PREPARING;
    return m_host.Confirm(question, "ShutdownWhileOnlineConfirm", m_user, this);
}

void CVadroFrame::ForceExit()
{
    m_exitRequested = 1;
    m_forceClose = 1;
    (void)HandleClose();
}

void CVadroFrame::closeEvent(QCloseEvent* event)
{
    // The frame outlives its window: the close rules decide what happens.
    event->ignore();
    if (m_created)
        (void)HandleClose();
}

// Returns true when the window is gone and false when it was only hidden or the user refused.
// m_forceClose skips both the tray and the question; m_exitRequested skips the tray alone.
bool CVadroFrame::HandleClose()
{
    const bool exitToTray = ReadSetting("ExitToTray", 1) != 0;
    const std::uint32_t balloonsLeft = ReadSetting("TrayBalloonViewsLeft", 3);
    // With no notification area nothing could bring a hidden window back:
    // closing then ends the program like Exit.
    const bool trayAvailable = m_tray != nullptr && m_tray->IsAvailable();
    if (m_forceClose == 0) {
        if (m_exitRequested == 0 && exitToTray && trayAvailable) {
            // The count falls by one per balloon and is stored with the user's settings. From the
            // default of 3 the balloon appears at three closes; at 0 the window hides without a
            // word.
            if (balloonsLeft > 0) {
                ShowTrayBalloon(kPlainBalloon, Text(IDS_STILL_RUNNING_TITLE).toStdString(),
                                Text(IDS_STILL_RUNNING_TEXT).toStdString());
                m_user.SetDWORD("TrayBalloonViewsLeft", balloonsLeft - 1, false);
            }
            hide();
            return false;
        }
        if (!ConfirmShutdownWhileOnline()) {
            // The refused exit must be forgotten, or the next click on the close button would
            // count as an exit instead of hiding to the tray.
            m_exitRequested = 0;
            return false;
        }
    }
    // The sign-out uses the frame as its parent window, so it runs before FinishClose takes the
    // window down.
    if (m_host.IsOnline())
        m_host.RunSignOut(this);
    FinishClose();
    return true;
}

void CVadroFrame::FinishClose()
{
    // Reached from HandleClose and from UI_CLOSE_APP. Destroy clears m_created, so a second call
    // neither destroys nor quits again.
    if (!m_created)
        return;
    m_host.UnsubscribeNetworkEvents();
    Destroy();
    if (m_quitOnClose)
        m_host.QuitMessageLoop();
}

void CVadroFrame::OnSuspend()
{
    if (m_host.IsOnline())
        m_host.RunSignOut(this);
}

bool CVadroFrame::OnQueryEndSession()
{
    // False objects to the end of the session. On true the user has been signed out, but the
    // window stays; closing it is a separate step.
    if (!ConfirmShutdownWhileOnline())
        return false;
    if (m_host.IsOnline())
        m_host.RunSignOut(this);
    return true;
}

void CVadroFrame::OnLoginStateChanged(int state)
{
    static const std::map<int, unsigned> texts {{0, IDS_STATE_OFFLINE},
                                                {1, IDS_STATE_CONNECTING},
                                                {2, IDS_STATE_SIGNING_IN},
                                                {3, IDS_STATE_ONLINE}};
    // A state outside 0 to 3 clears the text and shows the still icon, since only 1 and 2 count as
    // busy.
    const auto found = texts.find(state);
    const QString text = found != texts.end() ? Text(found->second) : QString();
    const bool busy = state == 1 || state == 2;
    if (m_connectionIcon != nullptr)
        m_connectionIcon->setVisible(!busy);
    SetAnimationPlaying(busy);
    SetStatusPaneText(kStateTextIndex, text.toStdString());
}

void CVadroFrame::SetAnimationPlaying(bool playing)
{
    if (m_animation == nullptr)
        return;
    m_animation->setVisible(playing);
    if (playing) {
        // Each start begins with the first frame, wherever an earlier run stopped.
        m_animationFrame = 0;
        m_animation->setPixmap(AnimationFrame(0));
        m_animationTimer->start();
    } else {
        m_animationTimer->stop();
    }
}

void CVadroFrame::AdvanceAnimation()
{
    m_animationFrame = (m_animationFrame + 1) % kAnimationFrames;
    m_animation->setPixmap(AnimationFrame(m_animationFrame));
}

bool CVadroFrame::IsAnimationPlaying() const
{
    // isVisibleTo asks whether the label would show if the status bar did, so the answer also
    // holds while the window is hidden in the tray.
    return m_animationTimer != nullptr && m_animationTimer->isActive() && m_animation->isVisibleTo(m_statusBar);
}

void CVadroFrame::SetSignedInIcon(bool online)
{
    m_showingOnline = online;
    if (m_connectionIcon != nullptr)
        m_connectionIcon->setPixmap(online ? m_onlineIcon : m_offlineIcon);
}

void CVadroFrame::SetStatusPaneText(int index, const std::string& text)
{
    // Widgets may be touched only on their own thread. The posted copy comes back through
    // UI_SET_STATUS_PANE, where this method runs again on the right thread and falls through to
    // the write.
    if (QThread::currentThread() != thread()) {
        // From another thread the text travels with the message.
        (void)platform::PostMessage(m_target, UI_SET_STATUS_PANE, static_cast<std::uintptr_t>(index),
                                    std::make_unique<std::string>(text));
        return;
    }
    if (m_statusBar == nullptr)
        return;
    StatusPaneInfo info;
    if (!m_statusBar->ReadPaneData(index, info))
        return;
    // The leading space is stored with the text, so "Online" reads back from StatusPaneText as "
    // Online". ShowStatusTip depends on this when it compares and restores.
    info.text = QStringLiteral(" ") + QString::fromStdString(text);
    (void)m_statusBar->WritePaneData(index, info);
}

QString CVadroFrame::StatusPaneText(int index) const
{
    StatusPaneInfo info;
    if (m_statusBar == nullptr || !m_statusBar->ReadPaneData(index, info))
        return {};
    return info.text;
}

void CVadroFrame::SetTrayIcon(bool add)
{
    if (m_tray == nullptr)
        return;
    if (add)
        m_tray->Add(AppIcon(), Text(IDS_APP_CAPTION));
    else
        m_tray->Remove();
}

void CVadroFrame::ShowTrayBalloon(int kind, const std::string& title, const std::string& text)
{
    if (m_tray != nullptr)
        m_tray->ShowBalloon(QString::fromStdString(title), QString::fromStdString(text), kBalloonTimeoutMs);
    // Remembered so that a click can be traced to its balloon: OnTrayBalloonClick acts only on
    // kContactBalloon, and the latest balloon decides.
    m_balloonKind = kind;
}

void CVadroFrame::OnTrayContextMenu()
{
    if (isVisible())
        activateWindow();
    // The chosen command comes back to the frame as a command.
    const CPopupMenu menu(this, IDR_TRAY_MENU, QCursor::pos());
}

void CVadroFrame::OnTrayDoubleClick()
{
    (void)OnCommand(kOpenCommand);
}

void CVadroFrame::OnTrayBalloonClick()
{
    if (m_balloonKind != kContactBalloon)
        return;
    // Reset before the host is called, so that a second click on the same balloon does nothing.
    m_balloonKind = kPlainBalloon;
    m_host.OnContactBalloonClicked();
}

void CVadroFrame::OnTaskbarCreated()
{
    // The new notification area knows nothing of the old icon, so it is added again, but only
    // while there is a window for it to open.
    if (m_created)
        SetTrayIcon(true);
}

bool CVadroFrame::event(QEvent* event)
{
    // Status tips are handled here and go no further, because QMainWindow would look for a
    // QStatusBar of its own instead of this bar.
    if (event->type() != QEvent::StatusTip)
        return QMainWindow::event(event);
    ShowStatusTip(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
}

void CVadroFrame::ShowStatusTip(const QString& tip)
{
    StatusPaneInfo info;
    // An empty tip ends the showing of tips; when none was shown there is nothing to bring back.
    if (m_statusBar == nullptr || !m_statusBar->ReadPaneData(0, info) || (tip.isEmpty() && !m_paneTextUnderTip))
        return;
    if (!tip.isEmpty()) {
        // Only the first tip saves the pane's text. Moving from menu item A to item B must not
        // save A's tip as the text to restore.
        if (!m_paneTextUnderTip)
            m_paneTextUnderTip = info.text;
        SetStatusPaneText(0, tip.toStdString());
        // Read back rather than copied from `tip`, because the pane holds the text with its
        // leading space and the later comparison is against what the pane holds.
        m_tipShown = StatusPaneText(0);
        return;
    }
    // What pane 0 showed comes back, unless something wrote it meanwhile.
    if (info.text == m_tipShown) {
        // Written directly: the saved text already has its leading space, and SetStatusPaneText
        // would put a second one in front.
        info.text = *m_paneTextUnderTip;
        (void)m_statusBar->WritePaneData(0, info);
    }
    m_paneTextUnderTip.reset();
    m_tipShown.clear();
}

void CVadroFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    RecalcLayout();
}

void CVadroFrame::focusInEvent(QFocusEvent* event)
{
    QMainWindow::focusInEvent(event);
    // The frame has nothing to type into, so the focus goes on to the main pane, if there is one.
    if (m_mainPane != nullptr)
        m_mainPane->setFocus();
}

void CVadroFrame::RecalcLayout()
{
    if (m_client == nullptr)
        return;
    // Two steps: the sizes and places are computed for the whole table first, and the children are
    // moved only after that.
    m_winMgr.ComputeLayout(*m_client);
    m_winMgr.MoveChildWindows(*m_client);
}

void CVadroFrame::ApplySizeLimits()
{
    if (m_client == nullptr)
        return;
    MinMaxInfo limits;
    m_winMgr.OnGetMinMaxInfo(*m_client, limits);
    // The least size asked of the window is capped per direction, so a demanding pane cannot push
    // it past small screens: a need of 700 by 400 becomes 640 by 400.
    m_client->setMinimumSize(limits.minTrackSize.boundedTo(QSize(640, 480)));
}

bool CVadroFrame::OnWinMgr(int id, LayoutNotify& notify)
{
    // Only size queries are answered; false leaves a notification, or an id not known here such as
    // the main pane's, to the layout's own handling.
    if (notify.code != WINMGR_SIZE_QUERY)
        return false;
    LayoutSizeInfo& size = notify.sizeInfo;
    if (id == kStatusBarId && m_statusBar != nullptr) {
        size.desiredWidth = m_client != nullptr ? m_client->width() : m_statusBar->width();
        size.desiredHeight = m_statusBarHeight;
        // The row gets at least six pixels more than the bar's own height: a bar of 22 leads to a
        // row of 28 or more.
        size.minHeight = m_statusBarHeight + 6;
        return true;
    }
    if (id == kActivityPaneId && m_activityPane != nullptr) {
        // An equal least and greatest height pins the row to what the pane wants. When that wish
        // changes, DesiredHeightChanged brings a new layout.
        size.minHeight = size.maxHeight = m_activityPane->GetDesiredHeight();
        return true;
    }
    return false;
}

void CVadroFrame::OnMessage(const platform::Message& message)
{
    switch (message.id) {
    case UI_FRAME_TIMER:
        // A period that fell due just before its timer stopped is dropped.
        if (m_timers->IsRunning(static_cast<int>(message.wParam)))
            OnTimer(static_cast<int>(message.wParam));
        return;
    case UI_AUTO_LOGIN:
        if (m_created && message.wParam == m_creation)
            OnAutoLogin();
        return;
    case UI_CLOSE_APP:
        FinishClose();
        return;
    case UI_SET_STATUS_PANE:
        if (message.lParam != 0)
            SetStatusPaneText(static_cast<int>(message.wParam), *reinterpret_cast<const std::string*>(message.lParam));
        return;
    case UI_LOGIN_INVALID:
        m_host.ShowMessage(IDS_INVALID_LOGIN);
        // With the rejected password gone, the next SignIn finds none stored and shows the dialog
        // instead of repeating the failed attempt.
        ForgetNetworkPassword(m_user);
        ReleaseLoginController();
        return;
    case UI_LOGIN_ELSEWHERE:
        m_host.ShowMessage(IDS_LOGGED_IN_ELSEWHERE);
        return;
    case UI_LOGIN_STATE:
    case UI_LOGIN_REJECTED:
    case UI_LOGIN_ERROR:
    case UI_LOGIN_FINISHED:
    case UI_LOGIN_FATAL:
    case UI_LOGIN_UPDATE:
        OnLoginReport(message);
        return;
    default:
        break;
    }
    // The commands' messages and events first; the frame's own events then.
    std::uintptr_t result = 0;
    // A message the command set claims ends here, so an event in FrameEvents reaches OnEvent only
    // if the commands left it alone.
    if (m_commands && m_commands->OnMessage(message, result))
        return;
    for (const NamedUiEvent* event : FrameEvents()) {
        if (event->Event() == nullptr || event->Message() != message.id)
            continue;
        // The message only announces the event; its arguments wait in the event's own store for
        // this target. They may be gone by now, and then nothing is done. The popped list carries
        // a reference that has to be released after use.
        if (ArgList* args = event->Event()->PopArgsForWindow(m_target, message.id)) {
            OnEvent(message.id, *args);
            args->Release();
        }
        return;
    }
}

void CVadroFrame::OnLoginReport(const platform::Message& message)
{
    // Reports are posted, so one from a replaced or cancelled attempt can still arrive. The sender
    // number sorts these out.
    const bool current = m_loginController && message.wParam == m_loginController->Sender();
    if (message.id == UI_LOGIN_UPDATE) {
        // Handled ahead of the test for a current attempt because the offer carries a promise: a
        // stale one is answered with false, without starting the update, so that nobody is left
        // waiting on it.
        const auto* offer = reinterpret_cast<const CFrameSignIn::UpdateOffer*>(message.lParam);
        const bool started = current && m_host.RunProductUpdate(this, offer->url, offer->kind);
        offer->answer.set_value(started);
        return;
    }
    if (!current)
        return; // an attempt the frame has let go
    switch (message.id) {
    case UI_LOGIN_STATE:
        OnLoginStateChanged(static_cast<int>(message.lParam));
        break;
    case UI_LOGIN_REJECTED: {
        // The rejection is dropped while a modal dialog is up. Otherwise the two known codes are
        // posted on as messages of their own, so their message boxes open after this report has
        // been dealt with.
        if (QApplication::activeModalWidget() != nullptr)
            break; // no notice over a dialog
        const int code = static_cast<int>(message.lParam);
        if (code == 4002) {
            (void)platform::PostMessage(m_target, UI_LOGIN_INVALID, 0, 0);
        } else if (code == 4003) {
            (void)platform::PostMessage(m_target, UI_LOGIN_ELSEWHERE, 0, 0);
        } else {
            EV_UI_SHOW_ERROR.Fire(LoadStringResource(IDS_SERVER_CONNECT_ERROR).value_or(std::string()));
        }
        break;
    }
    case UI_LOGIN_ERROR: {
        const auto* report = reinterpret_cast<const CFrameSignIn::Report*>(message.lParam);
        if (report->flag)
            EV_UI_SHOW_ERROR.Fire(report->text);
        break;
    }
    case UI_LOGIN_FINISHED:
        ReleaseLoginController();
        break;
    case UI_LOGIN_FATAL: {
        const auto* report = reinterpret_cast<const CFrameSignIn::Report*>(message.lParam);
        m_host.ShowErrorMessageBox(report->text);
        // With the flag set the program goes on after the message; without it the program exits.
        // m_created is tested only now, since the window may have been closed while the message
        // box was up.
        if (!report->flag && m_created) {
            m_exitRequested = 1;
            (void)HandleClose();
        }
        break;
    }
    default:
        break;
    }
}

void CVadroFrame::OnEvent(std::uint32_t message, ArgList& args)
{
    if (message == EV_UI_GO_ONLINE.Message()) {
        // Arguments that cannot be read count as false, which makes SignIn show its dialog rather
        // than sign in automatically.
        const auto interactive = EV_UI_GO_ONLINE.Read(args);
        (void)SignIn(interactive && std::get<0>(*interactive), false);
    } else if (message == EV_UI_GO_OFFLINE.Message()) {
        if (m_host.IsOnline())
            m_host.RunSignOut(this);
    } else if (message == EV_CO_SERVER_MESSAGE_FAIL.Message()) {
        const auto failure = EV_CO_SERVER_MESSAGE_FAIL.Read(args);
        if (!failure)
            return;
        const auto& [code, text] = *failure;
        // The text only over a window of the program, never over a dialog.
        if (code == 1000)
            (void)SignIn(true, false);
        else if (!text.empty() && m_services->IsForegroundNonDialog())
            m_host.ShowMessageText(text);
    } else if (message == EV_START_AUTO_RECONNECT.Message()) {
        // Neither interactive nor through SignIn, so a reconnect brings up no dialog, and it
        // replaces an attempt that is still running.
        StartController(false, true);
    } else if (message == EV_NS_STATUS_CHANGE.Message()) {
        const auto status = EV_NS_STATUS_CHANGE.Read(args);
        OnStatusChange(status && std::get<0>(*status));
    }
}

void CVadroFrame::OnStatusChange(bool cameOnline)
{
    // The host's present state decides between online and offline, not the event's flag, which may
    // be out of date by the time it is handled. The flag only tells whether the timers need
    // starting: other changes while online leave the running periods alone.
    if (m_host.IsOnline()) {
        if (cameOnline) {
            // Zero (a directory that sent none) would poll without pause.
            std::uint32_t seconds = ReadSetting("PingUpdateFrequency", 600);
            if (seconds == 0)
                seconds = 600;
            // Widened to 64 bits before multiplying: the default of 600 gives 600,000 ms, but
            // 5,000,000 seconds would give 5,000,000,000, more than 32 bits hold.
            m_timers->Start(kPendingActionsTimer, std::chrono::milliseconds(std::uint64_t {seconds} * 1000));
            m_timers->Start(kIdleWritersTimer, kIdleWritersPeriod);
            m_timers->Start(kContactStatusTimer, kContactStatusPeriod);
        }
        SetSignedInIcon(true);
        SetStatusPaneText(kStateTextIndex, Text(IDS_STATE_ONLINE).toStdString());
    } else {
        m_timers->Stop(kPendingActionsTimer);
        m_timers->Stop(kContactStatusTimer);
        SetSignedInIcon(false);
        SetStatusPaneText(kStateTextIndex, Text(IDS_STATE_OFFLINE).toStdString());
    }
}

void CVadroFrame::OnTimer(int id)
{
    if (id == kPendingActionsTimer)
        m_host.PollPendingActions();
    else if (id == kIdleWritersTimer)
        m_host.ExpireIdleWriters();
    else if (id == kContactStatusTimer)
        m_host.PollContactsOnlineStatus();
}

// Runs from the message Create posted, so the window is complete before any dialog opens over it.
// Folder watching and transcoding start whatever became of the sign-in, as they are also wanted
// offline.
void CVadroFrame::OnAutoLogin()
{
    OnLoginStateChanged(0);
    bool autoLogin = ReadSetting("AutoLogin", 1) != 0;
    if (m_host.IsWorkingOffline())
        autoLogin = false;
    if (autoLogin)
        (void)SignIn(true, false);
    RegisterWatchedFolders();
    m_host.StartTranscoding();
}

void CVadroFrame::RegisterWatchedFolders()
{
    m_host.RegisterWatchedFolderNotifications(ShellChangeTarget(), UI_SHELL_CHANGE);
}

platform::MessageTargetRef CVadroFrame::ShellChangeTarget()
{
    // Held weakly, so it is asked for again once the earlier target is gone. Without a command set
    // the result is an empty reference.
    if (m_shellChanges.expired() && m_commands)
        m_shellChanges = m_commands->ShellChangeTarget(m_target);
    return m_shellChanges;
}

CVadroFrame* GetMainFrame()
{
    return CVadroFrame::Current();
}

QWidget* GetLiveMainPane()
{
    CVadroFrame* const frame = GetMainFrame();
    return frame != nullptr ? frame->MainPane() : nullptr;
}

CActivityPane* GetActivityPane()
{
    CVadroFrame* const frame = GetMainFrame();
    return frame != nullptr ? frame->ActivityPane() : nullptr;
}

// Like its neighbours, walks from the current frame down to the pane and gives null at the first
// missing link. The pane is deleted with its window, so callers should fetch it anew rather than
// keep the pointer.
CAlbumPane* GetAlbumPane()
{
    const CVadroFrame* const frame = GetMainFrame();
    const CLiveMainPane* const main = frame != nullptr ? frame->LiveMainPane() : nullptr;
    return main != nullptr ? main->GetAlbumPane() : nullptr;
}

CContactPane* GetContactPane()
{
    const CVadroFrame* const frame = GetMainFrame();
    const CLiveMainPane* const main = frame != nullptr ? frame->LiveMainPane() : nullptr;
    return main != nullptr ? main->GetContactPane() : nullptr;
}

CWorkspacePane* GetWorkspacePane()
{
    const CVadroFrame* const frame = GetMainFrame();
    return frame != nullptr ? frame->Workspace() : nullptr;
}

CMainContainerPane* GetMainContainerPane()
{
    const CVadroFrame* const frame = GetMainFrame();
    return frame != nullptr ? frame->ContainerPane() : nullptr;
}
