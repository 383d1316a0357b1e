/*
 * Divides mouse input at the right edge of the first column. Left presses beyond it select the row
 * and are reported through the owner's CellClicked, while other presses and all keys go to
 * QTreeWidget, followed by the owner's RecalcLayout because they can open or close rows. Column
 * widths come from the owner's header, and the tree's own horizontal offset turns viewport
 * positions into column positions.
 */
#include "ui/controls/TreeListTree.h"

#include "ui/controls/SortHeaderCtrl.h"
#include "ui/controls/TreeListCtrl.h"

#include <QKeyEvent>
#include <QMouseEvent>

CTreeListTree::CTreeListTree(CTreeListCtrl& owner) : QTreeWidget(&owner), m_owner(owner)
{
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    setFrameShape(QFrame::NoFrame);
    setUniformRowHeights(true);
    // Makes horizontalOffset count pixels, which the hit tests below add to x.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The control's scroll bar moves the columns; this one only holds the offset.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// With widths 100 and 80 and an offset of 30, x = 90 becomes 120 and falls in column 1.
int CTreeListTree::ColumnFromX(int x) const
{
    // Compared unsigned, so a point left of the columns matches none.
    const auto position = static_cast<unsigned>(x + horizontalOffset());
    const CSortHeaderCtrl& columns = m_owner.GetHeader();
    unsigned start = 0;
    for (int column = 0; column < columns.count(); ++column) {
        const auto width = static_cast<unsigned>(columns.sectionSize(column));
        if (position >= start && position < start + width)
            return column;
        start += width;
    }
    return -1;
}

QTreeWidgetItem* CTreeListTree::RowAt(int y) const
{
    if (columnCount() == 0)
        return nullptr;
    // Probes at the first column's current left edge, so the sideways offset doesn't matter; below
    // the last row the result is null.
    return itemFromIndex(indexAt(QPoint(columnViewportPosition(0), y)));
}

bool CTreeListTree::RightOfFirstColumn(int x) const
{
    return columnCount() > 0 && x + horizontalOffset() >= m_owner.GetHeader().sectionSize(0);
}

void CTreeListTree::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !RightOfFirstColumn(at.x())) {
        QTreeWidget::mousePressEvent(event);
        m_owner.RecalcLayout();
        return;
    }
    QTreeWidgetItem* row = RowAt(at.y());
    if (row != nullptr) {
        // Made current before the signal, so a CellClicked handler already finds this row as
        // currentItem.
        setCurrentItem(row);
        const int column = ColumnFromX(at.x());
        if (column >= 0)
            emit m_owner.CellClicked(column, row);
    }
    setFocus();
}

void CTreeListTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    setFocus();
    // A left double click beyond the first column ends here, without DoubleClicked.
    if (event->button() == Qt::LeftButton && RightOfFirstColumn(at.x()))
        return;
    QTreeWidget::mouseDoubleClickEvent(event);
    m_owner.RecalcLayout();
    if (event->button() == Qt::LeftButton)
        emit m_owner.DoubleClicked(ColumnFromX(at.x()), currentItem());
}

void CTreeListTree::keyPressEvent(QKeyEvent* event)
{
    QTreeWidget::keyPressEvent(event);
    m_owner.RecalcLayout();
}
