#pragma once

#include "ui/albums/AlbumTreeModel.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CAlbumManager;
class CBaseCollection;
class CLiveAlbumObject;
class CollectionChangeArgs;
class CT_AlbumInfo;

// What the album pane shows, without a window: six groups (the network's
// content, public, private and offline albums, the downloads and the search
// results), each album under its group or under its parent album, and a
// placeholder row in an empty group. An album row's id is the album's id in
// its live collection: the search results' collection below "Search
// results", the collection of own albums everywhere else. The model follows
// those collections through their change events; it reads the database on
// the calling thread, so it lives on the user-interface thread.
class CAlbumPaneModel {
public:
    enum Group { kNetwork, kPublic, kPrivate, kOffline, kDownloads, kSearch, kGroupCount };
    // Row ids that are no album.
    static constexpr int kGroupRow = 0;
    static constexpr int kPlaceholderRow = -1;
    // Images: network content (and search results), top-level album general and
    // adult, sub-album general and below an adult top.
    static constexpr int kImageNetwork = 0;
    static constexpr int kImageTop = 1;
    static constexpr int kImageAdultTop = 2;
    static constexpr int kImageSub = 3;
    static constexpr int kImageAdultSub = 4;

    // What a change event asks of the window: the row to select and show
    // (null for none), the row only to scroll to, the rows whose album changed.
    struct Outcome {
        AlbumTreeItem* select = nullptr;
        AlbumTreeItem* scrollTo = nullptr;
        std::vector<AlbumTreeItem*> changed;
    };

    // The own albums come from the album manager, which outlives the model;
    // the collection of search results may be null, which leaves that group empty.
    explicit CAlbumPaneModel(CAlbumManager& albums, CBaseCollection* searchResults = nullptr);

    // Makes the six groups and fills them with the member's albums, reading
    // them into the collection of own albums when it is empty. Stored network
    // content albums are deleted: the network offers them again. False when
    // the session has no client id (nothing shown) or no machine id (the
    // caller tells the member).
    enum class FillResult { Filled, NoClient, NoMachine };
    FillResult Fill();

    // The change events of the own albums and of the search results; every
    // id of the list is handled.
    Outcome OnOwnAlbumsChanged(const CollectionChangeArgs& change);
    Outcome OnSearchResultsChanged(const CollectionChangeArgs& change);

    // Whether network albums may be selected on their own ("DisableDefaultPrepopSelect" is 0).
    void SetAutoSelectNetwork(bool on) { m_autoSelectNetwork = on; }
    bool AutoSelectNetwork() const { return m_autoSelectNetwork; }
    bool IsDefaultSelectionPending() const { return m_defaultSelectionPending; }

    // Puts an own album's row (and the rows of its sub-albums) where the album
    // now belongs, keeping which rows were expanded; the new row, or null.
    AlbumTreeItem* RebuildAlbumItem(const std::string& albumGuid);
    // Sorts the albums directly below the public, private and offline groups
    // by name, ignoring case.
    void SortAlbumGroups();
    // Removes a row with the rows below it, then brings back the placeholders.
    void RemoveItem(AlbumTreeItem* item);

    const std::vector<std::unique_ptr<AlbumTreeItem>>& Roots() const { return m_roots; }
    AlbumTreeItem* GroupItem(Group group) const { return m_groups[group]; }
    // The group a row lies in (a group row: itself); kGroupCount for null.
    Group GroupOf(const AlbumTreeItem* item) const;
    // The row of an own album's id in the network, public, private, offline
    // and downloads groups, or null.
    AlbumTreeItem* FindOwnItem(int id) const;
    AlbumTreeItem* FindOwnItem(const std::string& albumGuid) const;
    AlbumTreeItem* FindSearchItem(int id) const;
    // The own album a row names (a reference of the caller's), or null for
    // groups, placeholders, search results and albums that are gone.
    CLiveAlbumObject* FindOwnAlbum(const AlbumTreeItem* item) const;

    static int ImageForAlbum(const CT_AlbumInfo& album, bool topLevel);
    // The group of a top-level album's kind: offline, public, private, else kGroupCount.
    static Group GroupForAlbum(const CT_AlbumInfo& album);

private:
    struct Placement {
        AlbumTreeItem* parent = nullptr;
        int image = kImageTop;
    };
    void Reset();
    // Where an own album's row goes, asking the database for its parent.
    Placement PlaceOwnAlbum(const CT_AlbumInfo& album) const;
    AlbumTreeItem& InsertItem(AlbumTreeItem& parent, int id, const std::string& text, int image, bool sorted);
    // The rows of the album's sub-albums, from the tree rows read with the
    // fill or else from the database; `shown` keeps a looped tree finite.
    void InsertSubAlbums(const std::string& albumGuid, AlbumTreeItem& item, bool adultTop,
                         const std::map<std::string, std::vector<std::string>>* children, std::set<int>& shown);
    void EnsurePlaceholders();
    void SortChildren(AlbumTreeItem& item);
    AlbumTreeItem* FindBelow(const AlbumTreeItem* item, int id) const;
    AlbumTreeItem* FindOwnItemIn(std::initializer_list<Group> groups, int id) const;
    void OnOwnAlbumAdded(int id, Outcome& outcome);
    void OnOwnAlbumChanged(int id, Outcome& outcome);

    CAlbumManager* m_albums; // never null; a pointer so that a pane can refill its model
    CBaseCollection* m_searchResults;
    std::vector<std::unique_ptr<AlbumTreeItem>> m_roots;
    std::array<AlbumTreeItem*, kGroupCount> m_groups{}; // indexed by Group
    bool m_autoSelectNetwork = true;
    bool m_defaultSelectionPending = true;
};
