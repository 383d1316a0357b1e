/*
 * Shows a flat list of rows with optional grid lines and lets callers select rows by index. The
 * selecting and deselecting methods go through ItemAt, which pulls an index outside the list to
 * the nearest row, while the queries scan the top-level rows in order. The grid is painted over
 * the finished rows and takes its spacing from the first row, so it relies on the uniform row
 * heights set in the constructor.
 */
#include "ui/controls/VadroListCtrl.h"

#include "ui/controls/SortHeaderCtrl.h"

#include <QHeaderView>
#include <QPainter>

#include <algorithm>

CVadroListCtrl::CVadroListCtrl(const UiTheme& theme, QWidget* parent) : QTreeWidget(parent), m_theme(theme)
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformRowHeights(true);
    KeepNarrowColumns();
}

void CVadroListCtrl::KeepNarrowColumns()
{
    // A column is as wide as its owner sets it: an icon column is a few
    // pixels wider than its icon, less than the header's default least width.
    header()->setMinimumSectionSize(kNarrowestColumn);
}

void CVadroListCtrl::InitSortHeader()
{
    if (m_header != nullptr)
        return;
    m_header = new CSortHeaderCtrl(m_theme);
    m_header->Attach(*this);
    // The least width belongs to the header object, so it is set again on the header in place
    // after Attach.
    KeepNarrowColumns();
}

void CVadroListCtrl::SetGridLines(bool on)
{
    m_gridLines = on;
    viewport()->update();
}

void CVadroListCtrl::paintEvent(QPaintEvent* event)
{
    // The rows come first, or they would paint over the lines.
    QTreeWidget::paintEvent(event);
    if (!m_gridLines)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Button), 1));
    const int bottom = viewport()->height();
    for (int column = 0; column < columnCount(); ++column) {
        if (header()->isSectionHidden(column))
            continue;
        // The last pixel column of the section: one at 40 that is 60 wide gets its line at 99.
        const int x = header()->sectionViewportPosition(column) + header()->sectionSize(column) - 1;
        painter.drawLine(x, 0, x, bottom);
    }
    // Under every row, and on down the empty part in the rows' height.
    if (topLevelItemCount() == 0)
        return;
    const QRect first = visualItemRect(topLevelItem(0));
    // A height of zero would divide by zero below and keep the loop from advancing.
    if (first.height() <= 0)
        return;
    const int right = viewport()->width();
    const int step = first.height();
    int y = first.bottom();
    // With rows of 20 scrolled so that the first ends at -31, this adds (31 / 20 + 1) * 20 = 40
    // and starts at 9.
    if (y < 0)
        y += (-y / step + 1) * step; // the first line inside the view
    for (; y < bottom; y += step)
        painter.drawLine(0, y, right, y);
}

QTreeWidgetItem* CVadroListCtrl::ItemAt(int index) const
{
    const int count = topLevelItemCount();
    // An empty list has to leave here, since the clamp needs an upper bound that is not below 0.
    if (count == 0)
        return nullptr;
    return topLevelItem(std::clamp(index, 0, count - 1));
}

void CVadroListCtrl::SelectItem(int index)
{
    if (QTreeWidgetItem* item = ItemAt(index))
        item->setSelected(true);
}

void CVadroListCtrl::DeselectItem(int index)
{
    if (QTreeWidgetItem* item = ItemAt(index))
        item->setSelected(false);
}

void CVadroListCtrl::DeselectRange(int first, int last)
{
    // Indices are clamped one by one, so a range beyond the end still deselects the last row. With
    // last below first, as for an empty list in DeselectAll, nothing happens.
    for (int index = first; index <= last; ++index)
        DeselectItem(index);
}

void CVadroListCtrl::DeselectAll()
{
    DeselectRange(0, topLevelItemCount() - 1);
}

bool CVadroListCtrl::SelectPreviousItem(int index)
{
    if (topLevelItemCount() == 0)
        return false;
    // For index 0 the clamp selects row 0 itself.
    SelectItem(index - 1);
    return true;
}

int CVadroListCtrl::GetFirstSelectedItem() const
{
    for (int index = 0; index < topLevelItemCount(); ++index) {
        if (topLevelItem(index)->isSelected())
            return index;
    }
    return -1;
}

bool CVadroListCtrl::IsMultiSelect() const
{
    // Any mode other than single selection counts as multiple.
    return selectionMode() != QAbstractItemView::SingleSelection;
}

void CVadroListCtrl::SetMultiSelect(bool multi)
{
    if (multi)
        setSelectionMode(QAbstractItemView::ExtendedSelection);
    else
        SetSingleSelect();
}

void CVadroListCtrl::SetSingleSelect()
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CVadroListCtrl::GetSelectedItems(std::vector<int>& indices) const
{
    // Drops the caller's old contents along with their storage; the new indices come in ascending
    // order.
    std::vector<int>().swap(indices);
    for (int index = 0; index < topLevelItemCount(); ++index) {
        if (topLevelItem(index)->isSelected())
            indices.push_back(index);
    }
}
