#include "ui/controls/VadroListCtrl.h"

#include "ui/controls/SortHeaderCtrl.h"

#include <algorithm>

CVadroListCtrl::CVadroListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformRowHeights(true);
}

void CVadroListCtrl::InitSortHeader()
{
    if (m_header != nullptr)
        return;
    m_header = new CSortHeaderCtrl;
    m_header->Attach(*this);
}

QTreeWidgetItem* CVadroListCtrl::ItemAt(int index) const
{
    const int count = topLevelItemCount();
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
    std::vector<int>().swap(indices);
    for (int index = 0; index < topLevelItemCount(); ++index) {
        if (topLevelItem(index)->isSelected())
            indices.push_back(index);
    }
}
