#pragma once

#include "ui/controls/TreeListItemData.h"

#include <QTreeWidget>

#include <memory>
#include <unordered_map>

class CSortHeaderCtrl;

// Makes the tree-list placeholder kind of the dialog templates available;
// done once at start-up. Answers the kind's non-zero number.
int RegisterTreeListClass();
bool IsTreeListClassRegistered();

// A tree whose rows carry several columns, sorted by a click on a column's
// title (folders first, numbers in texts by value) or by the owner's own
// comparison. Rows own their data; deleting a row frees its descendants'.
class CTreeListCtrl : public QTreeWidget {
    Q_OBJECT

public:
    explicit CTreeListCtrl(QWidget* parent = nullptr);
    ~CTreeListCtrl() override;

    // Takes the place of the dialog's placeholder control with that id,
    // filling it; false when the dialog has none.
    [[nodiscard]] bool AttachToDlgItem(int id, QWidget& dialog);

    // alignment 0 left, 1 right, 2 centre; width -1 keeps the default.
    int InsertColumn(int column, const QString& title, int alignment, int width);
    QTreeWidgetItem* InsertItem(const std::string& text, QTreeWidgetItem* parent = nullptr);
    [[nodiscard]] bool SetItemText(QTreeWidgetItem* item, int column, const std::string& text);
    [[nodiscard]] bool SetItemValue(QTreeWidgetItem* item, int column, std::int64_t value);
    std::int64_t GetItemValue(QTreeWidgetItem* item, int column) const;
    TreeListItemData* GetItemData(QTreeWidgetItem* item) const;
    TreeListItemData* GetIndexData(const QModelIndex& index) const;
    // Counts the row as one, whatever it holds below.
    [[nodiscard]] bool DeleteItem(QTreeWidgetItem* item);
    void DeleteAllItems();
    int GetItemCount() const { return m_itemCount; }
    QTreeWidgetItem* GetRootItemByIndex(int n) const { return topLevelItem(n); }
    // Sorts the parent's direct children (the top level for null).
    void SortChildren(int column, bool ascending, QTreeWidgetItem* parent);
    // Every later sort uses this comparison; null restores the default.
    void SetSortCallback(TreeListCompareFunc compare) { m_compare = compare; }
    CSortHeaderCtrl& GetHeader() const { return *m_header; }
    int GetColumnCount() const { return m_columnCount; }

signals:
    // A press on a row in a column after the first.
    void CellClicked(int column, QTreeWidgetItem* item);

private:
    void ShowCell(QTreeWidgetItem* item, int column);
    void SortAll(int column, bool ascending, QTreeWidgetItem* parent);
    void ForgetData(QTreeWidgetItem* item);
    void OnHeaderClicked(int column);

    CSortHeaderCtrl* m_header;
    TreeListCompareFunc m_compare = nullptr;
    int m_columnCount = 0;
    int m_itemCount = 0;
    bool m_foldersFirst = true;
    std::unordered_map<const QTreeWidgetItem*, std::unique_ptr<TreeListItemData>> m_data;
};
