/*
 * Fills in what the thumbnail list adds to its base control: item tips, a message per collection
 * for the empty list, the selection count and file drags. Create has to run first, because it sets
 * up the tip and subscribes the message target; OnMessage then stores texts by collection key and
 * paintEvent reads them back. Tips and drags start from the collection on show and turn item ids
 * into file objects and their records. A press only remembers where it happened, and a later move
 * decides whether a drag begins. Whatever lies outside the view is asked of the host.
 */
#include "app/services/windows/ThumbViewer.h"

#include "app/services/CollectionMessage.h"
#include "app/services/StringResource.h"
#include "app/services/ToolTipTexts.h"
#include "app/services/VadroDragDropCollection.h"
#include "app/services/windows/ThumbViewerHost.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/text/Guid.h"
#include "core/live/LiveKey.h"
#include "core/live/LiveObject.h"
#include "core/live/LiveEvent.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/files/LiveFileObject.h"
#include "database/tables/Tables.h"
#include "imaging/SearchResultObject.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiEvents.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// The package type code of a file record's Type.
constexpr const char* kPackageType = "1000";

// The status-bar pane of the selection count.
constexpr int kSelectionPane = 2;

// A collection that gives no key yields an empty string, so callers can use the result directly as
// a map key or in a comparison.
std::string CollectionKey(const CBaseCollection& collection)
{
    GuidKey key;
    return collection.GetKey(&key) ? std::string(key.c_str()) : std::string();
}

ToolTipFile ToToolTipFile(const CT_FileInfo& record)
{
    ToolTipFile file;
    file.fileGuid = record.FileGUID.GetValue();
    file.ownerClientGuid = record.OwnerClientGUID.GetValue();
    file.ownerMachineGuid = record.OwnerMachineGUID.GetValue();
    file.name = record.Name.GetValue();
    file.size = record.Size.GetValue();
    file.date = record.Date.GetValue();
    file.resX = record.ResX.GetValue();
    file.resY = record.ResY.GetValue();
    file.contentTypeFlag = record.ContentTypeFlag.GetValue();
    file.isLocalFile = record.IsLocalFile.GetValue() != 0;
    file.description = record.Description.GetValue();
    file.mediaDurationMs = static_cast<std::uint32_t>(record.MediaDuration.GetValue());
    file.mediaBitrate = static_cast<std::uint32_t>(record.MediaBitrate.GetValue());
    return file;
}

} // namespace

CThumbViewer::CThumbViewer(IThumbViewerHost& host, QWidget* parent) : CThumbCtrl(1, parent), m_host(host) {}

// The target is null when Create did not run or refused its parent, and then there is no
// subscription to end.
CThumbViewer::~CThumbViewer()
{
    // The view lives as long as the main window; a test's view goes earlier.
    if (m_window)
        (void)EV_UI_SET_COLLECTION_MESSAGE.UnsubscribeWindow(m_window);
}

bool CThumbViewer::Create(QWidget* parent, int controlId)
{
    // Returning before anything is set up means a refused view has neither a tip nor a
    // subscription.
    if (parent == nullptr)
        return false;
    setParent(parent);
    SetDlgCtrlID(*this, controlId);
    m_toolTip.Create(this, true);
    m_toolTip.SetNotifyParent(true);
    // The cursor is read at the moment the tip is about to show and mapped from screen to viewport
    // coordinates, because ToolTipTextAt passes the point to indexAt.
    m_toolTip.SetDisplayHandler([this](QPoint& position, std::string& html) {
        OnToolTipDisplay(position, html, viewport()->mapFromGlobal(QCursor::pos()));
    });
    // One tool with an empty text covers the whole viewport. The display handler supplies the text
    // of whichever item is under the cursor, so items need no tools of their own.
    m_toolTip.AddTool(viewport(), std::string());
    SetupToolTip(m_toolTip);
    m_window = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        OnMessage(message);
    });
    (void)EV_UI_SET_COLLECTION_MESSAGE.SubscribeWindow(m_window);
    return true;
}

void CThumbViewer::OnMessage(const platform::Message& message)
{
    // Pop gives no value for a message of another kind, which is then ignored.
    const auto collectionMessage = EV_UI_SET_COLLECTION_MESSAGE.Pop(message);
    if (!collectionMessage)
        return;
    const auto& [key, text] = *collectionMessage;
    // A later text for the same key replaces the earlier one. Texts for collections not on show
    // are kept too, ready for when the list switches to them.
    m_collectionMessages[key] = text;
    viewport()->update();
}

std::string CThumbViewer::GetCollectionMessage(const std::string& collectionKey) const
{
    const auto found = m_collectionMessages.find(collectionKey);
    return found != m_collectionMessages.end() ? found->second : std::string();
}

bool CThumbViewer::GetCurrentAlbumGuid(std::string& albumGuid) const
{
    const CBaseCollection* const shown = GetCollection();
    const CBaseCollection* const localFiles = m_host.GetLocalAlbumFileCollection();
    if (shown == nullptr || localFiles == nullptr)
        return false;
    albumGuid = CollectionKey(*shown);
    // The album pane refills this one collection, so its key does not tell which album is on show,
    // while the pane's selection does. Without a selection the key stays as the answer, as it does
    // for every other collection.
    if (CompareLiveKeys(albumGuid.c_str(), CollectionKey(*localFiles).c_str()) == 0) {
        const std::string selected = m_host.GetSelectedAlbumGuid();
        if (!selected.empty())
            albumGuid = selected;
    }
    return true;
}

void CThumbViewer::UpdateSelectionStatus()
{
    CBaseCollection* const collection = GetCollection();
    const int files = collection != nullptr ? collection->GetCount() : 0;
    std::string text;
    // With 3 of 120 files selected the format gets 3, then 120. With no files the format is not
    // loaded at all, so the pane is set to an empty text and an old count cannot linger.
    if (files > 0 && !LoadFormatString(text, IDS_FILES_SELECTED, static_cast<int>(GetSelectedItems().size()), files))
        text.clear();
    m_host.SetStatusPaneText(kSelectionPane, text);
    if (collection != nullptr)
        SetCollectionMessage(CollectionKey(*collection), StringFromResource(files > 0 ? IDS_BLANK : IDS_ALBUM_EMPTY));
}

void CThumbViewer::OnCollectionEvent(const ArgList& args)
{
    // Added, removed, changed and loaded lists change the count.
    if (!args.empty() && args[0] <= 3)
        UpdateSelectionStatus();
    // The base control gets every event, including those that leave the count alone.
    CThumbCtrl::OnCollectionEvent(args);
}

void CThumbViewer::paintEvent(QPaintEvent* event)
{
    // The empty list shows its collection's message.
    const CBaseCollection* const collection = GetCollection();
    const std::string message =
        GetItemCount() == 0 && collection != nullptr ? GetCollectionMessage(CollectionKey(*collection)) : std::string();
    // Paints come often, so the text is handed over only when it differs from the last one. This
    // happens before the base paint, so that the same paint can already draw it.
    if (message != m_shownMessage) {
        m_shownMessage = message;
        SetEmptyText(message);
    }
    CThumbCtrl::paintEvent(event);
}

std::string CThumbViewer::ToolTipTextAt(const QPoint& point) const
{
    const IToolTipLookups* const lookUps = m_host.GetToolTipLookups();
    CBaseCollection* const collection = GetCollection();
    const QModelIndex index = indexAt(point);
    if (lookUps == nullptr || collection == nullptr || !index.isValid())
        return {};
    CLiveObject* found = nullptr;
    // An item's parameter is the object's id in the collection, not its row. An id the collection
    // does not find gives no tip.
    if (!collection->GetObjectById(GetItemParam(index.row()), &found))
        return {};
    CLiveObjectPtr<CLiveObject> object;
    // The file and record pointers below are reached through this object, so they must not be used
    // after it goes out of scope.
    object.Attach(found);
    const auto* const file = dynamic_cast<const CLiveFileObject*>(object.get());
    const CT_FileInfo* const record = file != nullptr ? file->GetFileRecord() : nullptr;
    if (record == nullptr || record->Type.GetValue() == kPackageType)
        return {};
    const ToolTipFile tipFile = ToToolTipFile(*record);
    // A search hit is also a file object, so the narrower type has to be tried first or hits would
    // get the plain file tip. A hit without match information counts as relevance 0.
    if (const auto* const hit = dynamic_cast<const CSearchResultObject*>(file)) {
        const SearchMatchInfo* const info = hit->GetResultInfo();
        return GetSearchResultToolTipText(tipFile, info != nullptr ? info->relevance : 0.0, *lookUps);
    }
    return GetFileToolTipText(tipFile, *lookUps);
}

void CThumbViewer::OnToolTipDisplay(QPoint& position, std::string& html, const QPoint& cursor) const
{
    if (!m_host.IsMainFrameForeground())
        return;
    position -= QPoint(5, 5);
    html = ToolTipTextAt(cursor);
}

CVadroDragDropCollection CThumbViewer::BuildDragCollection() const
{
    CVadroDragDropCollection dragged;
    dragged.source = CVadroDragDropCollection::kThumbView;
    CBaseCollection* const collection = GetCollection();
    if (collection == nullptr)
        return dragged;
    bool local = false;
    bool others = false;
    // Ids that lead to no file record are skipped, so there can be fewer keys than selected items.
    // Packages are included here, although they have no tip.
    for (const int id : GetSelectedItems()) {
        CLiveObject* found = nullptr;
        if (!collection->GetObjectById(id, &found))
            continue;
        CLiveObjectPtr<CLiveObject> object;
        object.Attach(found);
        const auto* const file = dynamic_cast<const CLiveFileObject*>(object.get());
        const CT_FileInfo* const record = file != nullptr ? file->GetFileRecord() : nullptr;
        if (record == nullptr)
            continue;
        dragged.itemKeys.push_back(record->FileGUID.GetValue());
        (record->IsLocalFile.GetValue() != 0 ? local : others) = true;
    }
    // The kind is set only when all dragged files are on one side. Two local files give own files;
    // one local and one foreign file leave both flags true, and the kind keeps its default, as it
    // does for an empty selection.
    if (local != others)
        dragged.kind = local ? CVadroDragDropCollection::kOwnFiles : CVadroDragDropCollection::kOthersFiles;
    std::string albumGuid;
    if (GetCurrentAlbumGuid(albumGuid))
        dragged.collectionKey = albumGuid;
    return dragged;
}

void CThumbViewer::startDrag(Qt::DropActions /*supportedActions*/)
{
    const CVadroDragDropCollection dragged = BuildDragCollection();
    // An empty selection, or one without file records, starts no drag.
    if (dragged.itemKeys.empty())
        return;
    auto mimeData = std::make_unique<QMimeData>();
    const IToolTipLookups* const lookUps = m_host.GetToolTipLookups();
    CacheCollection(*mimeData, dragged, [lookUps](const std::string& fileKey) {
        return lookUps != nullptr ? lookUps->LocalFilePath(fileKey) : std::string();
    });
    auto* const drag = new QDrag(this); // Qt deletes it when the drag ends
    // The drag takes ownership of the mime data, hence the release. The exec call below does not
    // return until the drag is over.
    drag->setMimeData(mimeData.release());
    (void)drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

void CThumbViewer::mousePressEvent(QMouseEvent* event)
{
    m_pressPosition = event->position().toPoint();
    // Only a left press on an item arms the drag. A press on empty space or with another button
    // disarms it, even if an earlier press was still armed.
    m_pressOnItem = event->button() == Qt::LeftButton && indexAt(m_pressPosition).isValid();
    CThumbCtrl::mousePressEvent(event);
}

void CThumbViewer::mouseMoveEvent(QMouseEvent* event)
{
    // The list's items carry no drag flag of their own: the view starts the
    // drag of its selection itself.
    if (m_pressOnItem && (event->buttons() & Qt::LeftButton) != 0
        && (event->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        // Disarmed before the drag starts, since the drag runs its own event loop and one press
        // must not start a second drag. The base control does not see this move.
        m_pressOnItem = false;
        startDrag(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        return;
    }
    CThumbCtrl::mouseMoveEvent(event);
}
