/*
 * Shows one item of a collection at a time, in a normal view or a full-screen one. SetCollection
 * attaches the collection and ShowCurrentItem reads the record and asks for the picture; the
 * answers come back as window messages through OnMessage to OnReport, which fills the current
 * view. Keys, buttons and menus end in RunAction. Whatever changes the item or its rendering calls
 * StopCurrentItem first and ShowCurrentItem last. m_fileGuid ties incoming reports to the shown
 * item, and m_shown and m_audioCard own the pictures to which the views hold bare pointers.
 */
#include "ui/account/viewers/windows/ImageViewer.h"

#include "app/services/ServiceSettings.h"
#include "app/services/windows/NavToolBar.h"
#include "core/files/FolderWatcher.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/text/Guid.h"
#include "core/text/StringIds.h"
#include "database/albums/AlbumManager.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/ContentType.h"
#include "database/tables/Tables.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveThumbObject.h"
#include "platform/qt/QtCallQueue.h"
#include "platform/qt/QtMessageTarget.h"
#include "transfers/ITransferManager.h"
#include "transfers/ShowDecodeFailedMessage.h"
#include "transfers/TransferManager.h"
#include "ui/account/viewers/ImageRetrieval.h"
#include "ui/account/viewers/ImageViewerHost.h"
#include "ui/account/viewers/ViewerCommandIds.h"
#include "ui/account/viewers/ViewerKeyTables.h"
#include "ui/account/viewers/ViewerMenuChoice.h"
#include "ui/account/viewers/ViewerZoom.h"
#include "ui/account/viewers/windows/FullScreenViewerCtrl.h"
#include "ui/account/viewers/windows/ImageViewerMenus.h"
#include "ui/albums/AlbumFunctions.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/FileInfoPanel.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VirtualKeys.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

namespace C = ViewerCmd;

constexpr int kIdOk = 1;
// Item flags of report 1.
constexpr int kNoPrevious = 1;
constexpr int kNoNext = 2;
constexpr int kPicture = 4;
constexpr int kAudio = 8;
constexpr int kVideo = 16;

const std::vector<int> kZoomButtons{C::kActualSize, C::kBestFit, C::kZoomIn, C::kZoomOut};
const std::vector<int> kNavigationButtons{C::kFirst, C::kPrevious, C::kNext, C::kLast};

} // namespace

// The full-screen view receives *this while this constructor is still running. That works because
// it stores the reference without calling back, and its constructor has to stay that way.
CImageViewer::CImageViewer(const UiTheme& theme, IImageViewerHost& host, Clock& clock, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_host(host), m_clock(clock), m_model(host),
      m_normalView(std::make_unique<CViewerCtrl>(theme, false, this)),
      m_fullScreenView(std::make_unique<CFullScreenViewerCtrl>(theme, *this, clock)), m_currentView(m_normalView.get()),
      m_buttons{{C::kBackToThumbnails, 10, C::kBackToThumbnails},
                {},
                {C::kActualSize, 2, C::kActualSize},
                {C::kBestFit, 3, C::kBestFit},
                {C::kZoomIn, 4, C::kZoomIn},
                {C::kZoomOut, 5, C::kZoomOut},
                {},
                {C::kRotateLeft, 6, C::kRotateLeft},
                {C::kRotateRight, 7, C::kRotateRight},
                {},
                {C::kFirst, 8, C::kFirst},
                {C::kLast, 9, C::kLast},
                {C::kPrevious, 0, C::kPrevious},
                {C::kNext, 1, C::kNext},
                {},
                {C::kPlay, 11, C::kPlay}}
{
    RegisterImageViewerMenus();
    setAutoFillBackground(false);
    m_toolbar = std::make_unique<CNavToolBar>(m_buttons, theme.GetColor(0), this, this);
    (void)m_toolbar->Create(QRect(0, 0, 1, 1), false, this);
    m_toolbar->show();
    // Both views get the setting, so a switch to full screen does not change how the picture is
    // drawn.
    const bool smooth = ReadSetting("ResampleQuality", 1) != 0;
    m_normalView->SetSmooth(smooth);
    m_fullScreenView->SetSmooth(smooth);
    m_fullScreenView->hide();
    connect(m_normalView.get(), &CViewerCtrl::DoubleClicked, this, [this] { RunAction(ViewerAction::Escape); });
    connect(m_fullScreenView.get(), &CViewerCtrl::DoubleClicked, this, [this] { RunAction(ViewerAction::Escape); });
    // A right click in either view asks for the context menu.
    connect(m_normalView.get(), &CViewerCtrl::OkRequested, this, [this] { RunCommand(C::kContextMenu, false); });
    connect(m_fullScreenView.get(), &CViewerCtrl::OkRequested, this, [this] { RunCommand(C::kContextMenu, false); });

    m_window = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        OnMessage(message);
    });
    m_calls = std::make_unique<platform::QtCallQueue>(this);
    // Decode results are delivered through this event. Adopt takes over the reference that
    // CreateInstance returned; if none was made, m_resultEvent stays empty and OnMessage drops
    // report messages.
    RefCountImpl<CLiveEvent>* made = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&made);
    if (made != nullptr) {
        made->SetName("CImageViewer");
        m_resultEvent = RefPtr<CLiveEvent>::Adopt(made);
        m_resultCookie = m_resultEvent->SubscribeWindow(m_window, kReportMessage);
    }
    // The poll merely compares m_clock with the deadline; the delay itself is kRedrawDelay.
    m_redrawPoll.setInterval(50);
    connect(&m_redrawPoll, &QTimer::timeout, this, [this] { CheckRedrawTimer(); });
    // Nothing is loaded yet. The back button is not in the list and stays usable.
    EnableButtons({C::kActualSize, C::kBestFit, C::kZoomIn, C::kZoomOut, C::kRotateLeft, C::kRotateRight, C::kPlay,
                   C::kFirst, C::kPrevious, C::kNext, C::kLast},
                  false);
    Layout();
}

CImageViewer::~CImageViewer()
{
    // Timers, subscriptions and the file watch end while m_window, the target of their messages,
    // still exists.
    KillRedrawTimer();
    DetachCollection();
    if (m_resultEvent)
        (void)m_resultEvent->Unsubscribe(m_resultCookie);
    // The views let go of the pictures before the pictures go.
    m_normalView->SetBitmap(nullptr, false, false);
    m_fullScreenView->SetBitmap(nullptr, false, false);
}

std::uint32_t CImageViewer::ReadSetting(const char* name, std::uint32_t fallback) const
{
    std::uint32_t value = fallback;
    if (CLiveOption* const settings = GetUserServiceSettings())
        (void)settings->GetDWORD(name, value); // unregistered: the default
    return value;
}

bool CImageViewer::IsFullScreen() const
{
    return m_currentView == m_fullScreenView.get();
}

CViewerCtrl& CImageViewer::GetCurrentView() const
{
    return *m_currentView;
}

// Centres the bar 8 pixels above the bottom edge and gives the rest, less a margin of 8, to the
// normal view. In an 800 x 600 widget with a 400 x 40 bar, the bar sits at (200, 552) and the view
// at (8, 8) with 784 x 536. The full-screen view takes the size of the primary screen. Exactly one
// of the two views is left visible.
void CImageViewer::Layout()
{
    const QSize bar = m_toolbar->sizeHint();
    m_toolbar->setGeometry((width() - bar.width()) / 2, height() - 8 - bar.height(), bar.width(), bar.height());
    const QRect above(0, 0, width(), std::max(0, height() - 8 - bar.height()));
    m_normalView->setGeometry(above.adjusted(8, 8, -8, -8));
    if (const QScreen* const screen = QGuiApplication::primaryScreen())
        m_fullScreenView->setGeometry(QRect(QPoint(0, 0), screen->geometry().size()));
    if (IsFullScreen()) {
        m_normalView->hide();
        m_fullScreenView->show();
    } else {
        m_fullScreenView->hide();
        m_normalView->show();
    }
}

void CImageViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
    // A zoom step chosen earlier is given up: after a resize the picture fits the window again.
    Zoom(kZoomFit);
}

void CImageViewer::paintEvent(QPaintEvent* /*event*/)
{
    if (IsFullScreen())
        return;
    QPainter painter(this);
    QRegion rest(rect());
    // Fills just the border around the bar and the view; those two areas are cut out so that they
    // are not painted twice.
    rest -= m_toolbar->geometry();
    rest -= m_normalView->geometry();
    painter.setClipRegion(rest);
    painter.fillRect(rect(), m_theme.GetColor(1));
}

// May be called with nothing attached, as SetCollection does the first time. The item is stopped
// while the model still has its collection, and the model is detached last.
void CImageViewer::DetachCollection()
{
    StopCurrentItem();
    if (m_collectionEvent) {
        (void)m_collectionEvent->Unsubscribe(m_collectionCookie);
        m_collectionEvent = nullptr;
    }
    WatchPath({});
    m_model.Attach(nullptr, 0);
}

void CImageViewer::SetCollection(CBaseCollection* collection, int itemId)
{
    DetachCollection();
    m_model.Attach(collection, itemId);
    if (collection == nullptr) {
        m_host.SetTitle({});
        return;
    }
    CLiveEvent* event = nullptr;
    if (collection->GetEvent(&event) && event != nullptr) {
        m_collectionEvent = RefPtr<CLiveEvent>::Adopt(event);
        m_collectionCookie = m_collectionEvent->SubscribeWindow(m_window, kCollectionMessage);
    }
    ShowCurrentItem();
}

void CImageViewer::SetStatusText(const std::string& text)
{
    SetStatus(CallerText, text);
}

// The kind matters beyond the text: OnReport accepts Progress and Decoded only while it is
// Showing. The text argument counts just for kinds other than Loading, Showing and Failed, which
// bring their own. Both views get the message, so it is right after a switch as well.
void CImageViewer::SetStatus(int kind, const std::string& text)
{
    m_statusKind = kind;
    switch (kind) {
    case Loading:
    case Showing: m_statusText = LoadResourceText(IDS_VIEWER_PLEASE_WAIT).toStdString(); break;
    case Failed: m_statusText = LoadResourceText(IDS_VIEWER_DECODE_ERROR).toStdString(); break;
    default: m_statusText = text; break;
    }
    const QString shown = QString::fromStdString(m_statusText);
    m_normalView->SetMessageText(shown);
    m_fullScreenView->SetMessageText(shown);
    m_normalView->Refresh();
    m_fullScreenView->Refresh();
}

void CImageViewer::SetTitle()
{
    const CT_FileInfo* const record = m_model.GetRecord();
    if (record == nullptr) {
        m_host.SetTitle({});
        return;
    }
    std::string title = GetDisplayFileName(record->Name.GetValue());
    if (const std::string description = record->Description.GetValue(); !description.empty())
        title += " | " + description;
    m_host.SetTitle(title);
}

// At most one file is watched at a time. An empty path ends the watch, and the path already
// watched is left alone. m_watchedPath is set only when WatchFile succeeded, so after a failure
// the same path can be tried again.
void CImageViewer::WatchPath(const std::string& path)
{
    CFolderWatcher* const watcher = CFolderWatcher::GetInstance();
    if (path == m_watchedPath)
        return;
    if (watcher != nullptr && !m_watchedPath.empty())
        (void)watcher->UnwatchFile(m_watchedPath, m_window, kWatchedFileMessage);
    m_watchedPath.clear();
    if (watcher != nullptr && !path.empty() && watcher->WatchFile(path, m_window, kWatchedFileMessage))
        m_watchedPath = path;
}

// Expects the previous item to have been stopped. It ends with a request under way or with the
// failure status; the picture itself arrives later in OnReport.
void CImageViewer::ShowCurrentItem()
{
    if (!m_model.HasCursor())
        return;
    if (!m_model.TakeCursorItem()) {
        ShowFailure();
        return;
    }
    CT_FileInfo& record = *m_model.GetRecord();
    // From here on, reports that carry this id are accepted as current.
    m_fileGuid = record.FileGUID.GetValue();
    const bool local = m_model.IsLocal();
    const std::string contentType = record.ContentTypeFlag.GetValue();
    if (local) {
        std::string path;
        if (DB_GetFilenameFromGuid(m_fileGuid, path) && !path.empty()) {
            WatchPath(path);
            m_model.SetLocalPath(path);
        }
        // Drops stale cached pictures of a file that changed on disk.
        (void)DB_VerifyOneFile(&record, nullptr, nullptr);
    }
    int width = record.ResX.GetValue();
    int height = record.ResY.GetValue();
    if (width < 1 || height < 1) {
        // A local picture's size is read from its header; another member's is not known.
        width = height = -1;
        if (local && !CLiveImageDecoder().ProbeImageFile(m_model.GetLocalPath(), width, height)) {
            ShowFailure();
            return;
        }
    }
    m_request = GetViewerRequest(contentType, local, width, height, ReadSetting("DefaultLocalPreview", 2),
                                 ReadSetting("DefaultDownloadSize", 0));

    SetStatus(Loading);
    SetTitle();
    CBaseCollection* const collection = m_model.GetCollection();
    GuidKey collectionKey;
    const bool keyed = collection != nullptr && collection->GetKey(&collectionKey);
    m_transformationGuid = GetItemTransformationGuid(m_fileGuid, local, keyed ? collectionKey.c_str() : std::string(),
                                                     m_host.GetShownAlbumGuid(), m_request.width, m_request.height);
    // Two ids are kept. m_transformationGuid belongs to the item whatever the setting says, and
    // the context menu tests it; m_requestedTransformation also depends on ShowWatermarks. If the
    // menu tested the second one, a watermark that was switched off could not be switched on again
    // there.
    m_requestedTransformation =
        TransformationToRequest(m_transformationGuid, local, ReadSetting("ShowWatermarks", 1) != 0, contentType);

    const int rotation = record.Rotation.GetValue();
    const std::string date = record.Date.GetValue();
    auto* const thumb = dynamic_cast<CLiveThumbObject*>(m_model.GetItem());
    // Items that are thumbnail objects are asked through the object, others through their record;
    // the remaining arguments are the same.
    const auto ask = [&](int degrees) {
        return thumb != nullptr
                   ? GetDisplayImage(thumb, m_requestedTransformation, m_request.width, m_request.height, degrees,
                                     date, m_resultEvent.get(), m_request.progressive)
                   : GetDisplayImageForFile(record, m_requestedTransformation, m_request.width, m_request.height,
                                            degrees, date, m_resultEvent.get(), m_request.progressive);
    };
    // A request refused with the stored rotation is tried once more unrotated: 90 fails, then 0 is
    // asked. With a rotation of 0 there is no second try.
    if (ask(rotation) || (rotation != 0 && ask(0)))
        return;
    ShowFailure();
}

void CImageViewer::ShowFailure()
{
    SetStatus(Failed);
    ShowDecodeFailedMessage(m_fileGuid, m_calls->Poster());
}

// Cancels a running picture download and empties both views. A second call finds an empty
// m_fileGuid and cancels nothing, so callers need not track whether an item is active.
void CImageViewer::StopCurrentItem()
{
    KillRedrawTimer();
    if (!m_fileGuid.empty()) {
        if (auto* const transfers = dynamic_cast<CTransferManager*>(CurrentInstance<ITransferManager>::Get())) {
            std::string id;
            if (transfers->FindDownload(m_fileGuid, TransferPicture, id))
                transfers->CancelDownload(id);
        }
    }
    // With the id empty, OnReport no longer takes any report as current, so late results of the
    // old request cannot appear over the next item.
    m_fileGuid.clear();
    for (CViewerCtrl* view : {static_cast<CViewerCtrl*>(m_normalView.get()),
                              static_cast<CViewerCtrl*>(m_fullScreenView.get())}) {
        // The views hold bare pointers, so they must drop them before m_shown and m_audioCard are
        // reset below, which may free the bitmaps.
        view->SetBitmap(nullptr, false, false);
        view->HideFileInfo();
    }
    m_shown.reset();
    m_audioCard.reset();
    // The navigation buttons are left out on purpose of this list; Navigate and ShowBitmap look
    // after them.
    EnableButtons({C::kActualSize, C::kBestFit, C::kZoomIn, C::kZoomOut, C::kRotateLeft, C::kRotateRight, C::kPlay},
                  false);
}

void CImageViewer::EnableButtons(const std::vector<int>& commands, bool enable)
{
    for (const int command : commands)
        m_toolbar->EnableButton(command, enable);
}

void CImageViewer::ShowBitmap(const SharedBitmap& picture, int flags)
{
    m_pictureShown = (flags & (kAudio | kVideo)) == 0;
    // Both views drop the old picture before m_shown is replaced, because that assignment may free
    // it.
    m_normalView->SetBitmap(nullptr, false, false);
    m_fullScreenView->SetBitmap(nullptr, false, false);
    m_shown = picture;
    // Rows appear as they are reported complete.
    m_lastRows = 0;
    // Row count and final flag are reset before the bitmap is set, so that the new picture does
    // not start with the state of the old one.
    m_currentView->RedrawRows(0);
    m_currentView->SetFinal(false);
    // The other view stays empty; SetFullScreen moves the bitmap when the view changes.
    m_currentView->SetBitmap(picture.get(), false, true);
    EnableButtons({C::kFirst, C::kPrevious}, (flags & kNoPrevious) == 0);
    EnableButtons({C::kNext, C::kLast}, (flags & kNoNext) == 0);
    EnableButtons({C::kRotateLeft, C::kRotateRight}, m_pictureShown);
    m_toolbar->EnableButton(C::kPlay, !m_pictureShown);
    Zoom(kZoomFit);
}

// Fills the card in both views, since SetFullScreen moves the bitmap but not the card. Without a
// local path the record's name is shown instead. m_audioCard keeps the picture alive for the
// views. The record must exist, which OnReport has checked.
void CImageViewer::ShowAudioCard(const SharedBitmap& picture)
{
    const CT_FileInfo& record = *m_model.GetRecord();
    const std::string& path = m_model.GetLocalPath();
    for (CViewerCtrl* view : {static_cast<CViewerCtrl*>(m_normalView.get()),
                              static_cast<CViewerCtrl*>(m_fullScreenView.get())}) {
        view->ShowFileInfo(path.empty() ? record.Name.GetValue() : path, record.Description.GetValue(),
                           record.Size.GetValue(), static_cast<std::uint32_t>(record.MediaDuration.GetValue()),
                           static_cast<std::uint32_t>(record.MediaBitrate.GetValue()), picture.get());
    }
    m_audioCard = picture;
}

// Handles the stages of a retrieval. Reports for a file other than the shown one are ignored,
// which matters because requests overlap when the user steps quickly. Started sets up the views
// and the Showing status; without it, Progress and Decoded are dropped.
void CImageViewer::OnReport(const ArgList& args)
{
    ImageRetrievalReport report;
    if (!report.Read(args))
        return;
    const bool current = !m_fileGuid.empty() && report.fileGuid == m_fileGuid;
    switch (report.code) {
    case ImageRetrievalReport::Started: {
        if (!current || m_model.GetRecord() == nullptr)
            return;
        // The flags combine as bits: a picture that is the first of several gives 1 | 4 = 5, and a
        // video alone in its collection 1 | 2 | 16 = 19.
        int flags = (HasPrevious() ? 0 : kNoPrevious) | (HasNext() ? 0 : kNoNext);
        const std::string type = m_model.GetRecord()->ContentTypeFlag.GetValue();
        flags |= type == kContentTypePicture ? kPicture : type == kContentTypeAudio ? kAudio
                                                      : type == kContentTypeVideo ? kVideo
                                                                                  : 0;
        // An audio item's picture sits on its information card.
        const bool audio = (flags & kAudio) != 0;
        ShowBitmap(audio ? SharedBitmap() : report.picture, flags);
        if (audio)
            ShowAudioCard(report.picture);
        m_fullScreenView->UpdateToolbar();
        // Comes last, after the picture is in place, because this status lets Progress and Decoded
        // through.
        SetStatus(Showing);
        return;
    }
    case ImageRetrievalReport::Progress:
        if (!current || m_statusKind != Showing)
            return;
        if (report.picture == m_shown) {
            // Repaints are bundled: the first partial report starts the timer, later ones merely
            // raise m_lastRows. If 40, 80 and 120 of 600 rows arrive within the delay, one repaint
            // covers 120. The report of all 600 rows stops the timer and paints at once.
            m_lastRows = report.rows;
            if (report.rows >= m_shown->Height()) {
                KillRedrawTimer();
                m_currentView->RedrawRows(report.rows);
            } else if (!IsRedrawTimerRunning()) {
                StartRedrawTimer();
            }
        } else if (report.picture == m_audioCard) {
            m_currentView->GetInfoPanel().update();
        }
        return;
    case ImageRetrievalReport::Decoded:
        if (!current || m_statusKind != Showing)
            return;
        KillRedrawTimer();
        // A multi-pass picture ends in a bitmap of its own.
        if (report.picture && report.picture != m_shown && report.picture != m_audioCard) {
            m_shown = report.picture;
            // The last argument is false, so the zoom the user may have chosen meanwhile is not
            // reset to fit.
            m_currentView->SetBitmap(m_shown.get(), false, false);
        }
        m_currentView->RedrawRows(-1);
        return;
    case ImageRetrievalReport::Error:
        // The status is not tested here, unlike above: an error may come before Started, while the
        // item is still loading.
        if (!current)
            return;
        KillRedrawTimer();
        SetStatus(Failed);
        return;
    case ImageRetrievalReport::Done:
        // The bitmap of another file goes with the report's list.
        if (current && report.picture == m_shown && m_shown) {
            m_currentView->SetFinal(true);
            m_currentView->RedrawRows(-1);
        }
        return;
    }
}

void CImageViewer::StartRedrawTimer()
{
    // The deadline lies on the injected clock, and kNever stands for a stopped timer.
    m_redrawDeadline = m_clock.Now() + kRedrawDelay;
    m_redrawPoll.start();
}

void CImageViewer::KillRedrawTimer()
{
    m_redrawDeadline = Clock::kNever;
    m_redrawPoll.stop();
}

void CImageViewer::CheckRedrawTimer()
{
    if (!IsRedrawTimerRunning() || m_clock.Now() < m_redrawDeadline)
        return;
    // Stopped before painting, so the next partial report finds no running timer and starts a new
    // delay.
    KillRedrawTimer();
    m_currentView->RedrawRows(m_lastRows);
}

// Acts on the current view alone; the other is fitted when SetFullScreen switches to it.
void CImageViewer::Zoom(int zoom)
{
    m_currentView->SetZoom(zoom);
    UpdateZoomStatus();
}

void CImageViewer::UpdateZoomStatus()
{
    // Read back from the view rather than taken from the request, which may have been kZoomFit.
    // The buttons follow the limits of the step list: at 100 zooming out is off, at 30000 zooming
    // in. Without a picture all four are off.
    const int zoom = m_currentView->GetZoom();
    const bool picture = m_pictureShown && m_currentView->GetBitmap() != nullptr;
    m_toolbar->EnableButton(C::kActualSize, picture && zoom != kZoomActualSize);
    m_toolbar->EnableButton(C::kBestFit, picture && zoom != m_currentView->GetFitZoom(false));
    m_toolbar->EnableButton(C::kZoomIn, picture && zoom < ViewerZoomSteps().back());
    m_toolbar->EnableButton(C::kZoomOut, picture && zoom > ViewerZoomSteps().front());
    if (m_model.GetCollection() != nullptr)
        m_host.SetZoomStatus(ViewerZoomText(zoom));
}

void CImageViewer::Navigate(ViewerAction where)
{
    // Anything but First and Previous counts as a step forward, so callers must pass one of the
    // four directions.
    const bool allowed = where == ViewerAction::First || where == ViewerAction::Previous ? HasPrevious() : HasNext();
    if (!allowed)
        return;
    // These stay off until ShowBitmap sets them from the flags of the new item's Started report.
    // Keys are not held back by this; they depend on HasPrevious and HasNext.
    EnableButtons(kNavigationButtons, false);
    EnableButtons({C::kBackToThumbnails}, false);
    StopCurrentItem();
    (void)m_model.Move(where);
    m_toolbar->EnableButton(C::kBackToThumbnails, true);
    ShowCurrentItem();
}

void CImageViewer::Rotate(int degrees)
{
    if (!m_pictureShown)
        return;
    // The view does not turn the picture. The model changes the rotation, and ShowCurrentItem
    // reads it from the record and asks for a new rendering at that angle.
    StopCurrentItem();
    (void)m_model.Rotate(degrees);
    ShowCurrentItem();
}

void CImageViewer::BackToThumbnails()
{
    // Stopping first leaves both views without a bitmap, so SetFullScreen has nothing to hand
    // over.
    StopCurrentItem();
    if (IsFullScreen())
        SetFullScreen(false);
    m_host.ReturnToThumbnails();
}

void CImageViewer::ToggleFullScreen()
{
    SetFullScreen(!IsFullScreen());
}

void CImageViewer::SetFullScreen(bool on)
{
    if (on == IsFullScreen())
        return;
    CViewerCtrl* const from = m_currentView;
    CViewerCtrl* const to = on ? static_cast<CViewerCtrl*>(m_fullScreenView.get()) : m_normalView.get();
    // Switched first, since Zoom at the end and IsFullScreen go by this pointer.
    m_currentView = to;
    if (from->GetBitmap() != to->GetBitmap()) {
        // Painted rows and the final flag move along before the bitmap does, so a half-loaded
        // picture goes on in the new view where it stood. Afterwards one view alone holds the
        // bitmap; m_shown still owns it.
        to->RedrawRows(from->GetPaintedRows());
        to->SetFinal(from->IsFinal());
        to->SetBitmap(from->GetBitmap(), false, false);
        from->SetBitmap(nullptr, false, false);
    }
    if (on) {
        m_normalView->hide();
        m_toolbar->hide();
        // The order counts: ShowToolbar does nothing while the window is hidden, so show has to
        // come first. In the other branch HideToolbar comes before hide for the same reason.
        m_fullScreenView->show();
        m_fullScreenView->raise();
        m_fullScreenView->activateWindow();
        m_fullScreenView->setFocus(Qt::OtherFocusReason);
        m_fullScreenView->ShowToolbar();
    } else {
        m_fullScreenView->HideToolbar();
        m_fullScreenView->hide();
        m_normalView->show();
        m_toolbar->show();
    }
    // The two views differ in size, so the zoom of the old one is not carried over.
    Zoom(kZoomFit);
}

void CImageViewer::ShowProperties()
{
    bool saved = false;
    if (m_host.ShowFileProperties(m_fileGuid, !m_model.IsLocal(), saved) != kIdOk)
        return;
    // The dialog may have changed the name or the description, which make up the title.
    SetTitle();
    // Contacts fetch a shared album again once told that it changed.
    if (saved && TouchAlbumsOfFile(m_fileGuid))
        CAlbumManager::NotifyContactsIfOnline();
}

void CImageViewer::FindAlike()
{
    auto* const thumb = dynamic_cast<CLiveThumbObject*>(m_model.GetItem());
    // The context menu greys the command by the setting and the sign-in too, but the A key comes
    // here without passing the menu, so both are tested again.
    if (thumb != nullptr && ReadSetting("PublicSearchEnabled", 1) != 0 && m_host.IsSignedIn())
        m_host.StartFindAlike(*thumb);
}

// Does nothing for an item without a local path. A negative index means the default editor, others
// are positions in the host's list of editor names.
void CImageViewer::Edit(int editor)
{
    const std::string& path = m_model.GetLocalPath();
    if (path.empty())
        return;
    if (editor < 0)
        m_host.EditWithDefault(path);
    else
        m_host.EditWith(editor, path);
}

void CImageViewer::ShowAgain()
{
    StopCurrentItem();
    ShowCurrentItem();
}

void CImageViewer::ToggleWatermark()
{
    CLiveOption* const settings = GetUserServiceSettings();
    if (settings == nullptr)
        return;
    (void)CImageViewerModel::ToggleShowWatermarks(*settings);
    // The setting decides which rendering is requested, so the picture has to be fetched again.
    // ToggleResampleQuality affects just the drawing and needs no new request.
    ShowAgain();
}

void CImageViewer::ToggleResampleQuality()
{
    CLiveOption* const settings = GetUserServiceSettings();
    if (settings == nullptr)
        return;
    const bool smooth = CImageViewerModel::ToggleResampleQuality(*settings) != 0;
    m_normalView->SetSmooth(smooth);
    m_fullScreenView->SetSmooth(smooth);
}

// The common end of the normal and the full-screen route. Without a record nothing runs, Escape
// included. The editor argument is used by Edit alone.
void CImageViewer::RunAction(ViewerAction action, int editor)
{
    using A = ViewerAction;
    if (m_model.GetRecord() == nullptr)
        return;
    switch (action) {
    case A::First:
    case A::Previous:
    case A::Next:
    case A::Last: Navigate(action); break;
    case A::ActualSize:
        if (m_pictureShown)
            Zoom(kZoomActualSize);
        break;
    case A::BestFit: Zoom(kZoomFit); break;
    case A::ZoomIn:
    case A::ZoomOut:
        // Zoom steps need a picture; fitting, just above, is allowed for cards too.
        if (m_pictureShown)
            Zoom(NextViewerZoom(m_currentView->GetZoom(), action == A::ZoomIn));
        break;
    case A::RotateLeft: Rotate(-90); break;
    case A::RotateRight: Rotate(90); break;
    case A::BackToThumbnails: BackToThumbnails(); break;
    case A::Escape:
        // Works in two stages: the first Escape leaves full screen, the next returns to the
        // thumbnails.
        if (IsFullScreen())
            SetFullScreen(false);
        else
            BackToThumbnails();
        break;
    case A::FullScreen: ToggleFullScreen(); break;
    case A::CloseFullScreen:
    case A::ExitFullScreen: SetFullScreen(false); break;
    case A::Properties: ShowProperties(); break;
    case A::Download: m_host.DownloadFile(m_fileGuid); break;
    case A::FindAlike: FindAlike(); break;
    case A::Chat: (void)m_model.ChatWithOwner(); break;
    case A::Comment: (void)m_model.CommentToOwner(); break;
    case A::Edit: Edit(editor); break;
    case A::Play: (void)m_model.Play(m_pictureShown); break;
    case A::ToggleWatermark: ToggleWatermark(); break;
    case A::ToggleResampleQuality: ToggleResampleQuality(); break;
    case A::ContextMenu: ShowContextMenu(); break;
    case A::None: break;
    }
}

void CImageViewer::RunCommand(int command, bool editorRange)
{
    const ViewerAction action = ViewerCommandAction(command);
    if (action != ViewerAction::None) {
        RunAction(action);
        return;
    }
    // Reached by ids outside the command table. They can be editor entries, but just when the
    // caller says so, which the context menu does for a local picture.
    if (!editorRange || command < C::kFirstEditor || !ServesEditWith(m_model.IsLocal(), m_model.IsPicture()))
        return;
    // The list is built again from the host's names, and an id is a position in it. The names must
    // therefore be the same as when the menu was built, or the id would pick another editor.
    for (const ViewerEditorEntry& entry : EditWithEntries(m_host.GetEditorNames())) {
        if (entry.command == command)
            RunAction(ViewerAction::Edit, entry.editor);
    }
}

// Takes commands from the full-screen keys, its toolbar and its close request. It tests first
// whether the command can be carried out, and only then empties the view, so at either end of the
// collection the picture is not cleared for a step that will not happen.
void CImageViewer::RunFullScreenCommand(int command)
{
    if (m_model.GetCollection() == nullptr)
        return;
    const ViewerAction action = FullScreenCommandAction(command);
    switch (action) {
    case ViewerAction::CloseFullScreen:
        // When full screen has already been left, the same command goes back to the thumbnails.
        if (!IsFullScreen())
            BackToThumbnails();
        else
            SetFullScreen(false);
        return;
    case ViewerAction::First:
    case ViewerAction::Previous:
        if (!HasPrevious())
            return;
        m_fullScreenView->SetBitmap(nullptr, false, false);
        break;
    case ViewerAction::Next:
    case ViewerAction::Last:
        // At the end the picture stays.
        if (!HasNext())
            return;
        m_fullScreenView->SetBitmap(nullptr, false, false);
        break;
    case ViewerAction::RotateLeft:
    case ViewerAction::RotateRight:
        if (!m_pictureShown)
            return;
        m_fullScreenView->SetBitmap(nullptr, false, false);
        break;
    default: break;
    }
    RunAction(action);
}

bool CImageViewer::OnKey(int virtualKey, bool shift)
{
    const ViewerAction action = ViewerKeyAction(virtualKey, shift);
    if (action == ViewerAction::None)
        return false;
    // The key counts as handled even when RunAction finds nothing to do, for example Next on the
    // last item, so it is not passed on to the parent.
    RunAction(action);
    return true;
}

void CImageViewer::keyPressEvent(QKeyEvent* event)
{
    if (!OnKey(VirtualKeyOfEvent(*event), (event->modifiers() & Qt::ShiftModifier) != 0))
        QWidget::keyPressEvent(event);
}

bool CImageViewer::focusNextPrevChild(bool next)
{
    // While a collection is shown, Tab and Shift+Tab step through it (they
    // reach keyPressEvent) rather than move the focus to the next control.
    if (m_model.GetCollection() != nullptr)
        return false;
    return QWidget::focusNextPrevChild(next);
}

void CImageViewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_model.GetRecord() != nullptr) {
        BackToThumbnails();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CImageViewer::contextMenuEvent(QContextMenuEvent* /*event*/)
{
    RunCommand(C::kContextMenu, false);
}

void CImageViewer::ShowContextMenu()
{
    const CT_FileInfo* const record = m_model.GetRecord();
    if (record == nullptr)
        return;
    const bool local = m_model.IsLocal();
    // In full screen the menu belongs to that window, since this widget lies behind it.
    CContextMenu menu(IsFullScreen() ? static_cast<QWidget*>(m_fullScreenView.get()) : this,
                      ViewerMenuId(local, IsFullScreen(), m_pictureShown), QPoint(-1, -1));
    menu.EnableItem(C::kFindAlike, ReadSetting("PublicSearchEnabled", 1) != 0 && m_host.IsSignedIn());
    // Lives on the stack and is inserted below, so it has to last until Track returns.
    QMenu editors;
    for (const ViewerEditorEntry& entry : EditWithEntries(m_host.GetEditorNames())) {
        QAction* const action = editors.addAction(QString::fromStdString(entry.name));
        action->setData(entry.command);
    }
    (void)menu.InsertSubMenu(C::kEdit, &editors, LoadResourceText(IDS_EDIT_WITH));
    // Tests the item's own transformation, not the requested one, so the entry stays usable while
    // watermarks are off.
    if (local && HasTransformation(m_transformationGuid))
        menu.CheckItem(C::kToggleWatermark, ReadSetting("ShowWatermarks", 1) != 0);
    else
        menu.GrayItem(C::kToggleWatermark);
    const bool picture = m_pictureShown && m_currentView->GetBitmap() != nullptr;
    const int zoom = m_currentView->GetZoom();
    // The same conditions as in UpdateZoomStatus; change both together, or menu and toolbar will
    // disagree.
    menu.EnableItem(C::kActualSize, picture && zoom != kZoomActualSize);
    menu.EnableItem(C::kBestFit, picture && zoom != m_currentView->GetFitZoom(false));
    menu.EnableItem(C::kZoomIn, picture && zoom < ViewerZoomSteps().back());
    menu.EnableItem(C::kZoomOut, picture && zoom > ViewerZoomSteps().front());
    menu.EnableItem(C::kFirst, HasPrevious());
    menu.EnableItem(C::kPrevious, HasPrevious());
    menu.EnableItem(C::kNext, HasNext());
    menu.EnableItem(C::kLast, HasNext());
    menu.EnableItem(C::kRotateLeft, m_pictureShown);
    menu.EnableItem(C::kRotateRight, m_pictureShown);
    menu.EnableItem(C::kPlay, !m_pictureShown);
    menu.EnableItem(C::kDownload, true);
    const int chosen = menu.Track();
    // 0 means that nothing was chosen. Editor ids are let through for a local picture only.
    if (chosen != 0)
        RunCommand(chosen, local && m_pictureShown);
}

void CImageViewer::OnToolBarCommand(int command)
{
    RunCommand(command, false);
}

QString CImageViewer::GetToolTipText(int command)
{
    return LoadResourceText(static_cast<unsigned>(command)).left(80);
}

void CImageViewer::OnWatchedFileChanged(const std::string& path)
{
    std::string pathGuid;
    std::string fileGuid;
    CBaseCollection* const collection = m_model.GetCollection();
    // The watch may still be on an earlier file, because moving to an item without a local path
    // does not end it. Comparing the ids keeps such a change from reloading the present item.
    if (collection == nullptr || m_fileGuid.empty() || !DB_GetFileGuidForPathStd(path, pathGuid, fileGuid)
        || fileGuid != m_fileGuid)
        return;
    (void)collection->NotifyChanged(fileGuid.c_str());
    StopCurrentItem();
    ShowCurrentItem();
}

// Receives the messages of the file watcher and of the two events. The number in lParam fetches
// the arguments, which must be released here. Those of the collection event are taken and released
// without being read.
void CImageViewer::OnMessage(const platform::Message& message)
{
    if (message.id == kWatchedFileMessage) {
        OnWatchedFileChanged(CFolderWatcher::ChangedPath(message.lParam));
        return;
    }
    RefPtr<CLiveEvent> event;
    if (message.id == kReportMessage)
        event = m_resultEvent;
    else if (message.id == kCollectionMessage)
        event = m_collectionEvent;
    if (!event)
        return;
    ArgList* const args = event->PopArgs(static_cast<std::uint32_t>(message.lParam));
    if (args == nullptr)
        return;
    if (message.id == kReportMessage)
        OnReport(*args);
    args->Release();
}
