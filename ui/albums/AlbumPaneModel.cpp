/*
 * Keeps the album pane's tree of rows in step with two live collections and the album links of the
 * database. Fill makes the group rows anew and places the stored albums below them in one pass;
 * after that a change event can add, move, rename or remove rows and answers with the rows the
 * window should act on. InsertItem makes the album rows for both paths. Rows are owned by their
 * parent through unique_ptr, so the raw pointers in m_groups and in an outcome hold only until the
 * row is removed or Fill runs again.
 */
#include "ui/albums/AlbumPaneModel.h"

#include "core/live/BaseCollection.h"
#include "core/live/CollectionChangeArgs.h"
#include "core/live/LiveObject.h"
#include "core/settings/ClientIdentity.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderHost.h"

#include <strings.h>

#include <algorithm>
#include <set>

namespace {

struct GroupText {
    unsigned name;
    unsigned placeholder; // 0: the group stays empty when it has no album
};

// Indexed by Group, so the pairs must stand in the order of the enum: entry 4 is kDownloads, whose
// 0 leaves an empty downloads group without a placeholder.
constexpr GroupText kGroupTexts[CAlbumPaneModel::kGroupCount] = {
    {IDS_NETWORK_GROUP, IDS_NO_NETWORK_CONTENT},       {IDS_PUBLIC_ALBUMS, IDS_NO_PUBLIC_ALBUMS},
    {IDS_PRIVATE_ALBUMS, IDS_NO_PRIVATE_ALBUMS},       {IDS_OFFLINE_ALBUMS, IDS_NO_OFFLINE_ALBUMS},
    {IDS_RECENT_DOWNLOADS, 0},                         {IDS_SEARCH_RESULTS_GROUP, IDS_NO_SEARCH_RESULTS},
};

// A strict order, as the sorts need: "Beta" and "beta" compare false both ways, so stable_sort and
// upper_bound leave such rows in their order of arrival.
bool NameBefore(const AlbumTreeItem& a, const AlbumTreeItem& b)
{
    return strcasecmp(a.text.c_str(), b.text.c_str()) < 0;
}

// The collection's object of the id, held; empty when unknown.
CLiveObjectPtr<CLiveObject> ObjectOf(const CLiveCollection* collection, int id)
{
    CLiveObject* object = nullptr;
    CLiveObjectPtr<CLiveObject> held;
    // An id of 0 or below is not looked up, so the ids of group and placeholder rows give an empty
    // pointer.
    if (collection && id > 0 && collection->GetObjectById(id, &object))
        held.Attach(object);
    return held;
}

// A top-level album's own rating; sub-albums count their top's.
bool IsAdultTop(const CT_AlbumInfo& album)
{
    return album.AlbumRatingFlag.GetValue() == kAlbumRatingAdult;
}

// Null both for a null object and for one that is no album, since dynamic_cast gives null in
// either case; callers need to test only this result. Keep the object held while its record is
// read.
CT_AlbumInfo* RecordOf(CLiveObject* object)
{
    auto* album = dynamic_cast<CLiveAlbumObject*>(object);
    return album ? album->GetTableRecord() : nullptr;
}

// The expanded album rows below (and with) a row, by id.
void CollectExpanded(const AlbumTreeItem& item, std::set<int>& out)
{
    if (item.expanded)
        out.insert(item.id);
    for (const auto& child : item.children)
        CollectExpanded(*child, out);
}

// Sets the flag on the whole subtree, so a row whose id is not in the set ends up collapsed,
// whatever it had before.
void RestoreExpanded(AlbumTreeItem& item, const std::set<int>& expanded)
{
    item.expanded = expanded.count(item.id) != 0;
    for (const auto& child : item.children)
        RestoreExpanded(*child, expanded);
}

} // namespace

CAlbumPaneModel::CAlbumPaneModel(CAlbumManager& albums, CBaseCollection* searchResults)
    : m_albums(&albums), m_searchResults(searchResults)
{
    Reset();
}

// Clearing m_roots destroys the old rows, so m_groups is pointed at the new group rows in the same
// loop. No placeholders are made here; Fill adds them once the albums are in.
void CAlbumPaneModel::Reset()
{
    m_roots.clear();
    for (std::size_t group = 0; group < kGroupCount; ++group)
        m_groups[group] = m_roots.emplace_back(CAlbumTreeModel::MakeGroup(kGroupRow, kGroupTexts[group].name)).get();
    // A refill lets the first default network offer be selected once more.
    m_defaultSelectionPending = true;
}

CAlbumPaneModel::FillResult CAlbumPaneModel::Fill()
{
    Reset();
    std::string machine;
    std::string client;
    (void)GetMachineAndLocalClientGUID(machine, client);
    FillResult result = FillResult::Filled;
    CBaseCollection* const own = m_albums->GetCollection();
    // The client id is looked at first, so a session lacking both ids reports NoClient.
    if (client.empty())
        result = FillResult::NoClient;
    else if (machine.empty())
        result = FillResult::NoMachine;
    // Only the group rows and their placeholders are shown in these cases; a missing collection
    // with both ids present still counts as Filled.
    if (result != FillResult::Filled || !own) {
        EnsurePlaceholders();
        return result;
    }

    // The albums and every tree row in one unit of work, so that a fill
    // costs one wait however many albums there are; the top-level albums are
    // the root's children among the own albums.
    struct Read {
        std::map<std::string, std::vector<std::string>> children;
    };
    const std::optional<Read> read = DB_Call([&](CLiveDB& database) {
        Read rows;
        // Only an empty collection is loaded. On a refill the albums already held are used as they
        // are, and just the parent links are read again.
        if (own->GetCount() == 0) {
            CFetchAlbumsCmd fetch(client, machine, own);
            (void)fetch.Execute(database);
        }
        const std::unique_ptr<CDBQuery> query = database.NewQuery();
        CT_AParent link;
        if (query && query->SelectAll(link)) {
            bool end = false;
            // Stops at the end or at the first failed read, keeping the links read so far.
            // Children gather under their parent's guid in row order: the links P-A, Q-B, P-C give
            // P the list A, C and Q the list B.
            while (query->ReadRecord(link, &end) && !end)
                rows.children[link.ParentGUID.GetValue()].push_back(link.ChildGUID.GetValue());
        }
        return rows;
    });
    // Without a result no album row is made, yet the groups still get their placeholders and the
    // answer is Filled.
    if (read) {
        // Shared by all top-level albums of this pass, so a sub-album linked below two parents
        // gets a row only under the first one reached.
        std::set<int> shown;
        const auto tops = read->children.find(kAlbumRootGuid);
        const std::vector<std::string> none;
        for (const std::string& guid : tops != read->children.end() ? tops->second : none) {
            const int id = own->FindId(guid.c_str());
            // The held object keeps the record readable for the whole round, also after
            // RemoveByKey has taken the album out of the collection.
            const CLiveObjectPtr<CLiveObject> object = ObjectOf(own, id);
            if (!RecordOf(object.get()))
                continue;
            const CT_AlbumInfo& album = *RecordOf(object.get());
            if (IsAlbumType0001or1001(&album)) {
                // Offered again by the network at its next list.
                (void)DB_DeleteAlbum(guid);
                (void)own->RemoveByKey(guid.c_str());
                continue;
            }
            Placement place;
            if (IsAlbumType0006or1006(&album))
                continue; // search results live in their own collection
            if (IsAlbumType0007or0008(&album))
                place.parent = m_groups[kDownloads];
            else if (const Group group = GroupForAlbum(album); group != kGroupCount)
                place.parent = m_groups[group];
            if (!place.parent)
                continue;
            // Appended unsorted; the groups are sorted once after the loop instead of at each
            // insertion.
            AlbumTreeItem& item =
                InsertItem(*place.parent, id, album.AlbumName.GetValue(), ImageForAlbum(album, true), false);
            if (place.parent != m_groups[kDownloads])
                InsertSubAlbums(guid, item, IsAdultTop(album), &read->children, shown);
        }
    }
    // The network and search groups need no sort: nothing in the loop above puts a row there, so
    // both begin with their placeholder.
    SortAlbumGroups();
    SortChildren(*m_groups[kDownloads]);
    EnsurePlaceholders();
    for (Group group : {kPublic, kPrivate, kOffline})
        m_groups[group]->expanded = true;
    return FillResult::Filled;
}

CAlbumPaneModel::Outcome CAlbumPaneModel::OnOwnAlbumsChanged(const CollectionChangeArgs& change)
{
    // One outcome serves the whole id list. When several ids ask for a selection the last one
    // wins, while changed collects the rows of all of them.
    Outcome outcome;
    switch (change.Kind()) {
    case CollectionAdded:
        for (const int id : change.Ids())
            OnOwnAlbumAdded(id, outcome);
        break;
    case CollectionRemoved:
        // Looked up id by id, because removing a parent takes its sub-albums' rows along; a later
        // id of such a sub-album finds nothing and is passed over.
        for (const int id : change.Ids())
            if (AlbumTreeItem* const item = FindOwnItem(id)) {
                if (outcome.select == item || outcome.scrollTo == item)
                    outcome = {};
                RemoveItem(item);
            }
        break;
    case CollectionChanged:
        for (const int id : change.Ids())
            OnOwnAlbumChanged(id, outcome);
        break;
    case CollectionLoaded:
        break;
    }
    return outcome;
}

void CAlbumPaneModel::OnOwnAlbumAdded(int id, Outcome& outcome)
{
    CBaseCollection* const own = m_albums->GetCollection();
    const CLiveObjectPtr<CLiveObject> object = ObjectOf(own, id);
    // An album that already has a row is passed over, so a repeated add event makes no second one.
    if (FindOwnItem(id) || !RecordOf(object.get()))
        return;
    const CT_AlbumInfo& album = *RecordOf(object.get());
    const Placement place = PlaceOwnAlbum(album);
    if (!place.parent)
        return; // its parent album has no row
    AlbumTreeItem& item = InsertItem(*place.parent, id, album.AlbumName.GetValue(), place.image, true);
    if (!IsAlbumType0001or1001(&album)) {
        outcome.select = &item;
        return;
    }
    // Network content: only the first default offer is selected, and only once.
    if (!m_defaultSelectionPending) {
        outcome.scrollTo = &item;
    } else if (IsAlbumType1001(&album)) {
        if (m_autoSelectNetwork)
            outcome.select = &item;
        // Spent even when automatic selection is off. With it on, offers of type 0001, 1001 and
        // 0001 in turn leave the first neither selected nor scrolled to, select the second and
        // only scroll to the third.
        m_defaultSelectionPending = false;
    }
}

void CAlbumPaneModel::OnOwnAlbumChanged(int id, Outcome& outcome)
{
    // Network, download and search rows are not looked for, so a change to one of those albums
    // leaves the tree alone.
    AlbumTreeItem* item = FindOwnItemIn({kPublic, kPrivate, kOffline}, id);
    if (!item)
        return;
    CLiveObjectPtr<CLiveAlbumObject> album;
    album.Attach(FindOwnAlbum(item));
    if (!album || !album->GetTableRecord())
        return;
    const CT_AlbumInfo& record = *album->GetTableRecord();
    // A top-level album whose kind changed moves to its new group.
    if (item->parent && item->parent->id == kGroupRow && GroupOf(item) != GroupForAlbum(record)) {
        // The rebuild destroys the old row, so item must be taken from its result. It is null when
        // the album fits no group any more, and then no row is reported.
        item = RebuildAlbumItem(record.AlbumGUID.GetValue());
        if (item)
            outcome.changed.push_back(item);
        return;
    }
    // The text has to change before the sort that reads it. Sorting moves the unique_ptrs and not
    // the rows, so item still points at the same row afterwards.
    item->text = record.AlbumName.GetValue();
    if (item->parent)
        SortChildren(*item->parent);
    outcome.changed.push_back(item);
}

CAlbumPaneModel::Outcome CAlbumPaneModel::OnSearchResultsChanged(const CollectionChangeArgs& change)
{
    Outcome outcome;
    if (!m_searchResults)
        return outcome;
    AlbumTreeItem& group = *m_groups[kSearch];
    // Change and load events do nothing here. Of several new results, the last is the one to
    // select.
    if (change.Kind() == CollectionAdded) {
        for (const int id : change.Ids()) {
            const CLiveObjectPtr<CLiveObject> object = ObjectOf(m_searchResults, id);
            if (FindSearchItem(id) || !RecordOf(object.get()))
                continue;
            outcome.select = &InsertItem(group, id, RecordOf(object.get())->AlbumName.GetValue(), kImageNetwork, true);
        }
    } else if (change.Kind() == CollectionRemoved) {
        for (const int id : change.Ids())
            if (AlbumTreeItem* const item = FindSearchItem(id))
                RemoveItem(item);
    }
    return outcome;
}

// Makes new rows instead of moving the old ones: it notes the expanded ids, removes the old rows,
// places the album afresh, reads its sub-albums from the database and puts the expanded state
// back. If the collection does not know the album, the tree stays as it was; if the album is known
// but has no place, the old row is gone and the answer is null. Pointers to removed rows must not
// be used again.
AlbumTreeItem* CAlbumPaneModel::RebuildAlbumItem(const std::string& albumGuid)
{
    CBaseCollection* const own = m_albums->GetCollection();
    const int id = own ? own->FindId(albumGuid.c_str()) : 0;
    const CLiveObjectPtr<CLiveObject> object = ObjectOf(own, id);
    if (!RecordOf(object.get()))
        return nullptr;
    std::set<int> expanded;
    if (AlbumTreeItem* const old = FindOwnItem(id)) {
        // Must come before RemoveItem, which destroys the rows being read here.
        CollectExpanded(*old, expanded);
        RemoveItem(old);
    }
    const CT_AlbumInfo& album = *RecordOf(object.get());
    const Placement place = PlaceOwnAlbum(album);
    if (!place.parent)
        return nullptr;
    AlbumTreeItem& item = InsertItem(*place.parent, id, album.AlbumName.GetValue(), place.image, true);
    if (place.parent != m_groups[kNetwork] && place.parent != m_groups[kDownloads]) {
        CT_AlbumInfo topRecord;
        // Sub-albums take their look from the top of their tree, so the rating is asked of the
        // top-level record; if that is not found, the album's own rating stands in.
        const bool adult = DB_GetTopLevelAlbum(&album, &topRecord) != 0 ? IsAdultTop(topRecord) : IsAdultTop(album);
        std::set<int> shown;
        InsertSubAlbums(albumGuid, item, adult, nullptr, shown);
    }
    RestoreExpanded(item, expanded);
    return &item;
}

void CAlbumPaneModel::SortAlbumGroups()
{
    for (Group group : {kPublic, kPrivate, kOffline})
        SortChildren(*m_groups[group]);
}

void CAlbumPaneModel::RemoveItem(AlbumTreeItem* item)
{
    // Group rows have no parent and so cannot be removed, which keeps m_groups pointing at live
    // rows.
    if (!item || !item->parent)
        return;
    auto& siblings = item->parent->children;
    // Destroys the row and its subtree; item must not be used after this.
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == item; }));
    EnsurePlaceholders();
}

CAlbumPaneModel::Group CAlbumPaneModel::GroupOf(const AlbumTreeItem* item) const
{
    // Climbs the parent links to the row without a parent, so a sub-album at any depth answers
    // with the group at its top.
    while (item && item->parent)
        item = item->parent;
    for (std::size_t group = 0; group < kGroupCount; ++group)
        if (item && m_groups[group] == item)
            return static_cast<Group>(group);
    return kGroupCount;
}

AlbumTreeItem* CAlbumPaneModel::FindOwnItem(int id) const
{
    // The search group is left out because its ids come from another collection: the same number
    // there can name a different album.
    return FindOwnItemIn({kNetwork, kPublic, kPrivate, kOffline, kDownloads}, id);
}

AlbumTreeItem* CAlbumPaneModel::FindOwnItem(const std::string& albumGuid) const
{
    CBaseCollection* const own = m_albums->GetCollection();
    const int id = own ? own->FindId(albumGuid.c_str()) : 0;
    return id > 0 ? FindOwnItem(id) : nullptr;
}

AlbumTreeItem* CAlbumPaneModel::FindSearchItem(int id) const
{
    return FindOwnItemIn({kSearch}, id);
}

AlbumTreeItem* CAlbumPaneModel::FindOwnItemIn(std::initializer_list<Group> groups, int id) const
{
    // Group rows share the id 0 and placeholders the id -1, so such an id could not tell one row
    // from another.
    if (id <= 0)
        return nullptr;
    for (const Group group : groups)
        if (AlbumTreeItem* const found = FindBelow(m_groups[group], id))
            return found;
    return nullptr;
}

// Depth first: a child's whole subtree is searched before the next child. The row passed in is not
// compared itself.
AlbumTreeItem* CAlbumPaneModel::FindBelow(const AlbumTreeItem* item, int id) const
{
    for (const auto& child : item->children) {
        if (child->id == id)
            return child.get();
        if (AlbumTreeItem* const found = FindBelow(child.get(), id))
            return found;
    }
    return nullptr;
}

CLiveAlbumObject* CAlbumPaneModel::FindOwnAlbum(const AlbumTreeItem* item) const
{
    // Only the group tells a search row from an own one, as both carry plain positive ids.
    if (!item || item->id <= 0 || GroupOf(item) == kSearch)
        return nullptr;
    return m_albums->FindAlbumById(item->id);
}

int CAlbumPaneModel::ImageForAlbum(const CT_AlbumInfo& album, bool topLevel)
{
    if (!topLevel)
        return IsAdultRatedAlbum(&album) ? kImageAdultSub : kImageSub;
    // Downloads get the general image whatever their rating.
    if (IsAlbumType0007or0008(&album))
        return kImageTop;
    if (IsAlbumType0001or1001(&album) || IsAlbumType0006or1006(&album))
        return kImageNetwork;
    return IsAdultTop(album) ? kImageAdultTop : kImageTop;
}

CAlbumPaneModel::Group CAlbumPaneModel::GroupForAlbum(const CT_AlbumInfo& album)
{
    // Tested in this order, so an album that passes more than one test goes to the first group.
    // kGroupCount means no group and must not be used as an index.
    if (IsOfflineAlbum(&album))
        return kOffline;
    if (IsPublicAlbum(&album))
        return kPublic;
    if (IsPrivateAlbum(&album))
        return kPrivate;
    return kGroupCount;
}

CAlbumPaneModel::Placement CAlbumPaneModel::PlaceOwnAlbum(const CT_AlbumInfo& album) const
{
    // The parent stays null when no row fits; callers must test it before they insert.
    Placement place;
    if (IsAlbumType0001or1001(&album)) {
        place = {m_groups[kNetwork], kImageNetwork};
    } else if (IsAlbumType0006or1006(&album)) {
        place = {m_groups[kSearch], kImageNetwork};
    } else if (IsAlbumType0007or0008(&album)) {
        place = {m_groups[kDownloads], kImageTop};
    } else {
        // The kind alone settles the cases above; only the remaining albums cost a question to the
        // database.
        std::string parentGuid;
        const bool hasRow = DB_GetParentAlbumGuid(album.AlbumGUID.GetValue(), &parentGuid) != 0;
        // Having no link row counts as top-level, the same as a link to the root. Any other album
        // hangs below its parent's row, whatever group that lies in, and gets no place if the
        // parent has no row.
        if (!hasRow || parentGuid == kAlbumRootGuid) {
            if (const Group group = GroupForAlbum(album); group != kGroupCount)
                place = {m_groups[group], ImageForAlbum(album, true)};
        } else if (AlbumTreeItem* const parent = FindOwnItemIn({kOffline, kPublic, kPrivate},
                                                               m_albums->GetCollection()->FindId(
                                                                   parentGuid.c_str()))) {
            place = {parent, ImageForAlbum(album, false)};
        }
    }
    return place;
}

AlbumTreeItem& CAlbumPaneModel::InsertItem(AlbumTreeItem& parent, int id, const std::string& text, int image,
                                           bool sorted)
{
    auto& siblings = parent.children;
    // The placeholder must go before an album comes in, or it would be sorted among the albums by
    // its text.
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [](const auto& child) { return child->id == kPlaceholderRow; }),
                   siblings.end());
    auto item = std::make_unique<AlbumTreeItem>();
    item->id = id;
    item->text = text;
    item->image = image;
    item->parent = &parent;
    // Equal names keep the order they came in.
    const auto at = sorted ? std::upper_bound(siblings.begin(), siblings.end(), item,
                                              [](const auto& a, const auto& b) { return NameBefore(*a, *b); })
                           : siblings.end();
    // upper_bound needs siblings that are already sorted and gives the spot behind equal names:
    // "beta" joining "Alpha", "Beta", "gamma" lands at index 2. Only the unique_ptrs shift, so
    // pointers to the other rows stay valid.
    return **siblings.insert(at, std::move(item));
}

void CAlbumPaneModel::InsertSubAlbums(const std::string& albumGuid, AlbumTreeItem& item, bool adultTop,
                                      const std::map<std::string, std::vector<std::string>>* children,
                                      std::set<int>& shown)
{
    std::vector<std::string> fetched;
    // Points either at the list inside the caller's map or at the one just read, so a fill copies
    // no list and asks the database nothing per album.
    const std::vector<std::string>* guids = &fetched;
    if (children) {
        const auto found = children->find(albumGuid);
        if (found == children->end())
            return;
        guids = &found->second;
    } else {
        (void)DB_GetChildAlbumGuids(albumGuid, &fetched);
    }
    CBaseCollection* const own = m_albums->GetCollection();
    for (const std::string& child : *guids) {
        const int id = own->FindId(child.c_str());
        // An album the collection does not hold is left out with everything below it, because the
        // recursion is reached only from a row that was made.
        const CLiveObjectPtr<CLiveObject> object = ObjectOf(own, id);
        // A looped tree would come back to a row already shown.
        if (!RecordOf(object.get()) || !shown.insert(id).second)
            continue;
        // By name, as a sub-album added or renamed later is placed: the
        // order stays the same however the rows came to be made.
        AlbumTreeItem& row = InsertItem(item, id, RecordOf(object.get())->AlbumName.GetValue(),
                                        adultTop ? kImageAdultSub : kImageSub, true);
        // adultTop goes down unchanged, so below an adult top each level gets image 4, and
        // otherwise image 3.
        InsertSubAlbums(child, row, adultTop, children, shown);
    }
}

void CAlbumPaneModel::EnsurePlaceholders()
{
    for (std::size_t group = 0; group < kGroupCount; ++group) {
        AlbumTreeItem& item = *m_groups[group];
        // A placeholder counts as a child too, so repeated calls do not add a second one.
        if (!item.children.empty() || kGroupTexts[group].placeholder == 0)
            continue;
        auto placeholder = std::make_unique<AlbumTreeItem>();
        placeholder->id = kPlaceholderRow;
        placeholder->text = LoadStringText(kGroupTexts[group].placeholder);
        placeholder->dimmed = true;
        placeholder->parent = &item;
        item.children.push_back(std::move(placeholder));
    }
}

void CAlbumPaneModel::SortChildren(AlbumTreeItem& item)
{
    std::stable_sort(item.children.begin(), item.children.end(),
                     [](const auto& a, const auto& b) { return NameBefore(*a, *b); });
}
