// The protocol's headers first: they name a parameter as Qt's keyword
// macros do ("slots").
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/ProfileMessages.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"

#include "app/services/SearchResultLookup.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/CurrentInstance.h"
#include "core/runtime/Log.h"
#include "core/text/Guid.h"
#include "core/text/PlayerStringIds.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DbCall.h"
#include "database/files/LocalPathCmds.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "media/MediaStreamMgr.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/SendFunctions.h"
#include "platform/DebugSink.h"
#include "platform/qt/QtCallQueue.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/account/player/IScreenSaver.h"
#include "ui/account/player/PlayerCommands.h"
#include "ui/account/player/PlayerGraphBuilder.h"
#include "ui/account/player/PlayerWindowMaths.h"
#include "ui/account/player/windows/MediaCtrlBarWnd.h"
#include "ui/account/player/windows/MediaInfoWnd.h"
#include "ui/account/player/windows/MediaPlayerViewWnd.h"
#include "ui/account/player/windows/MediaSponsorBarWnd.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/ScreenMetrics.h"
#include "ui/controls/StaticLink.h"
#include "ui/controls/menus/MenuXP.h"
#include "ui/people/HistoryRecorder.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWheelEvent>

#include <vector>

using namespace platform;

namespace {

constexpr int kSponsorBarHeight = player_maths::kSponsorBarHeight;
constexpr int kProgramIcon = 100; // the window's big icon
// How often the timers' times are looked at: well below their periods.
constexpr int kTimerPollMs = 20;

// One line of a menu. What stands after the tab in the text is only shown; the key itself comes
// through keyPressEvent.
struct MenuItem {
    unsigned command; // 0: a separator
    const char* text;
    bool checkable;
};

const MenuItem kFileMenu[] = {{player::kCmdOpenFile, "&Open File\tCtrl+O", false},
                              {player::kCmdCloseFile, "&Close File\tCtrl+C", false},
                              {0, nullptr, false},
                              {player::kCmdExit, "E&xit", false}};
const MenuItem kViewMenu[] = {{player::kCmdFitVideo, "Fit to Player on &Resize", true},
                              {player::kCmdFitPlayer, "Fit Player on &Start", true},
                              {0, nullptr, false},
                              {player::kCmdZoom50, "&50%\tAlt+1", true},
                              {player::kCmdZoom100, "&100%\tAlt+2", true},
                              {player::kCmdZoom200, "&200%\tAlt+3", true},
                              {player::kCmdFullScreen, "Enter &Full Screen\tF11", false}};
const MenuItem kPlayMenu[] = {{player::kCmdPlayPause, "&Play\tCtrl+P", false},
                              {player::kCmdStop, "&Stop\tCtrl+S", false}};
const MenuItem kVolumeMenu[] = {{player::kCmdVolumeUp, "&Up\tF10", false},
                                {player::kCmdVolumeDown, "&Down\tF9", false},
                                {player::kCmdMute, "&Mute\tF8", true}};
// Ids alone are enough, as BuildMenus takes the actions already made for the menu bar. An id that
// is in none of the tables above would make its lookup throw.
const unsigned kContextMenu[] = {player::kCmdOpenFile, player::kCmdCloseFile, 0, player::kCmdPlayPause,
                                 player::kCmdStop, 0, player::kCmdZoom50, player::kCmdZoom100, player::kCmdZoom200,
                                 player::kCmdFullScreen, 0, player::kCmdMute, 0, player::kCmdExit};

std::string Text(unsigned id)
{
    // A missing string gives an empty text, not an error.
    return LoadStringResource(id).value_or("");
}

RefPtr<CLiveEvent> ReplyEvent(const char* name)
{
    RefPtr<CLiveEvent> event = MakeRefCounted<CLiveEvent>();
    event->SetName(name);
    return event;
}

} // namespace

// The order of the body matters. The view and the bars come before the playback, which calls back
// into them through this window; the menus come before PlayerMinimum, which adds the menu bar's
// height.
CMediaPlayerWnd::CMediaPlayerWnd(const UiTheme& theme, Clock& clock, std::unique_ptr<IScreenSaver> screenSaver,
                                 const Options& options)
    : m_clock(clock), m_options(options), m_view(nullptr), m_sponsorBar(nullptr), m_bar(nullptr),
      m_screenSaver(std::move(screenSaver)), m_screenSaverSetting(*m_screenSaver)
{
    setWindowTitle(QString::fromStdString(Text(IDS_PLAYER_WINDOW_TITLE)));
    setWindowIcon(LoadIconSized(kProgramIcon, 32));
    auto* central = new QWidget(this);
    m_view = new CMediaPlayerViewWnd(theme, *this, central);
    m_sponsorBar = new CMediaSponsorBarWnd(theme, central);
    // The sponsor bar takes no room until PrepareOpen expects an advertisement.
    m_sponsorBar->setFixedHeight(0);
    // The bar binds to the pointer itself, still null here, and so sees the playback as soon as it
    // is set below.
    m_bar = new CMediaCtrlBarWnd(theme, m_playbackPointer, central);
    m_bar->setFixedHeight(m_bar->GetBarHeight());
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the view all the height that the two fixed bars leave.
    layout->addWidget(m_view, 1);
    layout->addWidget(m_sponsorBar);
    layout->addWidget(m_bar);
    setCentralWidget(central);
    setMouseTracking(true);
    central->setMouseTracking(true);

    m_timerPoll.setInterval(kTimerPollMs);
    connect(&m_timerPoll, &QTimer::timeout, this, [this] { CheckTimers(); });
    // Messages posted to the window's target end up in Handle.
    m_target = std::make_shared<QtMessageTarget>(this, [this](const Message& message) { Handle(message); });
    m_calls = std::make_unique<QtCallQueue>(this);
    // Two events with two message ids let OnReply tell a server's answer from a peer's, whose
    // arguments are laid out differently.
    m_serverEvent = ReplyEvent("CMediaPlayerWnd::m_pEvServerResult");
    m_clientEvent = ReplyEvent("CMediaPlayerWnd::m_pEvClientResult");
    (void)m_serverEvent->SubscribeWindow(m_target, player::kMsgServerResult);
    (void)m_clientEvent->SubscribeWindow(m_target, player::kMsgClientResult);
    m_playback = std::make_unique<MediaPlayback>(*this, clock, options.volume);
    m_playbackPointer = m_playback.get();
    m_bar->SetMute(options.muted);
    // Read back from the playback and not from the options, so the slider shows the volume that is
    // really in force.
    m_bar->SetVolumePos(m_playback->Volume());
    CMenuXP::SetXPStyle(*this, true);
    BuildMenus();
    CMenuXP::PrepareMenuBar(*this);
    CMenuXP::PrepareWhenShown(*this, *m_contextMenu);
    const player_maths::Size minimum = PlayerMinimum();
    resize(minimum.width, minimum.height);
    // Centred in the screen less the taskbar and panels.
    QRect area;
    (void)GetScreenRect(&area, true);
    if (area.isEmpty())
        area = QRect(0, 0, 1024, 768);
    // QRect's right and bottom name the last pixel inside, while these rectangles end one past it:
    // a width of 1024 from 0 has right() 1023, hence the + 1.
    const player_maths::Rect centred =
        player_maths::CentreIn({area.left(), area.top(), area.right() + 1, area.bottom() + 1}, minimum);
    move(centred.left, centred.top);
}

CMediaPlayerWnd::~CMediaPlayerWnd()
{
    // Leaving the events delivers the window's waiting messages, which the
    // playback still handles; its close then talks to the window's parts.
    m_closing = true;
    (void)m_serverEvent->UnsubscribeWindow(m_target, player::kMsgServerResult);
    (void)m_clientEvent->UnsubscribeWindow(m_target, player::kMsgClientResult);
    // Cleared first, so that a Refresh of the bar during the playback's close finds no playback
    // instead of one half destroyed.
    m_playbackPointer = nullptr;
    m_playback.reset();
    // A window destroyed while visible no longer reaches this class's hideEvent, so the screen
    // saver is put back here.
    m_screenSaverSetting.OnHidden();
}

CMediaPlayerWnd::Options CMediaPlayerWnd::CurrentOptions() const
{
    Options options = m_options;
    // Volume and mute live in the playback and the bar while the window runs; the other options
    // are kept current in m_options by RunCommand.
    options.volume = m_playback ? m_playback->Volume() : m_options.volume;
    options.muted = m_bar->IsMuted();
    return options;
}

MessageTargetRef CMediaPlayerWnd::Target() const
{
    return m_target;
}

void CMediaPlayerWnd::Handle(const Message& message)
{
    if (!m_playback)
        return; // the window is going
    switch (message.id) {
    case player::kMsgGraphEvent:
        m_playback->OnGraphEvent();
        break;
    // lParam is taken as a path only for NetReaderComplete; the other notices go on with an empty
    // one.
    case player::kMsgStreamNotice: {
        const auto* path = message.wParam == NetReaderComplete && message.lParam
            ? reinterpret_cast<const std::string*>(message.lParam)
            : nullptr;
        m_playback->OnStreamNotice(message.wParam, path ? *path : std::string());
        break;
    }
    case player::kMsgPlayGraph: {
        // A graph that comes while the player is hidden is not played.
        const auto* play = reinterpret_cast<const CMediaStreamMgr::PlayGraph*>(message.lParam);
        if (play && play->graph && isVisible())
            (void)m_playback->OpenStream(play->graph.Get(), play->fileGuid, true);
        break;
    }
    case player::kMsgStreamFailed:
        m_playback->OnStreamFailed();
        break;
    case player::kMsgServerResult:
    case player::kMsgClientResult:
        OnReply(message.id);
        break;
    default:
        break;
    }
}

void CMediaPlayerWnd::OnReply(std::uint32_t message)
{
    CLiveEvent* const event = message == player::kMsgServerResult ? m_serverEvent.get() : m_clientEvent.get();
    // Nothing waiting gives null, and the message is then ignored.
    ArgList* const args = event->PopArgsForWindow(m_target, message);
    if (!args)
        return;
    // A server's outcome is (result, request, reply, context); a peer's is
    // (result, peer, request, reply, signature).
    const int result = args->size() > 0 ? args->Get<int>(0) : -1;
    // Each Get is guarded by the size, so a short list gives a result of -1 or a null reply, which
    // the handlers have to accept.
    if (message == player::kMsgServerResult) {
        const auto* reply = args->size() > 2 ? args->Get<const csm::message*>(2) : nullptr;
        OnAdPackage(result, reply, m_hooks.adRunningTime ? m_hooks.adRunningTime() : 0);
    } else {
        m_playback->OnStreamReply(result, args->size() > 3 ? args->Get<const ccm::message*>(3) : nullptr);
    }
    // Released last, because the reply passed to the handlers was read from this list.
    args->Release();
}

bool CMediaPlayerWnd::PlayContactFile(const std::string& fileGuid, const std::string& ownerGuid,
                                      const std::string& title, bool advertisementExpected)
{
    // Closes the item before, so it has to come ahead of the new title and the request.
    PrepareOpen(advertisementExpected);
    m_playback->SetTitle(title);
    auto message = std::make_unique<ccm::message>();
    message->request = std::make_unique<ccm::request>();
    auto& request = message->request->Add<ccm::RequestMediaStream>();
    request.FileGUID = fileGuid;
    request.Token = CreateGuidString();
    request.MaxAvgBitrate = 0;
    // True means only that the request went out. The peer's answer comes through m_clientEvent to
    // OnReply, which passes it to the playback.
    return SendClientMessage(std::move(message), ownerGuid.substr(0, 32), m_clientEvent.get(), false, 60);
}

void CMediaPlayerWnd::PlayMediaItem(bool local, const std::string& path, const std::string& fileGuid)
{
    if (local) {
        PlayLocalFile(path);
        return;
    }
    // The record, and the copy of a stream that once arrived whole, are
    // read while the window goes on.
    struct ContactFile {
        CT_FileInfo record;
        std::string receivedCopy;
    };
    (void)DB_CallThen(
        [fileGuid](CLiveDB& database) {
            // Shared, since the database step fills it and the window's step reads it later, after
            // this function has returned.
            auto file = std::make_shared<ContactFile>();
            CGetFileInfoCmd read(fileGuid, &file->record);
            (void)read.Execute(database); // no row: the search results may know it
            std::string key;
            // A filled GUID shows that the row was found. Without it there is no date to look up
            // the cached copy with, and receivedCopy stays empty.
            if (!file->record.FileGUID.GetValue().empty())
                (void)MediaFileCache_FindCachedFileNow(fileGuid, file->record.Date.GetValue(),
                                                       MediaFileCache_MakeStreamKey(key, "ORIG", -1),
                                                       file->receivedCopy);
            return file;
        },
        m_calls->Poster(), [this, fileGuid](const std::shared_ptr<ContactFile>& file) {
            // With no copy at hand the file is asked of its owner.
            if (file->receivedCopy.empty()) {
                PlayContactRecord(fileGuid, file->record);
                return;
            }
            // Played from the copy of an earlier stream, it is still a view
            // of the contact's file.
            RecordImageViewHistory(fileGuid, ResolveFileOwnerClient(file->record).substr(0, 32));
            PlayLocalFile(file->receivedCopy, player_graph::DisplayName(file->record.Name.GetValue()));
        });
}

void CMediaPlayerWnd::PlayContactRecord(const std::string& fileGuid, CT_FileInfo& record)
{
    // A record without an owner, as when the database had no row, is looked up among the search
    // results.
    if (record.OwnerClientGUID.GetValue().empty()) {
        if (const ISearchResultLookup* lookup = CurrentInstance<ISearchResultLookup>::Get())
            (void)lookup->FindSearchResultRecord(fileGuid, record);
    }
    // Still no owner means there is nobody to ask, so nothing opens and the present item plays on.
    if (record.OwnerClientGUID.GetValue().empty())
        return;
    const std::string owner = ResolveFileOwnerClient(record).substr(0, 32);
    RecordImageViewHistory(fileGuid, owner);
    // An advertisement is expected only when the hook is set and gives a running time other than
    // 0.
    const bool advertisement = m_hooks.adRunningTime && m_hooks.adRunningTime() != 0;
    (void)PlayContactFile(fileGuid, owner, player_graph::DisplayName(record.Name.GetValue()), advertisement);
}

void CMediaPlayerWnd::OpenChosenFile()
{
    // No hook and no choice both give an empty GUID, and the player stays as it is.
    const std::string fileGuid = m_hooks.chooseMediaFile ? m_hooks.chooseMediaFile() : std::string();
    if (fileGuid.empty())
        return;
    (void)DB_CallThen(
        [fileGuid](CLiveDB& database) {
            std::string path;
            CGetFilenameFromGuidCmd read(fileGuid, &path);
            (void)read.Execute(database); // no row: no path, nothing opens
            return path;
        },
        m_calls->Poster(), [this](const std::string& path) { PlayLocalFile(path); });
}

void CMediaPlayerWnd::PlayLocalFile(const std::string& path, const std::string& name)
{
    // Tested before PrepareOpen, so a file without a path does not close what is playing.
    if (path.empty())
        return;
    // Local files come without an advertisement.
    PrepareOpen(false);
    (void)m_playback->OpenLocalFile(path, name);
}

// The common start of an opening: it ends the old item, sets the bars and limits for the new one,
// and brings the window up. The caller then opens the file or sends the request.
void CMediaPlayerWnd::PrepareOpen(bool advertisementExpected)
{
    m_playback->Forget();
    (void)m_playback->ClosePlayback(true);
    // Set ahead of ApplyLimits and the resize, because PlayerMinimum reads it.
    m_playback->SetAdvertisementExpected(advertisementExpected);
    m_sponsorBar->setFixedHeight(advertisementExpected ? kSponsorBarHeight : 0);
    ApplyLimits();
    if (advertisementExpected) {
        if (ShouldResizePlayer())
            ResizeForVideo(player_maths::kAdvertisementArea.width, player_maths::kAdvertisementArea.height, true);
        ShowTitle(Text(IDS_PLAYER_LOADING));
        // From here the timer bounds the wait: if no answer comes from the servers,
        // OnAdvertisementTimer starts the item.
        m_ad.RestartWait();
        StartTimer(player::kTimerAdvertisement, player::kTimerPeriodMs);
    } else {
        // The video's size is not known yet, so this asks for a height of 300 and no width of its
        // own.
        if (ShouldResizePlayer())
            ResizeForVideo(0, 300, false);
        ShowTitle({});
    }
    // The window must be visible before a stream's graph arrives, since Handle drops the graph of
    // a hidden player.
    show();
    raise();
}

void CMediaPlayerWnd::HidePlayer()
{
    // The playback is closed as well as hidden, so nothing plays on unseen.
    m_playback->Forget();
    (void)m_playback->ClosePlayback(true);
    hide();
}

std::optional<MediaPlayback::CommandState> CMediaPlayerWnd::StateOf(unsigned command) const
{
    // The playback answers for its own commands first; the switch adds the window's, and nullopt
    // means that neither knows the command.
    if (auto state = m_playback->StateOf(command))
        return state;
    const bool hasGraph = m_playback->HasGraph();
    MediaPlayback::CommandState state;
    switch (command) {
    case player::kCmdOpenFile:
    case player::kCmdExit:
        state.enabled = true;
        break;
    case player::kCmdCloseFile:
        // Offered for a graph without a stream source, that is, not for a contact's stream.
        state.enabled = hasGraph && !m_playback->HasStreamSource();
        break;
    case player::kCmdEscape:
        state.enabled = hasGraph;
        break;
    case player::kCmdFitVideo:
        state.enabled = true;
        state.checked = m_options.fitVideo;
        break;
    case player::kCmdFitPlayer:
        state.enabled = true;
        state.checked = m_options.fitPlayer;
        break;
    case player::kCmdZoom50:
    case player::kCmdZoom100:
    case player::kCmdZoom200: {
        int width = 0;
        int height = 0;
        // Zooming needs a picture with a size, so sound alone leaves it disabled, as does full
        // screen.
        state.enabled = hasGraph && GetVideoSize(width, height) && !m_fullScreen;
        const unsigned chosen[] = {player::kCmdZoom50, player::kCmdZoom100, player::kCmdZoom200};
        // The clamp keeps a stored option out of range from indexing past the array: 5 would check
        // the 200 % entry.
        state.checked = chosen[std::clamp(m_options.zoomState, 0, 2)] == command;
        break;
    }
    case player::kCmdFullScreen:
        state.enabled = hasGraph;
        state.text = Text(m_fullScreen ? IDS_PLAYER_EXIT_FULL : IDS_PLAYER_ENTER_FULL);
        break;
    default:
        return std::nullopt;
    }
    return state;
}

bool CMediaPlayerWnd::RunCommand(unsigned command)
{
    // Keys and menus pass the same test, so a shortcut cannot run what its menu entry shows as
    // disabled.
    const std::optional<MediaPlayback::CommandState> state = StateOf(command);
    if (!state || !state->enabled)
        return false;
    // A state from the playback marks the command as its own; the bar is then refreshed whether or
    // not the command succeeded.
    if (m_playback->StateOf(command)) {
        const bool done = m_playback->RunCommand(command);
        RefreshControlBar();
        return done;
    }
    switch (command) {
    case player::kCmdCloseFile: (void)m_playback->ClosePlayback(true); break;
    case player::kCmdExit: HidePlayer(); break;
    case player::kCmdEscape:
        // Escape works in two steps: the first leaves full screen, the next hides the player.
        if (m_fullScreen)
            ExitFullScreen();
        else
            HidePlayer();
        break;
    // Only the option changes here; the next resize of the window reads it.
    case player::kCmdFitVideo: m_options.fitVideo = !m_options.fitVideo; break;
    case player::kCmdFitPlayer: m_options.fitPlayer = !m_options.fitPlayer; break;
    // The zoom is stored first, because ZoomToVideo and FitVideo read it from the options.
    case player::kCmdZoom50: m_options.zoomState = 0; ZoomToVideo(); break;
    case player::kCmdZoom100: m_options.zoomState = 1; ZoomToVideo(); break;
    case player::kCmdZoom200: m_options.zoomState = 2; ZoomToVideo(); break;
    case player::kCmdFullScreen: ToggleFullScreen(); break;
    case player::kCmdOpenFile: OpenChosenFile(); break;
    default: break;
    }
    return true;
}

void CMediaPlayerWnd::BuildMenus()
{
    // The generic parameter takes the tables by reference, so the loop knows the length of each.
    const auto addItems = [this](QMenu* menu, auto& items) {
        for (const MenuItem& item : items) {
            if (item.command == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            action->setCheckable(item.checkable);
            const unsigned command = item.command;
            connect(action, &QAction::triggered, this, [this, command] { (void)RunCommand(command); });
            // Remembered by command, for UpdateMenu and for the context menu, which shares these
            // actions.
            m_actions[command] = action;
        }
        // States are worked out as a menu opens, so nothing has to keep the entries current in
        // between.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    };
    addItems(menuBar()->addMenu(QStringLiteral("&File")), kFileMenu);
    addItems(menuBar()->addMenu(QStringLiteral("&View")), kViewMenu);
    QMenu* play = menuBar()->addMenu(QStringLiteral("&Play"));
    addItems(play, kPlayMenu);
    play->addSeparator();
    addItems(play->addMenu(QStringLiteral("&Volume")), kVolumeMenu);
    m_contextMenu = new QMenu(this);
    // The same action in both menus has one state and one text, so the two cannot differ.
    for (const unsigned command : kContextMenu) {
        if (command == 0)
            m_contextMenu->addSeparator();
        else
            m_contextMenu->addAction(m_actions.at(command));
    }
    connect(m_contextMenu, &QMenu::aboutToShow, this, [this] { UpdateMenu(m_contextMenu); });
}

void CMediaPlayerWnd::UpdateMenu(QMenu* menu)
{
    // Entries that are not in m_actions, such as separators and the Volume submenu, match nothing
    // and stay untouched.
    for (QAction* action : menu->actions()) {
        for (const auto& [command, known] : m_actions) {
            if (known != action)
                continue;
            const std::optional<MediaPlayback::CommandState> state = StateOf(command);
            // A command without a state is disabled. Setting the check here does not run the
            // command, because Qt emits triggered for the user's choice and not for setChecked.
            action->setEnabled(state && state->enabled);
            action->setChecked(state && state->checked);
            // An empty text keeps the label from the table; full screen uses this to switch
            // between entering and leaving.
            if (state && !state->text.empty())
                action->setText(QString::fromStdString(state->text));
        }
    }
}

void CMediaPlayerWnd::StartTimer(int id, int periodMs)
{
    const Clock::Duration period = std::chrono::milliseconds(periodMs);
    // Starting a timer that already runs replaces it, so its period begins anew. The times come
    // from m_clock and not from QTimer, which only sets how often they are looked at.
    m_timers[id] = Timer{period, m_clock.Now() + period};
    m_timerPoll.start();
}

void CMediaPlayerWnd::KillTimer(int id)
{
    // An id that is not running is no error; the polling stops with the last timer.
    m_timers.erase(id);
    if (m_timers.empty())
        m_timerPoll.stop();
}

void CMediaPlayerWnd::CheckTimers()
{
    const Clock::TimePoint now = m_clock.Now();
    // The due ids are gathered first, since a tick that changes m_timers would upset a loop over
    // it.
    std::vector<int> due;
    for (const auto& [id, timer] : m_timers)
        if (timer.due <= now)
            due.push_back(id);
    // A tick may start or kill timers, its own too.
    for (const int id : due) {
        const auto found = m_timers.find(id);
        // Looked up again because an earlier tick of this round may have killed this timer or
        // started it anew.
        if (found == m_timers.end() || found->second.due > now)
            continue;
        // Moved on before the tick, which may erase the entry and leave found invalid. It counts
        // from now, so a late look does not cause a burst: with a period of 1000, one due at 1000
        // and seen at 1015 is next due at 2015.
        found->second.due = now + found->second.period;
        OnTimer(id);
    }
}

void CMediaPlayerWnd::OnTimer(int id)
{
    switch (id) {
    case player::kTimerPosition: m_playback->OnPositionTimer(); break;
    case player::kTimerBuffering: m_playback->OnBufferingTimer(); break;
    case player::kTimerControlBar:
        // The bar goes unless the cursor is over it or one of its controls is in use.
        if (!m_bar->geometry().contains(mapFromGlobal(QCursor::pos())) && !m_bar->IsOperated()) {
            // A hidden bar needs no timer; the next mouse move that counts shows it and starts the
            // period again.
            KillTimer(player::kTimerControlBar);
            HideControlBar();
        }
        break;
    case player::kTimerAdvertisement: OnAdvertisementTimer(); break;
    default: break;
    }
}

void CMediaPlayerWnd::OnAdvertisementTimer()
{
    // An advertisement that was shown is over at once: its movie cannot run
    // here (see ShowAdvertisement), and a clock without a movie counts it as
    // played. Else the tick ends the wait for the servers' answer.
    if (!m_ad.Tick(m_ad.MediaType() != AdvertisementChain::kNoAdYet))
        return;
    KillTimer(player::kTimerAdvertisement);
    // Kept in a local, as it is needed after StartPlayback, which may change the advertisement's
    // state.
    const bool shown = m_ad.IsShowing();
    // The expectation ends before the item starts, and the limits are renewed because the minimum
    // size depends on it.
    if (shown) {
        m_playback->SetAdvertisementExpected(false);
        ApplyLimits();
    }
    // An item that cannot start keeps nothing of its advertisement.
    if (FAILED(m_playback->StartPlayback()) && shown) {
        // The title goes back to the one that ShowAdvertisement saved.
        ClearAdvertisement();
        ShowTitle(m_titleBeforeAd);
    }
}

void CMediaPlayerWnd::OnAdPackage(int result, const csm::message* reply, std::uint32_t adRunningTime)
{
    // A window on its way out neither shows an offer nor starts its item.
    if (m_closing || m_ad.WaitIsOver())
        return;
    const std::optional<AdOffer> offer =
        AdvertisementChain::CheckOffer(m_playback->AdvertisementExpected(), result, reply, adRunningTime);
    if (!offer) {
        // No usable offer: the sponsor bar closes and the item starts at once, without waiting for
        // the timer.
        m_playback->SetAdvertisementExpected(false);
        m_sponsorBar->setFixedHeight(0);
        ApplyLimits();
        (void)m_playback->StartPlayback();
        return;
    }
    // The sponsor keeps its bar for the item.
    m_sponsorBar->SetSponsorText(QString::fromStdString(offer->sponsorText));
    m_sponsorBar->SetSponsorUrl(QString::fromStdString(offer->sponsorUrl));
    ShowAdvertisement(*offer);
}

void CMediaPlayerWnd::ShowAdvertisement(const AdOffer& offer)
{
    // Saved before ShowTitle below replaces it.
    m_titleBeforeAd = m_bar->Info().Title().toStdString();
    // Comes ahead of the limits and the resize, which take the advertisement's size from m_ad.
    m_ad.Show(offer);
    ApplyLimits();
    platform::OutputDebugString("Downloading Ad from: " + offer.contentUrl);
    ShowTitle(Text(IDS_PLAYER_ADVERTISEMENT));
    // A player that may not change its size fits the content into the area it has.
    if (ShouldResizePlayer())
        ResizeForVideo(m_ad.Width(), m_ad.Height(), true);
    else
        FitVideo(true);
    // The movie is a Flash movie, and this system has no Flash player to
    // play it. Rather than close the player with a notice on every item, the
    // advertisement shows its area, its title and its sponsor until the
    // timer's next tick, which finds it played and starts the item; the log
    // says so once.
    if (!m_flashSkipNoted) {
        m_flashSkipNoted = true;
        PPL_LogPrint(1, "The sponsor's advertisement is a Flash movie, which cannot be played here: the item follows");
    }
}

void CMediaPlayerWnd::ShowTitle(const std::string& text)
{
    // The bar always shows this text, while the view paints it only when there is no picture.
    const QString title = QString::fromStdString(text);
    m_bar->Info().SetInfoText(title);
    m_view->SetViewText(title);
}

// The playback holds this window as its view, and these calls pass its wishes on to the parts that
// show them.
void CMediaPlayerWnd::SetSeekRange(int minimum, int maximum) { m_bar->SetSeekRange(minimum, maximum); }
void CMediaPlayerWnd::SetSeekPos(int position) { m_bar->SetSeekPos(position); }
IMediaPlayerView::SeekSlider CMediaPlayerWnd::Seek() const { return m_bar->Seek(); }
void CMediaPlayerWnd::SetTotalTime(int hours, int minutes, int seconds) { m_bar->Info().SetTotalTime(hours, minutes, seconds); }
void CMediaPlayerWnd::SetCurrentTime(int hours, int minutes, int seconds) { m_bar->Info().SetCurrentTime(hours, minutes, seconds); }
void CMediaPlayerWnd::SetVolumePos(int volume) { m_bar->SetVolumePos(volume); }
bool CMediaPlayerWnd::IsMuted() const { return m_bar->IsMuted(); }
void CMediaPlayerWnd::ToggleMute() { m_bar->ToggleMute(); }
void CMediaPlayerWnd::RefreshControlBar() { m_bar->Refresh(); }

OAHWND CMediaPlayerWnd::ViewHandle() const
{
    // The handle carries the widget's address and not a native window id, so it is good only while
    // the view lives.
    return reinterpret_cast<OAHWND>(m_view);
}

OAHWND CMediaPlayerWnd::DrainHandle() const
{
    return reinterpret_cast<OAHWND>(this);
}

void CMediaPlayerWnd::SetVideoWindow(IVideoWindow* window) { m_view->SetVideoWindow(window); }
void CMediaPlayerWnd::ShowVideo(bool show) { m_view->ShowVideo(show); }

CStaticLink& CMediaPlayerWnd::SponsorLink() const
{
    return m_sponsorBar->Link();
}

void CMediaPlayerWnd::ClearAdvertisement()
{
    // The limits follow, because an advertisement's width counts in the player's minimum. The
    // sponsor's text and link are left to ClearSponsor.
    m_ad.Reset();
    ApplyLimits();
}

void CMediaPlayerWnd::ClearSponsor()
{
    // The height of the bar is not changed here; PrepareOpen and OnAdPackage set it.
    m_sponsorBar->SetSponsorText({});
    m_sponsorBar->SetSponsorUrl({});
}

bool CMediaPlayerWnd::ShouldResizePlayer() const
{
    // A view without any height forces a resize even against the option, as nothing could be seen
    // in it.
    return m_options.fitPlayer || m_view->height() <= 0;
}

bool CMediaPlayerWnd::GetVideoSize(int& width, int& height) const
{
    IBasicVideo* video = m_playback->BasicVideo();
    LONG w = 0;
    LONG h = 0;
    // On failure width and height keep what the caller put in them. There may be no video
    // interface at all.
    if (!video || FAILED(video->GetVideoSize(&w, &h)))
        return false;
    width = w;
    height = h;
    return true;
}

void CMediaPlayerWnd::ZoomToVideo()
{
    int width = 0;
    int height = 0;
    if (!GetVideoSize(width, height))
        return;
    // The size asked for already holds the zoom, and the false keeps FitVideo from fitting the
    // picture to the player instead.
    const player_maths::Size zoomed = player_maths::Zoomed({width, height}, m_options.zoomState);
    ResizeForVideo(zoomed.width, zoomed.height, false);
}

void CMediaPlayerWnd::FitVideo(bool fit)
{
    int width = 0;
    int height = 0;
    IVideoWindow* window = m_playback->VideoWindow();
    // Nothing to place without a video window or a known size, so resizes during sound alone end
    // here.
    if (!window || !GetVideoSize(width, height))
        return;
    // Full screen takes the whole window and not the view, so the picture keeps its place when the
    // control bar comes and goes.
    const QSize area = m_fullScreen ? size() : m_view->size();
    const player_maths::Rect placed =
        player_maths::FitVideo({area.width(), area.height()}, {width, height}, m_fullScreen, fit, m_options.zoomState);
    (void)window->SetWindowPosition(placed.left, placed.top, placed.Width(), placed.Height());
    m_view->update();
}

player_maths::Size CMediaPlayerWnd::PlayerMinimum() const
{
    // Qt's sizes are of the client area: the frame is the window system's.
    player_maths::MinSizeInput input;
    // A bar that is not visible counts as 0 only in full screen. Before the window is first shown
    // its bar is not visible either, yet its height must count.
    input.controlBarHeight = m_bar->isVisible() || !m_fullScreen ? m_bar->GetBarHeight() : 0;
    input.fullScreen = true;
    // The playback may be null here, as the constructor and the destructor both have phases
    // without one.
    input.advertisementExpected = m_playback && m_playback->AdvertisementExpected();
    input.advertisementShowing = m_ad.IsShowing();
    input.advertisementWidth = m_ad.Width();
    player_maths::Size size = player_maths::MinSize(input, {});
    // The menu bar belongs to the window's client area but is hidden in full screen.
    if (!m_fullScreen)
        size.height += menuBar()->sizeHint().height();
    return size;
}

void CMediaPlayerWnd::GetMinimumRect(QRect& rect)
{
    const player_maths::Size size = PlayerMinimum();
    rect = QRect(0, 0, size.width, size.height);
}

void CMediaPlayerWnd::ResizeForVideo(int width, int height, bool fit)
{
    // Done first, so that the geometry and the minimum read below are those of the normal window.
    ExitFullScreen();
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect now = geometry();
    // Both rectangles are turned from Qt's last pixel inside to an end one past it: x 100 with a
    // width of 400 has right() 499 and is passed as 500.
    const player_maths::Placement placement =
        player_maths::ResizeForVideo({width, height}, PlayerMinimum(), {area.left(), area.top(), area.right() + 1, area.bottom() + 1},
                                     {now.left(), now.top(), now.right() + 1, now.bottom() + 1});
    if (placement.maximise) {
        showMaximized();
    } else {
        // A maximised window is set back to normal before it takes the new geometry.
        if (isMaximized())
            showNormal();
        setGeometry(placement.window.left, placement.window.top, placement.window.Width(), placement.window.Height());
    }
    // The layout follows the new size before the video is placed in it.
    if (QLayout* layout = centralWidget()->layout())
        layout->activate();
    FitVideo(fit);
}

void CMediaPlayerWnd::ToggleFullScreen()
{
    if (m_fullScreen)
        ExitFullScreen();
    else
        EnterFullScreen();
}

void CMediaPlayerWnd::EnterFullScreen()
{
    if (m_fullScreen)
        return;
    // Set before the window changes, because the resize events that follow read it in FitVideo.
    m_fullScreen = true;
    // Taken while the window is still normal; ExitFullScreen puts it back.
    m_savedGeometry = geometry();
    menuBar()->hide();
    showFullScreen();
    RestartControlBarTimer();
}

void CMediaPlayerWnd::ExitFullScreen()
{
    if (!m_fullScreen)
        return;
    // Cleared first: showNormal brings resize and change events, and a call back into this
    // function then returns at once.
    m_fullScreen = false;
    KillTimer(player::kTimerControlBar);
    // The bar may be hidden by its timer, and the cursor with it; both come back here.
    ShowControlBar();
    menuBar()->show();
    ApplyLimits();
    showNormal();
    // Last, since showNormal may choose a geometry of its own.
    setGeometry(m_savedGeometry);
}

void CMediaPlayerWnd::RestartControlBarTimer()
{
    if (!m_fullScreen)
        return;
    KillTimer(player::kTimerControlBar);
    // With the playback stopped no timer is started, so the bar stays on screen.
    if (m_playback->PlayState() != MediaPlayback::Stopped)
        StartTimer(player::kTimerControlBar, player::kControlBarTimerMs);
    ShowControlBar();
}

void CMediaPlayerWnd::ShowControlBar()
{
    // The bar and the cursor change together, so a visible bar means there is nothing left to
    // undo.
    if (m_bar->isVisible())
        return;
    m_bar->show();
    if (IVideoWindow* window = m_playback->VideoWindow())
        (void)window->HideCursor(OAFALSE);
    unsetCursor();
}

void CMediaPlayerWnd::HideControlBar()
{
    if (!m_bar->isVisible())
        return;
    m_bar->hide();
    // The cursor is hidden twice, in the video window and in this one, since either may be under
    // the mouse.
    if (IVideoWindow* window = m_playback->VideoWindow())
        (void)window->HideCursor(OATRUE);
    setCursor(Qt::BlankCursor);
}

void CMediaPlayerWnd::OnFullScreenMouseMove(const QPoint& point)
{
    // m_mouse is asked only in full screen and decides which moves restart the period.
    if (m_fullScreen && m_mouse.Counts(point.x(), point.y()))
        RestartControlBarTimer();
}

HRESULT CMediaPlayerWnd::RequestAdPackage()
{
    // The wait and its timer start before the request goes out. If sending fails the caller gets
    // E_FAIL, and the running timer still ends the wait.
    m_ad.RestartWait();
    StartTimer(player::kTimerAdvertisement, player::kTimerPeriodMs);
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    message->request->Add<csm::GetAdPackage>();
    return SendServerMessage(std::move(message), m_serverEvent.get()) ? S_OK : E_FAIL;
}

void CMediaPlayerWnd::KeepReceivedCopy(const std::string& fileGuid, const std::string& path)
{
    if (m_hooks.keepReceivedCopy)
        m_hooks.keepReceivedCopy(fileGuid, path);
}

void CMediaPlayerWnd::keyPressEvent(QKeyEvent* event)
{
    const unsigned command = player::CommandForKey(event->key(), event->modifiers());
    // Keys without a command go to the base class. A key whose command is disabled is used up here
    // all the same.
    if (command == 0) {
        CMinFrameWnd::keyPressEvent(event);
        return;
    }
    (void)RunCommand(command);
}

void CMediaPlayerWnd::wheelEvent(QWheelEvent* event)
{
    // Qt counts the angle in eighths of a degree, so a usual notch gives 120, positive when turned
    // away from the user.
    m_playback->OnWheel(event->angleDelta().y());
}

void CMediaPlayerWnd::contextMenuEvent(QContextMenuEvent* event)
{
    // popup returns at once; the entries are brought up to date by the aboutToShow handler.
    m_contextMenu->popup(event->globalPos());
}

void CMediaPlayerWnd::mouseDoubleClickEvent(QMouseEvent*)
{
    ToggleFullScreen();
}

void CMediaPlayerWnd::mouseMoveEvent(QMouseEvent* event)
{
    OnFullScreenMouseMove(event->position().toPoint());
    CMinFrameWnd::mouseMoveEvent(event);
}

void CMediaPlayerWnd::resizeEvent(QResizeEvent* event)
{
    CMinFrameWnd::resizeEvent(event);
    // Lays the parts out now and not at the next event, as FitVideo reads the size of the view.
    if (QLayout* layout = centralWidget()->layout())
        layout->activate();
    FitVideo(m_options.fitVideo);
}

void CMediaPlayerWnd::showEvent(QShowEvent* event)
{
    CMinFrameWnd::showEvent(event);
    m_screenSaverSetting.OnShown();
}

void CMediaPlayerWnd::hideEvent(QHideEvent* event)
{
    m_screenSaverSetting.OnHidden();
    CMinFrameWnd::hideEvent(event);
}

void CMediaPlayerWnd::closeEvent(QCloseEvent* event)
{
    // A window manager takes Alt+F4 before the player's own keys see it and
    // closes the window: in full screen that only leaves full screen, as the
    // player's Alt+F4 does. Otherwise closing hides: the player lives until
    // the program ends.
    if (m_fullScreen)
        ExitFullScreen();
    else
        HidePlayer();
    // Refused in both cases, so Qt does not close the window itself; hiding has already been done
    // by HidePlayer.
    event->ignore();
}

void CMediaPlayerWnd::changeEvent(QEvent* event)
{
    // The event comes for gaining activation as well as losing it, hence the test: full screen
    // ends only when another window becomes active.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_fullScreen)
        ExitFullScreen();
    CMinFrameWnd::changeEvent(event);
}
