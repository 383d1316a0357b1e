/*
 * Builds the rows of an album tree below up to three groups and keeps a map from row id to album
 * guid and row. Each Show method starts over with Reset, inserts its albums and ends with
 * EnsurePlaceholders. GroupForKind picks the group, InsertNode walks an album's subtree, and
 * InsertAlbumItem makes each row and enters it in m_items. Code that removes rows must drop their
 * map entries too, since the map holds bare pointers.
 */
#include "ui/albums/AlbumTreeModel.h"

#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumTree.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/Tables.h"
#include "ui/albums/OwnAlbum.h"

#include <strings.h>

#include <algorithm>

void CAlbumTreeModel::ShowOwnAlbums(int groupFlags)
{
    Reset(groupFlags);
    AlbumForest forest;
    GetOwnAlbumForest(forest);
    InsertForest(forest);
    EnsurePlaceholders();
}

void CAlbumTreeModel::ShowGroupAlbums(int groupFlags, const std::string& groupGuid)
{
    Reset(groupFlags);
    AlbumForest forest;
    GetGroupAlbumForest(groupGuid, forest);
    InsertForest(forest);
    EnsurePlaceholders();
}

void CAlbumTreeModel::ShowContactAlbums(int groupFlags, const std::string& contactGuid, ContactAccessMode mode)
{
    Reset(groupFlags);
    AlbumForest forest;
    GetContactAlbumForest(contactGuid, forest, mode);
    InsertForest(forest);
    EnsurePlaceholders();
}

void CAlbumTreeModel::ShowAlbumList(int groupFlags, const std::vector<std::string>& albumGuids)
{
    Reset(groupFlags);
    // An album that already came in below an earlier one of the list is passed over by AddAlbum.
    for (const std::string& guid : albumGuids)
        AddAlbum(guid);
    EnsurePlaceholders();
}

void CAlbumTreeModel::AddAlbum(const std::string& albumGuid)
{
    if (FindAlbumItem(albumGuid))
        return;
    const COwnAlbum album(albumGuid);
    if (!album.record())
        return;
    AlbumNode node{albumGuid, {}};
    BuildAlbumNode(node);
    std::string parentGuid;
    AlbumTreeItem* parent = nullptr;
    // The parent counts only if it has a row here; otherwise the album goes straight below the
    // group of its kind.
    if (DB_GetParentAlbumGuid(albumGuid, &parentGuid) != 0 && parentGuid != kAlbumRootGuid)
        parent = FindAlbumItem(parentGuid);
    if (!parent)
        parent = GroupForKind(*album.record());
    if (!parent)
        return; // no group of its kind is shown
    // -1 takes the image from the album's own data instead of from a parent row.
    InsertNode(*album.record(), node, *parent, -1);
    parent->expanded = true;
}

void CAlbumTreeModel::RemoveAlbum(const std::string& albumGuid)
{
    AlbumTreeItem* const item = FindAlbumItem(albumGuid);
    if (!item)
        return;
    // The ids below the item go with it, so none names a row that is gone.
    for (auto entry = m_items.begin(); entry != m_items.end();) {
        // Climbs from each mapped row: one that meets item on the way up is dropped, one that
        // passes the root without meeting it stays. This reads the rows, so it must come before
        // the erase below destroys them.
        const AlbumTreeItem* above = entry->second.item;
        while (above && above != item)
            above = above->parent;
        entry = above ? m_items.erase(entry) : std::next(entry);
    }
    auto& siblings = item->parent ? item->parent->children : m_roots;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == item; }));
    EnsurePlaceholders();
}

std::string CAlbumTreeModel::GetItemAlbumGuid(int id) const
{
    // Group and placeholder rows are not in the map and give an empty string.
    const auto entry = m_items.find(id);
    return entry != m_items.end() ? entry->second.albumGuid : std::string();
}

AlbumTreeItem* CAlbumTreeModel::FindAlbumItem(const std::string& albumGuid) const
{
    for (const auto& [id, entry] : m_items)
        if (entry.albumGuid == albumGuid)
            return entry.item;
    return nullptr;
}

bool CAlbumTreeModel::IsTopLevelAlbumItem(int id) const
{
    const AlbumTreeItem* const item = ItemOfId(id);
    // Judged by the row's place and not by the database: a sub-album whose parent is not shown
    // sits right below a group and counts as top-level here.
    return item && item->parent && item->parent->id == kGroupItem;
}

AlbumNode CAlbumTreeModel::BuildNodeFromItem(const AlbumTreeItem* item) const
{
    AlbumNode node;
    if (!item)
        return node;
    // A group row has no map entry, so its node gets an empty guid, with the group's albums as
    // children.
    node.guid = GetItemAlbumGuid(item->id);
    for (const auto& child : item->children)
        if (child->id != kPlaceholderItem)
            node.children.push_back(BuildNodeFromItem(child.get()));
    return node;
}

int CAlbumTreeModel::ImageForAlbum(const CT_AlbumInfo& album)
{
    const bool adult = IsAdultRatedAlbum(&album);
    if (DB_IsTopLevelAlbum(&album) != 0)
        return adult ? kImageAdultTop : kImageTop;
    return adult ? kImageAdultSub : kImageSub;
}

void CAlbumTreeModel::Reset(int groupFlags)
{
    m_roots.clear();
    m_items.clear();
    // Each pointer is set anew, to a fresh group or to null, because the rows they named were just
    // destroyed. m_nextId is left alone, so an id from the earlier content does not come to name a
    // new row.
    m_public = (groupFlags & kPublicGroup) != 0 ? &AddGroup(IDS_PUBLIC_ALBUMS) : nullptr;
    m_private = (groupFlags & kPrivateGroup) != 0 ? &AddGroup(IDS_PRIVATE_ALBUMS) : nullptr;
    m_offline = (groupFlags & kOfflineGroup) != 0 ? &AddGroup(IDS_OFFLINE_ALBUMS) : nullptr;
    m_groupFlags = groupFlags;
}

AlbumTreeItem& CAlbumTreeModel::AddGroup(unsigned textId)
{
    return *m_roots.emplace_back(MakeGroup(kGroupItem, textId));
}

// Sets no parent, as the row is to be a root. The id is the caller's choice because
// CAlbumPaneModel makes its groups here too, with its own row id.
std::unique_ptr<AlbumTreeItem> CAlbumTreeModel::MakeGroup(int id, unsigned textId)
{
    auto group = std::make_unique<AlbumTreeItem>();
    group->id = id;
    group->text = LoadStringText(textId);
    group->bold = true;
    return group;
}

void CAlbumTreeModel::InsertForest(const AlbumForest& forest)
{
    for (const AlbumNode& node : forest) {
        const COwnAlbum album(node.guid);
        if (!album.record())
            continue;
        // An album whose group is not shown is left out with all its sub-albums.
        if (AlbumTreeItem* const group = GroupForKind(*album.record()))
            InsertNode(*album.record(), node, *group, -1);
    }
}

AlbumTreeItem* CAlbumTreeModel::GroupForKind(const CT_AlbumInfo& album) const
{
    if (IsOfflineAlbum(&album) && m_offline)
        return m_offline;
    if (IsPublicAlbum(&album) && m_public)
        return m_public;
    if (IsPrivateAlbum(&album) && m_private)
        return m_private;
    return nullptr;
}

// rule is the image of the parent row, or -1 at the start of a subtree. An adult top hands its
// child kImageAdultSub, which hands the grandchild the same; below a general top each level gets
// kImageSub, whatever its own rating. So ImageForAlbum, which asks the database, runs only for the
// subtree's first album.
void CAlbumTreeModel::InsertNode(const CT_AlbumInfo& album, const AlbumNode& node, AlbumTreeItem& parent, int rule)
{
    int image = kImageSub;
    if (rule == kImageAdultTop || rule == kImageAdultSub)
        image = kImageAdultSub;
    else if (rule == -1)
        image = ImageForAlbum(album);
    AlbumTreeItem& item = InsertAlbumItem(album, parent, image);
    for (const AlbumNode& child : node.children) {
        const COwnAlbum childAlbum(child.guid);
        if (childAlbum.record() &&
            (IsOfflineAlbum(childAlbum.record()) || IsPublicAlbum(childAlbum.record()) || IsPrivateAlbum(childAlbum.record())))
            InsertNode(*childAlbum.record(), child, item, image);
    }
}

AlbumTreeItem& CAlbumTreeModel::InsertAlbumItem(const CT_AlbumInfo& album, AlbumTreeItem& parent, int image)
{
    if (image == -1)
        image = ImageForAlbum(album);
    auto& siblings = parent.children;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [](const auto& child) { return child->id == kPlaceholderItem; }),
                   siblings.end());
    auto item = std::make_unique<AlbumTreeItem>();
    item->id = m_nextId++;
    item->text = album.AlbumName.GetValue();
    item->image = image;
    item->parent = &parent;
    // Rows directly below a group are not dimmed, even with the flag set.
    item->dimmed = parent.id != kGroupItem && (m_groupFlags & kDimSubAlbums) != 0;
    // Sorted by name as the tree sorts, ignoring case; equal names keep their order.
    const auto at = std::find_if(siblings.begin(), siblings.end(), [&](const auto& sibling) {
        return strcasecmp(sibling->text.c_str(), item->text.c_str()) > 0;
    });
    AlbumTreeItem& inserted = **siblings.insert(at, std::move(item));
    // A plain pointer will do because the row lives on the heap: later insertions among its
    // siblings move only the unique_ptr.
    m_items[inserted.id] = {album.AlbumGUID.GetValue(), &inserted};
    return inserted;
}

void CAlbumTreeModel::EnsurePlaceholders()
{
    for (AlbumTreeItem* group : {m_public, m_private, m_offline}) {
        // A group that was not asked for is null. The others are expanded on each call, so
        // RemoveAlbum opens them again as well.
        if (!group)
            continue;
        if (group->children.empty()) {
            auto placeholder = std::make_unique<AlbumTreeItem>();
            placeholder->id = kPlaceholderItem;
            placeholder->text = LoadStringText(IDS_NO_ALBUMS_AVAILABLE);
            placeholder->dimmed = true;
            placeholder->parent = group;
            group->children.push_back(std::move(placeholder));
        }
        group->expanded = true;
    }
}

AlbumTreeItem* CAlbumTreeModel::ItemOfId(int id) const
{
    const auto entry = m_items.find(id);
    return entry != m_items.end() ? entry->second.item : nullptr;
}
