#pragma once

#include <QTreeWidget>

#include <vector>

class CSortHeaderCtrl;
class UiTheme;

// The program's report-style list: rows of columns under a sort header, with
// selection shortcuts. Indices are clamped to the list; an empty list ignores them.
class CVadroListCtrl : public QTreeWidget {
public:
    explicit CVadroListCtrl(const UiTheme& theme, QWidget* parent = nullptr);

    void InitSortHeader();
    CSortHeaderCtrl* SortHeader() const { return m_header; }

    void SelectItem(int index);
    void DeselectItem(int index);
    void DeselectRange(int first, int last);
    void DeselectAll();
    // Selects the item before the index (clamped); false on an empty list.
    bool SelectPreviousItem(int index);
    // -1 when nothing is selected.
    int GetFirstSelectedItem() const;

    // Lines between the rows and the columns, in the button face colour,
    // as a report list with grid lines draws them down to its bottom.
    void SetGridLines(bool on);

    virtual bool IsMultiSelect() const;
    virtual void SetMultiSelect(bool multi);
    virtual void SetSingleSelect();
    // Every selected index, ascending.
    virtual void GetSelectedItems(std::vector<int>& indices) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kNarrowestColumn = 8;
    void KeepNarrowColumns();
    QTreeWidgetItem* ItemAt(int index) const;

    const UiTheme& m_theme;
    CSortHeaderCtrl* m_header = nullptr;
    bool m_gridLines = false;
};
