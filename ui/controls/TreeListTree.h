#pragma once

#include <QTreeWidget>

class CTreeListCtrl;

// The rows of a tree list: lines, buttons and cells as a tree draws them,
// shifted sideways by the control's own scroll bar only. A press right of the first column selects
// the row and reports the cell instead of reaching the tree.
class CTreeListTree : public QTreeWidget {
    Q_OBJECT

public:
    // Every row is this many pixels high.
    static constexpr int kRowHeight = 22;

    explicit CTreeListTree(CTreeListCtrl& owner);

    // The column whose span holds x (viewport coordinates), -1 right of the
    // last one or left of the first.
    int ColumnFromX(int x) const;
    // The row at that height, whatever the column.
    QTreeWidgetItem* RowAt(int y) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool RightOfFirstColumn(int x) const;

    CTreeListCtrl& m_owner;
};
