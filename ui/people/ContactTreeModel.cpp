/*
 * Builds the rows of the contact tree and keeps them current: contacts under roots chosen by
 * relation and presence, albums nested below online contacts, and groups under a root of their
 * own. Fill has to run first, because other methods rely on the roots it makes. Later contact
 * notices pass through UpdateContact, which refiles a row where needed, and RebuildContactAlbums
 * renews the albums of one contact. m_roots owns the rows, m_rootItems points into it, and
 * m_shownAlbums lists the album rows present, so removals must keep the three in step.
 * RefreshPlaceholders then fills parents left empty.
 */
#include "ui/people/ContactTreeModel.h"

#include "core/live/BaseCollection.h"
#include "core/live/CacheStringToPtr.h"
#include "core/live/CollectionChangeArgs.h"
#include "core/live/LiveObject.h"
#include "core/live/Object.h"
#include "core/text/AsciiText.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/people/GroupFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/RecordDisplayNames.h"
#include "database/tables/Tables.h"
#include "netcore/requests/OnlineStatus.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace {

using Kind = ContactTreeItem::Kind;

constexpr const char* kAdultRating = "9999";
// An album public as the contact's side sees it.
constexpr const char* kPublicAsSeen = "0010";

std::string Text(unsigned id)
{
    return LoadStringResource(id).value_or(std::string());
}

// GUIDs count by their first 32 characters, ignoring case.
std::string GuidKeyOf(const std::string& guid)
{
    std::string key = guid.substr(0, 32);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
    return key;
}

// The collection's object of the id with one reference held, or null for
// none or another kind.
template <typename Object>
CLiveObjectPtr<Object> ObjectById(CBaseCollection* collection, int id)
{
    CLiveObjectPtr<Object> held;
    CLiveObject* object = nullptr;
    if (!collection || !collection->GetObjectById(id, &object))
        return held;
    // Attach takes over the reference GetObjectById gave. An object of another type is not handed
    // out, so its reference is released here or it would leak.
    if (auto* typed = dynamic_cast<Object*>(object))
        held.Attach(typed);
    else
        object->Release();
    return held;
}

// The roots that can hold contacts, in the order they are searched. kGroups is left out because
// its rows are groups and are rebuilt separately.
constexpr std::array kContactRoots{CContactTreeModel::kOnline, CContactTreeModel::kNotOnline,
                                   CContactTreeModel::kCasual, CContactTreeModel::kLocal};

} // namespace

CContactTreeModel::CContactTreeModel(CBaseCollection* contacts, CBaseCollection* remoteAlbums,
                                     AlbumRequest askForAlbums)
    : m_contacts(contacts), m_remoteAlbums(remoteAlbums), m_askForAlbums(std::move(askForAlbums))
{
}

CContactTreeModel::~CContactTreeModel() = default;

void CContactTreeModel::Fill()
{
    // Rows, root pointers and shown ids are dropped together: a pointer left behind would dangle,
    // and an id left behind would keep its album from being inserted again. m_pending is kept, so
    // a contact still waiting for albums shows as fetching after a refill.
    m_roots.clear();
    m_rootItems.fill(nullptr);
    m_shownAlbums.clear();
    for (const Root root : {kOnline, kNotOnline, kGroups})
        AddRoot(root);
    if (m_contacts) {
        std::vector<int> ids;
        m_contacts->GetIds(ids);
        // Sorted and given placeholders once, after the last.
        m_filling = true;
        for (const int id : ids)
            AddContact(id);
        // Cleared before the calls below, because SortContacts and RefreshPlaceholders return at
        // once while it is set.
        m_filling = false;
        SortContacts();
    }
    RefreshPlaceholders();
    RefreshGroups();
    m_rootItems[kOnline]->expanded = true;
    m_rootItems[kGroups]->expanded = true;
}

std::unique_ptr<ContactTreeItem> CContactTreeModel::MakeItem()
{
    auto item = std::make_unique<ContactTreeItem>();
    // Each row gets a new serial, so a row that is removed and made again can be told from the old
    // one.
    item->serial = ++m_lastSerial;
    return item;
}

ContactTreeItem& CContactTreeModel::AddRoot(Root root)
{
    // Indexed by Root, so the texts must stand in the order of that enum.
    static constexpr std::array<unsigned, kRootCount> kTexts{IDS_STATUS_ONLINE, IDS_STATUS_NOT_ONLINE,
                                                            IDS_ACCESS_GROUPS_ROOT, IDS_CASUAL_CONTACTS_ROOT,
                                                            IDS_LOCAL_NETWORK_ROOT};
    auto item = MakeItem();
    item->text = Text(kTexts[root]);
    item->bold = true;
    // "Local Network" goes right after "Online", everything else at the end.
    auto at = m_roots.end();
    // Relies on the kOnline row being there already, which Fill ensures. Online, Not Online,
    // Groups becomes Online, Local Network, Not Online, Groups.
    if (root == kLocal)
        at = std::find_if(m_roots.begin(), m_roots.end(),
                          [this](const auto& row) { return row.get() == m_rootItems[kOnline]; }) +
             1;
    m_rootItems[root] = item.get();
    return **m_roots.insert(at, std::move(item));
}

ContactTreeItem& CContactTreeModel::EnsureRoot(Root root)
{
    return m_rootItems[root] ? *m_rootItems[root] : AddRoot(root);
}

void CContactTreeModel::RemoveRoot(Root root)
{
    ContactTreeItem* const item = m_rootItems[root];
    if (!item)
        return;
    // The children go first so that album ids leave m_shownAlbums, and the pointer is cleared
    // before the row it points to is destroyed.
    RemoveChildren(*item);
    m_rootItems[root] = nullptr;
    std::erase_if(m_roots, [item](const auto& row) { return row.get() == item; });
}

ContactTreeItem& CContactTreeModel::Append(ContactTreeItem& parent, Kind kind, int id, const std::string& text)
{
    auto item = MakeItem();
    item->kind = kind;
    item->id = id;
    item->text = text;
    item->parent = &parent;
    // Added at the end without sorting; a contact gets its place from a later SortContacts. Rows
    // are held by pointer, so the returned reference survives growth of the vector.
    parent.children.push_back(std::move(item));
    return *parent.children.back();
}

void CContactTreeModel::RemoveChildren(ContactTreeItem& item)
{
    // RemoveItem takes the row out of this same vector, so the loop asks for the last child anew
    // each time instead of holding an iterator that the removal would invalidate.
    while (!item.children.empty())
        RemoveItem(*item.children.back());
}

void CContactTreeModel::RemoveItem(ContactTreeItem& item)
{
    // Clears the branch from the bottom up so that every album below also leaves m_shownAlbums.
    // The row itself is destroyed when its parent lets go of it, so the caller's reference is dead
    // afterwards. A root has no parent and is not removed here; RemoveRoot does that.
    RemoveChildren(item);
    if (item.kind == Kind::Album)
        m_shownAlbums.erase(item.id);
    if (ContactTreeItem* const parent = item.parent)
        std::erase_if(parent->children, [&item](const auto& row) { return row.get() == &item; });
}

void CContactTreeModel::RemovePlaceholder(ContactTreeItem& parent)
{
    // Placeholders have no children and no entry in m_shownAlbums, so they can be erased directly.
    std::erase_if(parent.children, [](const auto& row) { return row->kind == Kind::Placeholder; });
}

void CContactTreeModel::RefreshPlaceholders()
{
    // Can be called repeatedly, as it adds a placeholder only where there are no children at all.
    // An existing placeholder counts as a child and keeps its text, so callers that want a
    // different text remove it first.
    if (m_filling)
        return;
    // The casual and local roots exist only while they have rows. Dropping them here means a
    // reference to such a root may be dead after this call.
    for (const Root root : {kCasual, kLocal})
        if (m_rootItems[root] && m_rootItems[root]->children.empty())
            RemoveRoot(root);
    static constexpr std::array<std::pair<Root, unsigned>, 3> kEmpty{
        {{kOnline, IDS_NO_CONTACTS_ONLINE}, {kNotOnline, IDS_NO_CONTACTS_OFFLINE}, {kGroups, IDS_ACCESS_NO_GROUPS}}};
    for (const auto& [root, text] : kEmpty) {
        ContactTreeItem* const item = m_rootItems[root];
        if (item && item->children.empty())
            Append(*item, Kind::Placeholder, -1, Text(text)).flags = kPlaceholderFlag;
    }
    for (const Root root : kContactRoots) {
        if (!m_rootItems[root])
            continue;
        for (const auto& row : m_rootItems[root]->children) {
            // Only an online contact with nothing below it gets a row here; its text depends on
            // whether an album request is still open.
            if (row->kind != Kind::Contact || !row->children.empty())
                continue;
            const CT_ContactBaseInfo* const contact = ContactOf(row.get());
            if (!contact || !IsContactRecordOnline(*contact))
                continue;
            const bool pending = IsPending(contact->UserGUID.GetValue());
            Append(*row, Kind::Placeholder, -1, Text(pending ? IDS_FETCHING_ALBUMS : IDS_CONTACT_HAS_NO_ALBUMS))
                .flags = kPlaceholderFlag;
        }
    }
}

void CContactTreeModel::SortContacts()
{
    if (m_filling)
        return;
    struct Keyed {
        bool known;
        bool online;
        std::string name;
        std::unique_ptr<ContactTreeItem> item;
    };
    for (const Root root : kContactRoots) {
        ContactTreeItem* const parent = m_rootItems[root];
        if (!parent)
            continue;
        // Each contact looked up once, not on every comparison.
        std::vector<Keyed> keyed;
        keyed.reserve(parent->children.size());
        for (auto& child : parent->children) {
            const CT_ContactBaseInfo* const contact = ContactOf(child.get());
            // The rows are moved out and put back in sorted order. Only the owning pointers move,
            // so m_rootItems, parent links and other pointers to rows stay valid.
            keyed.push_back({contact != nullptr, contact && IsContactRecordOnline(*contact),
                             contact ? GetContactRecordDisplayName(contact) : std::string(), std::move(child)});
        }
        // Rows whose contact is gone sort after the known ones, in the order
        // they stood: equal to one another only, so the order stays strict
        // and weak, as the sort needs.
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& left, const Keyed& right) {
            if (left.known != right.known)
                return left.known;
            if (!left.known)
                return false;
            if (left.online != right.online)
                return left.online;
            return LessIgnoringCase(left.name, right.name);
        });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            parent->children[i] = std::move(keyed[i].item);
    }
}

CContactTreeModel::Root CContactTreeModel::RootFor(const CT_ContactBaseInfo& contact)
{
    // "0002" and "0003" are split by presence, while "0004" and "0005" keep one root whether
    // online or not. Any other relation, such as "0001", gives kRootCount, which means the contact
    // is not shown.
    const std::string relation = contact.ThemToMeTypeFlag.GetValue();
    if (relation == "0002" || relation == "0003")
        return IsContactRecordOnline(contact) ? kOnline : kNotOnline;
    if (relation == "0004")
        return kCasual;
    if (relation == "0005")
        return kLocal;
    return kRootCount;
}

void CContactTreeModel::OnContactsChanged(const CollectionChangeArgs& change)
{
    switch (change.Kind()) {
    case CollectionAdded:
        for (const int id : change.Ids()) {
            AddContact(id);
            SortContacts();
        }
        break;
    case CollectionRemoved:
        // Found by the id stored in the row, not through the collection, because the contact may
        // have left it already.
        for (const int id : change.Ids())
            if (ContactTreeItem* const item = FindContactById(id)) {
                RemoveItem(*item);
                RefreshPlaceholders();
            }
        break;
    case CollectionChanged:
        for (const int id : change.Ids())
            UpdateContact(id);
        break;
    case CollectionLoaded:
        break;
    }
}

void CContactTreeModel::AddContact(int id)
{
    // Filed by the presence the record has now: contacts are made offline
    // where they are loaded or created, and a presence told before this
    // notice arrived is newer than the notice.
    if (!FindContactById(id))
        UpdateContact(id);
}

void CContactTreeModel::UpdateContact(int id)
{
    // Handles new, moved and changed contacts alike by comparing where the row is with where it
    // belongs. When a contact goes offline, its target changes from kOnline to kNotOnline: the old
    // row goes with its albums, a new one is added there, and the albums are not put back.
    const auto object = ObjectById<CLiveContactObject>(m_contacts, id);
    const CT_ContactBaseInfo* const contact = object ? object->GetTableRecord() : nullptr;
    ContactTreeItem* item = FindContactById(id);
    const Root target = contact ? RootFor(*contact) : kRootCount;
    // A contact that is gone, or whose relation has no root, loses its row. This is how a contact
    // kept with relation "0001" disappears from the tree.
    if (target == kRootCount) {
        if (item) {
            RemoveItem(*item);
            RefreshPlaceholders();
        }
        return;
    }
    bool moved = false;
    bool resort = false;
    ContactTreeItem& targetRoot = EnsureRoot(target);
    // A move removes the row and makes a new one, so earlier pointers to it are dead and its
    // expanded state starts afresh.
    if (!item || item->parent != &targetRoot) {
        if (item) {
            RemoveItem(*item);
            RefreshPlaceholders();
        }
        // The placeholder pass may have dropped an empty root made above.
        ContactTreeItem& root = EnsureRoot(target);
        RemovePlaceholder(root);
        item = &Append(root, Kind::Contact, id, std::string());
        moved = true;
    }
    const std::string name = GetContactRecordDisplayName(contact);
    if (item->text != name) {
        item->text = name;
        resort = true;
    }
    const bool online = IsContactRecordOnline(*contact);
    item->image = online ? kImageOnline : kImageOffline;
    item->flags = kIconButton;
    item->overlay = StatusMark(contact->StatusFlag.GetValue());
    // Under kOnline and kNotOnline a change of presence is also a move, so other updates leave the
    // albums alone. The casual and local roots hold both kinds, so presence can change without a
    // move and is applied on every update.
    if (moved || target == kCasual || target == kLocal) {
        if (online) {
            RemovePlaceholder(*item);
            // Albums already shown are kept; the cached tree is read only when nothing but a
            // placeholder stood here.
            if (item->children.empty())
                InsertAlbumTree(GetContactAlbumTreeCache().Get(GuidKeyOf(contact->UserGUID.GetValue())), *item);
            item->bold = true;
        } else {
            RemoveChildren(*item);
            item->bold = false;
        }
        RefreshPlaceholders();
        resort = true;
    }
    if (target == kCasual || target == kLocal)
        m_rootItems[target]->expanded = true;
    if (resort)
        SortContacts();
}

int CContactTreeModel::StatusMark(const std::string& status)
{
    if (status == "0002")
        return kMarkAway;
    if (status == "0003")
        return kMarkBusy;
    if (status == "0004")
        return kMarkUnavailable;
    // No mark, which covers "0001" and any unknown code.
    return -1;
}

int CContactTreeModel::AlbumImage(const CT_AlbumInfo& album)
{
    const bool adult = album.AlbumRatingFlag.GetValue() == kAdultRating;
    // The access count is looked at first and the rating second, so public or private matters only
    // for an opened album that is not adult. A count of 0 on an adult album gives
    // kImageAdultNeverOpened.
    if (album.AlbumAccessCount.GetValue() == 0)
        return adult ? kImageAdultNeverOpened : kImageNeverOpened;
    if (adult)
        return kImageAdultViewed;
    return album.AlbumTypeFlag.GetValue() == kPublicAsSeen ? kImagePublicViewed : kImagePrivateViewed;
}

void CContactTreeModel::RebuildContactAlbums(const std::string& userGuid)
{
    ContactTreeItem* const item = FindContactItem(userGuid);
    const CT_ContactBaseInfo* const contact = ContactOf(item);
    if (!item)
        return;
    // Which album rows were open, to open them again.
    std::set<int> open;
    // Walks all levels, since albums can be nested, and keeps ids because the rows themselves are
    // about to be destroyed.
    const std::function<void(const ContactTreeItem&)> collect = [&](const ContactTreeItem& row) {
        for (const auto& child : row.children) {
            if (child->expanded)
                open.insert(child->id);
            collect(*child);
        }
    };
    collect(*item);
    // The old rows must go before the new tree is inserted: while their ids are in m_shownAlbums,
    // InsertAlbum would refuse the same albums.
    RemoveChildren(*item);
    RefreshPlaceholders();
    // An offline contact shows no albums, whatever arrives late.
    if (contact && IsContactRecordOnline(*contact)) {
        InsertAlbumTree(GetContactAlbumTreeCache().Get(GuidKeyOf(userGuid)), *item);
        RefreshPlaceholders();
    }
    const std::function<void(ContactTreeItem&)> restore = [&](ContactTreeItem& row) {
        for (const auto& child : row.children) {
            // The kind is checked too, because placeholders share the id -1 and an open one must
            // not open another.
            child->expanded = child->kind == Kind::Album && open.contains(child->id);
            restore(*child);
        }
    };
    restore(*item);
}

void CContactTreeModel::InsertAlbumTree(const AlbumTree& tree, ContactTreeItem& parent)
{
    if (!m_remoteAlbums)
        return;
    for (const AlbumTreeNode& node : tree) {
        // The tree holds only album GUIDs; the names and flags come from the collection. An album
        // not found there is skipped together with everything below it.
        const int id = m_remoteAlbums->FindId(node.albumId.c_str());
        const auto album = ObjectById<CLiveAlbumObject>(m_remoteAlbums, id);
        if (!album || !album->GetTableRecord())
            continue;
        // A refused album also hides its nested albums, as they would have no parent row to go
        // under.
        if (ContactTreeItem* const item = InsertAlbum(id, *album->GetTableRecord(), parent))
            InsertAlbumTree(node.children, *item);
    }
}

ContactTreeItem* CContactTreeModel::InsertAlbum(int id, const CT_AlbumInfo& album, ContactTreeItem& parent)
{
    // An album is shown at most once in the whole tree, even if several cached trees list it.
    if (m_shownAlbums.contains(id))
        return nullptr;
    // Refused before anything is changed, so the parent keeps its placeholder when all its albums
    // are hidden.
    if (album.AlbumRatingFlag.GetValue() == kAdultRating && !m_showAdult)
        return nullptr;
    RemovePlaceholder(parent);
    const std::string name = album.AlbumName.GetValue();
    auto item = MakeItem();
    item->kind = Kind::Album;
    item->id = id;
    item->text = name;
    item->image = AlbumImage(album);
    item->parent = &parent;
    // In sorted place, as the tree's own sorted insert does.
    const auto at = std::find_if(parent.children.begin(), parent.children.end(),
                                 [&name](const auto& row) { return LessIgnoringCase(name, row->text); });
    // Recorded together with the row; RemoveItem takes the id out again. The new row stands before
    // the first greater name, so equal names keep the order they came in.
    m_shownAlbums.insert(id);
    return parent.children.insert(at, std::move(item))->get();
}

void CContactTreeModel::OnRemoteAlbumsChanged(const CollectionChangeArgs& change)
{
    if (change.Kind() != CollectionChanged)
        return;
    for (const int id : change.Ids()) {
        const auto album = ObjectById<CLiveAlbumObject>(m_remoteAlbums, id);
        const CT_AlbumInfo* const record = album ? album->GetTableRecord() : nullptr;
        // The search goes through the album's owner, so only that contact's branch is walked, and
        // an album whose owner has no row is ignored.
        ContactTreeItem* const owner = record ? FindContactItem(record->AlbumUserGUID.GetValue()) : nullptr;
        if (ContactTreeItem* const item = owner ? FindBelow(*owner, Kind::Album, id) : nullptr) {
            item->text = record->AlbumName.GetValue();
            item->image = AlbumImage(*record);
        }
    }
}

void CContactTreeModel::OnAlbumReply(const std::string& userGuid)
{
    // Cleared before the placeholder is made again, since its text is chosen by IsPending:
    // "fetching" then turns into "no albums" unless album rows are there.
    m_pending.erase(GuidKeyOf(userGuid));
    if (ContactTreeItem* const item = FindContactItem(userGuid)) {
        RemovePlaceholder(*item);
        RefreshPlaceholders();
    }
}

bool CContactTreeModel::OnItemExpanded(ContactTreeItem& item)
{
    item.expanded = true;
    // Only the first opening of a contact row asks for albums; closing and opening it again does
    // not. A row made anew by a move can ask once more.
    if (item.kind != Kind::Contact || item.expandedOnce)
        return false;
    item.expandedOnce = true;
    const CT_ContactBaseInfo* const contact = ContactOf(&item);
    if (!contact)
        return false;
    return RequestAlbums(contact->UserGUID.GetValue());
}

bool CContactTreeModel::RequestAlbums(const std::string& userGuid)
{
    // One request per contact at a time: a second one is turned down until OnAlbumReply clears the
    // mark.
    if (userGuid.empty() || IsPending(userGuid))
        return false;
    // Marked before the placeholder is renewed, so that it reads as fetching, and before the
    // callback, so that an answer given within it would find a mark to clear.
    m_pending.insert(GuidKeyOf(userGuid));
    if (ContactTreeItem* const item = FindContactItem(userGuid)) {
        RemovePlaceholder(*item);
        RefreshPlaceholders();
    }
    if (m_askForAlbums)
        m_askForAlbums(userGuid);
    return true;
}

void CContactTreeModel::RefreshGroups()
{
    // Needs the groups root from Fill. All group rows are made anew, so pointers to old ones are
    // dead afterwards, and a fetch that fails leaves just the placeholder.
    ContactTreeItem& root = *m_rootItems[kGroups];
    RemoveChildren(root);
    CCacheGroupGuidToListPtr groups;
    if (DB_FetchGroups(&groups) != 0)
        for (const auto& [key, value] : groups.Map()) {
            const auto* group = ObjectAs<const CT_DistributionGroupList>(value);
            if (!group)
                continue;
            const std::string name = group->GroupName.GetValue();
            auto item = MakeItem();
            item->kind = Kind::Group;
            item->text = name;
            item->image = kImageGroup;
            // Group rows are told apart by this GUID, as no collection id is set for them.
            item->groupGuid = group->GroupGUID.GetValue();
            item->parent = &root;
            const auto at = std::find_if(root.children.begin(), root.children.end(),
                                         [&name](const auto& row) { return LessIgnoringCase(name, row->text); });
            root.children.insert(at, std::move(item));
        }
    RefreshPlaceholders();
}

CContactTreeModel::Root CContactTreeModel::RootOf(const ContactTreeItem* item) const
{
    // Climbs to the topmost row and compares it with the known roots. A null item, or a row that
    // hangs under none of them, gives kRootCount.
    while (item && item->parent)
        item = item->parent;
    for (std::size_t root = 0; root < m_rootItems.size(); ++root)
        if (item && m_rootItems[root] == item)
            return static_cast<Root>(root);
    return kRootCount;
}

ContactTreeItem* CContactTreeModel::FindContactItem(const std::string& userGuid, Root* root) const
{
    for (const Root candidate : kContactRoots) {
        if (!m_rootItems[candidate])
            continue;
        for (const auto& row : m_rootItems[candidate]->children) {
            // The GUID is read from the collection, so placeholders and rows whose contact is gone
            // never match; FindContactById still finds the latter.
            const CT_ContactBaseInfo* const contact = ContactOf(row.get());
            if (contact && strncasecmp(contact->UserGUID.GetValue().c_str(), userGuid.c_str(), 32) == 0) {
                if (root)
                    *root = candidate;
                return row.get();
            }
        }
    }
    return nullptr;
}

ContactTreeItem* CContactTreeModel::FindContactById(int id) const
{
    for (const Root root : kContactRoots)
        if (m_rootItems[root])
            for (const auto& row : m_rootItems[root]->children)
                if (row->kind == Kind::Contact && row->id == id)
                    return row.get();
    return nullptr;
}

ContactTreeItem* CContactTreeModel::FindBelow(const ContactTreeItem& item, Kind kind, int id)
{
    for (const auto& child : item.children) {
        // The kind has to match as well, because contact and album ids come from different
        // collections and may be equal. Each child is tried before its own branch.
        if (child->kind == kind && child->id == id)
            return child.get();
        if (ContactTreeItem* const found = FindBelow(*child, kind, id))
            return found;
    }
    return nullptr;
}

ContactTreeItem* CContactTreeModel::FindAlbumItem(const std::string& albumGuid) const
{
    // Goes from GUID to collection id, then to the owner's row, then down its branch. Null means
    // the album is unknown, its owner is not listed, or it has no row.
    const int id = m_remoteAlbums ? m_remoteAlbums->FindId(albumGuid.c_str()) : 0;
    const auto album = ObjectById<CLiveAlbumObject>(m_remoteAlbums, id);
    if (!album || !album->GetTableRecord())
        return nullptr;
    ContactTreeItem* const owner = FindContactItem(album->GetTableRecord()->AlbumUserGUID.GetValue());
    return owner ? FindBelow(*owner, Kind::Album, id) : nullptr;
}

bool CContactTreeModel::IsPending(const std::string& userGuid) const
{
    return m_pending.contains(GuidKeyOf(userGuid));
}

CT_ContactBaseInfo* CContactTreeModel::ContactOf(const ContactTreeItem* item) const
{
    if (!item || item->kind != Kind::Contact)
        return nullptr;
    // The collection keeps the object; the reference taken here is let go.
    const auto object = ObjectById<CLiveContactObject>(m_contacts, item->id);
    // The caller does not own the record; it may be used only as long as the collection keeps the
    // contact.
    return object ? object->GetTableRecord() : nullptr;
}

CT_AlbumInfo* CContactTreeModel::AlbumOf(const ContactTreeItem* item) const
{
    if (!item || item->kind != Kind::Album)
        return nullptr;
    const auto object = ObjectById<CLiveAlbumObject>(m_remoteAlbums, item->id);
    return object ? object->GetTableRecord() : nullptr;
}

ContactTreeItem* CContactTreeModel::OwnerContactItem(ContactTreeItem* item) const
{
    // Climbs through nested albums to the contact that holds them. A contact row returns itself;
    // roots, groups and placeholders give null.
    while (item && item->kind == Kind::Album)
        item = item->parent;
    return item && item->kind == Kind::Contact ? item : nullptr;
}

void CContactTreeModel::MarkAlbumViewed(CT_AlbumInfo& album)
{
    // Raised before the picture is chosen, since AlbumImage reads the count: the first view takes
    // it from 0 to 1 and ends the never-opened picture.
    album.AlbumAccessCount.SetValue(album.AlbumAccessCount.GetValue() + 1);
    if (ContactTreeItem* const item = FindAlbumItem(album.AlbumGUID.GetValue()))
        item->image = AlbumImage(album);
}

ContactTreeItem* CContactTreeModel::DropTarget(int dragKind, ContactTreeItem* under) const
{
    constexpr int kAlbumDrag = 3;
    constexpr int kContactDrag = 5;
    if (!under)
        return nullptr;
    const bool group = under->kind == Kind::Group && RootOf(under) == kGroups;
    // An album may be dropped on a contact, on any album below one, which counts as that contact,
    // or on a group. A dragged contact is taken by groups only.
    if (dragKind == kAlbumDrag) {
        if (ContactTreeItem* const contact = OwnerContactItem(under))
            return contact;
        return group ? under : nullptr;
    }
    if (dragKind == kContactDrag)
        return group ? under : nullptr;
    return nullptr;
}

int CContactTreeModel::MenuFor(const ContactTreeItem* item) const
{
    if (!item)
        return 0;
    const Root root = RootOf(item);
    switch (item->kind) {
    case Kind::Contact:
        if (item->parent == m_rootItems[kOnline] || item->parent == m_rootItems[kNotOnline])
            return 14204;
        return root == kCasual || root == kLocal ? 14205 : 0;
    case Kind::Group:
        return root == kGroups ? 14223 : 0;
    case Kind::Album:
        return 14387;
    // A root's placeholder falls through to its root's menu, so a right place to click remains
    // when the list is empty: the row under an empty kOnline gives 14226.
    case Kind::Placeholder:
        // Only a root's own placeholder; those below contacts have no menu.
        if (item->parent && item->parent->kind != Kind::Root)
            return 0;
        [[fallthrough]];
    case Kind::Root:
        if (root == kOnline || root == kNotOnline)
            return 14226;
        if (root == kCasual || root == kLocal)
            return 14227;
        return root == kGroups ? 14224 : 0;
    }
    return 0;
}
