#pragma once

#include "app/services/windows/PPToolTip.h"
#include "core/live/CollectionSubscriptions.h"
#include "core/live/LiveObject.h"
#include "database/tables/LiveDBObjects.h"
#include "platform/MessageTarget.h"
#include "ui/albums/AlbumPaneModel.h"
#include "ui/albums/NetworkAlbums.h"
#include "ui/controls/TitledTreePane.h"
#include "ui/controls/TreeDragDrop.h"

#include <QPixmap>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CAlbumManager;
class CBaseCollection;
class CT_AlbumInfo;
class IAlbumPaneCommands;
class INetworkPackages;
class QEvent;
class QMimeData;
class QPainter;
class QPaintEvent;
class QTreeWidgetItem;

// The album pane at the left of the main window: its title row ("add" fires
// UI_ALBUMS_ADD, "more" UI_ALBUMS_MORE) and the tree of the member's albums
// in six groups, which follows the live collections while the pane lives.
// Selecting an album shows its files in the main container's thumbnail view
// and its title in the header; the tree's menus, label editing, Delete key
// and drops act on the albums. UI thread only.
class CAlbumPane : public CTitledTreePane {
public:
    static constexpr int kTitleId = 59688;
    static constexpr int kAddId = 59689;
    static constexpr int kMoreId = 59690;
    static constexpr int kTreeId = 59692;
    // The collections' change events and the reshow request, as posted.
    static constexpr std::uint32_t kNetworkMessage = 1025;
    static constexpr std::uint32_t kOwnAlbumsMessage = 1026;
    static constexpr std::uint32_t kSearchMessage = 1027;
    static constexpr std::uint32_t kReshowMessage = 1028;
    // The album menu's commands.
    static constexpr int kAddFiles = 2151;
    static constexpr int kAddSubAlbum = 10242;
    static constexpr int kShareAlbum = 10298;
    static constexpr int kSetPrivacy = 10243;
    static constexpr int kSetWatermark = 10240;
    static constexpr int kRenameAlbum = 10303;
    static constexpr int kDeleteAlbum = 2117;
    static constexpr int kAlbumProperties = 2113;
    static constexpr int kSetDownloadDirectory = 10376;
    static constexpr int kOpenDownloadDirectory = 10395;
    static constexpr int kSearchForFiles = 10308;
    static constexpr int kRemoveSearchResult = 7114;
    static constexpr int kRemoveAllSearchResults = 10098;
    // Menus: of a top-level album, of a sub-album, of "Recent Downloads".
    static constexpr int kTopAlbumMenu = 14201;
    static constexpr int kSubAlbumMenu = 14202;
    static constexpr int kDownloadsMenu = 14258;
    // Menus of "Search results": with no result, on the group, on a result.
    static constexpr int kSearchForFilesMenu = 14229;
    static constexpr int kRemoveAllSearchMenu = 14228;
    static constexpr int kSearchResultMenu = 7137;

    // The album manager of the member's own albums outlives the pane.
    CAlbumPane(const UiTheme& theme, CAlbumManager& albums, QWidget* parent = nullptr);
    ~CAlbumPane() override;

    // Fills the tree and follows the collections of own albums and of the
    // search results; the viewer collection is where albums' files are
    // listed for the thumbnail view. The commands stay for the pane's life.
    void Initialize(IAlbumPaneCommands& commands, CBaseCollection* searchResults, CBaseCollection* viewerFiles);
    // After Initialize: the network's offers (the network-entry collection)
    // become albums of the "Project Tulk Network" group, now and as they
    // arrive; then the pane's first selection. Both stay for the pane's life.
    void AttachNetwork(CBaseCollection& entries, INetworkPackages& packages);

    // The record of the album the viewer shows (the current album), or null.
    const CT_AlbumInfo* GetSelectedAlbumRecord() const;
    // "LastSelectedAlbumGuid" when set, else the selected album when it is
    // public or private, else empty.
    void GetShareAlbumGuid(std::string& guid) const;

    const CAlbumPaneModel& Model() const { return m_model; }
    // The tree row of an own album, or null.
    QTreeWidgetItem* FindAlbumRow(const std::string& albumGuid) const;
    QTreeWidgetItem* GroupRow(CAlbumPaneModel::Group group) const;
    // Selects the row and shows what it names.
    void ShowItem(QTreeWidgetItem* row);
    // Selects and shows an own album: by its record (found in the offline,
    // public and private groups only) or by its id in the local album
    // collection. Nothing when it has no row.
    void SelectAlbumRecord(const CT_AlbumInfo& album);
    void SelectAlbumById(int id);
    // Opens the "Project Tulk Network" group (the server's roster is in).
    void ExpandNetworkGroup();
    void ReshowSelection();
    void SortAlbumGroups();
    void RebuildAlbumItem(const std::string& albumGuid);

    // The tree's context menu on the row (commands run at once), the Delete
    // key, the end of a label edit.
    void OnContextMenu(QTreeWidgetItem* row);
    void RunAlbumCommand(int command, const std::string& albumGuid);
    void DeleteSelectedAlbum();
    // Asks and deletes the row's album; the view leaves it when it was shown.
    void DeleteAlbumRow(QTreeWidgetItem* row);
    bool RenameRow(QTreeWidgetItem* row, const std::string& name);

    // The HTML tool-tip's text over a point of the tree's viewport: that of
    // an own album, empty elsewhere (groups, placeholders, search results).
    std::string ToolTipTextAt(const QPoint& point) const;
    const CPPToolTip& ToolTip() const { return m_toolTip; }

    // Drops onto a row (null: no row under the point): the effect the drag
    // may have there (0 none, 1 copy, 2 move), its target highlighted, and
    // the drop itself, after which the transcoder looks for new work.
    int OnDragOver(const QMimeData& mime, QTreeWidgetItem* row, bool control);
    bool OnDrop(const QMimeData& mime, QTreeWidgetItem* row, int effect);

protected:
    // The tree's drags and drops, watched on its viewport.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The main pane's gradient and a frame round the tree.
    void paintEvent(QPaintEvent* event) override;
    QRect BackgroundExtent() const override;

private:
    // What a drop of the dragged collection does.
    bool DropCollection(const QMimeData& mime, QTreeWidgetItem* row, int effect);
    void OnMessage(const platform::Message& message);
    // Albums for the network entries of the ids; the group is expanded.
    void AddNetworkAlbums(const std::vector<int>& ids);
    // The default offer (scrolled to, selected, shown) unless that is off,
    // else the network group.
    void SelectStartItem();
    // Drags an own album out of the tree (kind 3, flag 0).
    void OnDragStart(QTreeWidgetItem* row);
    void Apply(const CAlbumPaneModel::Outcome& outcome);
    void Rebuild();
    void AddRows(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<AlbumTreeItem>>& items);
    static AlbumTreeItem* ItemOf(const QTreeWidgetItem* row);
    QTreeWidgetItem* RowOf(const AlbumTreeItem* item) const;
    // The selection moves to another row: the image cache lets go of its
    // decoded pictures.
    static void ReleaseCachedImages();
    void ShowAlbum(int id);
    void ShowSearchResult(int id);
    // Gives the main thumbnail view the renderer for the album's files.
    static void UseRendererFor(const CT_AlbumInfo& album);
    void ResetViewer();
    bool LoadAlbumIntoViewer(const std::string& albumGuid);
    void SetCurrentAlbum(CLiveAlbumObject* album);
    // The own album row a drop of files or albums may land on.
    std::string DropAlbumOf(QTreeWidgetItem* row) const;
    void OnGroupMenu(CAlbumPaneModel::Group group);
    void OnSearchResultsMenu(const AlbumTreeItem& item);
    // Just before the tip shows at the hovered point: the album's text.
    void OnToolTipDisplay(QPoint& position, std::string& html) const;

    CAlbumManager& m_albums;
    CAlbumPaneModel m_model;
    std::optional<CNetworkAlbums> m_network;
    CBaseCollection* m_networkEntries = nullptr;
    // The album of the default offer, once made or found.
    std::string m_defaultNetworkGuid;
    std::vector<QPixmap> m_images;
    IAlbumPaneCommands* m_commands = nullptr;
    CBaseCollection* m_searchResults = nullptr;
    CBaseCollection* m_viewerFiles = nullptr;
    std::shared_ptr<platform::MessageTarget> m_window;
    CCollectionSubscriptions m_subscriptions;
    CLiveObjectPtr<CLiveAlbumObject> m_current;
    // The selected row by what it names, which stays valid while the model
    // changes under the tree.
    struct RowKey {
        CAlbumPaneModel::Group group;
        int id;
    };
    RowKey KeyOf(const QTreeWidgetItem* row) const;
    RowKey m_selected{CAlbumPaneModel::kGroupCount, CAlbumPaneModel::kGroupRow};
    bool m_rebuilding = false;
    CTreeDragDrop m_dragDrop;
    CPPToolTip m_toolTip;
};
