/*
 * Runs the main pane's three overlapping views (a page, one picture, the thumbnails) and decides
 * which of them shows. Named events, file changes and peer replies arrive in OnMessage; the
 * thumbnail view's callbacks arrive in the OnThumb methods. Contact albums go through
 * BrowseToAlbum, which waits on a retry timer while the album is unknown, shows its collection,
 * then fills it from the database or asks the owner for the list. m_pendingImageKey carries a
 * requested picture across that wait until ShowPendingImage uses it. Create must come first, since
 * it makes the message target and the call queue that the rest relies on.
 */
#include "app/MainContainerPane.h"

#include "app/ContainerMenuTable.h"
#include "app/ContainerPaneHost.h"
#include "app/LiveCollections.h"
#include "app/packages/PackageManager.h"
#include "app/packages/PackageHostServices.h"
#include "app/services/AlbumFileListRequest.h"
#include "app/services/CollectionMessage.h"
#include "app/services/ServiceSettings.h"
#include "app/services/StringResource.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/text/ColourMath.h"
#include "core/live/FindOrCreateCollection.h"
#include "core/files/FolderWatcher.h"
#include "core/live/LiveEvent.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveKey.h"
#include "core/live/LockPolicy.h"
#include "core/settings/LiveOption.h"
#include "core/runtime/Log.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/tables/AlbumFlags.h"
#include "database/albums/AlbumTree.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/ContentType.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/FileRecordCmds.h"
#include "database/tables/LiveDBObjects.h"
#include "database/files/LiveFileObject.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/albums/RemoveFileFromAlbums.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/thumbnails/ThumbSortCompare.h"
#include "imaging/windows/ThumbStyles.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/ContactNotifications.h"
#include "netcore/requests/OnlineStatus.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/account/options/windows/EditorsMenu.h"
#include "ui/albums/AlbumConfirmations.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UrlOpener.h"
#include "ui/controls/VirtualKeys.h"
#include "ui/controls/menus/MenuXP.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <tuple>
#include <utility>

namespace {

// Resource numbers of the page view's pages. LoadPage keeps the last one in m_shownPage, and
// OnContactStatusChange compares it with kPageOffline to tell whether the offline page is still
// up.
constexpr int kPageOffline = 7107;
constexpr int kPageWait = 7118;
constexpr int kPageBlank = 7120;
// Status-bar pane of the view's texts.
constexpr int kStatusPane = 2;
// The key codes of the thumbnail view's key commands.
constexpr int kRotateLeftKey = 'L';
constexpr int kRotateRightKey = 'R';
constexpr int kRemoveKey = 0x2E; // '.' in the key code table: the Delete key

constexpr const char* kContentPicture = "0001";
constexpr const char* kContentAudio = "0002";
constexpr const char* kContentVideo = "0003";

bool SameKey(const std::string& a, const std::string& b)
{
    return CompareLiveKeys(a.c_str(), b.c_str()) == 0;
}

// An empty string stands for a collection without a key; SessionCollectionHolds turns such a key
// down before it asks the collection.
std::string KeyOf(const CLiveCollection& collection)
{
    GuidKey key;
    return collection.GetKey(&key) ? std::string(key.c_str()) : std::string();
}

// The named events the pane follows.
const NamedUiEvent* const kPaneEvents[] = {&EV_CP_NEW_URL, &EV_CP_BROWSE_TO_ALBUM, &EV_CP_BROWSE_TO_IMAGE_IN_ALBUM,
                                           &EV_CP_REMOTE_ALBUM_UPDATE, &EV_CONTACT_NS_STATUS_CHANGE};

// Null for an object that is no file object and for a null object alike, as dynamic_cast passes
// null through. Callers therefore test the record alone.
CT_FileInfo* FileRecordOf(CLiveObject* object)
{
    const auto* const file = dynamic_cast<const CLiveFileObject*>(object);
    return file != nullptr ? file->GetFileRecord() : nullptr;
}

// A collection of the session's nine holds an object of the key.
bool SessionCollectionHolds(LiveCollectionSlot slot, const std::string& key)
{
    const CBaseCollection* const collection = GetLiveCollection(slot);
    return collection != nullptr && !key.empty() && collection->ContainsKey(key.c_str());
}

} // namespace

CMainContainerPane::CMainContainerPane(const UiTheme& theme, IContainerPaneHost& host, Clock& clock)
    : m_host(host), m_clock(clock), m_viewerHost(*this, host), m_imageViewer(theme, m_viewerHost, clock),
      m_thumbViewer(host)
{
    // The poll only compares m_clock with m_retryDeadline, so the wait follows the clock given to
    // the constructor. A retry can come about 100 ms after its deadline.
    m_retryPoll.setInterval(100);
    connect(&m_retryPoll, &QTimer::timeout, this, [this] { CheckRetryTimer(); });
}

// Undoes Create: first the timer, the subscriptions and the file watches that send messages here,
// then the registered thumbnail viewer, and last the collections in the views, while the members
// holding them still exist.
CMainContainerPane::~CMainContainerPane()
{
    KillRetryTimer();
    if (m_window) {
        for (const NamedUiEvent* event : kPaneEvents)
            (void)event->UnsubscribeWindow(m_window);
    }
    if (m_pEvClient) {
        (void)m_pEvClient->Unsubscribe(m_clientCookie);
        m_pEvClient = nullptr;
    }
    if (CFolderWatcher* const watcher = CFolderWatcher::GetInstance(); watcher != nullptr && m_window) {
        for (const std::string& path : m_watchedFiles)
            (void)watcher->UnwatchFile(path, m_window, kWatchedFileMessage);
    }
    // Cleared only while it is still this pane's view, so a viewer registered later by other code
    // stays in place.
    if (::GetThumbViewer() == static_cast<CThumbCtrl*>(&m_thumbViewer))
        SetThumbViewer(nullptr);
    // The view lets go of a collection of this pane's before it goes.
    m_thumbViewer.DetachCollection();
    m_imageViewer.DetachCollection();
}

CLiveOption* CMainContainerPane::Settings() const
{
    return GetUserServiceSettings();
}

// The fallback also serves while there are no user settings at all, when Settings() gives null.
std::uint32_t CMainContainerPane::ReadSetting(const char* name, std::uint32_t fallback) const
{
    std::uint32_t value = fallback;
    if (CLiveOption* const settings = Settings())
        (void)settings->GetDWORD(name, value); // unregistered: the default
    return value;
}

// Returns false for a null parent before anything is made. The views are made and the host is told
// before the events are subscribed to, so the first message finds a pane that can already show
// something.
bool CMainContainerPane::Create(QWidget* parent, int controlId)
{
    if (parent == nullptr)
        return false;
    setParent(parent);
    SetDlgCtrlID(*this, controlId);
    CMenuXP::SetXPStyle(*this, true);

    (void)m_htmlView.Create(this, 0, true);
    // A thin sunken edge round the page in place of a border.
    m_htmlView.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_htmlView.setLineWidth(1);
    connect(&m_htmlView, &CHtmlWnd::DocumentComplete, this, [this] { OnDocumentComplete(); });
    LoadPage(kPageBlank);
    m_imageViewer.setParent(this);

    // The thumbnail view draws in the "ThumbStyle" style, with the session's
    // dispatchers and image cache.
    if (CLiveOption* const settings = Settings())
        ApplyThumbStyleSetting(*settings);
    // The medium renderer stands in while no thumbnail renderer is set; ShowCollection changes
    // over to the thumbnail renderer once there is one.
    CRenderBase* const renderer = GetThumbRenderer() != nullptr ? GetThumbRenderer() : GetMediumRenderer();
    (void)m_thumbViewer.Init("AlbumPaneCuller", renderer, GetImageDispatch(), nullptr, GetDBDispatch(),
                             dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache()));
    (void)m_thumbViewer.Create(this, kThumbViewerId);
    // The callbacks are plain functions with a void* context. The pane goes in as that context and
    // comes back by static_cast, so the type in the cast must stay the type of `this`.
    m_thumbViewer.SetClickCallback([](int id, void* pane) { static_cast<CMainContainerPane*>(pane)->OnThumbClick(id); },
                                   this);
    m_thumbViewer.SetActivateCallback(
        [](int id, void* pane) { static_cast<CMainContainerPane*>(pane)->OnThumbActivate(id); }, this);
    m_thumbViewer.SetKeyCallback(
        [](int, int key, int down, void* pane) { static_cast<CMainContainerPane*>(pane)->OnThumbKey(key, down != 0); },
        this);
    m_thumbViewer.SetItemMenuCallback(
        [](int id, void* pane) { static_cast<CMainContainerPane*>(pane)->OnThumbRightClick(id); }, this);
    m_thumbViewer.SetBackgroundMenuCallback(
        [](int, void* pane) { static_cast<CMainContainerPane*>(pane)->OnThumbBackgroundMenu(); }, this);
    m_thumbViewer.SetCollectionNotifyCallback(
        [](void* pane) { static_cast<CMainContainerPane*>(pane)->OnThumbCollectionLoaded(); }, this);
    connect(m_thumbViewer.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_thumbViewer.UpdateSelectionStatus(); });
    SetThumbViewer(&m_thumbViewer);
    m_host.OnMainViewCreated();
    SetViewMode(ViewThumbnails);

    RefCountImpl<CLiveEvent>* made = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&made);
    // Made before the subscriptions below, which deliver to it. The call queue after it is what
    // ReadAlbumFiles uses to bring database results back to the pane.
    m_window = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        OnMessage(message);
    });
    m_calls = std::make_unique<platform::QtCallQueue>(this);
    for (const NamedUiEvent* event : kPaneEvents)
        (void)event->SubscribeWindow(m_window);
    // Without this event object the pane still works: BrowseToAlbum then passes a null reply
    // event, and OnMessage ignores kPeerReplyMessage.
    if (made != nullptr) {
        made->SetName("CMainContainerPane::m_pEvClient");
        m_pEvClient = RefPtr<CLiveEvent>::Adopt(made);
        m_clientCookie = m_pEvClient->SubscribeWindow(m_window, kPeerReplyMessage);
    }
    return true;
}

// Each view keeps the pane's whole area, hidden or not, so a switch of view needs no new layout.
void CMainContainerPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect whole(0, 0, width(), height());
    m_htmlView.setGeometry(whole);
    m_imageViewer.setGeometry(whole);
    m_thumbViewer.setGeometry(whole);
}

void CMainContainerPane::LoadPage(int page)
{
    m_shownPage = page;
    (void)m_htmlView.LoadFromResource(page);
}

// Shows one view and hides the other two. The picture view gives the focus to the main pane, whose
// key handler sends keys back through ForwardKey. A mode outside the three is stored but leaves
// the views as they are.
void CMainContainerPane::SetViewMode(int mode)
{
    m_host.InvalidateWorkspace();
    bool sameCollection = false;
    // Read before the image viewer is emptied below. When both views hold the same collection, the
    // picture last looked at becomes the selected thumbnail: leaving item 42 selects item 42. With
    // different collections the thumbnail selection is left alone.
    const int viewerItem = m_imageViewer.GetCurrentItemId();
    if (m_viewMode == ViewPicture && mode == ViewThumbnails) {
        sameCollection = m_imageViewer.GetCollection() != nullptr
                         && m_imageViewer.GetCollection() == m_thumbViewer.GetCollection();
        m_imageViewer.SetCollection(nullptr, 0);
    }
    m_viewMode = mode;
    switch (mode) {
    case ViewHtml:
        m_imageViewer.hide();
        m_thumbViewer.hide();
        m_htmlView.show();
        m_host.SetStatusPaneText(kStatusPane, StringFromResource(IDS_NETWORK_CONTENT));
        break;
    case ViewPicture:
        m_htmlView.hide();
        m_thumbViewer.hide();
        m_imageViewer.show();
        m_host.FocusMainPane();
        break;
    case ViewThumbnails:
        m_htmlView.hide();
        m_imageViewer.hide();
        m_thumbViewer.show();
        if (sameCollection)
            m_thumbViewer.SelectById(viewerItem);
        UpdateHeader();
        break;
    default:
        break;
    }
}

// Takes the header from what the thumbnail view holds. For the local album's files that is the
// host's selected album. Otherwise the shown collection's key must name a known contact album that
// is also the host's current one; if either test fails the header is cleared rather than left
// naming another album.
void CMainContainerPane::UpdateHeader()
{
    CBaseCollection* const shown = m_thumbViewer.GetCollection();
    if (shown != nullptr && shown == m_host.GetLocalAlbumFileCollection()) {
        if (const CT_AlbumInfo* const selected = m_host.GetSelectedAlbumRecord())
            m_host.ShowAlbumInHeader(*selected);
        else
            m_host.ClearAlbumHeader();
        return;
    }
    CT_AlbumInfo* album = nullptr;
    const CLiveObjectPtr<CLiveObject> object = FindContactAlbum(ShownCollectionKey(), album);
    const CT_AlbumInfo* const current = m_host.GetCurrentContactAlbumRecord();
    if (album != nullptr && current != nullptr && SameKey(album->AlbumGUID.GetValue(), current->AlbumGUID.GetValue()))
        m_host.ShowAlbumInHeader(*album);
    else
        m_host.ClearAlbumHeader();
}

// Does what SetViewMode does for ViewPicture except for InvalidateWorkspace, which
// ShowPendingImage calls before it comes here.
void CMainContainerPane::EnterPictureView()
{
    m_htmlView.hide();
    m_thumbViewer.hide();
    m_viewMode = ViewPicture;
    m_imageViewer.show();
    m_host.FocusMainPane();
}

// Counts only the thumbnails: the same collection behind an open picture or page gives false.
bool CMainContainerPane::IsShowingCollection(const CBaseCollection* collection) const
{
    return collection != nullptr && m_viewMode == ViewThumbnails && m_thumbViewer.GetCollection() == collection;
}

// Puts a collection into the thumbnail view and ends any wait for another album, so that a late
// retry cannot replace what was just opened. With `switchToThumbnails` false the current view
// stays up, which suits a browse to one picture, where ShowPendingImage changes the view itself.
void CMainContainerPane::ShowCollection(CBaseCollection* collection, bool switchToThumbnails)
{
    KillRetryTimer();
    m_retryCount = 0;
    // The local album's files keep whatever renderer the view has.
    if (collection != m_host.GetLocalAlbumFileCollection()) {
        CRenderBase* const renderer = GetThumbRenderer();
        if (renderer != nullptr && renderer != m_thumbViewer.GetRenderer())
            m_thumbViewer.SetRenderer(renderer);
    }
    m_thumbViewer.DetachCollection();
    m_thumbViewer.AttachCollection(collection);
    if (switchToThumbnails)
        SetViewMode(ViewThumbnails);
}

void CMainContainerPane::ShowBlankPage()
{
    SetViewMode(ViewHtml);
    LoadPage(kPageBlank);
}

void CMainContainerPane::SelectAllThumbs()
{
    if (m_viewMode != ViewThumbnails)
        return;
    m_thumbViewer.SelectAll();
    m_thumbViewer.setFocus(Qt::OtherFocusReason);
}

std::string CMainContainerPane::ShownCollectionKey() const
{
    const CBaseCollection* const shown = m_thumbViewer.GetCollection();
    return shown != nullptr ? KeyOf(*shown) : std::string();
}

// Walks the rows from last to first and keeps the selected ones that have a file record: with rows
// 1 and 3 selected the result is 3, then 1. Objects of other kinds are left out, so the result can
// be shorter than the selection. Each entry holds its object, which keeps `record` valid for as
// long as the entry lives.
std::vector<CMainContainerPane::SelectedFile> CMainContainerPane::GetSelectedFileRecords() const
{
    std::vector<SelectedFile> files;
    CBaseCollection* const collection = m_thumbViewer.GetCollection();
    if (collection == nullptr)
        return files;
    const std::vector<int> selected = m_thumbViewer.GetSelectedItems(); // object ids in list order
    for (int index = m_thumbViewer.GetItemCount() - 1; index >= 0; --index) {
        const int id = m_thumbViewer.GetItemParam(index);
        CLiveObject* found = nullptr;
        if (std::find(selected.begin(), selected.end(), id) == selected.end()
            || !collection->GetObjectById(id, &found))
            continue;
        SelectedFile file;
        file.index = index;
        // Attached before the record is tested, so the reference is given back with `file` when
        // the entry is not kept.
        file.object.Attach(found);
        file.record = FileRecordOf(found);
        if (file.record != nullptr)
            files.push_back(std::move(file));
    }
    return files;
}

// In the picture view the answer is the one picture shown, in the thumbnail view the selection,
// and in the page view nothing. The keys come from the objects, not from file records, and are
// appended to whatever `guids` already holds.
void CMainContainerPane::GetSelectedFileGuids(std::vector<std::string>& guids) const
{
    const CBaseCollection* collection = nullptr;
    std::vector<int> ids;
    if (m_viewMode == ViewPicture) {
        collection = m_imageViewer.GetCollection();
        ids.push_back(m_imageViewer.GetCurrentItemId());
    } else if (m_viewMode == ViewThumbnails) {
        collection = m_thumbViewer.GetCollection();
        ids = m_thumbViewer.GetSelectedItems();
    }
    if (collection == nullptr)
        return;
    for (const int id : ids) {
        CLiveObject* found = nullptr;
        if (!collection->GetObjectById(id, &found))
            continue;
        CLiveObjectPtr<CLiveObject> object;
        object.Attach(found);
        guids.emplace_back(object->GetKey().c_str());
    }
}

bool CMainContainerPane::IsOwnFile(const CT_FileInfo& record) const
{
    return IsOwnIdentity(ResolveFileOwnerClient(record));
}

// An empty selection gives true for either value of `own`, so a caller that needs at least one
// file must test for that itself.
bool CMainContainerPane::AreAllSelectedFiles(bool own) const
{
    for (const SelectedFile& file : GetSelectedFileRecords()) {
        if (IsOwnFile(*file.record) != own)
            return false;
    }
    return true;
}

bool CMainContainerPane::IsShowingSearchResults() const
{
    return SessionCollectionHolds(LiveCollectionSlot::SearchResults, ShownCollectionKey());
}

// The picture view counts too, because OpenItem and ShowPendingImage fill it from the thumbnail
// view's collection.
bool CMainContainerPane::IsShowingContactAlbum() const
{
    return (m_viewMode == ViewPicture || m_viewMode == ViewThumbnails)
           && SessionCollectionHolds(LiveCollectionSlot::ContactAlbums, ShownCollectionKey());
}

// The picture view takes the key as a virtual key code; the thumbnail view gets the focus and a
// new key press. sendEvent delivers before it returns, so an event on the stack lives long enough.
// The page view gets no keys.
void CMainContainerPane::ForwardKey(const QKeyEvent& event)
{
    if (m_viewMode == ViewPicture) {
        (void)m_imageViewer.OnKey(VirtualKeyOfEvent(event), (event.modifiers() & Qt::ShiftModifier) != 0);
    } else if (m_viewMode == ViewThumbnails) {
        m_thumbViewer.activateWindow();
        m_thumbViewer.setFocus(Qt::OtherFocusReason);
        QKeyEvent press(QEvent::KeyPress, event.key(), event.modifiers(), event.text());
        QCoreApplication::sendEvent(&m_thumbViewer, &press);
    }
}

// Gives both the album's object and, in `record`, its table record; `record` is null for an
// unknown album. The record belongs to the object, so callers keep the returned pointer in a local
// for as long as they read the record, even where they never use that local by name.
CLiveObjectPtr<CLiveObject> CMainContainerPane::FindContactAlbum(const std::string& albumKey,
                                                                CT_AlbumInfo*& record) const
{
    record = nullptr;
    CLiveObjectPtr<CLiveObject> object;
    CLiveAlbumObject* const album = GetRemoteAlbumManager()->FindAlbum(albumKey);
    if (album == nullptr)
        return object;
    object.Attach(album);
    record = album->GetTableRecord();
    return object;
}

// Opens a contact's album in one of three ways: one already shown only has its view and header
// renewed, an unknown one puts up the wait page and starts the retry timer, and a known one has
// its collection shown and filled. `force` rules out the first way and asks the owner for the list
// again. An empty `memberKey` keeps the visit out of the history. OnRetryTimer calls back in here
// with m_retryCount above 0.
void CMainContainerPane::BrowseToAlbum(const std::string& albumKey, bool force, bool switchToThumbnails,
                                       const std::string& memberKey)
{
    CT_AlbumInfo* album = nullptr;
    // The album already shown: only the view, the pending picture and the
    // header; unless it is a contact's album whose file list never came (the
    // owner did not answer), which is asked for again.
    if (!force && m_thumbViewer.GetCollection() != nullptr && SameKey(ShownCollectionKey(), albumKey) &&
        !AwaitsFileList(albumKey)) {
        if (switchToThumbnails)
            SetViewMode(ViewThumbnails);
        ShowPendingImage();
        if (!memberKey.empty())
            m_host.AddAlbumViewHistory(albumKey, memberKey);
        const CLiveObjectPtr<CLiveObject> known = FindContactAlbum(albumKey, album);
        if (album != nullptr)
            m_host.ShowAlbumInHeader(*album);
        return;
    }

    const CLiveObjectPtr<CLiveObject> object = FindContactAlbum(albumKey, album);
    if (album == nullptr) {
        // The owner's album list has not arrived: wait for it, six times 2 s.
        LoadPage(kPageWait);
        SetViewMode(ViewHtml);
        // Only the first call, with the count at 0, stores the keys and starts the timer. Each
        // tick adds 1 before it calls again, so with six tries the ticks 1 to 5 return below and
        // the sixth goes on to stop the timer and show the message.
        if (m_retryCount == 0) {
            m_pendingMemberKey.SetStdString(memberKey);
            m_pendingAlbumKey.SetStdString(albumKey);
            StartRetryTimer();
            m_host.ExpandContact(memberKey);
        }
        if (m_retryCount < kMaxRetries)
            return;
        KillRetryTimer();
        m_retryCount = 0;
        // Without a member key there is nobody whose status could be asked, so the contact counts
        // as offline.
        const bool offline = memberKey.empty() || !IsContactOnline(memberKey);
        ShowMessageDlg(offline ? IDS_CONTACT_NOT_ONLINE : IDS_ALBUM_BROWSE_ERROR, IDB_MESSAGE_BANNER, this);
        LoadPage(kPageBlank);
        return;
    }

    const std::string owner = album->AlbumUserGUID.GetValue();
    if (!IsContactOnline(owner))
        return;

    // Stays 0 when the collection was made by this call. Only then does the pane add it to
    // m_madeCollections, so LetGoOfOldAlbums does not empty collections that others made.
    int found = 0;
    CLiveCollection* const made = FindOrCreateCollection(albumKey.c_str(), &found);
    if (made != nullptr && found == 0)
        m_madeCollections.emplace_back(made);
    auto* const files = dynamic_cast<CBaseCollection*>(made);
    if (files == nullptr)
        return;
    // Shown before old albums are let go, so that LetGoOfOldAlbums finds this collection in the
    // view and leaves it filled.
    ShowCollection(files, switchToThumbnails);
    LetGoOfOldAlbums(made);

    // Changed since it was last listed, or said to be changed while shown
    // (its stamp may not show a change made in the same second as the one
    // before): ask the owner for the file list.
    if (force || album->AlbumReadStatusFlag.GetValue() == "0001") {
        // The answer comes later, through m_pEvClient, as kPeerReplyMessage. OnPeerReply then
        // shows a pending picture, which is why this branch does not.
        SetCollectionMessage(albumKey, StringFromResource(IDS_CONTACTING_REMOTE));
        (void)SendAlbumFileListRequest(albumKey, owner, m_pEvClient.get()); // an offline core answers nothing
        if (!memberKey.empty())
            m_host.AddAlbumViewHistory(albumKey, memberKey);
    } else {
        // Files left from an earlier visit are shown as they are. An empty collection, whether new
        // or emptied by LetGoOfOldAlbums, is read from the database, and AddAlbumFiles shows the
        // pending picture when it is done.
        if (!memberKey.empty())
            m_host.AddAlbumViewHistory(albumKey, memberKey);
        // A picture asked for is shown once the files are in.
        if (files->GetCount() == 0)
            ReadAlbumFiles(albumKey);
        else
            ShowPendingImage();
    }
    m_host.NoteAlbumOpened(*album);
    m_host.ShowAlbumInHeader(*album);
}

// Looks at whatever collection the thumbnail view holds, so the caller must first make sure it is
// this album's, as BrowseToAlbum does with SameKey. A known album with read status "0001" and an
// empty collection is one still waiting for its list.
bool CMainContainerPane::AwaitsFileList(const std::string& albumKey) const
{
    CT_AlbumInfo* album = nullptr;
    const CLiveObjectPtr<CLiveObject> object = FindContactAlbum(albumKey, album);
    const CBaseCollection* const shown = m_thumbViewer.GetCollection();
    return album != nullptr && album->AlbumReadStatusFlag.GetValue() == "0001" && shown != nullptr &&
           shown->GetCount() == 0;
}

// Keeps m_madeCollections ordered from the longest unseen to the one just shown: with A, B, C, D
// held and B shown again, the rotate gives A, C, D, B. A collection that this pane did not make is
// not in the list and leaves the order alone.
void CMainContainerPane::LetGoOfOldAlbums(const CLiveCollection* shown)
{
    const auto latest = std::find_if(m_madeCollections.begin(), m_madeCollections.end(),
                                     [shown](const auto& made) { return made.get() == shown; });
    if (latest != m_madeCollections.end())
        std::rotate(latest, latest + 1, m_madeCollections.end());
    if (m_madeCollections.size() <= kKeptAlbumCollections)
        return;
    const CLiveCollection* const thumbs = m_thumbViewer.GetCollection();
    const CLiveCollection* const picture = m_imageViewer.GetCollection();
    // Covers the entries ahead of the last kKeptAlbumCollections: with two more than that held,
    // indexes 0 and 1. They are emptied but stay in the list, so the file objects can go while the
    // collection remains for a later visit. A collection still in either view is passed over.
    for (std::size_t i = 0; i + kKeptAlbumCollections < m_madeCollections.size(); ++i) {
        CLiveCollection* const old = m_madeCollections[i].get();
        if (old != thumbs && old != picture && old->GetCount() > 0)
            old->RemoveAll();
    }
}

void CMainContainerPane::ReadAlbumFiles(const std::string& albumKey)
{
    // One command reads the album and makes its file objects, in the view's
    // order so that its sort finds them sorted; the window goes on meanwhile
    // and adds them when the answer comes back.
    const CollectionSortCallback compare = GetSortCompare(static_cast<int>(ReadSetting("SortBy", 1)));
    (void)DB_CallThen(
        [albumKey, compare](CLiveDB& database) {
            // This part works on its own copies of the key and the compare callback and does not
            // touch the pane. Only the second function, posted through m_calls, does.
            FileObjects objects;
            CFetchFilesInAlbumCmd fetch(albumKey, &objects, nullptr);
            (void)fetch.Execute(database); // an album that cannot be read shows as empty
            if (compare)
                std::stable_sort(objects.begin(), objects.end(), [compare](const auto& a, const auto& b) {
                    // A positive result puts `a` ahead of `b`. Files that compare equal stay in
                    // the order they were read, since the sort is stable; without a callback the
                    // order read is kept.
                    return compare(a.get(), b.get(), 0) > 0;
                });
            return objects;
        },
        m_calls->Poster(), [this, albumKey](FileObjects objects) {
            AddAlbumFiles(albumKey, std::make_shared<FileObjects>(std::move(objects)), 0);
        });
}

// Adds the objects from index `from` on, at most kAddedPerStep of them, then posts itself for the
// rest. If a step were 100, then 250 objects would take calls starting at 0, 100 and 200. The
// shared pointer lets the posted calls work on one list. The collection is looked up by key in
// each step, because it may have gone between two of them.
void CMainContainerPane::AddAlbumFiles(const std::string& albumKey, const std::shared_ptr<FileObjects>& objects,
                                       std::size_t from)
{
    const CLiveCollectionManager* const collections = CLiveCollectionManager::GetInstance();
    auto* const files =
        dynamic_cast<CBaseCollection*>(collections ? collections->FindCollection(albumKey.c_str()) : nullptr);
    if (files == nullptr)
        return;
    // Only the first step may test for an empty collection; later steps find the objects that the
    // earlier ones added.
    if (from == 0) {
        // Filled meanwhile (the owner's answer came first): nothing to add.
        if (files->GetCount() != 0)
            return;
        // One added event for the whole album, fired after the last part.
        files->SetNotify(false);
    }
    // A part at a time, each its own step of the window's thread.
    const std::size_t end = std::min(objects->size(), from + kAddedPerStep);
    for (std::size_t i = from; i < end; ++i)
        (void)AddLiveObject(*files, std::move((*objects)[i]));
    if (end < objects->size()
        && m_calls->Post([this, albumKey, objects, end] { AddAlbumFiles(albumKey, objects, end); }))
        return;
    // Reached after the last part and also when Post fails, so the notifications that the first
    // step turned off come on again in both cases.
    files->SetNotify(true);
    files->NotifyLoaded();
    SetCollectionMessage(albumKey, StringFromResource(files->GetCount() > 0 ? IDS_BLANK : IDS_ALBUM_EMPTY));
    ShowPendingImage();
}

// True means that the record led to a file path, not that a script ran: the result of the package
// manager's call is dropped.
bool CMainContainerPane::RunPackageAction(const CT_FileInfo& record, const char* action)
{
    std::string path;
    if (!DB_GetFilenameFromGuid(record.FileGUID.GetValue(), path) || path.empty())
        return false;
    // A package file may have come from anyone (a contact's download, a
    // copy): only the package this user installed from that very file runs
    // its script.
    (void)TrevantaScriptedPackage::CPackageManager::GetInstance()->RunInstalledPackageAction(
        path, GetClientGuidText(), action);
    return true;
}

// `record` is null when nothing is shown, when the id is not in the collection and when the object
// is no file. The row index is not filled in here, so use GetSelectedFileRecords where a row is
// needed.
CMainContainerPane::SelectedFile CMainContainerPane::FindItemFile(int itemId) const
{
    SelectedFile file;
    CBaseCollection* const collection = m_thumbViewer.GetCollection();
    CLiveObject* found = nullptr;
    if (collection != nullptr && collection->GetObjectById(itemId, &found)) {
        file.object.Attach(found);
        file.record = FileRecordOf(found);
    }
    return file;
}

// Tries the kinds in turn: album navigation items, local packages, audio and video, and last the
// picture view for whatever is left. The two flags matter only for audio and video. With the
// matching flag false such a file goes to the picture view, which is how the preview command uses
// it.
void CMainContainerPane::OpenItem(int itemId, bool playLocal, bool playRemote)
{
    const SelectedFile item = FindItemFile(itemId);
    const CT_FileInfo* const record = item.record;
    if (record == nullptr)
        return;
    const std::string contentType = record->ContentTypeFlag.GetValue();
    if (contentType == "ALUP" || contentType == "ALDN") {
        // The navigation items of an album hierarchy: the album or its parent.
        CT_AlbumInfo target;
        const bool known = contentType == "ALDN" ? DB_FindAlbumByGuid(record->FileGUID.GetValue(), &target)
                                                 : DB_GetParentAlbum(record->FileGUID.GetValue(), &target) == 1;
        if (known && !target.AlbumGUID.GetValue().empty())
            m_host.SelectAlbum(target);
        return;
    }
    const bool isLocal = record->IsLocalFile.GetValue() != 0;
    std::string path;
    (void)DB_GetFilenameFromGuid(record->FileGUID.GetValue(), path);
    if (isLocal && path.find(".ZRP") != std::string::npos) {
        (void)RunPackageAction(*record, "DoubleClick");
        return;
    }
    if ((contentType == kContentAudio || contentType == kContentVideo) && (isLocal ? playLocal : playRemote)) {
        m_host.PlayMediaFile(isLocal, path, record->FileGUID.GetValue());
        return;
    }
    SetViewMode(ViewPicture);
    m_imageViewer.SetCollection(m_thumbViewer.GetCollection(), itemId);
}

void CMainContainerPane::OnThumbClick(int itemId)
{
    const SelectedFile item = FindItemFile(itemId);
    const CT_FileInfo* const record = item.record;
    if (record == nullptr || record->IsLocalFile.GetValue() == 0)
        return;
    // Upper-cased for the comparison, so "clock.zrp" and "Clock.ZRP" both match.
    QString name = QString::fromStdString(record->Name.GetValue()).toUpper();
    if (name.contains(QStringLiteral(".ZRP")))
        (void)RunPackageAction(*record, "Click");
}

// Both settings count as on when they are not set, so activating an audio or video file plays it;
// a stored 0 sends it to the picture view instead.
void CMainContainerPane::OnThumbActivate(int itemId)
{
    OpenItem(itemId, ReadSetting("PlayOnDblClickLocal", 1) != 0, ReadSetting("PlayOnDblClickRemote", 1) != 0);
}

// Acts on the press alone, so one stroke does not run a command twice. Removal also needs a
// selection made up of the user's own files.
void CMainContainerPane::OnThumbKey(int virtualKey, bool keyDown)
{
    if (!keyDown)
        return;
    if (virtualKey == kRotateLeftKey)
        RotateSelected(-90);
    else if (virtualKey == kRotateRightKey)
        RotateSelected(90);
    else if (virtualKey == kRemoveKey && AreAllSelectedFiles(true))
        RemoveSelectedFromAlbum();
}

// Search results are ordered by score; other collections follow the "SortBy" setting, with 1 as
// its default, the same default ReadAlbumFiles sorts by.
void CMainContainerPane::OnThumbCollectionLoaded()
{
    if (m_thumbViewer.GetCollection() == nullptr)
        return;
    if (IsShowingSearchResults())
        SortMainListByScore(); // this pane's list is the main one
    else
        SortThumbCtrl(static_cast<int>(ReadSetting("SortBy", 1)), &m_thumbViewer);
}

// Turns the selected pictures and swaps their stored width and height, so 800 by 600 becomes 600
// by 800 for a turn either way. The swap is right only for quarter turns, so `degrees` has to be
// an odd multiple of 90.
void CMainContainerPane::RotateSelected(int degrees)
{
    const std::vector<SelectedFile> files = GetSelectedFileRecords();
    // Only pictures turn: a selection with anything else stays as it is.
    if (!AreAllPictures(files))
        return;
    bool shared = false;
    for (const SelectedFile& file : files) {
        CT_FileInfo& record = *file.record;
        {
            // Covers the rotation and both sizes together, so code that takes the same lock does
            // not see them half changed. The block ends before the database command runs, so the
            // lock is not held during the write.
            ScopedObjectLock lock(&record);
            record.Rotation.SetValue(NormalizeAngle(degrees + record.Rotation.GetValue()));
            const int width = record.ResX.GetValue();
            record.ResX.SetValue(record.ResY.GetValue());
            record.ResY.SetValue(width);
        }
        CUpdateFileCmd update(&record);
        (void)RunDbCommandNow(update); // one command: the row is written before the albums are touched
        if (m_host.TouchAlbumsOfFile(record.FileGUID.GetValue()))
            shared = true;
        m_thumbViewer.RedrawItem(file.index);
    }
    // Told once, after the last file, and only when TouchAlbumsOfFile returned true for at least
    // one of them.
    if (shared)
        NotifyContactsAlbumUpdate();
}

// Needs both a selected album and a shown collection. Each file is taken out of the album in the
// database and out of the collection; the view's rows go and the host is told once, after the
// loop.
void CMainContainerPane::RemoveSelectedFromAlbum()
{
    const CT_AlbumInfo* const selected = m_host.GetSelectedAlbumRecord();
    CBaseCollection* const collection = m_thumbViewer.GetCollection();
    if (selected == nullptr || collection == nullptr)
        return;
    // A copy, so the loop does not depend on the host's selected record staying the same while
    // files are removed.
    CT_AlbumInfo album;
    (void)selected->CopyTo(album);
    for (const SelectedFile& file : GetSelectedFileRecords()) {
        const std::string fileGuid = file.record->FileGUID.GetValue();
        DB_RemoveFileFromAlbumAndTouch(fileGuid, &album, collection);
        (void)collection->RemoveByKey(fileGuid.c_str());
        // The album's cover is built again later.
        (void)DB_DeleteDBThumb(album.AlbumGUID.GetValue());
    }
    m_thumbViewer.RemoveSelectedItems();
    m_host.NotifyAlbumsChanged();
}

// An empty list gives true; RotateSelected then simply has nothing to turn.
bool CMainContainerPane::AreAllPictures(const std::vector<SelectedFile>& files)
{
    return std::all_of(files.begin(), files.end(), [](const SelectedFile& file) {
        return file.record->ContentTypeFlag.GetValue() == kContentPicture;
    });
}

// Only local files count, so a contact's file of this type does not hold back the context menu.
bool CMainContainerPane::HasSelectedPackage() const
{
    for (const SelectedFile& file : GetSelectedFileRecords()) {
        if (file.record->IsLocalFile.GetValue() != 0 && file.record->Type.GetValue() == ImageTypeCodeText(1000))
            return true;
    }
    return false;
}

// The empty selection is turned away first because it would pass as wholly own. After that a
// selection is all own, all remote, or mixed, and a mixed one fails both tests and gets the
// message instead of a menu.
void CMainContainerPane::OnThumbRightClick(int itemId)
{
    if (m_thumbViewer.GetSelectedItems().empty() || HasSelectedPackage())
        return;
    if (AreAllSelectedFiles(true))
        ShowOwnFilesMenu(itemId);
    else if (AreAllSelectedFiles(false))
        ShowRemoteFilesMenu(itemId);
    else
        (void)ShowMessageDlg(IDS_MIXED_SELECTION, IDB_MESSAGE_BANNER, this);
}

namespace {

// The contact object of the member, held; empty for a member who is no contact.
CLiveObjectPtr<CLiveObject> ContactOf(const std::string& memberGuid)
{
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(memberGuid.c_str()));
    return contact;
}

// Find-alike searches need them switched on and a signed-in user.
bool TwinspotAvailable(CLiveOption* settings)
{
    // Used only when GetDWORD reports success, so a setting that cannot be read counts as off.
    std::uint32_t enabled = 0;
    return settings != nullptr && settings->GetDWORD("PublicSearchEnabled", enabled) != 0 && enabled != 0 && IsOnline();
}

} // namespace

// Picks one of four menus from two questions: whether the selected album is of type 0007 or 0008,
// and whether all the files are pictures. Preview, edit and find-alike are grayed unless exactly
// one file is selected.
void CMainContainerPane::ShowOwnFilesMenu(int itemId)
{
    const std::vector<SelectedFile> files = GetSelectedFileRecords();
    const bool pictures = AreAllPictures(files);
    using M = CContainerMenuTable;
    const int menuId = IsAlbumType0007or0008(m_host.GetSelectedAlbumRecord())
                           ? (pictures ? M::kDownloadedPictures : M::kDownloadedMedia)
                           : (pictures ? M::kOwnPictures : M::kOwnMedia);
    CContainerMenuTable::RegisterMenus();
    CContextMenu menu(this, menuId, QPoint(-1, -1));
    // Held in this scope because the context menu is given only a plain pointer to the submenu,
    // which must last until Track returns.
    std::unique_ptr<QMenu> editors;
    if (files.size() == 1) {
        // The outside editors, when there are any, stand in place of "Edit".
        editors = BuildEditorsMenu(kEditorsFirstCommandId);
        const QString editWith = QString::fromStdString(LoadStringResource(IDS_EDIT_WITH).value_or(""));
        // "Edit" is removed only after the submenu has gone in at its place; if the insertion
        // fails, the plain command stays.
        if (editors && menu.InsertSubMenu(M::kEdit, editors.get(), editWith) != 0)
            menu.RemoveItem(M::kEdit);
        menu.EnableItem(M::kTwinspot, TwinspotAvailable(Settings()));
    } else {
        for (const int command : {M::kPreviewFile, M::kEdit, M::kTwinspot})
            menu.GrayItem(command);
    }
    if (const int command = menu.Track(); command != 0)
        RunSelectionCommand(command, itemId, true);
}

void CMainContainerPane::ShowRemoteFilesMenu(int itemId)
{
    using M = CContainerMenuTable;
    CContainerMenuTable::RegisterMenus();
    CContextMenu menu(this, AreAllPictures(GetSelectedFileRecords()) ? M::kOthersPictures : M::kOthersMedia,
                      QPoint(-1, -1));
    if (m_thumbViewer.GetSelectedItems().size() == 1) {
        menu.EnableItem(M::kTwinspot, TwinspotAvailable(Settings()));
    } else {
        if (IsAlbumType0006or1006(m_host.GetSelectedAlbumRecord()) || IsShowingSearchResults()) {
            menu.GrayItem(M::kChatWithOwner);
            menu.GrayItem(M::kAddOwnerToContacts);
        }
        menu.GrayItem(M::kPreviewFile);
        menu.GrayItem(M::kTwinspot);
    }
    menu.EnableItem(M::kDownload, true);
    if (const int command = menu.Track(); command != 0)
        RunSelectionCommand(command, itemId, false);
}

// Reads the selection afresh once the menu has closed. `itemId` is the item the menu was opened on
// and serves play, preview and edit, while the other file commands use the selection. `own` only
// decides whether the properties can be changed. `single` is null unless exactly one file is
// selected.
void CMainContainerPane::RunSelectionCommand(int command, int itemId, bool own)
{
    using M = CContainerMenuTable;
    const std::vector<SelectedFile> files = GetSelectedFileRecords();
    const CT_FileInfo* const single = files.size() == 1 ? files.front().record : nullptr;
    switch (command) {
    case M::kPlayFile:
        OpenItem(itemId, true, true);
        break;
    case M::kPreviewFile:
        OpenItem(itemId, false, false);
        break;
    case M::kSelectAll:
        SelectAllThumbs();
        break;
    case M::kTwinspot:
        m_host.StartTwinspotSearch();
        break;
    case M::kEdit:
        EditPicture(itemId);
        break;
    case M::kRotateLeft:
        RotateSelected(-90);
        break;
    case M::kRotateRight:
        RotateSelected(90);
        break;
    case M::kCopyToAlbum:
    case M::kCopyToFolder:
    case M::kMoveToAlbum:
    case M::kMoveToFolder:
    {
        std::vector<std::string> keys;
        for (const SelectedFile& file : files)
            keys.push_back(file.record->FileGUID.GetValue());
        // An empty result must not go on to DeleteFiles, which takes an empty set to mean the
        // whole selection.
        const std::vector<std::string> moved =
            m_host.CopySelectedFiles(keys, command == M::kCopyToAlbum || command == M::kMoveToAlbum,
                                     command == M::kMoveToAlbum || command == M::kMoveToFolder);
        // Only the files whose copy stands in the folder leave the disk.
        if (!moved.empty())
            DeleteFiles(std::set<std::string>(moved.begin(), moved.end()));
        break;
    }
    case M::kRemoveFromAlbum:
        RemoveSelectedFromAlbum();
        break;
    case M::kDeleteFromDisk:
        if (ConfirmFileDelete(files.size() > 1))
            DeleteSelectedFiles();
        break;
    case M::kProperties:
        ShowFileProperties(!own);
        break;
    case M::kDownload:
        m_host.DownloadSelectedFiles();
        break;
    case M::kChatWithOwner:
        if (single != nullptr)
            ChatWithFileOwner(*single);
        break;
    case M::kCommentOnFile:
        if (single != nullptr)
            CommentOnFile(*single);
        break;
    case M::kAddOwnerToContacts:
        AddFileOwnerToContacts();
        break;
    default:
        // The outside editors have no case of their own: their commands are numbered from
        // kEditorsFirstCommandId up, the base that ShowOwnFilesMenu gave to BuildEditorsMenu. Any
        // case added above must use a number below that base.
        if (command >= kEditorsFirstCommandId)
            EditPicture(itemId, command);
        break;
    }
}

void CMainContainerPane::OnThumbBackgroundMenu()
{
    std::string albumGuid;
    if (!m_thumbViewer.GetCurrentAlbumGuid(albumGuid))
        return;
    using M = CContainerMenuTable;
    CContainerMenuTable::RegisterMenus();
    CContextMenu menu(this, M::kBackground, QPoint(-1, -1));
    CT_AlbumInfo album;
    // The lookup comes first, so an album missing from the database is not addable, and the type
    // tests run only on a filled record.
    const bool addable = DB_FindAlbumByGuid(albumGuid, &album) && album.AlbumIsLocal.GetValue() != 0
                         && !IsAlbumType0007or0008(&album) && !IsAlbumType0001or1001(&album)
                         && !IsAlbumType0006or1006(&album);
    if (!addable)
        menu.RemoveItem(M::kAddFiles);
    const auto style = static_cast<int>(ReadSetting("ThumbStyle", 2));
    // kStyles and kStyleCommands run in parallel: the index of the current style gives the command
    // to tick. A style outside the table ticks nothing.
    for (std::size_t i = 0; i < std::size(M::kStyles); ++i) {
        if (M::kStyles[i] == style)
            menu.CheckItem(M::kStyleCommands[i], true);
    }
    const auto sortBy = static_cast<int>(ReadSetting("SortBy", 1));
    // "SortBy" counts from 1 and the command table from 0, so a value of 3 ticks kSortCommands[2].
    // The range test keeps a stray stored value from indexing outside the table.
    if (sortBy >= 1 && sortBy <= static_cast<int>(std::size(M::kSortCommands)))
        menu.CheckItem(M::kSortCommands[sortBy - 1], true);
    if (const int command = menu.Track(); command != 0)
        RunBackgroundCommand(command, albumGuid);
}

void CMainContainerPane::RunBackgroundCommand(int command, const std::string& albumGuid)
{
    using M = CContainerMenuTable;
    // Turns the menu's mapping round: the command at index 2 sets "SortBy" to 3. Both tables are
    // searched before the single commands, so their command numbers must stay distinct.
    for (std::size_t i = 0; i < std::size(M::kSortCommands); ++i) {
        if (M::kSortCommands[i] == command) {
            m_host.SetSortBy(static_cast<int>(i) + 1);
            return;
        }
    }
    for (std::size_t i = 0; i < std::size(M::kStyleCommands); ++i) {
        if (M::kStyleCommands[i] == command) {
            m_host.SetThumbStyle(M::kStyles[i]);
            return;
        }
    }
    if (command == M::kSelectAll)
        SelectAllThumbs();
    else if (command == M::kAddFiles)
        m_host.AddFilesToAlbum(albumGuid);
}

void CMainContainerPane::DeleteSelectedFiles()
{
    DeleteFiles({});
    m_thumbViewer.RemoveSelectedItems();
    m_host.NotifyAlbumsChanged();
}

// Deletes the selected files from the disk and then from their albums; a set that is not empty
// limits this to the guids in it. A file whose path is unknown is passed over and keeps its
// albums. The host is told here only for a limited run, as DeleteSelectedFiles tells it after a
// full one.
void CMainContainerPane::DeleteFiles(const std::set<std::string>& only)
{
    CBaseCollection* const collection = m_thumbViewer.GetCollection();
    for (const SelectedFile& file : GetSelectedFileRecords()) {
        if (!only.empty() && only.count(file.record->FileGUID.GetValue()) == 0)
            continue;
        std::string path;
        if (!DB_GetFilenameFromGuid(file.record->FileGUID.GetValue(), path) || path.empty())
            continue;
        std::error_code error;
        // For a file that is already gone, remove returns false without setting an error, so that
        // file still leaves its albums. Only a real error skips it.
        if (!std::filesystem::remove(path, error) && error) {
            // A file that stays on the disk stays in its albums too.
            PPL_LogPrint(2, "The file %s could not be deleted: %s", path.c_str(), error.message().c_str());
            continue;
        }
        DB_RemoveFileFromAllAlbums(file.record, collection);
    }
    if (!only.empty())
        m_host.NotifyAlbumsChanged();
}

// Goes ahead only for a local picture whose path is known. The watch is set before the editor is
// started, so that a save made in it can come back to OnWatchedFileChanged. An `editorCommand` of
// 0 asks for the host's plain EditPicture; other values name an entry of the editors menu.
void CMainContainerPane::EditPicture(int itemId, int editorCommand)
{
    const SelectedFile item = FindItemFile(itemId);
    std::string path;
    if (item.record == nullptr || item.record->ContentTypeFlag.GetValue() != kContentPicture
        || item.record->IsLocalFile.GetValue() == 0 || !DB_GetFilenameFromGuid(item.record->FileGUID.GetValue(), path)
        || path.empty())
        return;
    CFolderWatcher* const watcher = CFolderWatcher::GetInstance();
    // m_watchedFiles holds just the paths the watcher accepted: a second edit of the same file
    // adds no second watch, and the destructor knows which ones to end.
    if (watcher != nullptr && !m_watchedFiles.count(path) && watcher->WatchFile(path, m_window, kWatchedFileMessage))
        m_watchedFiles.insert(path);
    if (editorCommand != 0)
        m_host.EditPictureWith(kEditorsFirstCommandId, editorCommand, path);
    else
        m_host.EditPicture(path);
}

// Goes from the path to the file's guid and from there to the object in the shown collection. A
// change to a file that the current collection does not hold is dropped.
void CMainContainerPane::OnWatchedFileChanged(const std::string& path)
{
    std::string pathGuid;
    std::string fileGuid;
    CBaseCollection* const collection = m_thumbViewer.GetCollection();
    if (collection == nullptr || !DB_GetFileGuidForPathStd(path, pathGuid, fileGuid) || fileGuid.empty())
        return;
    CLiveObject* found = nullptr;
    if (!collection->GetObjectByKey(fileGuid.c_str(), &found))
        return;
    CLiveObjectPtr<CLiveObject> object;
    object.Attach(found);
    CT_FileInfo* const record = FileRecordOf(found);
    // The record is read again before its thumbnail is asked to follow.
    if (record == nullptr || !DB_VerifyOneFile(record, nullptr, nullptr))
        return;
    (void)collection->NotifyChanged(fileGuid.c_str());
}

// Takes its files from GetSelectedFileGuids, so in the picture view it is about the picture shown.
// The albums are touched only when the dialog ends with IDOK and was not read-only.
void CMainContainerPane::ShowFileProperties(bool readOnly)
{
    std::vector<std::string> keys;
    GetSelectedFileGuids(keys);
    if (keys.empty())
        return;
    if (m_host.ShowFileProperties(keys, readOnly) != IDOK || readOnly)
        return;
    m_thumbViewer.viewport()->update();
    bool shared = false;
    // The call stands before the `||` so that it runs for each key; the other way round, the first
    // true would keep the remaining files' albums from being touched.
    for (const std::string& key : keys)
        shared = m_host.TouchAlbumsOfFile(key) || shared;
    if (shared)
        m_host.NotifyAlbumsChanged();
}

// The user's own availability and the blocked list are tested first because each has its message.
// An owner who is no contact ends the call without one.
void CMainContainerPane::ChatWithFileOwner(const CT_FileInfo& record)
{
    const std::string owner = ResolveFileOwnerClient(record);
    if (IsChatUnavailable()) {
        (void)ShowMessageDlg(IDS_CHAT_NEEDS_AVAILABLE, IDB_MESSAGE_BANNER, this);
        return;
    }
    if (DB_IsBlockedContactCached(owner) != 0) {
        (void)ShowMessageDlg(IDS_CONTACT_IGNORED_NO_CHAT, IDB_MESSAGE_BANNER, this);
        return;
    }
    if (ContactOf(owner))
        m_host.OpenChat(owner);
}

void CMainContainerPane::CommentOnFile(const CT_FileInfo& record)
{
    const std::string owner = ResolveFileOwnerClient(record);
    if (ContactOf(owner))
        m_host.CommentOnFile(owner, record.FileGUID.GetValue());
}

// The user name and alias for the invitation come from the owner's contact record, so an owner
// without a contact object cannot be added from here. One already confirmed only brings up the
// message.
void CMainContainerPane::AddFileOwnerToContacts()
{
    const std::vector<SelectedFile> files = GetSelectedFileRecords();
    if (files.size() != 1)
        return;
    const std::string owner = ResolveFileOwnerClient(*files.front().record);
    const CLiveObjectPtr<CLiveObject> contact = ContactOf(owner);
    const auto* const live = dynamic_cast<const CLiveContactObject*>(contact.get());
    const CT_ContactBaseInfo* const record = live != nullptr ? live->GetTableRecord() : nullptr;
    if (record == nullptr)
        return;
    if (IsConfirmedContact(*record, false))
        (void)ShowMessageDlg(IDS_CONTACT_ALREADY_LISTED, IDB_MESSAGE_BANNER, this);
    else
        (void)AddInvitationContact(owner, record->Username.GetValue(), record->Alias.GetValue());
}

// Opens the picture named by m_pendingImageKey from the thumbnail view's collection. It is called
// wherever files may just have come in, and does nothing while no picture is pending. The key is
// cleared whether or not the picture was found, so each request is answered once.
void CMainContainerPane::ShowPendingImage()
{
    if (m_pendingImageKey.empty())
        return;
    CBaseCollection* const collection = m_thumbViewer.GetCollection();
    // An id of 0 stands for a missing collection as well as for a picture not in it; the picture
    // view then opens with the error text.
    const int id = collection != nullptr ? collection->FindId(m_pendingImageKey.c_str()) : 0;
    m_host.InvalidateWorkspace();
    EnterPictureView();
    if (id > 0)
        m_imageViewer.SetCollection(collection, id);
    else
        m_imageViewer.SetStatusText(StringFromResource(IDS_FILE_RETRIEVE_ERROR));
    m_pendingImageKey.clear();
}

// An album that is not in the user's collection leaves the host's selection as it was; the pending
// picture is still looked for in whatever the thumbnail view holds.
void CMainContainerPane::SelectLocalAlbumAndShowPending(const std::string& albumKey)
{
    if (const CBaseCollection* const albums = GetLiveCollection(LiveCollectionSlot::MyAlbums)) {
        const int id = albums->FindId(albumKey.c_str());
        if (id > 0)
            m_host.SelectAlbumById(id);
    }
    ShowPendingImage();
}

void CMainContainerPane::OnNewUrl(const std::string& url)
{
    SetViewMode(ViewHtml);
    LoadPage(kPageWait);
    // The page view shows no outside pages: web addresses go to the browser.
    const QString address = QString::fromStdString(url);
    // An address with another scheme, or with none, is not opened; the page view just ends up
    // blank.
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"))
        (void)OpenUrl(address);
    LoadPage(kPageBlank);
    m_host.BringFrameToFront();
}

void CMainContainerPane::OnBrowseToAlbum(const std::string& albumKey, const std::string& memberKey)
{
    m_host.OpenMainWindow();
    CT_AlbumInfo album;
    (void)DB_FindAlbumByGuid(albumKey, &album); // an unknown album counts as a contact's
    if (album.AlbumIsLocal.GetValue() != 0)
        SelectLocalAlbumAndShowPending(albumKey);
    else
        BrowseToAlbum(albumKey, false, true, memberKey);
}

void CMainContainerPane::OnBrowseToImageInAlbum(const std::string& pictureKey, const std::string& albumKey,
                                                const std::string& memberKey)
{
    m_host.OpenMainWindow();
    CT_AlbumInfo album;
    (void)DB_FindAlbumByGuid(albumKey, &album); // an unknown album counts as a contact's
    // Set before either branch, since both can reach ShowPendingImage at once. The contact branch
    // passes false for `switchToThumbnails`, so it does not bring up the thumbnails ahead of the
    // picture.
    m_pendingImageKey = pictureKey;
    if (album.AlbumIsLocal.GetValue() != 0)
        SelectLocalAlbumAndShowPending(albumKey);
    else
        BrowseToAlbum(albumKey, false, false, memberKey);
}

// Only the album on view is fetched again. The forced browse asks the owner for the list even if
// the read status shows no change, and the empty member key keeps it out of the history.
void CMainContainerPane::OnRemoteAlbumUpdate(const std::string& albumKey)
{
    if (m_thumbViewer.GetCollection() != nullptr && SameKey(ShownCollectionKey(), albumKey))
        BrowseToAlbum(albumKey, true, false, std::string());
}

void CMainContainerPane::OnContactStatusChange(const std::string& memberKey)
{
    if (memberKey.empty())
        return;
    if (IsContactOnline(memberKey)) {
        // Back again: a view that gave up on him, and still says so, opens
        // his album again.
        if (m_viewMode == ViewHtml && m_shownPage == kPageOffline && SameKey(m_offlineMemberKey, memberKey))
            BrowseToAlbum(m_offlineAlbumKey, false, true, memberKey);
        return;
    }
    // When the thumbnail view shows an album of the member who went offline, its collection is
    // taken away and the offline page put up. The album's and the member's keys are kept so that
    // the branch above can open it again on his return. Other members' changes end at the test
    // below.
    CT_AlbumInfo* album = nullptr;
    const CLiveObjectPtr<CLiveObject> object = FindContactAlbum(ShownCollectionKey(), album);
    if (album == nullptr || !SameKey(album->AlbumUserGUID.GetValue(), memberKey))
        return;
    m_thumbViewer.DetachCollection();
    if (m_viewMode == ViewPicture || m_viewMode == ViewThumbnails) {
        m_offlineAlbumKey = album->AlbumGUID.GetValue();
        m_offlineMemberKey = memberKey;
        LoadPage(kPageOffline);
        SetViewMode(ViewHtml);
    }
}

// The handler gets the reply before the pending picture is looked up. ShowPendingImage uses up its
// key even when the picture is missing, so calling it first could end in the error text.
void CMainContainerPane::OnPeerReply(const ArgList& args)
{
    if (CClientResponseHandler* const handler = GetClientResponseHandler())
        handler->ProcessReply(args);
    if (IsAlbumFileListReply(args))
        ShowPendingImage();
}

void CMainContainerPane::OnDocumentComplete()
{
    if (m_viewMode == ViewHtml)
        m_host.SetHeaderTitle(m_htmlView.documentTitle().toStdString());
}

void CMainContainerPane::StartRetryTimer()
{
    m_retryDeadline = m_clock.Now() + kRetryPeriod;
    m_retryPoll.start();
}

void CMainContainerPane::KillRetryTimer()
{
    m_retryDeadline = Clock::kNever;
    m_retryPoll.stop();
}

void CMainContainerPane::CheckRetryTimer()
{
    if (!IsRetryTimerRunning() || m_clock.Now() < m_retryDeadline)
        return;
    // Moved on from the old deadline, not from now, so a late poll does not shift the later ticks:
    // with a 2 s period, a poll at 2.05 s still leaves the next tick due at 4 s. It must come
    // before OnRetryTimer, which may stop the timer and set the deadline to kNever.
    m_retryDeadline += kRetryPeriod; // periodic, until the browse stops it
    OnRetryTimer();
}

void CMainContainerPane::OnRetryTimer()
{
    // Counted before the call, because BrowseToAlbum takes a count of 0 for the start of a new
    // wait and would begin again.
    ++m_retryCount;
    BrowseToAlbum(m_pendingAlbumKey.c_str(), false, true, m_pendingMemberKey.c_str());
}

// Watched files and peer replies are sorted out by message id first; the rest is offered to the
// named events. A peer reply counts only when it carries this pane's own cookie, and its arguments
// are released once OnPeerReply has returned.
void CMainContainerPane::OnMessage(const platform::Message& message)
{
    if (message.id == kWatchedFileMessage) {
        OnWatchedFileChanged(CFolderWatcher::ChangedPath(message.lParam));
        return;
    }
    if (message.id == kPeerReplyMessage && m_pEvClient && message.lParam == m_clientCookie) {
        if (ArgList* const args = m_pEvClient->PopArgs(m_clientCookie)) {
            OnPeerReply(*args);
            args->Release();
        }
        return;
    }
    // The chain ends at the first event that yields values for this message. std::apply spreads
    // those values over the handler's parameters in order, so a handler's parameter order must
    // match its event's.
    if (const auto url = EV_CP_NEW_URL.Pop(message))
        OnNewUrl(std::get<0>(*url));
    else if (const auto album = EV_CP_BROWSE_TO_ALBUM.Pop(message))
        std::apply([this](const auto&... values) { OnBrowseToAlbum(values...); }, *album);
    else if (const auto picture = EV_CP_BROWSE_TO_IMAGE_IN_ALBUM.Pop(message))
        std::apply([this](const auto&... values) { OnBrowseToImageInAlbum(values...); }, *picture);
    else if (const auto update = EV_CP_REMOTE_ALBUM_UPDATE.Pop(message))
        OnRemoteAlbumUpdate(std::get<0>(*update));
    else if (const auto status = EV_CONTACT_NS_STATUS_CHANGE.Pop(message))
        OnContactStatusChange(std::get<0>(*status));
}
