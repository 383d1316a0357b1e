/*
 * Paints a themed tree row by row and adds an icon button, wrapped labels and drag feedback to it.
 * Flags, image and overlay indices live in the items' own data roles, where the measuring and
 * painting code reads them. RowHeightOf and updateGeometries size rows and column with the same
 * fonts and text offsets that drawRow paints with, so these must change together. During a drag
 * the owner calls UpdateDragHover and StartAutoScroll, two timers lead to OnTimer, and
 * StopDragTimers ends it all; meanwhile drawRow shows the drop target in place of the selection.
 */
#include "ui/controls/VadroTreeCtrl.h"

#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/UiTheme.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {

// These roles are kept in column 0 of an item. One that was never set reads as an invalid value,
// which for the image means that the row has no picture column.
constexpr int kFlagsRole = Qt::UserRole + 100;
constexpr int kImageRole = Qt::UserRole + 101;
constexpr int kOverlayRole = Qt::UserRole + 102;
// Depth in pixels of the band along each viewport edge in which OnTimer scrolls.
constexpr int kEdge = 20;

// Every row is 22 pixels high, a wrapped one as high as its lines.
class RowHeight : public QStyledItemDelegate {
public:
    explicit RowHeight(CVadroTreeCtrl& tree) : QStyledItemDelegate(&tree), m_tree(tree) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(),
                     m_tree.RowHeightOf(m_tree.itemFromIndex(index)));
    }

private:
    CVadroTreeCtrl& m_tree;
};

} // namespace

CVadroTreeCtrl::CVadroTreeCtrl(const UiTheme& theme, QWidget* parent) : QTreeWidget(parent), m_theme(theme)
{
    setHeaderHidden(true);
    setItemDelegate(new RowHeight(*this));
    setIndentation(kColumn);
    // Without tracking, moves arrive only while a button is held, and the icon button would not
    // light up under a passing mouse.
    setMouseTracking(true);
    setUniformRowHeights(false); // wrapped rows take more lines in a narrow tree
    // The one column is as wide as the widest row (updateGeometries): a long
    // text scrolls sideways rather than being cut at the tree's edge.
    header()->setStretchLastSection(false);
    connect(this, &QTreeWidget::itemExpanded, this, [this] { updateGeometries(); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this] { updateGeometries(); });
    // Loaded in the order drawRow indexes them: expanded and collapsed for top-level rows, then
    // expanded and collapsed for deeper ones.
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i] = LoadMaskedPixmap(QStringLiteral(":/icons/%1.png").arg(25018 + static_cast<int>(i)));
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(std::chrono::milliseconds(750));
    m_scrollTimer.setInterval(std::chrono::milliseconds(200));
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] { OnTimer(1); });
    connect(&m_scrollTimer, &QTimer::timeout, this, [this] { OnTimer(2); });
    // A highlighted row that goes is no longer shown as the target.
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] {
        // Both are bare pointers to items that may be about to be deleted, so they are cleared
        // whichever row goes. A pending hover timer then finds no match in OnTimer and expands
        // nothing.
        m_dropHighlight = nullptr;
        m_dragHover = nullptr;
    });
}

const std::vector<QPixmap>* CVadroTreeCtrl::SetImageList(const std::vector<QPixmap>* images)
{
    const std::vector<QPixmap>* previous = m_images;
    m_images = images;
    viewport()->update();
    return previous;
}

// Any index, even -1, makes the role valid: the text then moves one column right although drawRow
// finds no picture to draw.
void CVadroTreeCtrl::SetItemImage(QTreeWidgetItem* item, int index)
{
    item->setData(0, kImageRole, index);
}

void CVadroTreeCtrl::SetItemOverlay(QTreeWidgetItem* item, int index)
{
    // With the model's signals blocked, a new overlay raises no itemChanged and no repaint; it
    // appears when the row is next painted.
    const QSignalBlocker quiet(model());
    item->setData(0, kOverlayRole, index);
}

// Bits are added first and removed second, so a bit in both arguments ends up cleared. Flags 0x1
// with add 0x2 and remove 0x1 become 0x2.
void CVadroTreeCtrl::SetItemFlags(QTreeWidgetItem* item, int add, int remove)
{
    item->setData(0, kFlagsRole, (GetItemFlags(item) | add) & ~remove);
    viewport()->update(visualItemRect(item));
}

int CVadroTreeCtrl::GetItemFlags(const QTreeWidgetItem* item) const
{
    return item != nullptr ? item->data(0, kFlagsRole).toInt() : 0;
}

int CVadroTreeCtrl::GetItemDepth(const QTreeWidgetItem* item)
{
    int depth = 0;
    for (const QTreeWidgetItem* parent = item->parent(); parent != nullptr; parent = parent->parent())
        ++depth;
    return depth;
}

// The top follows vertical scrolling, the left side does not follow horizontal scrolling, so
// callers add horizontalOffset to the mouse position. At depth 1 the corners give x 42 to 57, 16
// pixels inclusive, and the adjustment widens that to 41 to 58.
QRect CVadroTreeCtrl::GetIconButtonRect(const QTreeWidgetItem* item) const
{
    const int d = GetItemDepth(item);
    const int top = visualItemRect(item).top();
    return QRect(QPoint(d * kColumn + 23, top), QPoint(d * kColumn + 38, top + 15)).adjusted(-1, -1, 1, 1);
}

bool CVadroTreeCtrl::IsWrappedRow(const QTreeWidgetItem* item)
{
    if (item == nullptr)
        return false;
    const int flags = item->data(0, kFlagsRole).toInt();
    return (flags & kFlagWrap) != 0 || (item->childCount() == 0 && (flags & kFlagDimmed) != 0);
}

// Must agree with the column drawRow computes. At depth 1 the text starts at 2 * 19 + 4 = 42
// without an image and at 3 * 19 + 4 = 61 with one.
int CVadroTreeCtrl::TextLeft(const QTreeWidgetItem* item)
{
    return (GetItemDepth(item) + (item->data(0, kImageRole).isValid() ? 2 : 1)) * kColumn + 4;
}

QTreeWidgetItem* CVadroTreeCtrl::MenuItemAt(const QPoint& point) const
{
    QTreeWidgetItem* const item = itemAt(point);
    if (item == nullptr)
        return nullptr;
    // The image (or, without one, the label's filled box) starts one column
    // after the row's expand button.
    const int itemLeft = (GetItemDepth(item) + 1) * kColumn + 2;
    // The offset turns the viewport x into an unscrolled one. At depth 0 the limit is 21, so a
    // click at x 12 in a tree scrolled 10 pixels counts as 22 and hits.
    return point.x() + horizontalOffset() >= itemLeft ? item : nullptr;
}

// The item's own font supplies nothing but its bold flag, which picks one of two theme fonts.
// Measuring and painting both go through here, or the text would not fit its row.
QFont CVadroTreeCtrl::ItemFont(const QTreeWidgetItem* item) const
{
    return m_theme.GetFont(item->font(0).bold() ? 5 : 6);
}

// At depth 0 without an image the text starts at 23, so a 300-pixel viewport leaves 275 for it; a
// 120-pixel one would leave 95 and gets the minimum of 152.
QRect CVadroTreeCtrl::WrappedLines(const QTreeWidgetItem* item) const
{
    // Never narrower than a few words, however narrow the tree.
    const int width = std::max(viewport()->width() - TextLeft(item) - 2, 8 * kColumn);
    return QFontMetrics(ItemFont(item))
        .boundingRect(QRect(0, 0, width, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, item->text(0));
}

int CVadroTreeCtrl::RowHeightOf(const QTreeWidgetItem* item) const
{
    if (!IsWrappedRow(item))
        return kRowHeight;
    const QFontMetrics metrics(ItemFont(item));
    // Keeps the spare height a single line has in a normal row: text 48 pixels high in a 16-pixel
    // font gives 48 + 22 - 16 = 54.
    return std::max(kRowHeight, WrappedLines(item).height() + kRowHeight - metrics.height());
}

void CVadroTreeCtrl::resizeEvent(QResizeEvent* event)
{
    // Row heights depend on the width alone, so a change of height does not cause a new layout.
    const int before = viewport()->width();
    QTreeWidget::resizeEvent(event);
    // Wrapped rows wrap anew at the new width.
    if (viewport()->width() != before)
        scheduleDelayedItemsLayout();
}

// Fits the column to the widest row that is not hidden and whose ancestors are all expanded, but
// never below the viewport width. Text 300 pixels wide at depth 0 with an image needs 42 + 300 + 2
// = 344.
void CVadroTreeCtrl::updateGeometries()
{
    int widest = viewport()->width();
    for (QTreeWidgetItemIterator row(this); *row; ++row) {
        const QTreeWidgetItem* item = *row;
        bool shown = !item->isHidden();
        for (const QTreeWidgetItem* parent = item->parent(); shown && parent != nullptr; parent = parent->parent())
            shown = parent->isExpanded();
        if (!shown)
            continue;
        // Where drawRow puts the text, and the text in its font; of a
        // wrapped row only the longest word must fit.
        const QFontMetrics metrics(ItemFont(item));
        int text = 0;
        if (IsWrappedRow(item)) {
            for (const QString& word : item->text(0).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                text = std::max(text, metrics.horizontalAdvance(word));
        } else {
            text = metrics.horizontalAdvance(item->text(0));
        }
        widest = std::max(widest, TextLeft(item) + text + 2);
    }
    // The width is set before the base class runs, because that derives the horizontal scroll
    // range from it.
    if (header()->sectionSize(0) != widest)
        header()->resizeSection(0, widest);
    QTreeWidget::updateGeometries();
}

void CVadroTreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QTreeWidgetItem* item = itemFromIndex(index);
    if (item == nullptr)
        return;
    const bool disabled = !isEnabled();
    // Filled before the painter is shifted, so the background spans the viewport however far the
    // tree is scrolled sideways.
    const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
    painter->fillRect(row, m_theme.PickTreeItemColor(false, false, false, false, disabled));
    painter->save();
    // Positions below are those of an unscrolled tree.
    painter->translate(-horizontalOffset(), 0);

    const int level = GetItemDepth(item);
    const bool expanded = item->isExpanded();
    bool selected = item->isSelected();
    // The item with the keyboard focus: the current item of a focused tree.
    bool focused = hasFocus() && item == currentItem();
    // While a drag hovers or the owner has named a target, the real selection is not shown: the
    // target alone counts as selected, in the colours of a focused tree.
    if (m_dragHover != nullptr || m_ownerHighlight) {
        selected = item == DropHighlight();
        focused = true;
    }
    const int flags = GetItemFlags(item);
    const bool dimmed = (flags & kFlagDimmed) != 0;
    const QColor text = m_theme.PickTreeItemColor(true, selected, focused, dimmed, disabled);

    if (item->childCount() > 0) {
        // An expanded top-level row gives 0 and a collapsed one 1; deeper rows give 2 and 3.
        const std::size_t button = (level == 0 ? 0u : 2u) + (expanded ? 0u : 1u);
        painter->drawPixmap(level * kColumn + 4, row.top(), m_buttons[button]);
    }
    int column = level + 1;
    const QVariant image = item->data(0, kImageRole);
    if (image.isValid()) {
        if ((flags & kFlagIconButton) != 0 && item == m_hotItem) {
            // Moves the box from the row's place in the view to the rectangle being painted now.
            const QRect box = GetIconButtonRect(item).translated(0, row.top() - visualItemRect(item).top());
            painter->fillRect(box, m_theme.GetColor(20));
            painter->setPen(m_theme.GetPen(19));
            // A one-pixel outline reaches one pixel past the rectangle's width and height, so it
            // is shrunk to stay on the filled box.
            painter->drawRect(box.adjusted(0, 0, -1, -1));
        }
        // An index outside the list, or no list at all, draws nothing.
        const auto draw = [&](const QVariant& which) {
            const int i = which.toInt();
            if (m_images != nullptr && i >= 0 && static_cast<std::size_t>(i) < m_images->size())
                painter->drawPixmap(level * kColumn + 23, row.top(), (*m_images)[static_cast<std::size_t>(i)]);
        };
        draw(image);
        // Painted second, at the same spot, so it lies over the image; an item without an image
        // shows no overlay.
        if (const QVariant overlay = item->data(0, kOverlayRole); overlay.isValid())
            draw(overlay);
        column = level + 2;
    }
    if (item != m_editItem) {
        const QFont font = ItemFont(item);
        painter->setFont(font);
        const QFontMetrics metrics(font);
        const QString label = item->text(0);
        const bool wrapped = IsWrappedRow(item);
        const QRect lines = wrapped ? WrappedLines(item) : QRect(0, 0, 1000, metrics.height());
        const int w = wrapped ? lines.width() : metrics.horizontalAdvance(label);
        // The text stands at the top of its row as the button and the images
        // do, one line of the tree's own font high.
        const int lineHeight = QFontMetrics(this->font()).height();
        const QRect textRect(column * kColumn + 4, row.top(), lines.width(), wrapped ? lines.height() : lineHeight);
        if (w > 0) {
            // The box extends two pixels beyond the text on both sides: text at 23 that is 50 wide
            // gets a box starting at 21, 54 wide. An empty label gets neither box nor focus frame.
            const QRect filled(textRect.left() - 2, textRect.top(), w + 4, textRect.height());
            painter->fillRect(filled, m_theme.PickTreeItemColor(false, selected, focused, false, disabled));
            // The drag conditions are repeated because focused was forced on above and would frame
            // every row.
            if (focused && m_dragHover == nullptr && !m_ownerHighlight) {
                QPen dotted(text, 1, Qt::DotLine);
                painter->setPen(dotted);
                painter->drawRect(filled.adjusted(0, 0, -1, -1));
            }
        }
        painter->setPen(text);
        painter->drawText(textRect,
                          Qt::AlignLeft | (wrapped ? Qt::AlignTop | Qt::TextWordWrap : Qt::AlignVCenter | Qt::TextSingleLine),
                          label);
    }
    painter->restore();
}

void CVadroTreeCtrl::drawBranches(QPainter*, const QRect&, const QModelIndex&) const
{
    // drawRow draws each row's expand button itself, and the tree has no lines.
}

bool CVadroTreeCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!QTreeWidget::edit(index, trigger, event))
        return false;
    // Marked only after the base class reports success, as edit is also called for triggers that
    // open no editor, and the label would then vanish.
    SetEditItem(itemFromIndex(index));
    viewport()->update();
    return true;
}

void CVadroTreeCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Cleared before the base call, which may open the next item's editor straight away, depending
    // on the hint; clearing afterwards would wipe that item's mark.
    SetEditItem(nullptr);
    viewport()->update();
    QTreeWidget::closeEditor(editor, hint);
}

// Marks the row whose icon square is under the mouse, whether or not it has the button flag;
// drawRow tests the flag. In a tree scrolled 30 pixels, a mouse at x 15 counts as 45, inside the
// square of a depth 1 row.
void CVadroTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    QTreeWidget::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint() + QPoint(horizontalOffset(), 0);
    if (m_hotItem != nullptr) {
        m_hotItem = nullptr;
        viewport()->update();
    }
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item != nullptr && GetIconButtonRect(item).contains(point)) {
        m_hotItem = item;
        viewport()->update();
    }
}

// The early returns keep the press from the base class, which would otherwise select the item or
// begin a drag.
void CVadroTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    const QPoint point = event->position().toPoint() + QPoint(horizontalOffset(), 0);
    if (event->button() == Qt::LeftButton && item != nullptr && (GetItemFlags(item) & kFlagIconButton) != 0 &&
        GetIconButtonRect(item).contains(point)) {
        // The icon button acts alone: the item is not selected.
        emit IconButtonClicked(item);
        return;
    }
    if (event->button() == Qt::RightButton) {
        // A right click opens the menu of the item under it and leaves the
        // selection, and what it shows, as it was.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

bool CVadroTreeCtrl::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ContextMenu || contextMenuPolicy() != Qt::CustomContextMenu)
        return QTreeWidget::viewportEvent(event);
    // While its menu is open the row clicked on shows highlighted; the
    // selection stays where it was.
    QTreeWidgetItem* const row = itemAt(static_cast<QContextMenuEvent*>(event)->pos());
    if (row != nullptr)
        SetDropHighlight(row);
    // The base class emits customContextMenuRequested within this call, so the highlight lasts as
    // long as the connected slot runs, for instance while it waits in QMenu::exec.
    const bool handled = QTreeWidget::viewportEvent(event);
    // The row pointer is only compared with null from here on, since a menu command may have
    // deleted the item.
    if (row != nullptr)
        StopDragTimers();
    return handled;
}

void CVadroTreeCtrl::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    // The window coming back to the front or a menu closing hands the focus
    // back without the member moving to the tree: what it shows stays.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit FocusReceived();
}

void CVadroTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    // The signal goes out first, and the key is then still handled by the base class like any
    // other.
    if (event->key() == Qt::Key_Delete)
        emit DeletePressed();
    QTreeWidget::keyPressEvent(event);
}

QTreeWidgetItem* CVadroTreeCtrl::ItemUnderCursor() const
{
    return itemAt(viewport()->mapFromGlobal(QCursor::pos()));
}

// The pause restarts only when the row under the cursor changes, so small moves within a row do
// not delay its expansion. Leaving the rows stops the timer.
void CVadroTreeCtrl::UpdateDragHover()
{
    QTreeWidgetItem* item = ItemUnderCursor();
    if (item == m_dragHover)
        return;
    m_dragHover = item;
    if (item != nullptr)
        m_hoverTimer.start();
    else
        m_hoverTimer.stop();
    viewport()->update();
}

void CVadroTreeCtrl::StartAutoScroll()
{
    m_scrollTimer.start();
}

// Resets the timers and the highlight state together, so that drawRow returns to the real
// selection. It also ends the highlight that viewportEvent sets for a menu.
void CVadroTreeCtrl::StopDragTimers()
{
    m_hoverTimer.stop();
    m_scrollTimer.stop();
    m_dragHover = nullptr;
    m_dropHighlight = nullptr;
    m_ownerHighlight = false;
    viewport()->update();
}

void CVadroTreeCtrl::SetDropHighlight(QTreeWidgetItem* item)
{
    // Set before the early return: a first call with null equals the stored null, yet must still
    // switch DropHighlight from the hovered row to the owner's choice.
    m_ownerHighlight = true;
    if (item == m_dropHighlight)
        return;
    m_dropHighlight = item;
    viewport()->update();
}

void CVadroTreeCtrl::SetDragTimerIntervals(std::chrono::milliseconds hover, std::chrono::milliseconds scroll)
{
    m_hoverTimer.setInterval(hover);
    m_scrollTimer.setInterval(scroll);
}

void CVadroTreeCtrl::OnTimer(int id)
{
    if (id == 1) {
        m_hoverTimer.stop();
        QTreeWidgetItem* item = ItemUnderCursor();
        // The cursor may have moved on since the last UpdateDragHover, so the row expands only if
        // it is still the one under the cursor.
        if (item != nullptr && item == m_dragHover)
            item->setExpanded(true);
        return;
    }
    if (id != 2)
        return;
    const QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
    const QRect r = viewport()->rect();
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    // One step in one direction per tick, with vertical edges tested first, so a corner scrolls up
    // or down. In a viewport 200 high the bottom is 199: y 185 is 14 away and scrolls, y 179 is 20
    // away and does not. A cursor beyond an edge scrolls too.
    if (cursor.y() - r.top() < kEdge)
        vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (r.bottom() - cursor.y() < kEdge)
        vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    else if (cursor.x() - r.left() < kEdge)
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (r.right() - cursor.x() < kEdge)
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

// Visits a parent before its children and includes rows that are hidden or inside collapsed
// branches.
QTreeWidgetItem* FindTreeRow(QTreeWidget& tree, const std::function<bool(const QTreeWidgetItem*)>& test)
{
    for (QTreeWidgetItemIterator row(&tree); *row; ++row)
        if (test(*row))
            return *row;
    return nullptr;
}

void ScrollSidewaysToLongRows(QTreeWidget& tree)
{
    // Stretching must be off as well, or the only column, being the last, would be fitted to the
    // view instead of its contents.
    tree.header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree.header()->setStretchLastSection(false);
}
