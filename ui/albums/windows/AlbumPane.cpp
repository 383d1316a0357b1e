/*
 * Shows the member's albums, the network's offers and the search results as one grouped tree, and
 * loads whatever row is selected into the file view. Collection changes arrive as messages; each
 * own-album or search change goes into the model first, then the rows are rebuilt, then the
 * selection or header follows. Rows do not survive a rebuild, so the selection is kept in
 * m_selected as a group and an id, while m_rebuilding keeps the tree's signals from being taken
 * for the member's actions. Initialize must run before AttachNetwork, because it makes the message
 * window that both subscribe with. Work beyond the tree goes through IAlbumPaneCommands, and menus
 * and drops do nothing until it is set.
 */
#include "ui/albums/windows/AlbumPane.h"

#include "app/services/CollectionMessage.h"
#include "app/services/MainPaneHost.h"
#include "app/services/PaneHost.h"
#include "app/services/ToolTipTexts.h"
#include "app/services/VadroDragDropCollection.h"
#include "app/services/windows/MainContainer.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/CollectionChangeArgs.h"
#include "core/live/CollectionSubscriptions.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveEvent.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TitleStringIds.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/albums/LivePrePopObject.h"
#include "database/dispatch/DbCall.h"
#include "database/media/MediaTranscodeMgr.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "database/watched/WatchedFolderHost.h"
#include "imaging/LiveImageCache.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ThumbRenderers.h"
#include "imaging/windows/ThumbStyles.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/albums/AlbumCommands.h"
#include "ui/albums/AlbumHierarchy.h"
#include "ui/albums/OwnAlbum.h"
#include "ui/albums/windows/AlbumPaneCommands.h"
#include "ui/albums/windows/AlbumTreeCtrl.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/MenuResource.h"
#include "ui/controls/menus/MenuXP.h"
#include "ui/controls/TreeDragDrop.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/VadroTreeCtrl.h"
#include "ui/controls/WaitCursor.h"

#include <QMenu>
#include <QPainter>
#include <QMimeData>

#include <algorithm>
#include <optional>

namespace {

constexpr int kIconSize = 16;
// The skins of the add button and of the narrow "more" button.
constexpr int kAddSkin = 3;
constexpr int kMoreSkin = 2;
// By the model's image index: network content, top-level general and adult,
// sub-album general and below an adult top.
constexpr int kAlbumIcons[] = {6123, 6102, 14187, 14223, 14224};

void RegisterAlbumMenus()
{
    // The initialiser of a function-local static runs once per process, so a second pane does not
    // register the same menu ids again.
    static const bool registered = [] {
        using P = CAlbumPane;
        // Builds both album menus from one list, so they can differ only in Set Privacy, which
        // goes between the first separator and Set Watermark.
        const auto albumMenu = [](int id, bool privacy) {
            std::vector<MenuItemTemplate> items{MenuItem("Add &Files...", P::kAddFiles),
                                                MenuItem("Add Sub-album...", P::kAddSubAlbum),
                                                MenuItem("&Share Album...", P::kShareAlbum), MenuSeparator()};
            if (privacy)
                items.push_back(MenuItem("Set Privacy...", P::kSetPrivacy));
            // Elements of a braced list are const, so each one is copied into item and that copy
            // is moved into the menu.
            for (MenuItemTemplate item : {MenuItem("&Set Watermark...", P::kSetWatermark), MenuSeparator(),
                                          MenuItem("&Rename Album...", P::kRenameAlbum),
                                          MenuItem("&Delete Album...", P::kDeleteAlbum), MenuSeparator(),
                                          MenuItem("&Album Properties...", P::kAlbumProperties)})
                items.push_back(std::move(item));
            RegisterMenuResource({id, {MenuPopup("Album", std::move(items))}});
        };
        albumMenu(P::kTopAlbumMenu, true);
        albumMenu(P::kSubAlbumMenu, false);
        RegisterMenuResource({P::kDownloadsMenu,
                              {MenuPopup("Downloads", {MenuItem("&Set Download Directory...", P::kSetDownloadDirectory),
                                                       MenuItem("&Open Download Directory...",
                                                                P::kOpenDownloadDirectory)})}});
        // Shared by the two menus below, so that the command has the same text and id in both.
        const MenuItemTemplate removeAll = MenuItem("Remove &All Search Results", P::kRemoveAllSearchResults);
        RegisterMenuResource(
            {P::kSearchForFilesMenu, {MenuPopup("Search", {MenuItem("&Search For Files...", P::kSearchForFiles)})}});
        RegisterMenuResource({P::kRemoveAllSearchMenu, {MenuPopup("Search", {removeAll})}});
        RegisterMenuResource({P::kSearchResultMenu,
                              {MenuPopup("Search", {MenuItem("&Remove", P::kRemoveSearchResult), MenuSeparator(),
                                                    removeAll})}});
        return true;
    }();
    (void)registered;
}

// Every group opened in the table needs its own LAYOUT_END_GROUP: the first closes the line of
// title and buttons, the second the rows that hold that line, a gap of 4 and the tree.
std::vector<LayoutEntry> AlbumPaneTable()
{
    return {
        {LAYOUT_ROWS | LAYOUT_REST, 0, LayoutMargins(4, 4)},
        {LAYOUT_COLUMNS | LAYOUT_FIXED, 0, 0},
        {LAYOUT_REST, CAlbumPane::kTitleId, 0},
        {LAYOUT_FIT, CAlbumPane::kAddId, 0},
        {LAYOUT_FIT, CAlbumPane::kMoreId, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_FIXED, -1, 4},
        {LAYOUT_REST, CAlbumPane::kTreeId, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_TABLE, -1, 0},
    };
}

// The session's options belong to the watched folder host. Without a host this is null, so each
// caller tests it and goes on with its own default.
CLiveOption* SessionOptions()
{
    IWatchedFolderHost* const host = GetWatchedFolderHost();
    return host ? &host->Options() : nullptr;
}

} // namespace

// The base class is constructed before the members, so Tree() can already be handed to m_dragDrop
// here. The model made here knows no search results and stays unfilled; Initialize replaces it.
CAlbumPane::CAlbumPane(const UiTheme& theme, CAlbumManager& albums, QWidget* parent)
    : CTitledTreePane(theme, AlbumPaneTable(), {kTitleId, kAddId, kMoreId, kTreeId, kAddSkin, kMoreSkin},
                      IDS_ALBUMS_TITLE, EV_UI_ALBUMS_ADD, EV_UI_ALBUMS_MORE, parent),
      m_albums(albums), m_model(albums),
      m_dragDrop(Tree(), {[this](QTreeWidgetItem* row) { OnDragStart(row); },
                          [this](const QMimeData& mime, QTreeWidgetItem* row, Qt::KeyboardModifiers modifiers) {
                              // The pane's own drag code speaks in numbers: 0 refuses, 1 copies, 2
                              // moves. They become Qt actions here, and the drop handler below
                              // turns the action back, counting everything but a copy as 2.
                              const int effect = OnDragOver(mime, row, (modifiers & Qt::ControlModifier) != 0);
                              return effect == 0 ? Qt::IgnoreAction : effect == 1 ? Qt::CopyAction : Qt::MoveAction;
                          },
                          [this](const QMimeData& mime, QTreeWidgetItem* row, Qt::DropAction action) {
                              return OnDrop(mime, row, action == Qt::CopyAction ? 1 : 2);
                          }})
{
    RegisterAlbumMenus();
    CMenuXP::SetXPStyle(*this, true);
    // The order of kAlbumIcons must be kept, because the model's image index picks a picture by
    // its position in this list.
    for (const int icon : kAlbumIcons)
        m_images.push_back(LoadIconSized(icon, kIconSize).pixmap(kIconSize, kIconSize));
    CVadroTreeCtrl& tree = Tree();
    tree.SetImageList(&m_images);
    tree.setContextMenuPolicy(Qt::CustomContextMenu);
    // A click on the name of the album already selected renames it in place,
    // as does F2.
    tree.setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Clicks and keys in the tree arrive here, while changes made by Rebuild, ShowItem and
    // SelectStartItem are skipped through m_rebuilding. The row is already current by now, so
    // ShowItem will not release the old album's pictures; that is why it is done here first.
    QObject::connect(&tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
        if (m_rebuilding)
            return;
        m_selected = KeyOf(row);
        if (row) {
            ReleaseCachedImages();
            ShowItem(row);
        }
    });
    // Back in the tree after another view took the files' place (a
    // contact's album, a search): the selected album is shown again.
    QObject::connect(&tree, &CVadroTreeCtrl::FocusReceived, this, [this] { ReshowSelection(); });
    QObject::connect(&tree, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& at) { OnContextMenu(Tree().itemAt(at)); });
    // Qt raises this signal for any change to a row, its flags included, and not just for a
    // finished edit. Changes during a rebuild are skipped here, and RenameRow turns away those
    // that leave the name as it was.
    QObject::connect(&tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row) {
        if (!m_rebuilding)
            (void)RenameRow(row, row->text(0).toStdString());
    });
    QObject::connect(&tree, &CVadroTreeCtrl::DeletePressed, this, [this] { DeleteSelectedAlbum(); });
    tree.setAcceptDrops(true);
    tree.viewport()->setAcceptDrops(true);
    // Qt delivers the mouse and drag events of an item view to its viewport, so that is the widget
    // eventFilter has to watch.
    tree.viewport()->installEventFilter(this);
    // The model remembers what the member opened, so that a rebuild keeps it.
    QObject::connect(&tree, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* row) {
        if (AlbumTreeItem* item = ItemOf(row))
            item->expanded = true;
    });
    QObject::connect(&tree, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* row) {
        if (AlbumTreeItem* item = ItemOf(row))
            item->expanded = false;
    });
    m_toolTip.Create(this, true);
    m_toolTip.SetNotifyParent(true);
    m_toolTip.SetDisplayHandler(
        [this](QPoint& position, std::string& html) { OnToolTipDisplay(position, html); });
    // Registered with an empty text, because the text depends on the row under the pointer;
    // OnToolTipDisplay supplies it.
    m_toolTip.AddTool(tree.viewport(), std::string());
    SetupToolTip(m_toolTip);
}

CAlbumPane::~CAlbumPane()
{
    // Done in the destructor's body, while the window and the other members that a change message
    // would reach still exist.
    m_subscriptions.UnsubscribeAll();
}

// Second stage of construction. The order matters: the model is filled and the rows are made
// before the first selection looks for a row, and the message window exists before anything
// subscribes with it.
void CAlbumPane::Initialize(IAlbumPaneCommands& commands, CBaseCollection* searchResults,
                            CBaseCollection* viewerFiles)
{
    m_commands = &commands;
    m_searchResults = searchResults;
    m_viewerFiles = viewerFiles;
    // Replaces the constructor's model, which was neither filled nor made into rows, so no row can
    // still point into it.
    m_model = CAlbumPaneModel(m_albums, searchResults);
    // Starts at 0, so without session options the network's album is selected by itself. A stored
    // 1 makes disabled == 0 false and turns that off.
    std::uint32_t disabled = 0;
    if (CLiveOption* const options = SessionOptions())
        (void)options->GetDWORD("DisableDefaultPrepopSelect", disabled);
    m_model.SetAutoSelectNetwork(disabled == 0);
    // The notice does not end the setup: the rows are still built from whatever the model holds.
    if (m_model.Fill() == CAlbumPaneModel::FillResult::NoMachine)
        (void)AskPrompt({IDS_SERIOUS_INTERNAL_ERROR, {}, {}, PromptKind::Notice});
    Rebuild();

    // Turns collection changes into calls of OnMessage. AttachNetwork subscribes with this same
    // target later.
    m_window = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        OnMessage(message);
    });
    m_subscriptions.Subscribe(m_window, m_albums.GetCollection(), kOwnAlbumsMessage);
    m_subscriptions.Subscribe(m_window, searchResults, kSearchMessage);
    // The first selection: the network's group until an offer is selected.
    SelectStartItem();
}

void CAlbumPane::AttachNetwork(CBaseCollection& entries, INetworkPackages& packages)
{
    m_network.emplace(packages);
    m_networkEntries = &entries;
    // Subscribed before the present ids are read, so that an offer arriving in between is reported
    // and not lost.
    m_subscriptions.Subscribe(m_window, &entries, kNetworkMessage);
    std::vector<int> present;
    entries.GetIds(present);
    AddNetworkAlbums(present);
    SelectStartItem();
}

// Makes albums of the offers with these ids, both for those present when the network is attached
// and for those that arrive later. An id that no longer finds an offer is passed over, and the
// rest still go in.
void CAlbumPane::AddNetworkAlbums(const std::vector<int>& ids)
{
    // Both are set by AttachNetwork; before that there is nothing to look the ids up in.
    if (!m_network || !m_networkEntries)
        return;
    for (const int id : ids) {
        CLiveObject* object = nullptr;
        if (!m_networkEntries->GetObjectById(id, &object))
            continue;
        CLiveObjectPtr<CLiveObject> held;
        // From here held keeps the object for this pass through the loop, whichever continue ends
        // it.
        held.Attach(object);
        auto* const entry = dynamic_cast<CLivePrePopObject*>(object);
        if (!entry)
            continue;
        const CNetworkAlbums::Added added = m_network->AddNetworkAlbum(*entry);
        // Both sides must be above 0: an offer of 640 by 0 leaves the renderer's picture size as
        // it was.
        if (added.pictureWidth > 0 && added.pictureHeight > 0)
            static_cast<CPreRender*>(GetPreRenderer())->SetPictureSize(added.pictureWidth, added.pictureHeight);
        if (added.noMachine)
            (void)AskPrompt({IDS_SERIOUS_INTERNAL_ERROR, {}, {}, PromptKind::Notice});
        // An offer with flag 0 is added but does not become the default. If several in one list
        // qualify, the last one wins, since each overwrites m_defaultNetworkGuid.
        if (!added.ok || entry->GetFlag() == 0)
            continue;
        m_defaultNetworkGuid = added.albumGuid;
        // A new album is selected by its added event; one offered again is
        // selected here, under the same rule.
        if (added.existing && m_model.AutoSelectNetwork())
            if (QTreeWidgetItem* const row = FindAlbumRow(added.albumGuid)) {
                Tree().scrollToItem(row);
                ShowItem(row);
            }
    }
    ExpandNetworkGroup();
}

// Opens the network's default album when there are offers and automatic selection is on.
// Otherwise, or when that album has no row, it only marks the network group, which loads nothing.
void CAlbumPane::SelectStartItem()
{
    QTreeWidgetItem* row = nullptr;
    if (m_networkEntries && m_networkEntries->GetCount() > 0 && m_model.AutoSelectNetwork())
        row = FindAlbumRow(m_defaultNetworkGuid);
    if (!row) {
        // With the flag up, the tree's handler does not run and so does not record the selection;
        // m_selected has to be set by hand below.
        m_rebuilding = true;
        Tree().setCurrentItem(GroupRow(CAlbumPaneModel::kNetwork));
        m_rebuilding = false;
        m_selected = {CAlbumPaneModel::kNetwork, CAlbumPaneModel::kGroupRow};
        return;
    }
    Tree().scrollToItem(row);
    ShowItem(row);
}

// Names a row by values that outlive it. Group rows all share the id kGroupRow, so there the group
// tells them apart; albums and search results have ids above 0.
CAlbumPane::RowKey CAlbumPane::KeyOf(const QTreeWidgetItem* row) const
{
    const AlbumTreeItem* const item = ItemOf(row);
    return {m_model.GroupOf(item), item ? item->id : CAlbumPaneModel::kGroupRow};
}

// The record belongs to m_current, so the pointer holds only until SetCurrentAlbum is called
// again. Showing a search result does not change it: it still names the own album opened last.
const CT_AlbumInfo* CAlbumPane::GetSelectedAlbumRecord() const
{
    return m_current ? m_current->GetTableRecord() : nullptr;
}

// The GUID that ShowAlbum stored in the session wins. Only when none is stored is the tree's
// current row asked, and then it counts only if it is a public or private album; else the result
// is empty.
void CAlbumPane::GetShareAlbumGuid(std::string& guid) const
{
    guid.clear();
    if (CLiveOption* const options = SessionOptions())
        (void)options->GetString("LastSelectedAlbumGuid", guid);
    if (!guid.empty())
        return;
    CLiveObjectPtr<CLiveAlbumObject> album;
    album.Attach(m_model.FindOwnAlbum(ItemOf(Tree().currentItem())));
    if (album && album->GetTableRecord() &&
        (IsPublicAlbum(album->GetTableRecord()) || IsPrivateAlbum(album->GetTableRecord())))
        guid = album->GetTableRecord()->AlbumGUID.GetValue();
}

// Null when the model has no such album, since RowOf passes a null item through.
QTreeWidgetItem* CAlbumPane::FindAlbumRow(const std::string& albumGuid) const
{
    return RowOf(m_model.FindOwnItem(albumGuid));
}

QTreeWidgetItem* CAlbumPane::GroupRow(CAlbumPaneModel::Group group) const
{
    return RowOf(m_model.GroupItem(group));
}

void CAlbumPane::OnMessage(const platform::Message& message)
{
    // This message comes from none of the subscriptions made here, so it is answered before Pop
    // looks for a change list.
    if (message.id == kReshowMessage) {
        ReshowSelection();
        return;
    }
    ArgList* const args = m_subscriptions.Pop(message.id);
    if (!args)
        return;
    // The change is read from args, so whatever is needed from it, ids or outcome, is taken before
    // args is released.
    const CollectionChangeArgs change(*args);
    if (message.id == kNetworkMessage) {
        // Only offers that arrive count; their albums go with the next list.
        std::vector<int> ids;
        if (change.Kind() == CollectionAdded)
            ids = change.Ids();
        args->Release();
        AddNetworkAlbums(ids);
        return;
    }
    const CAlbumPaneModel::Outcome outcome = message.id == kOwnAlbumsMessage ? m_model.OnOwnAlbumsChanged(change)
                                                                             : m_model.OnSearchResultsChanged(change);
    args->Release();
    // The outcome names model items, and Apply can find their rows only once the new rows exist.
    Rebuild();
    Apply(outcome);
}

// Brings the view in line with what a change did to the model. An item to select goes first and
// ends the matter, as ShowItem loads its files anyway; only without one is the shown album looked
// for among the changed ones.
void CAlbumPane::Apply(const CAlbumPaneModel::Outcome& outcome)
{
    if (QTreeWidgetItem* const row = RowOf(outcome.scrollTo))
        Tree().scrollToItem(row);
    if (QTreeWidgetItem* const row = RowOf(outcome.select)) {
        Tree().scrollToItem(row);
        ShowItem(row);
        return;
    }
    // The shown album changed (name, kind, files): while the viewer lists its
    // files they are read again, else only the header follows.
    const CT_AlbumInfo* const current = GetSelectedAlbumRecord();
    if (!current || !m_commands)
        return;
    const AlbumTreeItem* const shown = m_model.FindOwnItem(current->AlbumGUID.GetValue());
    if (std::find(outcome.changed.begin(), outcome.changed.end(), shown) == outcome.changed.end())
        return;
    IMainContainerPane* const container = m_commands->MainContainer();
    QTreeWidgetItem* const row = RowOf(shown);
    // ShowItem reads the files again, which would take the place of another collection in view,
    // hence the test. The downloads are shown from a collection of their own and not from
    // m_viewerFiles, so for them only the header is refreshed.
    if (row && container && container->IsShowingCollection(m_viewerFiles))
        ShowItem(row);
    else
        m_commands->ShowAlbumInHeader(*current);
}

// Throws away all rows and makes them anew from the model, then marks the row that was selected
// without loading its files. Any row pointer held from before is dead afterwards.
void CAlbumPane::Rebuild()
{
    CVadroTreeCtrl& tree = Tree();
    // What the selected row named (its model row may be gone by now), to find
    // it again among the new rows.
    const auto [group, id] = m_selected;
    // Clearing the tree and setting the current row both raise signals. Without the flag they
    // would overwrite m_selected and load the album again on every change.
    m_rebuilding = true;
    tree.clear();
    AddRows(nullptr, m_model.Roots());
    QTreeWidgetItem* again = nullptr;
    // Own albums and search results are numbered in different collections, so the same id may
    // occur in both and the group decides where to look. A row without an id above 0 falls back to
    // the row of its group.
    if (id > 0)
        again = RowOf(group == CAlbumPaneModel::kSearch ? m_model.FindSearchItem(id) : m_model.FindOwnItem(id));
    else if (group != CAlbumPaneModel::kGroupCount)
        again = GroupRow(group);
    // If nothing was found, the tree has no current row but m_selected stays as it was, so a later
    // rebuild can still find the row should it return.
    if (again)
        tree.setCurrentItem(again);
    m_rebuilding = false;
}

// Adds one level of the model and calls itself for the level below; a null parent stands for the
// top of the tree.
void CAlbumPane::AddRows(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<AlbumTreeItem>>& items)
{
    CVadroTreeCtrl& tree = Tree();
    for (const auto& item : items) {
        QTreeWidgetItem* const row = CAlbumTreeCtrl::MakeRow(tree, parent, *item);
        // Own albums are renamed in place; search results and groups are not.
        // A search result is named by what was looked for and where ("sunset
        // - Project Tulk Network"), often longer than the pane is wide: it wraps,
        // so that it is read whole as it is shown.
        const bool searchResult = item->id > 0 && m_model.GroupOf(item.get()) == CAlbumPaneModel::kSearch;
        // Groups and placeholder rows have no id above 0 and stay fixed. Setting flags raises
        // itemChanged too, which Rebuild's m_rebuilding keeps from looking like a rename.
        if (item->id > 0 && !searchResult)
            row->setFlags(row->flags() | Qt::ItemIsEditable);
        if (searchResult)
            tree.SetItemFlags(row, CVadroTreeCtrl::kFlagWrap, 0);
        AddRows(row, item->children);
        // Done once the children are in place. The expanded signal this may raise writes the same
        // value back into the model item, so nothing is lost by leaving it on during a rebuild.
        row->setExpanded(item->expanded);
    }
}

AlbumTreeItem* CAlbumPane::ItemOf(const QTreeWidgetItem* row)
{
    return CAlbumTreeCtrl::ModelItem(row);
}

// Searches the rows for the one made from this item, comparing addresses only. An item added to
// the model since the last Rebuild has no row yet and gives null.
QTreeWidgetItem* CAlbumPane::RowOf(const AlbumTreeItem* item) const
{
    if (!item)
        return nullptr;
    return FindTreeRow(Tree(), [item](const QTreeWidgetItem* row) { return ItemOf(row) == item; });
}

// The one way to open a row: makes it current, records it in m_selected and loads its files. A row
// that is already current is loaded again, which is what ReshowSelection and Apply count on.
void CAlbumPane::ShowItem(QTreeWidgetItem* row)
{
    const AlbumTreeItem* const item = ItemOf(row);
    if (!item)
        return;
    if (Tree().currentItem() != row) {
        ReleaseCachedImages();
        // The handler of currentItemChanged would call ShowItem a second time and load the album
        // twice, so it is held off.
        m_rebuilding = true;
        Tree().setCurrentItem(row);
        m_rebuilding = false;
    }
    m_selected = KeyOf(row);
    // Groups and placeholders can be selected but have no files; the view keeps what it shows.
    if (item->id <= 0)
        return;
    if (m_model.GroupOf(item) == CAlbumPaneModel::kSearch)
        ShowSearchResult(item->id);
    else
        ShowAlbum(item->id);
}

// Follows a selection made elsewhere, but only to offline, public and private albums. For an album
// in another group, such as network content or downloads, the tree stays where it is.
void CAlbumPane::SelectAlbumRecord(const CT_AlbumInfo& album)
{
    const AlbumTreeItem* const item = m_model.FindOwnItem(album.AlbumGUID.GetValue());
    const CAlbumPaneModel::Group group = m_model.GroupOf(item);
    if (group == CAlbumPaneModel::kOffline || group == CAlbumPaneModel::kPublic || group == CAlbumPaneModel::kPrivate)
        ShowItem(RowOf(item));
}

void CAlbumPane::SelectAlbumById(int id)
{
    ShowItem(RowOf(m_model.FindOwnItem(id)));
}

void CAlbumPane::ExpandNetworkGroup()
{
    if (QTreeWidgetItem* const group = GroupRow(CAlbumPaneModel::kNetwork))
        group->setExpanded(true);
}

QRect CAlbumPane::BackgroundExtent() const
{
    // The main pane's gradient goes on under the pane, as if it had no window.
    const auto* const main = FindPaneHost<const IMainPaneHost>(*this);
    return main ? main->GetBackgroundRect() : CTitledTreePane::BackgroundExtent();
}

void CAlbumPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintBackground(painter, *this, Tree().geometry());
}

void CAlbumPane::ReleaseCachedImages()
{
    // The decoded pictures of the album left behind; their bytes stay cached.
    if (auto* const cache = dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache()))
        cache->ReleaseImages();
}

void CAlbumPane::ReshowSelection()
{
    if (QTreeWidgetItem* const row = Tree().currentItem())
        ShowItem(row);
}

void CAlbumPane::SortAlbumGroups()
{
    m_model.SortAlbumGroups();
    Rebuild();
}

// The row is looked up by the item the model returns, and only after Rebuild, because the earlier
// row is gone by then. Showing it also reads the album's files again.
void CAlbumPane::RebuildAlbumItem(const std::string& albumGuid)
{
    const AlbumTreeItem* const item = m_model.RebuildAlbumItem(albumGuid);
    Rebuild();
    if (QTreeWidgetItem* const row = RowOf(item))
        ShowItem(row);
}

// Opens an own album in steps: renderer, empty viewer, files, header, then the records of what is
// open. The album pointer is held throughout, so the reference to its record stays good.
void CAlbumPane::ShowAlbum(int id)
{
    CLiveObjectPtr<CLiveAlbumObject> album;
    album.Attach(m_albums.FindAlbumById(id));
    if (!album || !album->GetTableRecord())
        return;
    const CT_AlbumInfo& record = *album->GetTableRecord();
    // A clickable package runs its action; the file view stays as it was.
    if (m_network && m_network->RunPackageClickAction(record))
        return;
    // The renderer is chosen before the files come in, so that they are drawn in the right style
    // from the start.
    UseRendererFor(record);
    ResetViewer();
    // If the load fails, the header, m_current and the stored GUID go on naming the album opened
    // before.
    if (!LoadAlbumIntoViewer(record.AlbumGUID.GetValue()))
        return;
    if (m_commands)
        m_commands->ShowAlbumInHeader(record);
    SetCurrentAlbum(album.get());
    // GetShareAlbumGuid reads this back as its first choice.
    if (CLiveOption* const options = SessionOptions())
        options->SetString("LastSelectedAlbumGuid", record.AlbumGUID.GetValue(), false);
}

// The files of a search result are in a collection registered under the album's GUID, so they are
// shown from there and nothing is read from the database. If that collection is not found, neither
// view nor header is switched.
void CAlbumPane::ShowSearchResult(int id)
{
    ResetViewer();
    CLiveObject* object = nullptr;
    if (!m_searchResults || !m_searchResults->GetObjectById(id, &object))
        return;
    CLiveObjectPtr<CLiveObject> held;
    held.Attach(object);
    const auto* album = dynamic_cast<const CLiveAlbumObject*>(object);
    if (!album || !album->GetTableRecord())
        return;
    const CT_AlbumInfo& record = *album->GetTableRecord();
    UseRendererFor(record);
    CLiveCollectionManager* const collections = CLiveCollectionManager::GetInstance();
    auto* files = dynamic_cast<CBaseCollection*>(
        collections ? collections->FindCollection(record.AlbumGUID.GetValue().c_str()) : nullptr);
    IMainContainerPane* const container = m_commands ? m_commands->MainContainer() : nullptr;
    if (files && container) {
        container->ShowCollection(files, true);
        m_commands->ShowAlbumInHeader(record);
    }
}

void CAlbumPane::UseRendererFor(const CT_AlbumInfo& album)
{
    // Content offered by the network is drawn as it was made, at its own
    // size; every other album by the thumbnail style the member chose.
    CThumbCtrl* const viewer = GetThumbViewer();
    CRenderBase* const renderer = IsAlbumType0001or1001(&album) ? GetPreRenderer() : GetThumbRenderer();
    // Own albums and search results share the one viewer, so the renderer is set only when the
    // kind of content really changes it.
    if (viewer != nullptr && renderer != nullptr && viewer->GetRenderer() != renderer)
        viewer->SetRenderer(renderer);
}

// Empties the collection and not the view: a view that shows some other collection keeps its
// files.
void CAlbumPane::ResetViewer()
{
    if (m_viewerFiles)
        m_viewerFiles->RemoveAll();
}

// Fills a collection with the album's files and switches the view to it. False means that nothing
// was shown: the GUID was empty, there was no collection to fill, or the database call gave no
// result. Without a container the files are still loaded, just not shown.
bool CAlbumPane::LoadAlbumIntoViewer(const std::string& albumGuid)
{
    if (albumGuid.empty())
        return false;
    IMainContainerPane* const container = m_commands ? m_commands->MainContainer() : nullptr;
    CBaseCollection* target = m_viewerFiles;
    if (IsDownloadAlbumKey(albumGuid.c_str())) {
        // The downloads keep their files in a collection of their own under
        // the album's key, live while the transfers fill it: shown as it is,
        // without a read, once made. It is made on the first opening and is
        // the session's from then on (released when the session ends).
        CLiveCollectionManager* const collections = CLiveCollectionManager::GetInstance();
        if (auto* kept = dynamic_cast<CBaseCollection*>(
                collections ? collections->FindCollection(albumGuid.c_str()) : nullptr)) {
            if (container)
                container->ShowCollection(kept, true);
            return true;
        }
        target = CSelfManagedCollection::Create(albumGuid.c_str());
    }
    if (!target)
        return false;
    struct Listing {
        std::vector<std::unique_ptr<CLiveContainerObject>> files;
        int changed = 0;
    };
    // The listing owns the file objects until they are handed to the collection below, so leaving
    // early frees them.
    std::optional<Listing> listing = DB_Call([&albumGuid](CLiveDB& database) {
        Listing read;
        CFetchFilesInAlbumCmd fetch(albumGuid, &read.files, &read.changed);
        (void)fetch.Execute(database);
        return read;
    });
    if (!listing)
        return false;
    // Notices are off while the files go in one by one, so that an album of 500 files does not
    // announce 500 additions; NotifyLoaded speaks for them all at the end.
    target->SetNotify(false);
    for (auto& file : listing->files)
        (void)target->AddObject(file.release());
    target->SetNotify(true);
    // The view takes the collection before NotifyLoaded, so that it is among the views that are
    // told and sorts the files.
    if (container)
        container->ShowCollection(target, true);
    // The album is in: the views that show it sort it by their setting.
    target->NotifyLoaded();
    GuidKey key;
    // Set in both cases because m_viewerFiles, and so its key, serves one album after another: an
    // album with files has to replace the text that an empty one left behind.
    if (target->GetKey(&key))
        SetCollectionMessage(key.c_str(), target->GetCount() == 0 ? LoadStringResource(IDS_ALBUM_EMPTY).value_or("")
                                                                  : std::string(24, ' '));
    // The listing brought a file record up to date: the album changed. The
    // transcoder starts quietly: looking at an album is no moment for its
    // helper window.
    if (listing->changed != 0) {
        const COwnAlbum album(albumGuid);
        if (album.object() && m_albums.UpdateAlbum(album.object(), kAlbumUpdateStamp))
            CAlbumManager::NotifyAlbumsChanged(0);
    }
    return true;
}

// Takes a share of its own, as the caller goes on holding the album; null means that no album is
// open.
void CAlbumPane::SetCurrentAlbum(CLiveAlbumObject* album)
{
    m_current = CLiveObjectPtr<CLiveAlbumObject>(album);
}

void CAlbumPane::OnContextMenu(QTreeWidgetItem* row)
{
    AlbumTreeItem* const item = ItemOf(row);
    if (!item || !m_commands)
        return;
    const CAlbumPaneModel::Group group = m_model.GroupOf(item);
    // Comes first because the search group, its placeholder and its results all get their menu
    // from the same method.
    if (group == CAlbumPaneModel::kSearch) {
        OnSearchResultsMenu(*item);
        return;
    }
    if (item->id <= 0) {
        if (group == CAlbumPaneModel::kPublic || group == CAlbumPaneModel::kPrivate ||
            group == CAlbumPaneModel::kOffline) {
            OnGroupMenu(group);
        } else if (group == CAlbumPaneModel::kDownloads && item->id == CAlbumPaneModel::kGroupRow) {
            CContextMenu menu(this, kDownloadsMenu, QPoint(-1, -1));
            const int command = menu.Track();
            if (command == kSetDownloadDirectory)
                m_commands->ChooseDownloadDirectory();
            else if (command == kOpenDownloadDirectory)
                m_commands->OpenDownloadDirectory();
        }
        return;
    }
    if (group != CAlbumPaneModel::kPublic && group != CAlbumPaneModel::kPrivate && group != CAlbumPaneModel::kOffline)
        return; // network content, downloads and search results have no album menu here
    CLiveObjectPtr<CLiveAlbumObject> album;
    album.Attach(m_model.FindOwnAlbum(item));
    if (!album || !album->GetTableRecord())
        return;
    // An album whose parent is a group row is top-level and gets the menu with Set Privacy; one
    // inside another album has a parent with an id above 0 and gets the menu without it.
    const bool topLevel = item->parent && item->parent->id == CAlbumPaneModel::kGroupRow;
    CContextMenu menu(this, topLevel ? kTopAlbumMenu : kSubAlbumMenu, QPoint(-1, -1));
    const CT_AlbumInfo* const record = album->GetTableRecord();
    // Only public and private albums can be shared, so an offline album's menu loses the entry
    // before it opens.
    if (!IsPublicAlbum(record) && !IsPrivateAlbum(record))
        menu.RemoveItem(kShareAlbum);
    // The menu's loop may rebuild the rows: the album is named by its GUID.
    const std::string guid = record->AlbumGUID.GetValue();
    // Track gives 0 when the menu closes without a choice.
    if (const int command = menu.Track())
        RunAlbumCommand(command, guid);
}

void CAlbumPane::OnGroupMenu(CAlbumPaneModel::Group group)
{
    const bool isPrivate = group == CAlbumPaneModel::kPrivate;
    const bool offline = group == CAlbumPaneModel::kOffline;
    // Written before the menu opens: the add command reads them.
    SetNewAlbumPreferences(isPrivate, offline);
    const unsigned text = offline ? IDS_ADD_OFFLINE_ALBUM : isPrivate ? IDS_ADD_PRIVATE_ALBUM : IDS_ADD_PUBLIC_ALBUM;
    QMenu menu(this);
    QAction* const add = menu.addAction(QString::fromStdString(LoadStringResource(text).value_or("")));
    add->setData(kAddId);
    CMenuXP::PrepareMenu(this, menu, CMenuXP::HasXPStyle(this), false);
    // The choice presses the pane's own add button, so adding from a group runs the same command
    // as the button, with the preferences written above telling it which kind of album is wanted.
    if (RunPopupMenu(menu, QCursor::pos()) == add)
        AddButton().click();
}

// Picks one of three menus by what was clicked. A result, say id 7, offers removing it or all; the
// group with results offers removing all; the group without results, or its placeholder, offers a
// search instead.
void CAlbumPane::OnSearchResultsMenu(const AlbumTreeItem& item)
{
    const bool empty = item.id == CAlbumPaneModel::kPlaceholderRow ||
                       (item.id == CAlbumPaneModel::kGroupRow &&
                        (item.children.empty() || item.children.front()->id == CAlbumPaneModel::kPlaceholderRow));
    const int id = item.id;
    // Worked out now, along with id, because the item behind the reference may be gone once the
    // menu closes.
    const bool selected = ItemOf(Tree().currentItem()) == &item;
    CContextMenu menu(this, empty ? kSearchForFilesMenu : id > 0 ? kSearchResultMenu : kRemoveAllSearchMenu,
                      QPoint(-1, -1));
    // The menu's loop may rebuild the rows: nothing of them is used after it.
    switch (menu.Track()) {
    case kSearchForFiles:
        m_commands->ShowSearchPane();
        break;
    case kRemoveSearchResult:
        // The view leaves the result before it is removed, and only if it was the selected one;
        // removing another leaves the view alone.
        if (selected)
            m_commands->ClearView();
        (void)m_commands->RemoveSearchResult(id);
        break;
    case kRemoveAllSearchResults:
        m_commands->ClearSearchResults();
        m_commands->ClearView();
        break;
    default:
        break;
    }
}

// Finds the album anew by its GUID, because the rows and model items from before the menu opened
// may have been replaced.
void CAlbumPane::RunAlbumCommand(int command, const std::string& albumGuid)
{
    QTreeWidgetItem* const row = FindAlbumRow(albumGuid);
    CLiveObjectPtr<CLiveAlbumObject> album;
    album.Attach(m_model.FindOwnAlbum(ItemOf(row)));
    if (!album || !album->GetTableRecord() || !m_commands)
        return; // gone since the menu opened
    CT_AlbumInfo& record = *album->GetTableRecord();
    // A copy, since record itself may be filled again from the database while a command runs.
    const std::string guid = record.AlbumGUID.GetValue();
    switch (command) {
    case kAddFiles:
        m_commands->AddFilesToAlbum(guid);
        break;
    case kAddSubAlbum:
        // The tree is sorted and rebuilt only if an album was really added.
        if (m_commands->AddSubAlbum(record))
            SortAlbumGroups();
        break;
    case kShareAlbum:
        m_commands->QuickShare(guid);
        break;
    case kSetPrivacy:
        // After an accepted change the record is read again from the database, the change is
        // stamped, and only then is the item rebuilt, so that the model places the album by its
        // new access.
        if (m_commands->EditAlbumAccess(record)) {
            (void)DB_FindAlbumByGuid(guid, &record);
            (void)StampAlbumAccessChange(guid);
            RebuildAlbumItem(guid);
        }
        break;
    case kSetWatermark:
        // The notice only informs: the watermark command follows whatever the album holds.
        if (AlbumHoldsPlayableMedia(guid))
            (void)AskPrompt({IDS_MIXED_MEDIA_WATERMARK, {}, "WarnAboutMixedMedia", PromptKind::Notice});
        (void)m_commands->SetAlbumWatermark(guid);
        break;
    case kRenameAlbum:
        // This only opens the editor in the row. The new name comes back through the tree's
        // itemChanged signal and is stored by RenameRow.
        Tree().editItem(row);
        break;
    case kDeleteAlbum:
        DeleteAlbumRow(row);
        break;
    case kAlbumProperties: {
        std::string parent;
        // A top-level album is passed on with an empty parent, whether the database names no
        // parent or names the root.
        if (DB_GetParentAlbumGuid(guid, &parent) == 0 || parent == kAlbumRootGuid)
            parent.clear();
        if (m_commands->EditAlbum(record, parent))
            RebuildAlbumItem(guid);
        break;
    }
    default:
        break;
    }
}

void CAlbumPane::DeleteSelectedAlbum()
{
    DeleteAlbumRow(Tree().currentItem());
}

// Works on any own album's row, selected or not. What is needed later is gathered before the
// question is asked, and nothing in the tree changes unless the deletion goes through.
void CAlbumPane::DeleteAlbumRow(QTreeWidgetItem* row)
{
    const bool selected = row != nullptr && row == Tree().currentItem();
    const AlbumTreeItem* const item = ItemOf(row);
    CLiveObjectPtr<CLiveAlbumObject> album;
    album.Attach(m_model.FindOwnAlbum(item));
    if (!album || !album->GetTableRecord())
        return;
    const std::string guid = album->GetTableRecord()->AlbumGUID.GetValue();
    // Afterwards the previous sibling, else the parent, is selected.
    const AlbumTreeItem* next = item->parent;
    const auto& siblings = item->parent->children;
    // Starts at 1 because the first sibling has none before it. Of A, B and C, deleting C selects
    // B, while deleting A leaves next at the parent.
    for (std::size_t i = 1; i < siblings.size(); ++i)
        if (siblings[i].get() == item)
            next = siblings[i - 1].get();
    // The question's loop may handle events that change the rows: from here
    // on the rows are named by their ids.
    const CAlbumPaneModel::Group group = m_model.GroupOf(item);
    const int id = item->id;
    const int nextId = next->id;
    if (!DeleteAlbumWithConfirm(guid))
        return;
    // The view leaves an album that goes.
    if (selected && m_commands)
        m_commands->ClearView();
    // Otherwise GetSelectedAlbumRecord would go on answering with the record of the deleted album.
    if (selected)
        SetCurrentAlbum(nullptr);
    // The removal events follow; the rows go now.
    m_model.RemoveItem(m_model.FindOwnItem(id));
    // Set before Rebuild, so that it looks for the neighbour and not for the row just removed;
    // ShowItem then loads the neighbour's files.
    m_selected = {group, nextId};
    Rebuild();
    // When the neighbour is the group row its id is not above 0, and the group kept from before
    // the question finds it.
    QTreeWidgetItem* const select = nextId > 0 ? RowOf(m_model.FindOwnItem(nextId)) : GroupRow(group);
    if (select)
        ShowItem(select);
    // The question took the focus; the tree gets it back so that the keyboard works on from the
    // new selection.
    Tree().setFocus();
}

// Stores an edited name; false means that nothing was renamed. An empty name, an unchanged one and
// a row that is not an own album all stop before the database is touched.
bool CAlbumPane::RenameRow(QTreeWidgetItem* row, const std::string& name)
{
    AlbumTreeItem* const item = ItemOf(row);
    CLiveObjectPtr<CLiveAlbumObject> album;
    album.Attach(m_model.FindOwnAlbum(item));
    if (!album || !album->GetTableRecord() || name.empty() || name == item->text)
        return false;
    if (!RenameAlbum(album->GetTableRecord()->AlbumGUID.GetValue(), name))
        return false;
    // Read back from the album's record and not taken from name, so the tree shows what the record
    // holds.
    item->text = album->GetTableRecord()->AlbumName.GetValue();
    // A new name can change the album's place among its siblings. The rebuild in here deletes row,
    // so it must not be used afterwards.
    SortAlbumGroups();
    return true;
}

// The point is in the viewport's coordinates. Empty space, groups and anything else without an own
// album record give an empty text.
std::string CAlbumPane::ToolTipTextAt(const QPoint& point) const
{
    const IToolTipLookups* const lookUps = m_commands ? m_commands->ToolTipLookups() : nullptr;
    CLiveObjectPtr<CLiveAlbumObject> album;
    album.Attach(m_model.FindOwnAlbum(ItemOf(Tree().itemAt(point))));
    if (!lookUps || !album || !album->GetTableRecord())
        return {};
    const CT_AlbumInfo& record = *album->GetTableRecord();
    const ToolTipAlbum tip{record.AlbumUserGUID.GetValue(),   record.AlbumTypeFlag.GetValue(),
                           record.AlbumRatingFlag.GetValue(), record.AlbumName.GetValue(),
                           record.AlbumDescription.GetValue(), record.AlbumIsLocal.GetValue() != 0};
    return GetAlbumToolTipText(tip, *lookUps);
}

void CAlbumPane::OnToolTipDisplay(QPoint& position, std::string& html) const
{
    // The row is looked up before the position is shifted: with the pointer at 300, 200 the row
    // there is used, while the tip goes to 295, 195.
    const QPoint hovered = Tree().viewport()->mapFromGlobal(position);
    html.clear();
    position -= QPoint(5, 5);
    // While another window is in front the text stays empty.
    if (m_commands && m_commands->IsMainFrameForeground())
        html = ToolTipTextAt(hovered);
}

bool CAlbumPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Tree().viewport())
        return CTitledTreePane::eventFilter(watched, event);
    // The answer tells Qt whether the event is used up or still goes to the viewport.
    return m_dragDrop.OnViewportEvent(event);
}

// Only the album's GUID travels with the drag; the drop finds everything else from it again.
void CAlbumPane::OnDragStart(QTreeWidgetItem* row)
{
    const std::string album = DropAlbumOf(row);
    if (album.empty())
        return; // network content, downloads and search results stay
    CVadroDragDropCollection collection;
    collection.kind = CVadroDragDropCollection::kAlbum;
    collection.source = CVadroDragDropCollection::kAlbumPane;
    collection.itemKeys = {album};
    auto mime = std::make_unique<QMimeData>();
    CacheCollection(*mime, collection, {});
    CTreeDragDrop::RunDrag(*this, std::move(mime));
}

// The GUID of an album that can be dragged and can take files, or an empty string. Dragging and
// dropping both ask here, so they agree on which rows count.
std::string CAlbumPane::DropAlbumOf(QTreeWidgetItem* row) const
{
    const AlbumTreeItem* const item = ItemOf(row);
    const CAlbumPaneModel::Group group = m_model.GroupOf(item);
    if (group != CAlbumPaneModel::kPublic && group != CAlbumPaneModel::kPrivate && group != CAlbumPaneModel::kOffline)
        return {};
    CLiveObjectPtr<CLiveAlbumObject> album;
    album.Attach(m_model.FindOwnAlbum(item));
    return album && album->GetTableRecord() ? album->GetTableRecord()->AlbumGUID.GetValue() : std::string();
}

// Judges a place for what is being dragged: 0 refuses it, 1 copies, 2 moves. DropCollection asks
// it again for albums, so a rule changed here holds for the drop as well.
int CAlbumPane::OnDragOver(const QMimeData& mime, QTreeWidgetItem* row, bool control)
{
    const auto dragged = CVadroDragDropCollection::LoadFromDataObject(mime);
    if (!dragged)
        return 0;
    int effect = 0;
    switch (dragged->kind) {
    case CVadroDragDropCollection::kOthersFiles:
        // Their download lands in "Recent Downloads", wherever they are dropped.
        row = GroupRow(CAlbumPaneModel::kDownloads);
        // Always a copy, with or without Ctrl. As row was replaced, the downloads group is
        // highlighted and not the row under the pointer.
        effect = 1;
        break;
    case CVadroDragDropCollection::kOwnFiles:
        // Files move by default and are copied with Ctrl held; a row that is no album of the
        // member's own refuses them.
        effect = DropAlbumOf(row).empty() ? 0 : (control ? 1 : 2);
        break;
    case CVadroDragDropCollection::kAlbum: {
        if (dragged->itemKeys.empty())
            break;
        const AlbumTreeItem* const item = ItemOf(row);
        // Dropped on a group, an album becomes top-level there, which only the public, private and
        // offline groups allow.
        if (item && item->id == CAlbumPaneModel::kGroupRow) {
            const CAlbumPaneModel::Group group = m_model.GroupOf(item);
            effect = group == CAlbumPaneModel::kPublic || group == CAlbumPaneModel::kPrivate ||
                             group == CAlbumPaneModel::kOffline
                         ? 2
                         : 0;
            break;
        }
        const std::string target = DropAlbumOf(row);
        const std::string& album = dragged->itemKeys.front();
        // An album cannot go into itself or into anything below it, as the tree would then contain
        // a loop: if A holds B, dragging A onto B gives 0, while B onto another album C gives 2.
        effect = !target.empty() && target != album && !IsDescendantAlbum(target, album) ? 2 : 0;
        break;
    }
    default:
        break;
    }
    // A refused place keeps the last accepted target highlighted.
    if (effect != 0)
        Tree().SetDropHighlight(row);
    return effect;
}

bool CAlbumPane::OnDrop(const QMimeData& mime, QTreeWidgetItem* row, int effect)
{
    const bool done = DropCollection(mime, row, effect);
    // Files that joined a shared album may want their copies for contacts.
    (void)MediaTranscodeMgr::GetInstance()->StartTranscoding(0);
    return done;
}

// Carries out a drop according to what was dragged; false means that nothing was done or that the
// command failed.
bool CAlbumPane::DropCollection(const QMimeData& mime, QTreeWidgetItem* row, int effect)
{
    const auto dragged = CVadroDragDropCollection::LoadFromDataObject(mime);
    if (!dragged || !m_commands)
        return false;
    const AlbumTreeItem* const item = ItemOf(row);
    // Where they were dropped does not matter, so neither row nor effect is looked at.
    if (dragged->kind == CVadroDragDropCollection::kOthersFiles) {
        m_commands->DownloadFiles(dragged->itemKeys);
        return true;
    }
    if (dragged->kind == CVadroDragDropCollection::kOwnFiles) {
        // The files leave the album they were dragged from, named by the
        // drag: the view may show another collection (a search's) than the
        // album selected here, which keeps its files.
        const std::string& source = dragged->collectionKey;
        const std::string target = DropAlbumOf(row);
        if (target.empty() || source.empty() || dragged->itemKeys.empty())
            return false;
        // A copy leaves the source album as it is, so unlike the move below it does not show the
        // selection again.
        if (effect == 1) {
            const CWaitCursor wait;
            return m_commands->CopyFilesToAlbum(dragged->itemKeys, target);
        }
        if (effect != 2)
            return false;
        bool moved = false;
        {
            // The inner block ends the wait cursor before the selected album is read again, since
            // the move may have taken files out of it.
            const CWaitCursor wait;
            moved = m_commands->MoveFilesToAlbum(dragged->itemKeys, target, source);
        }
        ReshowSelection();
        return moved;
    }
    // Tests the kind and the keys first, then applies the drag's own rules to the row actually
    // dropped on. An album is only ever moved, so any answer but 2 is a refusal.
    if (dragged->kind != CVadroDragDropCollection::kAlbum || dragged->itemKeys.empty() ||
        OnDragOver(mime, row, false) != 2)
        return false;
    const std::string album = dragged->itemKeys.front();
    bool done = false;
    const CWaitCursor wait;
    if (item && item->id == CAlbumPaneModel::kGroupRow) {
        const CAlbumPaneModel::Group group = m_model.GroupOf(item);
        // OnDragOver has let through only three groups, so what is neither public nor private must
        // be offline.
        done = MakeTopLevelAlbum(album, group == CAlbumPaneModel::kPublic    ? TopLevelKind::Public
                                        : group == CAlbumPaneModel::kPrivate ? TopLevelKind::Private
                                                                              : TopLevelKind::Offline);
    } else if (effect == 2) {
        done = MoveAlbumUnder(album, DropAlbumOf(row));
    }
    // The moved album is rebuilt at its new place and shown there.
    if (done)
        RebuildAlbumItem(album);
    return done;
}
