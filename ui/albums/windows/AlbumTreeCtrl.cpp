/*
 * Shows the albums held by a window-free model as tree rows and translates between the two. Each
 * fill or change goes to the model first and then through Rebuild, which throws away all rows and
 * makes new ones. A row carries its model item's id, used for lookups and to restore the
 * selection, and the item's address, used to record whether it is open. Since a rebuild deletes
 * the rows, a row pointer must not be kept across a fill, AddAlbum or RemoveAlbum.
 */
#include "ui/albums/windows/AlbumTreeCtrl.h"

#include "ui/controls/DrawingHelpers.h"

#include <QFont>
#include <QTreeWidgetItemIterator>

namespace {

// The model item a row shows; valid until the model changes, which rebuilds
// the rows.
constexpr int kModelItemRole = Qt::UserRole + 1;
constexpr int kTreeIconSize = 16;
// Top-level album, sub-album, adult top-level album, sub-album of an adult one.
constexpr int kTreeAlbumIcons[] = {6102, 14223, 14187, 14224};

} // namespace

CAlbumTreeCtrl::CAlbumTreeCtrl(const UiTheme& theme, QWidget* parent) : CVadroTreeCtrl(theme, parent)
{
    // The order matters: a model item's image is an index into this list.
    for (const int icon : kTreeAlbumIcons)
        m_images.push_back(LoadIconSized(icon, kTreeIconSize).pixmap(kTreeIconSize, kTreeIconSize));
    SetImageList(&m_images);
    // The model remembers what the member opened, so that a rebuild keeps it.
    connect(this, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* row) {
        // Opening a row in AddRows also lands here, but only writes the value the item already
        // has.
        if (AlbumTreeItem* item = ModelItem(row))
            item->expanded = true;
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* row) {
        if (AlbumTreeItem* item = ModelItem(row))
            item->expanded = false;
    });
}

// The model must change before the rebuild. In between, the old rows still name items that may be
// gone, so nothing may call ModelItem there. The other fills work alike.
int CAlbumTreeCtrl::ShowGroupAlbums(int groupFlags, const std::string& groupGuid)
{
    m_model.ShowGroupAlbums(groupFlags, groupGuid);
    Rebuild();
    return 1;
}

int CAlbumTreeCtrl::ShowContactAlbums(int groupFlags, const std::string& contactGuid, ContactAccessMode mode)
{
    m_model.ShowContactAlbums(groupFlags, contactGuid, mode);
    Rebuild();
    return 1;
}

int CAlbumTreeCtrl::ShowAlbumList(int groupFlags, const std::vector<std::string>& albumGuids)
{
    m_model.ShowAlbumList(groupFlags, albumGuids);
    Rebuild();
    return 1;
}

int CAlbumTreeCtrl::ShowOwnAlbums(int groupFlags)
{
    m_model.ShowOwnAlbums(groupFlags);
    Rebuild();
    return 1;
}

// Each call overwrites the same member, so a caller that compares two states has to copy the
// first.
const AlbumNode& CAlbumTreeCtrl::GetPrivateSnapshot()
{
    m_privateSnapshot = m_model.BuildNodeFromItem(m_model.PrivateGroup());
    return m_privateSnapshot;
}

void CAlbumTreeCtrl::AddAlbum(const std::string& albumGuid)
{
    m_model.AddAlbum(albumGuid);
    Rebuild();
}

void CAlbumTreeCtrl::RemoveAlbum(const std::string& albumGuid)
{
    m_model.RemoveAlbum(albumGuid);
    Rebuild();
}

int CAlbumTreeCtrl::SelectAlbum(const std::string& albumGuid)
{
    QTreeWidgetItem* const row = FindAlbumItem(albumGuid);
    if (!row)
        return 0;
    setCurrentItem(row);
    setFocus();
    return 1;
}

// Opening the row also sets the item's expanded flag through the signal, so the album stays open
// after the next rebuild.
void CAlbumTreeCtrl::ExpandAlbum(const std::string& albumGuid)
{
    if (QTreeWidgetItem* const row = FindAlbumItem(albumGuid)) {
        row->setExpanded(true);
        scrollToItem(row);
    }
}

std::string CAlbumTreeCtrl::GetSelectedAlbumGuid() const
{
    return GetItemAlbumGuid(currentItem());
}

bool CAlbumTreeCtrl::IsTopLevelAlbumSelected() const
{
    return m_model.IsTopLevelAlbumItem(ItemId(currentItem()));
}

std::string CAlbumTreeCtrl::GetItemAlbumGuid(const QTreeWidgetItem* item) const
{
    return m_model.GetItemAlbumGuid(ItemId(item));
}

QTreeWidgetItem* CAlbumTreeCtrl::FindAlbumItem(const std::string& albumGuid) const
{
    const AlbumTreeItem* const item = m_model.FindAlbumItem(albumGuid);
    return item ? RowOfId(item->id) : nullptr;
}

void CAlbumTreeCtrl::Rebuild()
{
    // Read as a number, not through ModelItem, because the model has already changed and the row's
    // address may be stale.
    const int selected = ItemId(currentItem());
    clear();
    AddRows(nullptr, m_model.Roots());
    // Only an album is selected again; a group or an album no longer shown leaves the selection
    // unset.
    if (QTreeWidgetItem* const row = RowOfId(selected); row && selected >= CAlbumTreeModel::kFirstAlbumId)
        setCurrentItem(row);
}

void CAlbumTreeCtrl::AddRows(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<AlbumTreeItem>>& items)
{
    for (const auto& item : items) {
        QTreeWidgetItem* const row = MakeRow(*this, parent, *item);
        row->setData(0, Qt::UserRole, item->id);
        AddRows(row, item->children);
        // The view keeps the open state, so this works only on a row already in the tree, which
        // MakeRow sees to.
        row->setExpanded(item->expanded);
    }
}

// Sets the address but not the id, which AddRows adds; for a row made by this alone ItemId answers
// 0.
QTreeWidgetItem* CAlbumTreeCtrl::MakeRow(CVadroTreeCtrl& tree, QTreeWidgetItem* parent, const AlbumTreeItem& item)
{
    // Owned by the tree (or the parent row), which deletes its rows.
    auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
    row->setText(0, QString::fromStdString(item.text));
    row->setData(0, kModelItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(&item)));
    if (item.bold) {
        QFont bold = row->font(0);
        bold.setBold(true);
        row->setFont(0, bold);
    }
    // A negative image means none.
    if (item.image >= 0)
        tree.SetItemImage(row, item.image);
    if (item.dimmed)
        tree.SetItemFlags(row, kFlagDimmed, 0);
    return row;
}

AlbumTreeItem* CAlbumTreeCtrl::ModelItem(const QTreeWidgetItem* row)
{
    return row ? reinterpret_cast<AlbumTreeItem*>(row->data(0, kModelItemRole).value<quintptr>()) : nullptr;
}

int CAlbumTreeCtrl::ItemId(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

QTreeWidgetItem* CAlbumTreeCtrl::RowOfId(int id) const
{
    // Null rows count as id 0, and groups lie below the first album id, so neither may match.
    if (id < CAlbumTreeModel::kFirstAlbumId)
        return nullptr;
    // Walks all rows, also those under closed parents; the iterator wants a non-const tree, but
    // nothing is changed.
    for (QTreeWidgetItemIterator row(const_cast<CAlbumTreeCtrl*>(this)); *row; ++row)
        if (ItemId(*row) == id)
            return *row;
    return nullptr;
}
