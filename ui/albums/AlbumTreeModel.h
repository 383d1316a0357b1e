#pragma once

#include "ui/albums/AlbumHierarchy.h"
#include "ui/albums/AlbumNode.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CT_AlbumInfo;

// One row of an album tree: a group ("Public Albums", ...), the placeholder
// of an empty group, or an album.
struct AlbumTreeItem {
    int id = 0; // kGroupItem, kPlaceholderItem or an album item's id
    std::string text;
    int image = -1; // an index of the album images; -1 for text only
    bool bold = false;
    bool dimmed = false;
    bool expanded = false;
    AlbumTreeItem* parent = nullptr;
    std::vector<std::unique_ptr<AlbumTreeItem>> children;
};

// What the album tree control shows, without a window: the member's own
// albums under up to three group items, each album item with an id that
// maps it to its AlbumGUID. Ids only grow, also across refills, so an id
// kept from an earlier fill never names a new item. Fills wait for the
// database: user-interface thread only.
class CAlbumTreeModel {
public:
    static constexpr int kGroupItem = -1;
    static constexpr int kPlaceholderItem = -2;
    static constexpr int kFirstAlbumId = 4096;

    // Group flags: which groups a fill makes, and whether sub-albums show dimmed.
    static constexpr int kPublicGroup = 1;
    static constexpr int kPrivateGroup = 2;
    static constexpr int kOfflineGroup = 4;
    static constexpr int kDimSubAlbums = 8;

    // Album images: top-level general and adult, sub-album general and below
    // an adult album.
    static constexpr int kImageTop = 0;
    static constexpr int kImageSub = 1;
    static constexpr int kImageAdultTop = 2;
    static constexpr int kImageAdultSub = 3;

    // The four fills: every own album, those a group or a contact may see
    // (mode as GetContactAlbumForest), or the albums of a list.
    void ShowOwnAlbums(int groupFlags);
    void ShowGroupAlbums(int groupFlags, const std::string& groupGuid);
    void ShowContactAlbums(int groupFlags, const std::string& contactGuid, ContactAccessMode mode);
    void ShowAlbumList(int groupFlags, const std::vector<std::string>& albumGuids);

    // Adds an album with its sub-albums below its shown parent, else below
    // the group of its kind; nothing when it is shown already or unknown.
    void AddAlbum(const std::string& albumGuid);
    // Takes the album's item and the items below it out of the tree.
    void RemoveAlbum(const std::string& albumGuid);

    const std::vector<std::unique_ptr<AlbumTreeItem>>& Roots() const { return m_roots; }
    AlbumTreeItem* PublicGroup() const { return m_public; }
    AlbumTreeItem* PrivateGroup() const { return m_private; }
    // The album item's GUID; empty for a group, a placeholder or an unknown id.
    std::string GetItemAlbumGuid(int id) const;
    // The album's item, or null when it is not shown.
    AlbumTreeItem* FindAlbumItem(const std::string& albumGuid) const;
    // An album item directly below a group item.
    bool IsTopLevelAlbumItem(int id) const;
    // The tree below the item as album nodes (a group gives an empty GUID).
    AlbumNode BuildNodeFromItem(const AlbumTreeItem* item) const;

    static int ImageForAlbum(const CT_AlbumInfo& album);
    // A bold group row with the string's text and the id.
    static std::unique_ptr<AlbumTreeItem> MakeGroup(int id, unsigned textId);

private:
    void Reset(int groupFlags);
    void InsertForest(const AlbumForest& forest);
    AlbumTreeItem* GroupForKind(const CT_AlbumInfo& album) const;
    void InsertNode(const CT_AlbumInfo& album, const AlbumNode& node, AlbumTreeItem& parent, int rule);
    AlbumTreeItem& InsertAlbumItem(const CT_AlbumInfo& album, AlbumTreeItem& parent, int image);
    void EnsurePlaceholders();
    AlbumTreeItem& AddGroup(unsigned textId);
    AlbumTreeItem* ItemOfId(int id) const;

    int m_groupFlags = 0;
    int m_nextId = kFirstAlbumId;
    std::vector<std::unique_ptr<AlbumTreeItem>> m_roots;
    AlbumTreeItem* m_public = nullptr;
    AlbumTreeItem* m_private = nullptr;
    AlbumTreeItem* m_offline = nullptr;
    struct Entry {
        std::string albumGuid;
        AlbumTreeItem* item;
    };
    std::map<int, Entry> m_items;
};
