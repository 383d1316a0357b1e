/*
 * Shows contacts, groups and their shared albums as a tree below a presence header and an inbox
 * header, and turns clicks, menus, keys and drops into commands. The model owns the items; Rebuild
 * mirrors them into Qt rows that carry each item's serial and address. Changes arrive as messages
 * in OnMessage, which updates the model first and the rows after it. While rows are synchronised,
 * m_rebuilding silences the tree's selection and expansion handlers. Initialize must follow the
 * constructor, which leaves an empty model. Callbacks in m_actions are optional and tested before
 * use.
 */
#include "ui/people/windows/ContactPane.h"

#include "app/services/MainPaneHost.h"
#include "app/services/PaneHost.h"
#include "app/services/ToolTipTexts.h"
#include "app/services/VadroDragDropCollection.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/CollectionChangeArgs.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "core/text/TitleStringIds.h"
#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DbCall.h"
#include "database/dispatch/GenericCmds.h"
#include "database/people/ContactFrontEnd.h"
#include "database/people/BlockedContacts.h"
#include "database/people/GroupFrontEnd.h"
#include "database/people/GroupCmds.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/LiveImageCache.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/OnlineStatus.h"
#include "platform/qt/QtMessageTarget.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/HeaderInfoCtrl.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/MenuResource.h"
#include "ui/controls/menus/MenuXP.h"
#include "ui/controls/TreeDragDrop.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/VadroTreeCtrl.h"
#include "ui/people/ContactConfirmations.h"
#include "ui/people/ContactFunctions.h"
#include "ui/people/ContactPresence.h"
#include "ui/people/InboxArrival.h"

#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <string>
#include <unordered_map>
#include <utility>

namespace {

using Kind = ContactTreeItem::Kind;

// The tree's images in the order of the model's indexes (2 is not used).
constexpr int kTreeIcons[] = {6128, 6127, 14227, 6102, 14007, 6101, 6120, 14142, 14122, 14124, 14187, 14188};
// The live events the pane follows besides its collections and replies.
const NamedUiEvent* const kPaneEvents[] = {&EV_NS_STATUS_CHANGE,     &EV_MY_PEERIDENTITY_CHANGE,
                                           &EV_UI_ENTER_IDLE,        &EV_UI_EXIT_IDLE,
                                           &EV_CONTACT_ALBUM_TREE_CHANGE, &EV_UI_NEWINBOXITEM};
// Holds the address of the model's item as an integer. The row does not own the item, so the value
// is good only while the model keeps that item.
constexpr int kItemRole = Qt::UserRole + 1;
// Holds the serial by which SyncRows recognises the row of an item; a row not yet filled has none
// and reads as 0.
constexpr int kSerialRole = Qt::UserRole + 2;
// The image last set, to set it only when it changes.
constexpr int kImageCopyRole = Qt::UserRole + 3;

// Describes the pane from top to bottom: a line with the title and the two buttons, a gap of 4,
// both headers, and the tree with the remaining height. Each opened group needs its
// LAYOUT_END_GROUP, and the IDs must be those the controls are given.
std::vector<LayoutEntry> ContactPaneTable()
{
    return {
        {LAYOUT_ROWS | LAYOUT_REST, 0, LayoutMargins(4, 4)},
        {LAYOUT_COLUMNS | LAYOUT_FIXED, 0, 0},
        {LAYOUT_REST, CContactPane::kTitleId, 0},
        {LAYOUT_FIT, CContactPane::kAddId, 0},
        {LAYOUT_FIT, CContactPane::kMoreId, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_FIXED, -1, 4},
        {LAYOUT_FIT, CContactPane::kStatusHeaderId, 0},
        {LAYOUT_FIT, CContactPane::kInboxHeaderId, 0},
        {LAYOUT_REST, CContactPane::kTreeId, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_TABLE, -1, 0},
    };
}

void RegisterContactMenus()
{
    // The static initialiser runs once however many panes are made, so each menu is registered a
    // single time.
    static const bool registered = [] {
        using P = CContactPane;
        const MenuItemTemplate chat = MenuItem("&Chat...", P::kChat);
        const MenuItemTemplate profile = MenuItem("View &Profile...", P::kViewProfile);
        const MenuItemTemplate remove = MenuItem("&Delete", P::kDelete);
        const MenuItemTemplate find = MenuItem("Find and &Add Contacts...", P::kFindAndAdd);
        const MenuItemTemplate groups = MenuItem("Manage &Groups...", P::kManageGroups);
        RegisterMenuResource(
            {14204, {MenuPopup("Contact", {MenuItem("&Set Private Access...", P::kPrivateAccess), chat, profile, remove})}});
        RegisterMenuResource(
            {14205, {MenuPopup("Contact", {MenuItem("&Add to Contact List", P::kAddToContactList), chat, profile, remove})}});
        // Private access has the same command ID here as in the contact menu 14204; RunCommand
        // tells the two apart by the kind of the clicked row.
        RegisterMenuResource({14223, {MenuPopup("Group", {groups, MenuItem("&Manage Private Access...", P::kPrivateAccess),
                                                          MenuItem("&Delete Group", P::kDeleteGroup)})}});
        RegisterMenuResource({14224, {MenuPopup("Groups", {groups})}});
        RegisterMenuResource({14226, {MenuPopup("Contacts", {find})}});
        RegisterMenuResource({14227, {MenuPopup("Contacts", {find})}});
        RegisterMenuResource({14387, {MenuPopup("Album", {MenuItem("Album &Properties...", P::kAlbumProperties)})}});
        using S = CContactPresence;
        // These IDs come from CContactPresence and are handled by RunPresenceCommand, not
        // RunCommand. The entry that cancels a sign-in is added only when the menu is shown.
        RegisterMenuResource(
            {P::kPresenceMenu,
             {MenuPopup("Presence", {MenuItem("O&nline", S::kOnline), MenuItem("O&ffline", S::kOffline),
                                     MenuPopup("Chat &Status", {MenuItem("A&vailable", S::kAvailable),
                                                                MenuItem("&Away", S::kAway), MenuItem("&Busy", S::kBusy),
                                                                MenuItem("&Unavailable", S::kUnavailable)}),
                                     MenuItem("My &Profile... ", S::kMyProfile)})}});
        return true;
    }();
    (void)registered;
}

// Gives an empty string when there are no user settings.
std::string Setting(const char* name)
{
    std::string value;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetStdString(name, value);
    return value;
}

} // namespace

// The model starts without collections, so the handlers connected here always find one, even
// before Initialize replaces it. The drag callbacks answer with a copy action where the model
// accepts the dragged item and refuse it elsewhere.
CContactPane::CContactPane(const UiTheme& theme, QWidget* parent)
    : CTitledTreePane(theme, ContactPaneTable(), {kTitleId, kAddId, kMoreId, kTreeId}, IDS_CONTACTS_TITLE,
                      EV_UI_CONTACTS_ADD, EV_UI_CONTACTS_MORE, parent),
      m_model(std::make_unique<CContactTreeModel>(nullptr, nullptr, nullptr)),
      m_statusHeader(new CHeaderInfoCtrl(theme, this)),
      m_inboxHeader(new CHeaderInfoCtrl(theme, this)),
      m_dragDrop(Tree(), {[this](QTreeWidgetItem* row) { OnDragStart(row); },
                          [this](const QMimeData& mime, QTreeWidgetItem* row, Qt::KeyboardModifiers) {
                              return OnDragOver(mime, row) ? Qt::CopyAction : Qt::IgnoreAction;
                          },
                          [this](const QMimeData& mime, QTreeWidgetItem* row, Qt::DropAction) {
                              return OnDrop(mime, row);
                          }})
{
    RegisterContactMenus();
    CMenuXP::SetXPStyle(*this, true);
    SetDlgCtrlID(*m_statusHeader, kStatusHeaderId);
    SetDlgCtrlID(*m_inboxHeader, kInboxHeaderId);
    m_inboxHeader->SetTitle(IDS_INBOX_HEADER_TITLE);
    RefreshInboxHeader(0);
    RefreshStatusHeader();
    connect(m_inboxHeader, &CHeaderInfoCtrl::LinkClicked, this, [this] { OpenInbox(); });
    connect(m_statusHeader, &CHeaderInfoCtrl::LinkClicked, this, [this] { ShowPresenceMenu(); });

    // The position in kTreeIcons is the image number the model uses: an item with image 3 shows
    // icon 6102. Entries must therefore keep their places, the unused one included.
    for (const int icon : kTreeIcons)
        m_images.push_back(LoadMaskedPixmap(QStringLiteral(":/icons/%1.png").arg(icon)));
    CVadroTreeCtrl& tree = Tree();
    tree.SetImageList(&m_images);
    tree.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
        // Taking rows out of the tree moves Qt's current item. Without this test a rebuild would
        // overwrite m_selected and browse to an album nobody chose.
        if (m_rebuilding)
            return;
        // The selection is remembered by what the row stands for, not by pointer, since a rebuild
        // may delete the row and make another for the same thing.
        m_selected = row ? std::optional<RowKey>(KeyOf(row)) : std::nullopt;
        OnSelect(row);
    });
    // Back in the tree after the files' view showed something else: the
    // selected album is browsed again.
    connect(&tree, &CVadroTreeCtrl::FocusReceived, this, [this] {
        OnSelect(Tree().currentItem());
        // A click that brought the focus is told so while it is handled.
        m_focusBrowsed = true;
        // The zero delay clears the flag only after the mouse press being handled has passed
        // through eventFilter. There the flag keeps m_pressedSelected empty, so one click does not
        // browse the album twice.
        QTimer::singleShot(0, this, [this] { m_focusBrowsed = false; });
    });
    // A click on the album already selected browses it again: the files'
    // view may have given up on it (its owner went offline, or did not
    // answer).
    connect(&tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) {
        // Taking the value out makes each press count once. The keys are compared because the rows
        // may have been rebuilt between the press and the click.
        const std::optional<RowKey> pressed = std::exchange(m_pressedSelected, std::nullopt);
        if (pressed && row == Tree().currentItem() && KeyOf(row) == *pressed)
            OnSelect(row);
    });
    connect(&tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OnContextMenu(Tree().MenuItemAt(at)); });
    connect(&tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { OnDoubleClick(row); });
    connect(&tree, &CVadroTreeCtrl::DeletePressed, this, [this] { OnDeleteKey(); });
    connect(&tree, &CVadroTreeCtrl::IconButtonClicked, this, [this](QTreeWidgetItem* row) {
        if (const CT_ContactBaseInfo* const contact = m_model->ContactOf(ItemOf(row)))
            OpenChat(*contact);
    });
    connect(&tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) { OnExpanded(row); });
    // Collapses made by SyncRows itself already come from the model and are not reported back to
    // it.
    connect(&tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* row) {
        if (ContactTreeItem* const item = m_rebuilding ? nullptr : ItemOf(row))
            m_model->OnItemCollapsed(*item);
    });
    tree.setAcceptDrops(true);
    tree.viewport()->setAcceptDrops(true);
    // Mouse and drag events of an item view go to its viewport, so the filter and the tooltip are
    // attached there and not to the tree.
    tree.viewport()->installEventFilter(this);
    m_toolTip.Create(this, true);
    m_toolTip.SetNotifyParent(true);
    m_toolTip.SetDisplayHandler([this](QPoint& position, std::string& html) { OnToolTipDisplay(position, html); });
    // The tool is added without a text; OnToolTipDisplay supplies one for the row under the mouse
    // each time.
    m_toolTip.AddTool(tree.viewport(), std::string());
    SetupToolTip(m_toolTip);
    m_inboxNotice.Create(this, true);
    SetupToolTip(m_inboxNotice);
    m_inboxNotice.SetTipDelay(2, 15000);
    m_inboxNotice.SetHyperlinkCallback([this](const std::string&) { OpenInbox(); });
}

// Unsubscribes first, so that no further events are directed at a pane being taken down. A pane
// that was never initialised has no m_window to unsubscribe. The expansion of the offline root is
// saved only when there are settings and the model has that root.
CContactPane::~CContactPane()
{
    m_subscriptions.UnsubscribeAll();
    if (m_window)
        for (const NamedUiEvent* event : kPaneEvents)
            (void)event->UnsubscribeWindow(m_window);
    if (CLiveOption* const settings = GetUserSettings();
        settings && m_model->RootItem(CContactTreeModel::kNotOnline))
        settings->SetDWORD("OfflineExpanded", m_model->RootItem(CContactTreeModel::kNotOnline)->expanded ? 1U : 0U, false);
}

// Second stage of the construction, in a fixed order: the message target comes first because every
// subscription names it, then the reply event, the model, the subscriptions, and last the fill and
// the first rows.
void CContactPane::Initialize(CBaseCollection* contacts, CBaseCollection* remoteAlbums)
{
    m_window = std::make_shared<platform::QtMessageTarget>(this, [this](const platform::Message& message) {
        OnMessage(message);
    });
    RefCountImpl<CLiveEvent>* made = nullptr;
    RefCountImpl<CLiveEvent>::CreateInstance(&made);
    if (made) {
        made->SetName("CContactPane::m_pEvResult");
        m_result = RefPtr<CLiveEvent>::Adopt(made);
        (void)m_result->SubscribeWindow(m_window, kReplyMessage);
    }
    // Called by the model when it wants a contact's album list. The answer comes back through
    // m_result as kReplyMessage and ends in OnAlbumReply.
    m_model = std::make_unique<CContactTreeModel>(contacts, remoteAlbums, [this](const std::string& userGuid) {
        (void)SendAlbumListRequest(userGuid, m_result.get());
    });
    for (const NamedUiEvent* event : kPaneEvents)
        (void)event->SubscribeWindow(m_window);
    // Before the fill: what changes meanwhile comes as events, and a contact
    // added twice is shown once.
    m_subscriptions.Subscribe(m_window, contacts, kContactsMessage);
    m_subscriptions.Subscribe(m_window, remoteAlbums, kRemoteAlbumsMessage);
    // Set before Fill so that the first album lists already follow the option.
    m_model->SetShowAdult(!IsAdultContentHidden());
    m_model->Fill();
    // Expanded is the starting value, which also holds when there are no user settings.
    std::uint32_t offlineExpanded = 1;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetDWORD("OfflineExpanded", offlineExpanded);
    // Goes between Fill and Rebuild: the item is written here, and the rows take their expansion
    // from the items.
    m_model->RootItem(CContactTreeModel::kNotOnline)->expanded = offlineExpanded != 0;
    RefreshStatusHeader();
    Rebuild();
}

// Handles the reply and the named events first and treats what is left as a collection change. A
// branch that changes the model ends in Rebuild before returning, because rows hold addresses of
// items that the change may have removed.
void CContactPane::OnMessage(const platform::Message& message)
{
    // Read afresh for every change: the options may have switched it since,
    // and the album lists they rebuild then follow the new choice.
    m_model->SetShowAdult(!IsAdultContentHidden());
    if (message.id == kReplyMessage && m_result) {
        if (ArgList* const args = m_result->PopArgsForWindow(m_window, kReplyMessage)) {
            OnAlbumReply(*args);
            // The popped arguments belong to this method from here on and are released once the
            // reply has been handled.
            args->Release();
        }
        return;
    }
    if (const auto changed = EV_CONTACT_ALBUM_TREE_CHANGE.Pop(message)) {
        m_model->RebuildContactAlbums(std::get<0>(*changed));
        Rebuild();
        return;
    }
    // Only the arrival of these two counts; RefreshStatusHeader reads the current status for
    // itself.
    if (message.id == EV_NS_STATUS_CHANGE.Message() || message.id == EV_MY_PEERIDENTITY_CHANGE.Message()) {
        RefreshStatusHeader();
        return;
    }
    if (message.id == EV_UI_NEWINBOXITEM.Message()) {
        OnNewInboxItem();
        return;
    }
    if (message.id == EV_UI_ENTER_IDLE.Message()) {
        CContactPresence::OnEnterIdle();
        return;
    }
    if (message.id == EV_UI_EXIT_IDLE.Message()) {
        CContactPresence::OnExitIdle();
        return;
    }
    // Null for a message that belongs to neither collection, which is then ignored.
    ArgList* const args = m_subscriptions.Pop(message.id);
    if (!args)
        return;
    const CollectionChangeArgs change(*args);
    if (message.id == kContactsMessage)
        m_model->OnContactsChanged(change);
    else
        m_model->OnRemoteAlbumsChanged(change);
    // Released only after the model has used the change that was read from these arguments.
    args->Release();
    Rebuild();
}

void CContactPane::OnAlbumReply(ArgList& args)
{
    // The reply handler stores the albums and fires CONTACT_ALBUM_TREE_CHANGE.
    if (CClientResponseHandler* const handler = GetClientResponseHandler())
        handler->ProcessReply(args);
    // The second argument names the member who answered. With fewer than two arguments, or a null
    // in that place, the handler has still seen the reply, but the model is not told of an answer.
    const char* const peer = args.size() > 1 ? args.Get<const char*>(1) : nullptr;
    if (!peer)
        return;
    m_model->OnAlbumReply(peer);
    Rebuild();
}

// Brings all rows in line with the model, then looks for the remembered selection. When its row is
// not found, m_selected is kept, so the row is selected again by a later rebuild that brings it
// back.
void CContactPane::Rebuild()
{
    CVadroTreeCtrl& tree = Tree();
    // Stays set until the selection is restored as well, so that reselecting an album row does not
    // browse to it or mark it viewed again.
    m_rebuilding = true;
    SyncRows(tree.invisibleRootItem(), m_model->Roots());
    // The selected row by what it named: its row may have been made anew.
    if (m_selected && KeyOf(tree.currentItem()) != *m_selected)
        if (QTreeWidgetItem* const again =
                FindTreeRow(tree, [this](const QTreeWidgetItem* row) { return KeyOf(row) == *m_selected; }))
            tree.setCurrentItem(again);
    m_rebuilding = false;
}

// Names a row by its content, so the key outlives both row and item. The group GUID is part of it:
// two rows equal in kind and ID but in different groups stay apart. No item gives the default key.
CContactPane::RowKey CContactPane::KeyOf(const QTreeWidgetItem* row)
{
    const ContactTreeItem* const item = ItemOf(row);
    if (!item)
        return {};
    // Roots and placeholders are told apart by their texts.
    const bool byText = item->kind == Kind::Root || item->kind == Kind::Placeholder;
    return {item->kind, item->id, item->groupGuid, byText ? item->text : std::string()};
}

// Matches the rows below one parent with the items by serial, then does the same for each row's
// children. For example, rows 4, 7, 9 against items 4, 9, 12 keep the rows of 4 and 9, delete that
// of 7 and make a new one for 12. Serials must be unique among siblings, since the map holds one
// row for each.
void CContactPane::SyncRows(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<ContactTreeItem>>& items)
{
    bool same = parent->childCount() == static_cast<int>(items.size());
    for (int i = 0; same && i < parent->childCount(); ++i)
        same = SerialOf(parent->child(i)) == items[static_cast<std::size_t>(i)]->serial;
    if (!same) {
        // Rows of items still there move to their new places; a presence
        // change then costs the rows that changed, not the whole tree.
        std::unordered_map<int, QTreeWidgetItem*> kept;
        // takeChildren only detaches the rows. Until addChildren puts them back, this method has
        // to keep or delete each of them.
        for (QTreeWidgetItem* const row : parent->takeChildren())
            kept.emplace(SerialOf(row), row);
        QList<QTreeWidgetItem*> rows;
        rows.reserve(static_cast<qsizetype>(items.size()));
        for (const auto& item : items) {
            const auto found = kept.find(item->serial);
            if (found == kept.end()) {
                rows.push_back(new QTreeWidgetItem());
                continue;
            }
            rows.push_back(found->second);
            kept.erase(found);
        }
        // What is left has no item any more; deleting a row also deletes the rows below it.
        for (const auto& [serial, row] : kept)
            delete row;
        parent->addChildren(rows);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        QTreeWidgetItem* const row = parent->child(static_cast<int>(i));
        // A new row gets its serial and item address here, before anything below it is
        // synchronised.
        ShowItem(row, *items[i]);
        SyncRows(row, items[i]->children);
        // A row that was taken out and put back loses its expansion in the view, so it is set
        // again from the item, once the children are in place.
        if (row->isExpanded() != items[i]->expanded)
            row->setExpanded(items[i]->expanded);
    }
}

// Compares text, weight, image and flags with what the row already shows and writes only
// differences, which keeps a rebuild without changes cheap.
void CContactPane::ShowItem(QTreeWidgetItem* row, const ContactTreeItem& item)
{
    CVadroTreeCtrl& tree = Tree();
    // The address is written only along with a new serial. This relies on an item keeping its
    // serial and its address for as long as it exists.
    if (SerialOf(row) != item.serial) {
        row->setData(0, kSerialRole, item.serial);
        row->setData(0, Qt::UserRole, item.id);
        row->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(&item)));
    }
    const QString text = QString::fromStdString(item.text);
    if (row->text(0) != text)
        row->setText(0, text);
    if (row->font(0).bold() != item.bold) {
        QFont font = row->font(0);
        font.setBold(item.bold);
        row->setFont(0, font);
    }
    if (item.image >= 0 && row->data(0, kImageCopyRole).toInt() != item.image) {
        row->setData(0, kImageCopyRole, item.image);
        tree.SetItemImage(row, item.image);
    }
    tree.SetItemOverlay(row, item.overlay);
    if (tree.GetItemFlags(row) != item.flags)
        tree.SetItemFlags(row, item.flags, ~item.flags);
}

// Zero stands for no row or a row not yet filled, so no item may have 0 as its serial: ShowItem
// would take the new row for one already filled.
int CContactPane::SerialOf(const QTreeWidgetItem* row)
{
    return row ? row->data(0, kSerialRole).toInt() : 0;
}

// The address is returned unchecked. After a change to the model, rows must be synchronised before
// this is called on them, or it may give an item that is gone. A null or unfilled row gives null.
ContactTreeItem* CContactPane::ItemOf(const QTreeWidgetItem* row)
{
    return row ? reinterpret_cast<ContactTreeItem*>(row->data(0, kItemRole).value<quintptr>()) : nullptr;
}

// Searches the tree by item address; null when there is no item or it has no row.
QTreeWidgetItem* CContactPane::RowOf(const ContactTreeItem* item) const
{
    if (!item)
        return nullptr;
    return FindTreeRow(Tree(), [item](const QTreeWidgetItem* row) { return ItemOf(row) == item; });
}

void CContactPane::OnExpanded(QTreeWidgetItem* row)
{
    ContactTreeItem* const item = m_rebuilding ? nullptr : ItemOf(row);
    // The model returns true only when opening the item changed its children; otherwise the rows
    // are right as they are.
    if (!item || !m_model->OnItemExpanded(*item))
        return;
    // Only this row's children changed (its placeholder): they are made
    // again at once, as rows of a tree filled on opening are.
    m_rebuilding = true;
    SyncRows(row, item->children);
    m_rebuilding = false;
}

void CContactPane::RefreshGroups()
{
    m_model->RefreshGroups();
    Rebuild();
}

void CContactPane::ExpandContactItem(const std::string& userGuid)
{
    // Expanding a collapsed row runs OnExpanded at once through the tree's signal, so a first
    // expansion has already gone to the model when RequestAlbums is reached.
    if (QTreeWidgetItem* const row = RowOf(m_model->FindContactItem(userGuid)))
        row->setExpanded(true);
    // Only a row's first expansion asks for its albums: a member without a
    // row, or one whose row was opened before, is asked here, so that a
    // browse to one of his albums finds it once the answer is stored.
    if (m_model->RequestAlbums(userGuid))
        Rebuild();
}

// The item in memory is marked first, so the row's image changes right away while the database
// follows later. Only this one image is set, without a rebuild.
void CContactPane::MarkAlbumViewed(CT_AlbumInfo& album)
{
    m_model->MarkAlbumViewed(album);
    // The row is written from a copy: the collection's record may change or
    // go before the database thread comes to it. Nobody waits for it.
    auto stored = std::make_shared<CT_AlbumInfo>();
    (void)album.CopyTo(*stored);
    (void)DB_CallThen(
        [stored](CLiveDB& database) {
            // The captured shared pointer keeps the copy alive until the command has run.
            CUpdateAlbumInfoCmd update(stored.get());
            return update.Execute(database);
        },
        [](const std::function<void()>&) { return true; }, [](int) {});
    if (const ContactTreeItem* const item = m_model->FindAlbumItem(album.AlbumGUID.GetValue()))
        if (QTreeWidgetItem* const row = RowOf(item))
            Tree().SetItemImage(row, item->image);
}

// Gives the album last selected, looked up by GUID on each call, because its record may have left
// the model meanwhile. Selecting a contact or group afterwards does not clear it, as OnSelect
// stores a GUID only for album rows.
const CT_AlbumInfo* CContactPane::GetSelectedRemoteAlbum() const
{
    if (!m_selectedAlbum)
        return nullptr;
    const ContactTreeItem* const item = m_model->FindAlbumItem(*m_selectedAlbum);
    return m_model->AlbumOf(item);
}

// An album row is browsed to, shown in the header and marked viewed. Other rows, and a null one,
// only release the decoded pictures.
void CContactPane::OnSelect(QTreeWidgetItem* row)
{
    if (CT_AlbumInfo* const album = m_model->AlbumOf(ItemOf(row))) {
        EV_CP_BROWSE_TO_ALBUM.Fire(album->AlbumGUID.GetValue(), album->AlbumUserGUID.GetValue());
        if (m_actions.showAlbumInHeader)
            m_actions.showAlbumInHeader(*album);
        MarkAlbumViewed(*album);
        m_selectedAlbum = album->AlbumGUID.GetValue();
    }
    // The decoded pictures of what was shown before; their bytes stay cached.
    if (auto* const cache = dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache()))
        cache->ReleaseImages();
}

// With 3 unread the link shows the count and icon 6106; with 0 or fewer it shows the text for none
// and icon 14127. A count text that cannot be loaded is treated like no unread items, so text and
// icon agree.
void CContactPane::RefreshInboxHeader(int unread)
{
    std::string text;
    const bool any = unread > 0 && LoadFormatString(text, IDS_INBOX_UNREAD_COUNT, static_cast<unsigned>(unread));
    if (!any)
        text = LoadStringResource(IDS_INBOX_NONE_UNREAD).value_or(std::string());
    m_inboxHeader->SetLinkText(text);
    m_inboxHeader->SetIcon(LoadMaskedPixmap(any ? QStringLiteral(":/icons/6106.png") : QStringLiteral(":/icons/14127.png")));
}

// Serves both the header's link and the link in the notice, hence the notice is hidden first.
void CContactPane::OpenInbox()
{
    m_inboxNotice.HideTip();
    if (m_openInbox)
        m_openInbox(this);
}

void CContactPane::OnNewInboxItem()
{
    constexpr int kInboxBalloon = 1000;
    constexpr int kEnvelopeIcon = 6106;
    // With the main frame in front the notice appears in the window, otherwise as a balloon in the
    // tray. Without the callback the program counts as being in the background.
    if (m_actions.isMainFrameForeground && m_actions.isMainFrameForeground()) {
        m_inboxNotice.ShowTipAt(QPoint(0, 0), IDS_INBOX_NEW_ITEM_TIP, kEnvelopeIcon, 32, 32);
        return;
    }
    if (m_actions.showTrayBalloon)
        m_actions.showTrayBalloon(kInboxBalloon, LoadStringResource(IDS_INBOX_BALLOON_TITLE).value_or(std::string()),
                                  LoadStringResource(IDS_INBOX_BALLOON_TEXT).value_or(std::string()));
}

// Takes no values from its callers: status and user name are read afresh on each call, so an event
// handler only has to call it.
void CContactPane::RefreshStatusHeader()
{
    std::string status;
    GetOnlineStatus(status);
    m_statusHeader->SetTitle(Setting("Username"));
    m_statusHeader->SetLinkText(CContactPresence::StatusTextId(status));
    m_statusHeader->SetIcon(
        LoadMaskedPixmap(QStringLiteral(":/icons/%1.png").arg(CContactPresence::StatusIconId(status))));
}

void CContactPane::OnContextMenu(QTreeWidgetItem* row)
{
    // A click beside the rows passes null, for which the model may still name a menu; 0 means none
    // is shown.
    const int menuId = m_model->MenuFor(ItemOf(row));
    if (menuId == 0)
        return;
    CContextMenu menu(this, menuId, QPoint(-1, -1));
    // The command works on the row that was clicked, which need not be the selected one. Zero
    // means the menu was closed without a choice.
    if (const int command = menu.Track())
        RunCommand(command, row);
}

// Works out once what the row stands for; each command then checks that it has the kind it needs,
// so a command on the wrong row does nothing.
void CContactPane::RunCommand(int command, QTreeWidgetItem* row)
{
    ContactTreeItem* const item = ItemOf(row);
    CT_ContactBaseInfo* const contact = m_model->ContactOf(item);
    const bool group = item && item->kind == Kind::Group;
    switch (command) {
    case kChat:
        if (contact)
            OpenChat(*contact);
        break;
    case kDelete:
        if (contact)
            DeleteContact(*contact);
        break;
    case kAddToContactList:
        if (contact)
            AddToContactList(*contact);
        break;
    case kViewProfile:
        if (contact && !contact->UserGUID.GetValue().empty() && m_actions.viewProfile)
            m_actions.viewProfile(this, contact->UserGUID.GetValue(), contact->Username.GetValue(),
                                  contact->Alias.GetValue());
        break;
    case kPrivateAccess:
        // One callback serves both kinds: a contact passes its user GUID and false, a group its
        // group GUID and true.
        if (m_actions.privateAccess && (contact || group))
            m_actions.privateAccess(this, contact ? contact->UserGUID.GetValue() : item->groupGuid, group);
        break;
    case kFindAndAdd:
        FindAndAdd();
        break;
    case kManageGroups:
        // The empty GUID opens the group manager without naming a group, whereas a double click on
        // a group passes that group's GUID.
        if (m_actions.manageGroups && IsSignedIn())
            m_actions.manageGroups(this, std::string());
        break;
    case kDeleteGroup:
        if (group)
            DeleteGroup(*item);
        break;
    case kAlbumProperties:
        if (const CT_AlbumInfo* const album = m_model->AlbumOf(item); album && m_actions.albumProperties)
            m_actions.albumProperties(this, *album);
        break;
    default:
        break;
    }
}

void CContactPane::OpenChat(const CT_ContactBaseInfo& contact)
{
    // At most the first 32 characters are used; a shorter value stays whole. The same cut is made
    // for the key of a dragged contact.
    const std::string guid = contact.UserGUID.GetValue().substr(0, 32);
    // An ignored contact is refused before the user's own chat status is looked at, so only one
    // notice appears when both apply.
    if (DB_IsBlockedContactCached(guid) != 0) {
        (void)AskPrompt({IDS_CONTACT_IGNORED_NO_CHAT, {}, {}, PromptKind::Notice});
        return;
    }
    if (IsChatUnavailable()) {
        (void)AskPrompt({IDS_CHAT_SELF_UNAVAILABLE, {}, {}, PromptKind::Notice});
        return;
    }
    if (m_actions.openChat)
        m_actions.openChat(guid);
}

void CContactPane::DeleteContact(CT_ContactBaseInfo& contact)
{
    // The tree is not touched here; its rows follow when a change of the contacts collection
    // reaches OnMessage.
    if (ConfirmContactDelete(&contact))
        (void)RemoveContact(&contact);
}

void CContactPane::AddToContactList(CT_ContactBaseInfo& contact)
{
    // The record is changed first, then stored, and the change is announced last, so whoever
    // reacts to the notice can read the new value.
    contact.ThemToMeTypeFlag.SetValue("0003");
    (void)DB_UpdateContactInfoNow(&contact);
    NotifyContactChanged(contact.UserGUID.GetValue());
}

void CContactPane::DeleteGroup(const ContactTreeItem& group)
{
    // The record is put together from the tree item, with the GUID to find the group and the name
    // for the confirmation.
    CT_DistributionGroupList record;
    record.GroupGUID.SetValue(group.groupGuid);
    record.GroupName.SetValue(group.text);
    if (!ConfirmGroupDelete(&record))
        return;
    (void)DB_DeleteGroup(&record);
    // Groups are not among the subscribed collections, so they are read again here. The item
    // passed in may be gone afterwards and must not be used any more.
    RefreshGroups();
}

void CContactPane::FindAndAdd()
{
    if (m_actions.isSigningIn && m_actions.isSigningIn()) {
        (void)AskPrompt({IDS_WAIT_UNTIL_SIGNED_IN, {}, {}, PromptKind::Notice});
        return;
    }
    if (m_actions.findAndAdd && IsSignedIn())
        m_actions.findAndAdd(this);
}

bool CContactPane::IsSignedIn()
{
    // Without the callback the user counts as signed in.
    return !m_actions.checkSignedIn || m_actions.checkSignedIn(this);
}

void CContactPane::OnDoubleClick(QTreeWidgetItem* row)
{
    const ContactTreeItem* const item = ItemOf(row);
    if (item && item->kind == Kind::Group && m_actions.manageGroups)
        m_actions.manageGroups(this, item->groupGuid);
}

void CContactPane::OnDeleteKey()
{
    ContactTreeItem* const item = ItemOf(Tree().currentItem());
    // Placeholders cannot be deleted, and roots and albums fall through to the last return below.
    // Only a group or contact gets as far as the confirmation.
    if (!item || item->kind == Kind::Placeholder)
        return;
    if (item->kind == Kind::Group)
        DeleteGroup(*item);
    else if (CT_ContactBaseInfo* const contact = m_model->ContactOf(item))
        DeleteContact(*contact);
    else
        return;
    // The confirmation may have taken the focus; it is given back so that the next key goes to the
    // tree. The item is not used here, since it may have been deleted.
    Tree().setFocus();
}

void CContactPane::ShowPresenceMenu()
{
    using S = CContactPresence;
    const bool signingIn = m_actions.isSigningIn && m_actions.isSigningIn();
    std::string status;
    GetOnlineStatus(status);
    const S::MenuState state = S::GetMenuState(IsOnline(), signingIn, status);
    // Below the status link, where it was last drawn; below the header before
    // its first paint.
    const QRect link = m_statusHeader->GetLinkRect();
    // The link's rectangle is in screen coordinates. A link at 100, 200 with a height of 16 puts
    // the menu at 100, 216; QRect's bottom() would give 215.
    const QPoint below = link.isEmpty() ? m_statusHeader->mapToGlobal(QPoint(0, m_statusHeader->height()))
                                        : QPoint(link.left(), link.top() + link.height());
    CContextMenu menu(this, kPresenceMenu, below);
    menu.CheckItem(S::kOnline, state.onlineChecked);
    menu.EnableItem(S::kOnline, state.onlineEnabled);
    menu.CheckItem(S::kOffline, state.offlineChecked);
    menu.EnableItem(S::kOffline, state.offlineEnabled);
    for (const int command : {S::kAvailable, S::kAway, S::kBusy, S::kUnavailable}) {
        menu.EnableItem(command, state.chatStatusEnabled);
        // At most one of the four gets a check mark, and none when the state names no chat status.
        menu.CheckItem(command, command == state.checkedChatStatus);
    }
    if (state.cancelSignIn) {
        (void)menu.Popup()->addSeparator();
        // Added by hand because it is offered only while a sign-in can be cancelled. Its data
        // carries the command ID, which RunPresenceCommand handles.
        QAction* const cancel = menu.Popup()->addAction(
            QString::fromStdString(LoadStringResource(IDS_CANCEL_SIGN_IN).value_or(std::string())));
        cancel->setData(S::kCancelSignIn);
    }
    RunPresenceCommand(menu.Track());
}

void CContactPane::RunPresenceCommand(int command)
{
    using S = CContactPresence;
    switch (command) {
    case S::kCancelSignIn:
        if (m_actions.cancelSignIn)
            m_actions.cancelSignIn();
        break;
    case S::kMyProfile:
        if (m_actions.showProfileOptions)
            m_actions.showProfileOptions();
        break;
    case S::kOffline:
        EV_UI_GO_OFFLINE.Fire();
        break;
    case S::kOnline:
        EV_UI_GO_ONLINE.Fire(true);
        break;
    default:
        // The chat statuses arrive here, and so does a menu closed without a choice. A command
        // that has no status gives an empty string and changes nothing.
        if (const std::string status = S::StatusOfCommand(command); !status.empty())
            SetOnlineStatus(status, false);
        break;
    }
}

// Expects a point in the viewport's coordinates. Contacts are described from their record, albums
// only when the lookups were supplied; anything else gives an empty text.
std::string CContactPane::ToolTipTextAt(const QPoint& point) const
{
    const ContactTreeItem* const item = ItemOf(Tree().itemAt(point));
    if (const CT_ContactBaseInfo* const contact = m_model->ContactOf(item))
        return GetContactToolTipText({contact->Username.GetValue(), contact->Alias.GetValue(),
                                      contact->LocalAlias.GetValue(), contact->StatusFlag.GetValue(), 0, 0});
    if (const CT_AlbumInfo* const album = m_model->AlbumOf(item); album && m_actions.toolTipLookups)
        return GetAlbumToolTipText({album->AlbumUserGUID.GetValue(), album->AlbumTypeFlag.GetValue(),
                                    album->AlbumRatingFlag.GetValue(), album->AlbumName.GetValue(),
                                    album->AlbumDescription.GetValue(), false},
                                   *m_actions.toolTipLookups);
    return {};
}

void CContactPane::OnToolTipDisplay(QPoint& position, std::string& html) const
{
    // Worked out before the tip is moved: with the mouse at 300, 200 the tip goes to 295, 195, but
    // the row looked up is still the one at 300, 200.
    const QPoint hovered = Tree().viewport()->mapFromGlobal(position);
    html.clear();
    position -= QPoint(5, 5);
    // While the main frame is not in front the text stays empty.
    if (m_actions.isMainFrameForeground && m_actions.isMainFrameForeground())
        html = ToolTipTextAt(hovered);
}

// Reads the dragged collection and lets the model choose the item that takes it, which need not be
// the one under the mouse. Null means no drop: unreadable data, no keys, or a refusal by the
// model. The kind is returned only to callers that ask for it.
ContactTreeItem* CContactPane::DropTargetOf(const QMimeData& mime, QTreeWidgetItem* row, int* kind) const
{
    const auto dragged = CVadroDragDropCollection::LoadFromDataObject(mime);
    if (!dragged || dragged->itemKeys.empty())
        return nullptr;
    if (kind)
        *kind = dragged->kind;
    return m_model->DropTarget(dragged->kind, ItemOf(row));
}

QRect CContactPane::BackgroundExtent() const
{
    // The main pane's gradient goes on under the pane, as under the album pane.
    const auto* const main = FindPaneHost<const IMainPaneHost>(*this);
    // A pane outside a main pane falls back to its own extent.
    return main ? main->GetBackgroundRect() : CTitledTreePane::BackgroundExtent();
}

void CContactPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The area united from status header and tree also covers the inbox header laid out between
    // them.
    PaintBackground(painter, *this, m_statusHeader->geometry().united(Tree().geometry()));
}

bool CContactPane::OnDragOver(const QMimeData& mime, QTreeWidgetItem* row)
{
    ContactTreeItem* const target = DropTargetOf(mime, row, nullptr);
    // With no target this passes null, which clears the highlight left by the row before.
    Tree().SetDropHighlight(RowOf(target));
    return target != nullptr;
}

bool CContactPane::OnDrop(const QMimeData& mime, QTreeWidgetItem* row)
{
    int kind = 0;
    // Worked out again from the dropped data instead of being remembered from the last drag-over,
    // so both steps apply the same test.
    ContactTreeItem* const target = DropTargetOf(mime, row, &kind);
    // Cleared before the target is tested, so that a refused drop leaves no highlight behind.
    Tree().SetDropHighlight(nullptr);
    if (!target)
        return false;
    // The target found above proves that the collection can be read and has a key, so neither is
    // tested again. Only the first key is used.
    const std::string key = CVadroDragDropCollection::LoadFromDataObject(mime)->itemKeys.front();
    if (kind == CVadroDragDropCollection::kAlbum) {
        ShareRecipient recipient;
        // A target that is not a contact is taken as a group and named by its group GUID and its
        // text in the tree.
        if (const CT_ContactBaseInfo* const contact = m_model->ContactOf(target)) {
            recipient = {ShareRecipientKind::Contact, contact->UserGUID.GetValue(), std::string(),
                         GetContactDisplayName(contact->UserGUID.GetValue())};
        } else {
            recipient = {ShareRecipientKind::Group, target->groupGuid, std::string(), target->text};
        }
        if (m_actions.quickShare)
            m_actions.quickShare(this, key, recipient);
        return true;
    }
    // A contact on a group: one membership, however often it is dropped.
    const std::string groupGuid = target->groupGuid;
    // One command: the check and the row, run in place on the database thread.
    (void)DB_Call([&key, &groupGuid](CLiveDB& database) {
        CT_GroupToContainedContacts member;
        CSimpleSelect2Cmd find(&member, &member.GroupGUID, groupGuid, &member.UserGUID, key);
        // The row counts as found only when both GUIDs read back are those asked for; the
        // membership then exists and nothing is added. Key and group GUID are captured by
        // reference, which works because the call finishes before this method goes on.
        if (find.Execute(database) != 0 && member.GroupGUID.GetValue() == groupGuid &&
            member.UserGUID.GetValue() == key)
            return 0;
        CT_ContactBaseInfo contact;
        contact.UserGUID.SetValue(key);
        CT_DistributionGroupList group;
        group.GroupGUID.SetValue(groupGuid);
        CAddGroupContactCmd add(&contact, &group);
        return add.Execute(database);
    });
    return true;
}

void CContactPane::OnDragStart(QTreeWidgetItem* row)
{
    const CT_ContactBaseInfo* const contact = m_model->ContactOf(ItemOf(row));
    // Only contacts can be dragged from this tree; for other rows no drag starts.
    if (!contact)
        return;
    CVadroDragDropCollection collection;
    collection.kind = CVadroDragDropCollection::kContact;
    collection.source = CVadroDragDropCollection::kContactPane;
    collection.itemKeys = {contact->UserGUID.GetValue().substr(0, 32)};
    auto mime = std::make_unique<QMimeData>();
    CacheCollection(*mime, collection, {});
    // The drag takes over ownership of the data.
    CTreeDragDrop::RunDrag(*this, std::move(mime));
}

bool CContactPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Tree().viewport())
        return CTitledTreePane::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto& press = static_cast<const QMouseEvent&>(*event);
        const QTreeWidgetItem* const row = Tree().itemAt(press.position().toPoint());
        // The filter sees the press before the tree does, so the current row is still the one from
        // before the click. A press on another row therefore clears the key, and that click
        // browses only through the change of selection.
        const bool again = press.button() == Qt::LeftButton && row != nullptr && row == Tree().currentItem() &&
                           !m_focusBrowsed;
        m_pressedSelected = again ? std::optional<RowKey>(KeyOf(row)) : std::nullopt;
    }
    // The drag and drop helper sees every viewport event, presses included, and decides whether it
    // goes on to the tree.
    return m_dragDrop.OnViewportEvent(event);
}
