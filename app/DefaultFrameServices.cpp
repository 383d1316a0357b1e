/*
 * Carries out the main frame's commands by opening the matching dialog or window, or by handing
 * the work to the search, download, database and watched-folder code. Most dialogs are built on
 * the stack and run modally, so a call returns their result once they close. What a command needs
 * is fetched when it runs, and where it is absent the command cancels, does nothing or asks
 * Missing. Background work reports back through one call queue, made on first use by Calls, which
 * the folder scans and AfterDatabaseWork share.
 */
#include "app/DefaultFrameServices.h"

#include "app/AppInboxHost.h"
#include "app/AppShareHelperHost.h"
#include "app/CommentRequest.h"
#include "app/ConnectionHelpers.h"
#include "app/FrameCommands.h"
#include "app/LiveCollections.h"
#include "app/MediaPlayerInstance.h"
#include "app/QtSoundPlayer.h"
#include "app/VadroApp.h"
#include "app/VadroFrame.h"
#include "app/services/OptionsDialogs.h"
#include "app/services/SearchService.h"
#include "app/services/ServiceSettings.h"
#include "app/services/windows/ConnectionStatusDlg.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/files/FolderWatcher.h"
#include "core/files/PathHelpers.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "database/albums/AlbumManager.h"
#include "database/watched/CacheWatched.h"
#include "database/dispatch/DbCall.h"
#include "database/tables/RecordDisplayNames.h"
#include "database/watched/WatchedFolderHost.h"
#include "database/watched/WatchedFolderScan.h"
#include "database/windows/DBMaintDlg.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ThumbStyles.h"
#include "imaging/windows/WatermarkManagerDlg.h"
#include "media/MediaStreamMgr.h"
#include "media/plugins/PluginManager.h"
#include "media/plugins/windows/PluginPropertiesDlg.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/ContactHelpers.h"
#include "platform/qt/QtCallQueue.h"
#include "transfers/TransferManager.h"
#include "transfers/hosted/HostedUploadThreadPool.h"
#include "transfers/windows/ManageTrafficDlg.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/albums/windows/AddEditAlbumDlg.h"
#include "ui/albums/windows/AddWizDlg.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/albums/windows/ScanAlbumDlg.h"
#include "ui/albums/windows/ScanAlbumOptionsDlg.h"
#include "ui/albums/windows/WatchedDlg20.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"
#include "ui/controls/ConfirmLoginDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/people/FileDownloads.h"
#include "ui/people/PeerInboxItems.h"
#include "ui/people/ShareHelper.h"
#include "ui/people/windows/AddContactDlg.h"
#include "ui/people/windows/AlbumHistoryDlg.h"
#include "ui/people/windows/BlockedDlg.h"
#include "ui/people/windows/ChatWnd.h"
#include "ui/people/windows/ContactPermissionDlg.h"
#include "ui/people/windows/GroupMgrDlg.h"
#include "ui/people/windows/ImageHistoryDlg.h"
#include "ui/people/windows/InviteHistTreeDlg.h"
#include "ui/people/windows/NewInboxDlg.h"
#include "ui/albums/ScanAlbumBuilder.h"
#include "ui/account/viewers/windows/ViewDlg.h"
#include "ui/account/options/windows/ShowOptionsDialog.h"
#include "ui/account/options/windows/TransHelperDlg.h"

#include <QApplication>
#include <QObject>
#include <QDialog>
#include <QWidget>

namespace {

constexpr int kChatSound = 0;

// The item viewer's Play: its files are local, and the session's player
// takes them.
void PlayInMediaPlayer(const std::string& path)
{
    // With no player window found, nothing plays and the viewer is not told.
    if (CMediaPlayerWnd* const player = FindMediaPlayerWnd())
        player->PlayMediaItem(true, path, std::string());
}

} // namespace

// Used by the commands that need the application object when m_app is null. The answer from
// m_missing becomes the command's own result.
int CDefaultFrameServices::Missing(const char* name, QWidget* parent)
{
    return m_missing.Ask(name, parent);
}

CDefaultFrameServices::CDefaultFrameServices(const UiTheme& theme, IConnectionStatusSource& connections,
                                             CVadroApp* app)
    : m_theme(theme), m_app(app), m_connections(connections)
{
}

// Defined here, where the call queue, its receiver and the sound player are complete types, as
// deleting them through their owning pointers requires.
CDefaultFrameServices::~CDefaultFrameServices() = default;

int CDefaultFrameServices::ConnectionStatus(QWidget* parent)
{
    CConnectionStatusDlg dialog(m_connections, parent);
    return RunModal(dialog);
}

int CDefaultFrameServices::ManageTransfers(QWidget* parent)
{
    // The cast below gives null both when there is no current transfer manager and when the
    // current one is of another class, so transfers may be null when the dialog gets it.
    CManageTrafficDlg::Sources sources;
    // Without a session there is no transfer manager: its groups stay empty.
    sources.transfers = dynamic_cast<CTransferManager*>(CurrentInstance<ITransferManager>::Get());
    sources.streams = GetMediaStreamMgr();
    sources.invites = &HostedUploadThreadPool::GetInstance();
    sources.settings = GetUserSettings();
    CManageTrafficDlg dialog(sources, parent);
    return RunModal(dialog);
}

int CDefaultFrameServices::Options(QWidget* parent, int startPage)
{
    // Without an application object the options open with a null core.
    VadroNetCore* const core = m_app != nullptr ? m_app->NetworkCoreSource().Core() : nullptr;
    return ShowOptionsDialog(static_cast<unsigned>(startPage), COptsDlg::kAllPages, core, parent);
}

int CDefaultFrameServices::AddAlbum(QWidget* parent)
{
    CAddEditAlbumDlg dialog(true, parent);
    return RunModal(dialog);
}

int CDefaultFrameServices::AddAlbumWizard(int& choice)
{
    CAddWizDlg dialog(nullptr, GetUserSettings());
    const int result = RunModal(dialog);
    // The choice is read after the dialog has closed and is set on a cancel too, so the caller
    // must look at the result before acting on it.
    choice = dialog.GetChoice();
    return result;
}

// Runs two dialogs in turn: the options window settles the folder, the selection and whether to
// copy first, and only its IDOK starts the scan behind a progress window. The value returned is
// that of the options window, so IDOK does not say how the scan ended.
int CDefaultFrameServices::ScanFolderIntoAlbums(QWidget* parent, const std::string& folder)
{
    CLiveOption* const settings = GetUserSettings();
    if (settings == nullptr)
        return IDCANCEL; // no profile is open: nothing to scan into
    CScanAlbumOptionsDlg options(parent, folder, *settings);
    const int result = RunModal(options);
    if (result == IDOK) {
        // Starts at 1, so subfolders are included if the read leaves the value untouched; a stored
        // 0 turns them off.
        std::uint32_t subFolders = 1;
        (void)settings->GetDWORD("AlbumScanSubDirs", subFolders);
        // The selection is the options window's: it outlives the scan.
        ScanAlbumBuilder builder(options.Folder(), &options.Selection(), subFolders != 0, options.CopyFirst());
        // The builder is declared before the progress window that refers to it, and so is
        // destroyed after it.
        CScanAlbumDlg progress(builder, parent);
        (void)RunModal(progress);
    }
    // The refresh and the notice below run after a cancel as well. The pane may be absent, but the
    // notice is sent either way.
    if (CAlbumPane* const pane = GetAlbumPane()) {
        pane->SortAlbumGroups();
        pane->ReshowSelection();
    }
    NotifyAlbumsChanged(1);
    return result;
}

int CDefaultFrameServices::WatchedFolders(QWidget* parent, std::uint32_t /*shellChangeMessage*/, bool& albumsMade)
{
    // Set before the first return, so the caller never reads a stale value when no profile is
    // open.
    albumsMade = false;
    CLiveOption* const settings = GetUserSettings();
    if (settings == nullptr)
        return IDCANCEL; // no profile is open: no folders to edit
    CWatchedDlg20 dialog(parent, *settings);
    const int result = RunModal(dialog);
    // Both conditions are needed: an album made in a dialog that was then cancelled is not
    // reported, and the album pane is not sorted again for it.
    albumsMade = result == IDOK && dialog.AlbumCreated();
    if (albumsMade)
        if (CAlbumPane* const pane = GetAlbumPane())
            pane->SortAlbumGroups();
    return result;
}

int CDefaultFrameServices::QuickShare(const std::string& albumGuid, QWidget* parent)
{
    // The host lives on the stack for this one call and uses this object for its services, so
    // sharing must be finished when QuickShare returns.
    CAppShareHelperHost host(*this, parent);
    return CShareHelper(host).QuickShare(albumGuid) ? IDOK : IDCANCEL;
}

int CDefaultFrameServices::QuickShareTo(const std::string& albumGuid, const ShareRecipient& recipient,
                                        QWidget* parent)
{
    CAppShareHelperHost host(*this, parent);
    // The braces make a list of one recipient, which selects the overload that is given its
    // recipients.
    return CShareHelper(host).QuickShare(albumGuid, {recipient}) ? IDOK : IDCANCEL;
}

// The history windows open over the live main pane (none without one).
int CDefaultFrameServices::InviteHistory()
{
    CInviteHistTreeDlg dialog(GetLiveMainPane());
    return RunModal(dialog);
}

int CDefaultFrameServices::AlbumHistory()
{
    CAlbumHistoryDlg dialog(GetLiveMainPane(), GetUserSettings());
    return RunModal(dialog);
}

int CDefaultFrameServices::FileHistory()
{
    CImageHistoryDlg dialog(GetLiveMainPane(), GetUserSettings());
    return RunModal(dialog);
}

int CDefaultFrameServices::ConfirmSignIn(QWidget* parent)
{
    CConfirmLoginDlg dialog(parent);
    return RunModal(dialog);
}

int CDefaultFrameServices::AddContact(QWidget* parent)
{
    CAddContactDlg dialog(parent, GetUserSettings());
    return RunModal(dialog);
}

int CDefaultFrameServices::GroupManager()
{
    return OpenGroupManager(nullptr, std::string());
}

int CDefaultFrameServices::BlockedContacts()
{
    CBlockedDlg dialog;
    return RunModal(dialog);
}

int CDefaultFrameServices::Watermarks(QWidget* parent)
{
    CWatermarkManagerDlg dialog(1, parent);
    return RunModal(dialog);
}

int CDefaultFrameServices::PluginProperties(QWidget* parent)
{
    // The plug-ins' answers are kept in the profile's settings.
    if (m_app == nullptr)
        return Missing("Plugin Settings", parent);
    CPluginPropertiesDlg dialog(GetPluginManager(), m_app->UserSettings(), parent);
    return RunModal(dialog);
}

int CDefaultFrameServices::Inbox(QWidget* parent)
{
    // Declared before the dialog that refers to it, so that it is destroyed after it.
    CAppInboxHost host(*this, parent);
    CNewInboxDlg dialog(host, parent);
    return RunModal(dialog);
}

int CDefaultFrameServices::DatabaseMaintenance(QWidget* parent)
{
    if (m_app == nullptr)
        return Missing("Database maintenance", parent);
    CDBMaintDlg dialog(m_app->MaintenanceServices(), parent);
    return RunModal(dialog);
}

int CDefaultFrameServices::TranscodeHelper(QWidget* parent)
{
    // The notice comes only while transcoding, which runs inside a session.
    CLiveOption* const settings = GetUserServiceSettings();
    if (settings == nullptr)
        return IDCANCEL;
    CTransHelperDlg dialog(*settings, parent);
    return RunModal(dialog);
}

void CDefaultFrameServices::CommentOnContactFile(QWidget* parent, const std::string& ownerGuid,
                                                 const std::string& fileGuid)
{
    (void)CCommentRequest(SendComment).CommentOnFile(parent, ownerGuid, fileGuid);
}

void CDefaultFrameServices::About()
{
    if (m_app == nullptr)
        (void)Missing("About");
    else
        m_app->OnAppAbout();
}

void CDefaultFrameServices::Help()
{
    if (m_app == nullptr)
        (void)Missing("Help");
    else
        m_app->OnHelp();
}

void CDefaultFrameServices::ClearSearchResults()
{
    if (ISearchService* const search = CurrentInstance<ISearchService>::Get())
        search->ClearSearchResults();
}

void CDefaultFrameServices::StartTwinspotSearch(CLiveThumbObject& picture)
{
    if (ISearchService* const search = CurrentInstance<ISearchService>::Get())
        search->StartVuvuRarevSearch(picture);
}

// The body calls the global function of the same name; the leading :: is needed because the member
// would otherwise hide it. The parent is not used.
void CDefaultFrameServices::DownloadFiles(const std::vector<std::string>& fileGuids, QWidget* /*parent*/)
{
    (void)::DownloadFiles(fileGuids);
}

std::uint32_t CDefaultFrameServices::PluginCount()
{
    return GetPluginManager().GetCount();
}

// Collects what a chat window needs into a set of services and hands them to the global function
// that builds it. Several callbacks capture this object, and the sound callback also the settings
// pointer, so both must stay valid for as long as the window can call them. The result is null
// when no profile is open.
QWidget* CDefaultFrameServices::CreateChatWindow(const std::string& contactGuid)
{
    // Chat belongs to a signed-in user's session.
    CLiveOption* const settings = GetUserSettings();
    if (settings == nullptr)
        return nullptr;
    // One player is made at the first chat and shared by all later chat windows.
    if (!m_chatSounds)
        m_chatSounds = std::make_unique<CQtSoundPlayer>();
    CChatWnd::Services services;
    services.settings = settings;
    services.pickerFiles = GetLiveCollection(LiveCollectionSlot::PickerFiles);
    services.grantAccess = [](QWidget* parent, const std::string& contact) {
        (void)OpenContactPermissions(parent, contact, false);
    };
    services.ownProfile = [](QWidget* parent) {
        // Looked up when the user asks, not when the window is made, so a service that has come or
        // gone since is respected.
        if (IOptionsDialogs* const options = CurrentInstance<IOptionsDialogs>::Get())
            (void)options->ShowProfileOptions(parent);
    };
    services.help = [this] { Help(); };
    services.about = [this] { About(); };
    services.playSound = [this, settings] {
        std::string folder;
        // A return of 0 counts as failure, and the folder is emptied so that no leftover text is
        // used as a path.
        if (GetModuleFolder(folder) == 0)
            folder.clear();
        (void)PlayUiSound(m_theme, kChatSound, *settings, *m_chatSounds, folder);
    };
    services.closed = [](const std::string& guid) {
        // The frame is fetched at closing time, since it or its commands may be gone before the
        // chat window is.
        if (CVadroFrame* const frame = GetMainFrame(); frame != nullptr && frame->Commands() != nullptr)
            frame->Commands()->ChatClosed(guid);
    };
    // Without the leading :: the member of the same name would hide the global function, and these
    // arguments would not fit it.
    return ::CreateChatWindow(m_theme, contactGuid, std::move(services));
}

std::optional<std::string> CDefaultFrameServices::ContactName(const std::string& userGuid)
{
    return FindContactDisplayName(userGuid);
}

bool CDefaultFrameServices::ApplyWatchedFolderShellChange(std::uintptr_t wParam, std::uintptr_t lParam,
                                                          std::function<void(int)> done)
{
    IWatchedFolderHost* const host = GetWatchedFolderHost();
    // The order matters: the host is tested before it is used, and lParam before it is read as a
    // change record below. On this return done is dropped without being called, so a caller
    // waiting for it must check for false.
    if (host == nullptr || lParam == 0 || host->WatchedFolders().FolderGuids().empty())
        return false;
    const CFolderWatcher::FolderChange& change = CFolderWatcher::ChangedItem(lParam);
    // The thumbnail view's files go with the change: a file found gone
    // leaves the view at once.
    const CThumbCtrl* const view = GetThumbViewer();
    // Only queues the scan. With no thumbnail view the collection is null, and done is handed over
    // together with the poster that brings its call back.
    return WF_QueueChangedPathScan(static_cast<int>(wParam), change.path, change.newPath,
                                   view != nullptr ? view->GetCollection() : nullptr, Calls().Poster(),
                                   std::move(done));
}

bool CDefaultFrameServices::ScanWatchedFolders(const CCacheWatched& folders, std::function<void(int)> done)
{
    return WF_QueueFullScan(folders, Calls().Poster(), std::move(done));
}

void CDefaultFrameServices::NotifyAlbumsChanged(int flag)
{
    CAlbumManager::NotifyAlbumsChanged(flag);
}

// Makes the queue on first use. The receiver comes first because the queue is given a bare pointer
// to it. A QObject belongs to the thread that creates it, so the first call must come from the
// thread whose event loop is to run the callbacks.
platform::QtCallQueue& CDefaultFrameServices::Calls()
{
    if (!m_calls) {
        m_receiver = std::make_unique<QObject>();
        m_calls = std::make_unique<platform::QtCallQueue>(m_receiver.get());
    }
    return *m_calls;
}

// Calls the function once the database work queued so far is done: with two scans waiting, the
// empty command is third and the function follows it. It must not be empty, since calling an empty
// std::function throws.
void CDefaultFrameServices::AfterDatabaseWork(std::function<void()> then)
{
    // An empty command at the queue's tail runs after everything queued
    // before it.
    auto shared = std::make_shared<std::function<void()>>(std::move(then));
    // The function is shared because both the callback and the fallback need it; moved into the
    // callback, it would be lost when the command is refused. On a refusal it runs at once, before
    // this method returns.
    if (!DB_CallThen([] { return 0; }, Calls().Poster(), [shared](int) { (*shared)(); }))
        (*shared)(); // a session that is gone has nothing to wait for
}

// False when a dialog is active, and also when no window of this application is, as while the user
// works in another program.
bool CDefaultFrameServices::IsForegroundNonDialog()
{
    const QWidget* const active = QApplication::activeWindow();
    return active != nullptr && qobject_cast<const QDialog*>(active) == nullptr;
}

void CDefaultFrameServices::BringToFront(QWidget& window)
{
    // Shown first, because raising and activating have no useful effect on a hidden window.
    window.show();
    window.raise();
    window.activateWindow();
}

void CDefaultFrameServices::FlashWindow(QWidget& window, int times)
{
    // alert takes milliseconds, and cursorFlashTime is one full blink: at 1000 ms, three times
    // gives 3000. A product of 0 makes the alert last until the window is activated, and an active
    // window is not flashed at all.
    QApplication::alert(&window, times * QApplication::cursorFlashTime());
}

void CDefaultFrameServices::OpenItemViewer(QWidget* parent, const std::string& fileGuid)
{
    ::OpenItemViewer(parent, fileGuid, PlayInMediaPlayer);
}

// The list goes on as a pointer to the caller's own vector; no copy is made here.
void CDefaultFrameServices::OpenItemViewerForList(QWidget* parent, const std::vector<std::string>& fileGuids)
{
    ::OpenItemViewerForList(parent, &fileGuids, PlayInMediaPlayer);
}
