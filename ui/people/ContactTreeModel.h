#pragma once

#include "netcore/requests/ContactAlbumTreeCache.h"

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBaseCollection;
class CollectionChangeArgs;
class CT_AlbumInfo;
class CT_ContactBaseInfo;
class CT_DistributionGroupList;

// One row of the contact tree: a root, a placeholder, a contact, a group or
// an album of a contact.
struct ContactTreeItem {
    enum class Kind { Root, Placeholder, Contact, Group, Album };
    Kind kind = Kind::Root;
    // Unique among the model's rows, never reused: a view keeps its row of
    // the item by it.
    int serial = 0;
    // A contact's id in the contacts collection, an album's in the remote
    // album collection; -1 for a placeholder, 0 for roots and groups.
    int id = 0;
    std::string text;
    int image = -1;   // an index of the pane's images; -1 for text only
    int overlay = -1; // the status mark's image; -1 for none
    int flags = 0;    // kIconButton, kPlaceholderFlag
    bool bold = false;
    bool expanded = false;
    bool expandedOnce = false;
    std::string groupGuid; // group rows
    ContactTreeItem* parent = nullptr;
    std::vector<std::unique_ptr<ContactTreeItem>> children;
};

// What the contact pane shows, without a window: the contacts filed by
// relation and presence under "Online", "Not Online", "Casual Contacts" and
// "Local Network", the groups under "Groups", and below every online contact
// the albums it shares with this user as its last album list gave them. The
// model follows the contacts and remote-album collections through their
// change events and the replies to the album lists it asks for; it reads the
// database for the groups, so it lives on the user-interface thread.
class CContactTreeModel {
public:
    enum Root { kOnline, kNotOnline, kGroups, kCasual, kLocal, kRootCount };

    // Images of the pane's image list.
    static constexpr int kImageOnline = 0;
    static constexpr int kImageOffline = 1;
    static constexpr int kImagePublicViewed = 3;
    static constexpr int kImagePrivateViewed = 4;
    static constexpr int kImageNeverOpened = 5;
    static constexpr int kImageGroup = 6;
    static constexpr int kMarkAway = 7;
    static constexpr int kMarkBusy = 8;
    static constexpr int kMarkUnavailable = 9;
    static constexpr int kImageAdultViewed = 10;
    static constexpr int kImageAdultNeverOpened = 11;
    // Item flags: the row shows an icon button; the row is a placeholder.
    static constexpr int kIconButton = 1;
    static constexpr int kPlaceholderFlag = 2;

    // Sends the contact (its user GUID) a request for its album list.
    using AlbumRequest = std::function<void(const std::string& userGuid)>;

    // Either collection may be null (nothing of it is shown).
    CContactTreeModel(CBaseCollection* contacts, CBaseCollection* remoteAlbums, AlbumRequest askForAlbums);
    ~CContactTreeModel();
    CContactTreeModel(const CContactTreeModel&) = delete;
    CContactTreeModel& operator=(const CContactTreeModel&) = delete;

    // The three fixed roots with their placeholders, the contacts the
    // collection holds now and the groups.
    void Fill();
    // "ShowAdultContent" as the pane read it; adult albums show only with it.
    void SetShowAdult(bool show) { m_showAdult = show; }

    // The contacts collection's change events (kind 0, 1 and 2).
    void OnContactsChanged(const CollectionChangeArgs& change);
    // The remote-album collection's change events: names and images of the
    // changed albums' rows.
    void OnRemoteAlbumsChanged(const CollectionChangeArgs& change);
    // The contact's album rows again from its cached album tree.
    void RebuildContactAlbums(const std::string& userGuid);
    // The contact's album list answered (or failed): no longer pending.
    void OnAlbumReply(const std::string& userGuid);
    // A row opened by the member; the first opening of a contact row asks
    // the contact for its albums. True when it asked.
    bool OnItemExpanded(ContactTreeItem& item);
    // Asks the member for his albums unless an answer is awaited; his row,
    // if he has one, says "Fetching albums..." meanwhile. True when it asked.
    bool RequestAlbums(const std::string& userGuid);
    void OnItemCollapsed(ContactTreeItem& item) { item.expanded = false; }
    // Every group row again from the database.
    void RefreshGroups();

    const std::vector<std::unique_ptr<ContactTreeItem>>& Roots() const { return m_roots; }
    // A root's row; null for an absent "Casual Contacts" or "Local Network".
    ContactTreeItem* RootItem(Root root) const { return m_rootItems[root]; }
    // The root a row lies under (a root: itself); kRootCount for null.
    Root RootOf(const ContactTreeItem* item) const;
    // The contact's row directly under "Online", "Not Online", "Casual
    // Contacts" or "Local Network" (in that order), and the root it was found in.
    ContactTreeItem* FindContactItem(const std::string& userGuid, Root* root = nullptr) const;
    // The album's row below its owner's row, or null.
    ContactTreeItem* FindAlbumItem(const std::string& albumGuid) const;
    bool IsPending(const std::string& userGuid) const;

    // The contact or album record a row names (the collection's, valid while
    // the object stays in it), or null.
    CT_ContactBaseInfo* ContactOf(const ContactTreeItem* item) const;
    CT_AlbumInfo* AlbumOf(const ContactTreeItem* item) const;
    // The contact row a row belongs to: itself, or an album row's owner.
    ContactTreeItem* OwnerContactItem(ContactTreeItem* item) const;

    // Counts the album as opened (the caller stores the record) and sets
    // its row's image.
    void MarkAlbumViewed(CT_AlbumInfo& album);

    // The row a drag of the kind (3 albums, 5 contacts) may drop on at the
    // row under the cursor, or null.
    ContactTreeItem* DropTarget(int dragKind, ContactTreeItem* under) const;
    // The context menu of a row (14204, 14205, 14223, 14224, 14226, 14227,
    // 14387), or 0 for none.
    int MenuFor(const ContactTreeItem* item) const;

    // The status mark of a StatusFlag; -1 for none.
    static int StatusMark(const std::string& status);
    static int AlbumImage(const CT_AlbumInfo& album);
    // The root a contact belongs under; kRootCount when it is not shown.
    static Root RootFor(const CT_ContactBaseInfo& contact);

private:
    std::unique_ptr<ContactTreeItem> MakeItem();
    ContactTreeItem& AddRoot(Root root);
    ContactTreeItem& EnsureRoot(Root root);
    void RemoveRoot(Root root);
    ContactTreeItem& Append(ContactTreeItem& parent, ContactTreeItem::Kind kind, int id, const std::string& text);
    void RemoveItem(ContactTreeItem& item);
    void RemovePlaceholder(ContactTreeItem& parent);
    void RemoveChildren(ContactTreeItem& item);
    void RefreshPlaceholders();
    void SortContacts();
    void AddContact(int id);
    void UpdateContact(int id);
    void InsertAlbumTree(const AlbumTree& tree, ContactTreeItem& parent);
    ContactTreeItem* InsertAlbum(int id, const CT_AlbumInfo& album, ContactTreeItem& parent);
    static ContactTreeItem* FindBelow(const ContactTreeItem& item, ContactTreeItem::Kind kind, int id);
    ContactTreeItem* FindContactById(int id) const;
    std::string UserGuidOf(const ContactTreeItem& contactItem) const;

    CBaseCollection* m_contacts;
    CBaseCollection* m_remoteAlbums;
    AlbumRequest m_askForAlbums;
    bool m_showAdult = false;
    int m_lastSerial = 0;
    bool m_filling = false;
    std::vector<std::unique_ptr<ContactTreeItem>> m_roots;
    std::array<ContactTreeItem*, kRootCount> m_rootItems{};
    // Album ids shown in the tree.
    std::set<int> m_shownAlbums;
    // Contacts asked for their albums that have not answered, as their
    // first 32 characters in upper case.
    std::set<std::string> m_pending;
};
