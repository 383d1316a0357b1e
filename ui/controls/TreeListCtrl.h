#pragma once

#include "ui/controls/TreeListItemData.h"

#include <QModelIndex>
#include <QPixmap>
#include <QTreeWidgetItem>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class UiTheme;

class CSortHeaderCtrl;
class CTreeListTree;
class QScrollBar;

// Makes the tree-list placeholder kind of the dialog templates available;
// done once at start-up. Answers the kind's non-zero number.
int RegisterTreeListClass();
bool IsTreeListClassRegistered();

// A tree whose rows carry several columns, sorted by a click on a column's
// title (folders first, numbers in texts by value) or by the owner's own
// comparison. Rows own their data; deleting a row frees its descendants'.
// The control scrolls the columns sideways itself, in 6-pixel steps, with a
// scroll bar shown only while the columns are wider than the rows.
class CTreeListCtrl : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeaderId = 370;
    static constexpr int kTreeId = 373;
    static constexpr int kScrollBarId = 377;

    explicit CTreeListCtrl(const UiTheme& theme, QWidget* parent = nullptr);
    ~CTreeListCtrl() override;

    // Takes the place of the dialog's placeholder control with that id,
    // filling it; false when the dialog has none.
    [[nodiscard]] bool AttachToDlgItem(int id, QWidget& dialog);

    // alignment 0 left, 1 right, 2 centre; width -1 keeps the default.
    int InsertColumn(int column, const QString& title, int alignment, int width);
    // A row below parent (the top level for null) after the sibling after
    // (last for null), drawn with the image, or selectedImage while selected,
    // of the normal image list (-1 none).
    QTreeWidgetItem* InsertItem(const std::string& text, int image = -1, int selectedImage = -1,
                                QTreeWidgetItem* parent = nullptr, QTreeWidgetItem* after = nullptr);
    [[nodiscard]] bool SetItemText(QTreeWidgetItem* item, int column, const std::string& text);
    [[nodiscard]] bool SetItemValue(QTreeWidgetItem* item, int column, std::int64_t value);
    std::int64_t GetItemValue(QTreeWidgetItem* item, int column) const;
    TreeListItemData* GetItemData(QTreeWidgetItem* item) const;
    TreeListItemData* GetIndexData(const QModelIndex& index) const;
    // Counts the row as one, whatever it holds below.
    [[nodiscard]] bool DeleteItem(QTreeWidgetItem* item);
    void DeleteAllItems();
    int GetItemCount() const { return m_itemCount; }
    QTreeWidgetItem* GetRootItemByIndex(int n) const;
    void Expand(QTreeWidgetItem* item, bool expand);
    // Sorts the parent's direct children (the top level for null); rows
    // keep their expanded state and the selection stays.
    void SortChildren(int column, bool ascending, QTreeWidgetItem* parent);
    // Every later sort uses this comparison; null restores the default.
    void SetSortCallback(TreeListCompareFunc compare) { m_compare = compare; }
    void SelectItem(QTreeWidgetItem* item);
    QTreeWidgetItem* GetSelectedItem() const;
    bool ItemHasChildren(const QTreeWidgetItem* item) const { return item != nullptr && item->childCount() > 0; }
    QTreeWidgetItem* GetParentItem(const QTreeWidgetItem* item) const;
    // The first child; the first top-level row for null.
    QTreeWidgetItem* GetChildItem(QTreeWidgetItem* item) const;
    enum class Next { Sibling, PreviousSibling, Parent, Child, NextVisible, PreviousVisible, Caret, Root };
    QTreeWidgetItem* GetNextItem(QTreeWidgetItem* item, Next code) const;
    // The images of the rows (normal) or of their states; the list stays
    // the caller's. Answers the list it replaces.
    enum class ImageListKind { Normal, State };
    const std::vector<QPixmap>* SetImageList(const std::vector<QPixmap>* images, ImageListKind kind);
    // The normal image a row is drawn with, null for none.
    QPixmap GetRowImage(const QModelIndex& index, bool selected) const;

    CSortHeaderCtrl& GetHeader() const { return *m_header; }
    CTreeListTree& GetTree() const { return *m_tree; }
    const UiTheme& Theme() const { return m_theme; }
    QScrollBar& GetScrollBar() const { return *m_scroll; }
    int GetColumnCount() const { return m_columnCount; }
    // How far the columns are scrolled left: 0 or negative.
    int GetOffset() const { return m_offset; }
    int GetTotalWidth() const;
    // Places the header, rows and scroll bar for the columns' total width.
    void RecalcLayout();

    // Whether row a sorts before row b in the sort under way.
    bool SortsBefore(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const;

signals:
    // A press on a row right of the first column, in that column.
    void CellClicked(int column, QTreeWidgetItem* item);
    // A double click in the first column: the column there (-1 left of it)
    // and the selected row.
    void DoubleClicked(int column, QTreeWidgetItem* selected);
    void SelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    // A row was expanded or collapsed.
    void ItemExpanded(QTreeWidgetItem* item, bool expanded);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SortAll(int column, bool ascending, QTreeWidgetItem* parent);
    void OnHeaderClicked(int column);
    void OnScrollAction(int action);
    void ScrollTo(int position);
    void SyncColumnWidths();
    int RowsWidth() const;

    const UiTheme& m_theme;
    CTreeListTree* m_tree;
    CSortHeaderCtrl* m_header;
    QScrollBar* m_scroll;
    const std::vector<QPixmap>* m_images = nullptr;
    const std::vector<QPixmap>* m_stateImages = nullptr;
    TreeListCompareFunc m_compare = nullptr;
    TreeListSortParams m_sorting;
    int m_columnCount = 0;
    int m_itemCount = 0;
    int m_offset = 0;
    bool m_foldersFirst = true;
    bool m_laying = false;
};
