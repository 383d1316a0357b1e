#include "ui/controls/TreeListCtrl.h"

#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/SortHeaderCtrl.h"
#include "ui/controls/TreeListTree.h"
#include "ui/controls/UiTheme.h"

#include <QApplication>
#include <QIcon>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <string_view>

namespace {

// What the delegate reads: 0 plain, 1 link, 2 visited link.
constexpr int kLinkRole = Qt::UserRole + 1;
constexpr int kRowType = QTreeWidgetItem::UserType + 43;

const std::string kLinkMarker = ":://";
const std::string kVisitedMarker = "//::";

// A cell's link kind: 0 plain, 1 link, 2 visited link.
int LinkOf(std::string_view text)
{
    return text.starts_with(kLinkMarker) ? 1 : text.starts_with(kVisitedMarker) ? 2 : 0;
}

// A cell's text as shown, without its link marker.
QString ShownText(std::string_view text)
{
    if (LinkOf(text) != 0)
        text.remove_prefix(kLinkMarker.size());
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A row that owns its cells, shows them as they are when asked (so setting
// a cell neither converts its text nor tells the model), and sorts by the
// control's sort under way.
class TreeListRow : public QTreeWidgetItem {
public:
    TreeListRow(CTreeListCtrl& owner, int normalImage, int selectedRowImage)
        : QTreeWidgetItem(kRowType), image(normalImage), selectedImage(selectedRowImage), m_owner(owner)
    {
    }

    bool operator<(const QTreeWidgetItem& other) const override { return m_owner.SortsBefore(*this, other); }

    QVariant data(int column, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole && role != kLinkRole)
            return QTreeWidgetItem::data(column, role);
        if (column < 0 || static_cast<std::size_t>(column) >= itemData.cells.size())
            return {};
        const std::string& text = itemData.cells[static_cast<std::size_t>(column)].text;
        return role == kLinkRole ? QVariant(LinkOf(text)) : QVariant(ShownText(text));
    }

    // A text set through the item is the cell's, as if the owner had set it.
    void setData(int column, int role, const QVariant& value) override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            (void)m_owner.SetItemText(this, column, value.toString().toStdString());
        else
            QTreeWidgetItem::setData(column, role, value);
    }

    TreeListItemData itemData;
    const int image;
    const int selectedImage;

private:
    CTreeListCtrl& m_owner;
};

const TreeListItemData* RowData(const QTreeWidgetItem* item)
{
    return item != nullptr && item->type() == kRowType ? &static_cast<const TreeListRow*>(item)->itemData : nullptr;
}

// Draws the rows in the theme's colours (the owner's alternative colour for
// flagged rows) and link cells after the first column underlined in the
// link colours.
class TreeListDelegate : public QStyledItemDelegate {
public:
    explicit TreeListDelegate(CTreeListCtrl& owner) : QStyledItemDelegate(&owner), m_owner(owner) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == 0) {
            const QPixmap image = m_owner.GetRowImage(index, (option->state & QStyle::State_Selected) != 0);
            if (!image.isNull()) {
                option->features |= QStyleOptionViewItem::HasDecoration;
                // Selected rows keep the image as it is, untinted.
                QIcon icon(image);
                icon.addPixmap(image, QIcon::Selected);
                option->icon = icon;
                option->decorationSize = image.size();
            }
        }
        const UiTheme& theme = m_owner.Theme();
        const bool focused = m_owner.GetTree().hasFocus();
        option->palette.setColor(QPalette::Highlight, theme.GetColor(focused ? 12 : 13));
        option->palette.setColor(QPalette::HighlightedText, theme.GetColor(focused ? 14 : 15));
        // Cells take the alignment of their column's title.
        option->displayAlignment =
            Qt::Alignment(m_owner.GetTree().headerItem()->textAlignment(index.column())) | Qt::AlignVCenter;
        const TreeListItemData* row = m_owner.GetIndexData(index);
        const bool alternative = row != nullptr && row->altColor != 0 && m_owner.isEnabled();
        option->palette.setColor(QPalette::Text, theme.GetColor(alternative ? 13 : 16));
        const int link = index.data(kLinkRole).toInt();
        if (link == 0 || index.column() == 0)
            return;
        option->font.setUnderline(true);
        option->palette.setColor(QPalette::Text, theme.GetColor(link == 1 ? 46 : 48));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), CTreeListTree::kRowHeight};
    }

private:
    CTreeListCtrl& m_owner;
};

TreeListScroll ScrollCode(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return TreeListScroll::LineLeft;
    case QAbstractSlider::SliderSingleStepAdd: return TreeListScroll::LineRight;
    case QAbstractSlider::SliderPageStepSub: return TreeListScroll::PageLeft;
    case QAbstractSlider::SliderPageStepAdd: return TreeListScroll::PageRight;
    case QAbstractSlider::SliderMove: return TreeListScroll::Thumb;
    case QAbstractSlider::SliderToMinimum: return TreeListScroll::Left;
    case QAbstractSlider::SliderToMaximum: return TreeListScroll::Right;
    default: return TreeListScroll::Other;
    }
}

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

CTreeListCtrl::CTreeListCtrl(const UiTheme& theme, QWidget* parent)
    : QWidget(parent), m_theme(theme),
      m_tree(new CTreeListTree(*this)),
      m_header(new CSortHeaderCtrl(theme)),
      m_scroll(new QScrollBar(Qt::Horizontal, this))
{
    m_header->setParent(this);
    m_header->Attach(*m_tree->model());
    m_header->setSectionsClickable(true);
    m_header->setStretchLastSection(false);
    SetDlgCtrlID(*m_header, kHeaderId);
    SetDlgCtrlID(*m_tree, kTreeId);
    SetDlgCtrlID(*m_scroll, kScrollBarId);
    m_tree->setItemDelegate(new TreeListDelegate(*this));
    m_tree->setColumnCount(0);
    m_scroll->setSingleStep(6);
    m_scroll->setEnabled(false);
    m_scroll->hide();
    setFocusProxy(m_tree);

    connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderClicked(column); });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        m_tree->header()->resizeSection(column, size);
        RecalcLayout();
    });
    connect(m_scroll, &QAbstractSlider::actionTriggered, this, [this](int action) { OnScrollAction(action); });
    connect(m_scroll, &QAbstractSlider::valueChanged, this, [this](int position) { ScrollTo(position); });
    // The tree never scrolls sideways by itself (to show a selected cell,
    // on an arrow key or a wheel): its columns stay where the control put them.
    connect(m_tree->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this](int position) {
        if (position != -m_offset)
            m_tree->horizontalScrollBar()->setValue(-m_offset);
    });
    // The rows' own vertical bar coming or going changes their width.
    connect(m_tree->verticalScrollBar(), &QAbstractSlider::rangeChanged, this, [this] { RecalcLayout(); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CTreeListCtrl::SelectionChanged);
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        RecalcLayout();
        emit ItemExpanded(item, true);
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        RecalcLayout();
        emit ItemExpanded(item, false);
    });
}

CTreeListCtrl::~CTreeListCtrl() = default;

int CTreeListCtrl::InsertColumn(int column, const QString& title, int alignment, int width)
{
    column = std::clamp(column, 0, m_columnCount);
    ++m_columnCount;
    m_tree->setColumnCount(m_columnCount);
    QTreeWidgetItem* header = m_tree->headerItem();
    // Titles after the insertion point move one place right.
    for (int c = m_columnCount - 1; c > column; --c) {
        header->setText(c, header->text(c - 1));
        header->setTextAlignment(c, Qt::Alignment(header->textAlignment(c - 1)));
    }
    header->setText(column, title);
    const Qt::Alignment align = alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    header->setTextAlignment(column, align | Qt::AlignVCenter);
    if (width != -1)
        m_header->resizeSection(column, width);
    SyncColumnWidths();
    m_header->SetSortImage(column, m_columnCount == 1 ? 2 : 0);
    RecalcLayout();
    return column;
}

void CTreeListCtrl::SyncColumnWidths()
{
    for (int c = 0; c < m_header->count(); ++c)
        m_tree->header()->resizeSection(c, m_header->sectionSize(c));
}

int CTreeListCtrl::GetTotalWidth() const
{
    return m_header->length();
}

QTreeWidgetItem* CTreeListCtrl::InsertItem(const std::string& text, int image, int selectedImage,
                                           QTreeWidgetItem* parent, QTreeWidgetItem* after)
{
    auto* row = new TreeListRow(*this, image, selectedImage);
    row->itemData.cells.resize(static_cast<std::size_t>(m_columnCount));
    if (m_columnCount > 0)
        row->itemData.cells[0].text = text;
    QTreeWidgetItem* siblings = parent != nullptr ? parent : m_tree->invisibleRootItem();
    const int afterIndex = after != nullptr ? siblings->indexOfChild(after) : -1;
    siblings->insertChild(afterIndex >= 0 ? afterIndex + 1 : siblings->childCount(), row);
    ++m_itemCount;
    if (TreeListItemData* parentData = GetItemData(parent))
        parentData->hasChildren = 1;
    // A row changes the layout only through the rows' vertical bar, whose
    // range change lays the control out (see the constructor): once the
    // rows are laid out, not once per row.
    return row;
}

TreeListItemData* CTreeListCtrl::GetIndexData(const QModelIndex& index) const
{
    return GetItemData(m_tree->itemFromIndex(index));
}

TreeListItemData* CTreeListCtrl::GetItemData(QTreeWidgetItem* item) const
{
    return item != nullptr && item->type() == kRowType ? &static_cast<TreeListRow*>(item)->itemData : nullptr;
}

QTreeWidgetItem* CTreeListCtrl::GetRootItemByIndex(int n) const
{
    return m_tree->topLevelItem(n);
}

QPixmap CTreeListCtrl::GetRowImage(const QModelIndex& index, bool selected) const
{
    const QTreeWidgetItem* item = m_tree->itemFromIndex(index);
    if (m_images == nullptr || item == nullptr || item->type() != kRowType)
        return {};
    const auto* row = static_cast<const TreeListRow*>(item);
    const int image = selected ? row->selectedImage : row->image;
    if (image < 0 || static_cast<std::size_t>(image) >= m_images->size())
        return {};
    return (*m_images)[static_cast<std::size_t>(image)];
}

const std::vector<QPixmap>* CTreeListCtrl::SetImageList(const std::vector<QPixmap>* images, ImageListKind kind)
{
    const std::vector<QPixmap>*& list = kind == ImageListKind::Normal ? m_images : m_stateImages;
    const std::vector<QPixmap>* previous = list;
    list = images;
    m_tree->viewport()->update();
    return previous;
}

bool CTreeListCtrl::SetItemText(QTreeWidgetItem* item, int column, const std::string& text)
{
    TreeListItemData* row = GetItemData(item);
    if (row == nullptr)
        return false;
    if (row->cells.size() < static_cast<std::size_t>(m_columnCount))
        row->cells.resize(static_cast<std::size_t>(m_columnCount));
    if (column < 0 || static_cast<std::size_t>(column) >= row->cells.size())
        return true;
    std::string& cell = row->cells[static_cast<std::size_t>(column)].text;
    if (cell == text)
        return true;
    cell = text;
    // The row shows its cells when painted: a repaint of the rows is all a
    // change needs (a hidden control or a row outside the tree needs none).
    if (item->treeWidget() == m_tree)
        m_tree->viewport()->update();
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

bool CTreeListCtrl::DeleteItem(QTreeWidgetItem* item)
{
    if (GetItemData(item) == nullptr)
        return false;
    QTreeWidgetItem* parent = item->parent();
    --m_itemCount;
    delete item;  // its rows below go with it
    if (TreeListItemData* parentData = GetItemData(parent))
        parentData->hasChildren = parent->childCount() > 0 ? 1 : 0;
    return true;
}

void CTreeListCtrl::DeleteAllItems()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_itemCount = 0;
    m_tree->clear();
    RecalcLayout();
    QApplication::restoreOverrideCursor();
}

void CTreeListCtrl::Expand(QTreeWidgetItem* item, bool expand)
{
    if (item != nullptr)
        item->setExpanded(expand);
    RecalcLayout();
}

void CTreeListCtrl::SelectItem(QTreeWidgetItem* item)
{
    m_tree->setCurrentItem(item);
}

QTreeWidgetItem* CTreeListCtrl::GetSelectedItem() const
{
    return m_tree->currentItem();
}

QTreeWidgetItem* CTreeListCtrl::GetParentItem(const QTreeWidgetItem* item) const
{
    return item != nullptr ? item->parent() : nullptr;
}

QTreeWidgetItem* CTreeListCtrl::GetChildItem(QTreeWidgetItem* item) const
{
    const QTreeWidgetItem* parent = item != nullptr ? item : m_tree->invisibleRootItem();
    return parent->child(0);
}

QTreeWidgetItem* CTreeListCtrl::GetNextItem(QTreeWidgetItem* item, Next code) const
{
    if (code == Next::Caret)
        return m_tree->currentItem();
    if (code == Next::Root)
        return m_tree->topLevelItem(0);
    if (item == nullptr)
        return nullptr;
    QTreeWidgetItem* siblings = item->parent() != nullptr ? item->parent() : m_tree->invisibleRootItem();
    const int place = siblings->indexOfChild(item);
    switch (code) {
    case Next::Sibling: return siblings->child(place + 1);
    case Next::PreviousSibling: return place > 0 ? siblings->child(place - 1) : nullptr;
    case Next::Parent: return item->parent();
    case Next::Child: return item->child(0);
    case Next::NextVisible: return m_tree->itemBelow(item);
    case Next::PreviousVisible: return m_tree->itemAbove(item);
    default: return nullptr;
    }
}

bool CTreeListCtrl::SortsBefore(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const
{
    const TreeListItemData* first = RowData(&a);
    const TreeListItemData* second = RowData(&b);
    if (first == nullptr || second == nullptr)
        return false;
    const TreeListCompareFunc compare = m_compare != nullptr ? m_compare : TreeListCompareItems;
    return compare(first, second, m_sorting) < 0;
}

void CTreeListCtrl::SortChildren(int column, bool ascending, QTreeWidgetItem* parent)
{
    for (int c = 0; c < m_columnCount; ++c)
        m_header->SetSortImage(c, c == column ? (ascending ? 2 : 1) : 0);
    m_sorting = {column, ascending, m_foldersFirst};
    // The model's own sort moves the rows in place, so expanded rows stay
    // expanded and the selection stays on its row; the direction is in the
    // comparison, so the model sorts "ascending" by it.
    QTreeWidgetItem* root = parent != nullptr ? parent : m_tree->invisibleRootItem();
    root->sortChildren(std::max(column, 0), Qt::AscendingOrder);
}

void CTreeListCtrl::SortAll(int column, bool ascending, QTreeWidgetItem* parent)
{
    SortChildren(column, ascending, parent);
    QTreeWidgetItem* root = parent != nullptr ? parent : m_tree->invisibleRootItem();
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->childCount() > 0)
            SortAll(column, ascending, root->child(i));
}

void CTreeListCtrl::OnHeaderClicked(int column)
{
    // A column sorted ascending turns descending; any other sorts ascending.
    const bool ascending = m_header->GetSortImage(column) != 2;
    SortAll(column, ascending, nullptr);
}

int CTreeListCtrl::RowsWidth() const
{
    // A hidden tree has not been laid out yet: its full width is the best guess.
    return m_tree->isVisible() ? m_tree->viewport()->width() : width();
}

void CTreeListCtrl::RecalcLayout()
{
    if (m_laying)
        return;
    m_laying = true;
    const int clientWidth = width();
    const int headerHeight = m_header->sizeHint().height();
    const int barHeight = m_scroll->sizeHint().height();
    const int total = GetTotalWidth();
    // The rows' width does not depend on their height, so the tree is
    // placed once: moving it twice would lay out every row twice.
    const bool fits = RowsWidth() >= total;
    m_tree->setGeometry(0, headerHeight, clientWidth, std::max(0, height() - headerHeight - (fits ? 0 : barHeight)));
    if (fits) {
        m_scroll->setEnabled(false);
        m_scroll->hide();
        m_scroll->setRange(0, 0);
        ScrollTo(0);
    } else {
        const bool vertical = m_tree->verticalScrollBar()->maximum() > 0;
        const int barWidth =
            vertical ? clientWidth - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : clientWidth;
        m_scroll->setGeometry(0, height() - barHeight, barWidth, barHeight);
        m_scroll->setEnabled(true);
        m_scroll->show();
        const int rows = RowsWidth();
        m_scroll->setPageStep(rows);
        // Keeps the columns where they were; a shrunk range pulls them back.
        m_scroll->setRange(0, total - rows);
        ScrollTo(m_scroll->value());
    }
    m_laying = false;
}

void CTreeListCtrl::OnScrollAction(int action)
{
    // The slider moves to where the columns go; its value follows.
    m_scroll->setSliderPosition(TreeListScrollPosition(ScrollCode(action), m_scroll->value(), m_scroll->maximum() + 1,
                                                       RowsWidth(), m_scroll->sliderPosition()));
}

void CTreeListCtrl::ScrollTo(int position)
{
    m_offset = -position;
    QScrollBar* rows = m_tree->horizontalScrollBar();
    rows->setRange(0, std::max(rows->maximum(), position));
    rows->setValue(position);
    const int total = GetTotalWidth();
    // Wider than the client, so the header's blank end follows the columns.
    const int headerWidth = m_scroll->maximum() == 0 ? TreeListHeaderWidth(width(), total)
                                                     : std::max(width(), TreeListHeaderWidth(RowsWidth(), total));
    m_header->setGeometry(m_offset, 0, headerWidth, m_header->sizeHint().height());
    m_header->setOffset(0);
}

void CTreeListCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout();
}

void CTreeListCtrl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The rows stand on the theme's window colour, its own when disabled;
    // taken when shown, so a control made before the theme is read still
    // gets it.
    QPalette colours = m_tree->palette();
    colours.setColor(QPalette::Base, m_theme.GetColor(0));
    colours.setColor(QPalette::Disabled, QPalette::Base, m_theme.GetColor(18));
    m_tree->setPalette(colours);
    RecalcLayout();
}
