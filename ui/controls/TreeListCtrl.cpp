#include "ui/controls/TreeListCtrl.h"

#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/SortHeaderCtrl.h"
#include "ui/controls/UiTheme.h"

#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace {

constexpr int kRowHeight = 22;
// What the delegate reads: 0 plain, 1 link, 2 visited link.
constexpr int kLinkRole = Qt::UserRole + 1;

const std::string kLinkMarker = ":://";
const std::string kVisitedMarker = "//::";

// Draws the rows in the theme's colours (the owner's alternative colour for
// flagged rows) and link cells after the first column underlined in the
// link colours.
class TreeListDelegate : public QStyledItemDelegate {
public:
    explicit TreeListDelegate(CTreeListCtrl& tree) : QStyledItemDelegate(&tree), m_tree(tree) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const UiTheme& theme = GetUiTheme();
        const bool focused = m_tree.hasFocus();
        option->palette.setColor(QPalette::Highlight, theme.GetColor(focused ? 12 : 13));
        option->palette.setColor(QPalette::HighlightedText, theme.GetColor(focused ? 14 : 15));
        const TreeListItemData* row = m_tree.GetIndexData(index);
        const bool alternative = row != nullptr && row->altColor != 0 && m_tree.isEnabled();
        option->palette.setColor(QPalette::Text, theme.GetColor(alternative ? 13 : 16));
        const int link = index.data(kLinkRole).toInt();
        if (link == 0 || index.column() == 0)
            return;
        option->font.setUnderline(true);
        option->palette.setColor(QPalette::Text, theme.GetColor(link == 1 ? 46 : 48));
    }

private:
    CTreeListCtrl& m_tree;
};

std::atomic<bool> g_treeListRegistered{false};

} // namespace

int RegisterTreeListClass()
{
    g_treeListRegistered = true;
    return static_cast<int>(DlgItemKind::TreeList);
}

bool IsTreeListClassRegistered()
{
    return g_treeListRegistered;
}

bool CTreeListCtrl::AttachToDlgItem(int id, QWidget& dialog)
{
    QWidget* placeholder = GetDlgItem(dialog, id);
    if (placeholder == nullptr)
        return false;
    setParent(placeholder);
    auto* layout = new QVBoxLayout(placeholder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    show();
    return true;
}

CTreeListCtrl::CTreeListCtrl(QWidget* parent) : QTreeWidget(parent), m_header(new CSortHeaderCtrl())
{
    setColumnCount(0);
    m_header->Attach(*this);
    m_header->setSectionsClickable(true);
    setItemDelegate(new TreeListDelegate(*this));
    setUniformRowHeights(true);
    // The columns scroll sideways in steps of 6 pixels.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalScrollBar()->setSingleStep(6);
    setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(kRowHeight));
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderClicked(column); });
    connect(this, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int column) {
        if (column > 0)
            emit CellClicked(column, item);
    });
}

CTreeListCtrl::~CTreeListCtrl() = default;

int CTreeListCtrl::InsertColumn(int column, const QString& title, int alignment, int width)
{
    column = std::clamp(column, 0, m_columnCount);
    ++m_columnCount;
    setColumnCount(m_columnCount);
    QTreeWidgetItem* header = headerItem();
    // Titles after the insertion point move one place right.
    for (int c = m_columnCount - 1; c > column; --c) {
        header->setText(c, header->text(c - 1));
        header->setTextAlignment(c, Qt::Alignment(header->textAlignment(c - 1)));
    }
    header->setText(column, title);
    const Qt::Alignment align = alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    header->setTextAlignment(column, align | Qt::AlignVCenter);
    if (width != -1)
        setColumnWidth(column, width);
    m_header->SetSortImage(column, m_columnCount == 1 ? 2 : 0);
    return column;
}

QTreeWidgetItem* CTreeListCtrl::InsertItem(const std::string& text, QTreeWidgetItem* parent)
{
    auto row = std::make_unique<TreeListItemData>();
    row->cells.resize(static_cast<std::size_t>(m_columnCount));
    if (m_columnCount > 0)
        row->cells[0].text = text;
    ++m_itemCount;
    if (TreeListItemData* parentData = GetItemData(parent))
        parentData->hasChildren = 1;
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    m_data[item] = std::move(row);
    ShowCell(item, 0);
    return item;
}

TreeListItemData* CTreeListCtrl::GetIndexData(const QModelIndex& index) const
{
    return GetItemData(itemFromIndex(index));
}

TreeListItemData* CTreeListCtrl::GetItemData(QTreeWidgetItem* item) const
{
    const auto it = m_data.find(item);
    return it != m_data.end() ? it->second.get() : nullptr;
}

void CTreeListCtrl::ShowCell(QTreeWidgetItem* item, int column)
{
    std::string text = GetItemData(item)->GetCellText(column);
    int link = 0;
    if (text.rfind(kLinkMarker, 0) == 0)
        link = 1;
    else if (text.rfind(kVisitedMarker, 0) == 0)
        link = 2;
    if (link != 0)
        text.erase(0, kLinkMarker.size());
    item->setText(column, QString::fromStdString(text));
    item->setData(column, kLinkRole, link);
    item->setTextAlignment(column, Qt::Alignment(headerItem()->textAlignment(column)));
}

bool CTreeListCtrl::SetItemText(QTreeWidgetItem* item, int column, const std::string& text)
{
    TreeListItemData* row = GetItemData(item);
    if (row == nullptr)
        return false;
    if (row->cells.size() < static_cast<std::size_t>(m_columnCount))
        row->cells.resize(static_cast<std::size_t>(m_columnCount));
    if (column >= 0 && static_cast<std::size_t>(column) < row->cells.size()) {
        row->cells[static_cast<std::size_t>(column)].text = text;
        ShowCell(item, column);
    }
    return true;
}

bool CTreeListCtrl::SetItemValue(QTreeWidgetItem* item, int column, std::int64_t value)
{
    TreeListItemData* row = GetItemData(item);
    if (row == nullptr || column < 0 || column >= m_columnCount)
        return false;
    if (row->cells.size() < static_cast<std::size_t>(m_columnCount))
        row->cells.resize(static_cast<std::size_t>(m_columnCount));
    row->cells[static_cast<std::size_t>(column)].value = value;
    return true;
}

std::int64_t CTreeListCtrl::GetItemValue(QTreeWidgetItem* item, int column) const
{
    const TreeListItemData* row = GetItemData(item);
    if (row == nullptr || column < 0 || column >= m_columnCount)
        return 0;
    return row->GetCellValue(column);
}

void CTreeListCtrl::ForgetData(QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i)
        ForgetData(item->child(i));
    m_data.erase(item);
}

bool CTreeListCtrl::DeleteItem(QTreeWidgetItem* item)
{
    if (GetItemData(item) == nullptr)
        return false;
    QTreeWidgetItem* parent = item->parent();
    ForgetData(item);
    --m_itemCount;
    delete item;
    if (TreeListItemData* parentData = GetItemData(parent))
        parentData->hasChildren = parent->childCount() > 0 ? 1 : 0;
    return true;
}

void CTreeListCtrl::DeleteAllItems()
{
    m_itemCount = 0;
    m_data.clear();
    clear();
}

void CTreeListCtrl::SortChildren(int column, bool ascending, QTreeWidgetItem* parent)
{
    for (int c = 0; c < m_columnCount; ++c)
        m_header->SetSortImage(c, c == column ? (ascending ? 2 : 1) : 0);
    const TreeListSortParams params{column, ascending, m_foldersFirst};
    const TreeListCompareFunc compare = m_compare != nullptr ? m_compare : TreeListCompareItems;
    QList<QTreeWidgetItem*> children = parent != nullptr ? parent->takeChildren() : QList<QTreeWidgetItem*>();
    if (parent == nullptr)
        while (topLevelItemCount() > 0)
            children.append(takeTopLevelItem(0));
    std::stable_sort(children.begin(), children.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return compare(GetItemData(a), GetItemData(b), params) < 0;
    });
    if (parent != nullptr)
        parent->addChildren(children);
    else
        addTopLevelItems(children);
}

void CTreeListCtrl::SortAll(int column, bool ascending, QTreeWidgetItem* parent)
{
    SortChildren(column, ascending, parent);
    const int count = parent != nullptr ? parent->childCount() : topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = parent != nullptr ? parent->child(i) : topLevelItem(i);
        if (child->childCount() > 0)
            SortAll(column, ascending, child);
    }
}

void CTreeListCtrl::OnHeaderClicked(int column)
{
    // A column sorted ascending turns descending; any other sorts ascending.
    const bool ascending = m_header->GetSortImage(column) != 2;
    SortAll(column, ascending, nullptr);
}
