#pragma once

#include "ui/albums/AlbumTreeModel.h"
#include "ui/controls/VadroTreeCtrl.h"

#include <QPixmap>

#include <string>
#include <vector>

// The tree in which the member picks one of his own albums (the album file
// picker, the album chooser, the album permissions dialog): it shows what its
// window-free model holds and maps the tree's items back to AlbumGUIDs. Each
// fill or change of the model rebuilds the rows; expanded rows stay expanded.
class CAlbumTreeCtrl : public CVadroTreeCtrl {
    Q_OBJECT
public:
    explicit CAlbumTreeCtrl(const UiTheme& theme, QWidget* parent = nullptr);

    // The fills, with the model's group flags; each answers 1.
    int ShowGroupAlbums(int groupFlags, const std::string& groupGuid);
    int ShowContactAlbums(int groupFlags, const std::string& contactGuid, ContactAccessMode mode);
    int ShowAlbumList(int groupFlags, const std::vector<std::string>& albumGuids);
    int ShowOwnAlbums(int groupFlags);

    // The shown tree of the private group; valid until the next call.
    const AlbumNode& GetPrivateSnapshot();

    void AddAlbum(const std::string& albumGuid);
    void RemoveAlbum(const std::string& albumGuid);
    // Selects the album's row and focuses the tree; 0 when it is not shown.
    int SelectAlbum(const std::string& albumGuid);
    void ExpandAlbum(const std::string& albumGuid);

    // Empty when nothing, a group or the placeholder is selected.
    std::string GetSelectedAlbumGuid() const;
    bool IsTopLevelAlbumSelected() const;
    std::string GetItemAlbumGuid(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* FindAlbumItem(const std::string& albumGuid) const;

    const CAlbumTreeModel& Model() const { return m_model; }

    // A tree row showing a model row (text, bold, image, dimmed), which it
    // names until the model changes; the model row a tree row names.
    static QTreeWidgetItem* MakeRow(CVadroTreeCtrl& tree, QTreeWidgetItem* parent, const AlbumTreeItem& item);
    static AlbumTreeItem* ModelItem(const QTreeWidgetItem* row);

private:
    void Rebuild();
    void AddRows(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<AlbumTreeItem>>& items);
    static int ItemId(const QTreeWidgetItem* item);
    QTreeWidgetItem* RowOfId(int id) const;

    CAlbumTreeModel m_model;
    std::vector<QPixmap> m_images;
    AlbumNode m_privateSnapshot;
};
