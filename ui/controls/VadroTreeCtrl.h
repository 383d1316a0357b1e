#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <array>
#include <chrono>
#include <functional>
#include <vector>

class UiTheme;

// The program's tree: rows painted in the theme's colours and fonts, 22
// pixels high in 19-pixel columns, expand buttons from the program's icons,
// an image and an overlay per item, per-item flags (bit 0: the item has an
// icon button, bit 1: dimmed, bit 2: its text wraps), and help for dragging
// over it: a hovered item expands after a pause and the tree scrolls near its
// edges.
class CVadroTreeCtrl : public QTreeWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 22;
    static constexpr int kColumn = 19;
    static constexpr int kFlagIconButton = 0x1;
    static constexpr int kFlagDimmed = 0x2;
    static constexpr int kFlagWrap = 0x4;

    explicit CVadroTreeCtrl(const UiTheme& theme, QWidget* parent = nullptr);

    // The images items refer to by index (not owned); returns the previous list.
    const std::vector<QPixmap>* SetImageList(const std::vector<QPixmap>* images);
    void SetItemImage(QTreeWidgetItem* item, int index);
    void SetItemOverlay(QTreeWidgetItem* item, int index);
    void SetItemFlags(QTreeWidgetItem* item, int add, int remove);
    int GetItemFlags(const QTreeWidgetItem* item) const;
    // The item whose label is being edited: its text is not drawn.
    void SetEditItem(QTreeWidgetItem* item) { m_editItem = item; }
    static int GetItemDepth(const QTreeWidgetItem* item);
    // The 18 x 18 square over the item image, in viewport coordinates of an
    // unscrolled tree.
    QRect GetIconButtonRect(const QTreeWidgetItem* item) const;
    // A hint (a dimmed row without children, such as "You do not have any
    // groups") and a row flagged to wrap wrap onto as many lines as the
    // tree's width asks for; every other row is one line of kRowHeight.
    static bool IsWrappedRow(const QTreeWidgetItem* item);
    int RowHeightOf(const QTreeWidgetItem* item) const;
    // Where the row's text starts, in an unscrolled row.
    static int TextLeft(const QTreeWidgetItem* item);
    // The row whose menu a right click at the viewport point opens: one hit
    // on its image, its label or right of them; null on a row's expand
    // button or indent, as on no row.
    QTreeWidgetItem* MenuItemAt(const QPoint& point) const;

    // Drag support: called by the owner as a drag moves, enters and leaves.
    void UpdateDragHover();
    void StartAutoScroll();
    void StopDragTimers();
    // The timers' work: 1 expands the hovered item, 2 scrolls near an edge.
    void OnTimer(int id);
    // For tests: the pauses of the two timers (750 ms and 200 ms).
    void SetDragTimerIntervals(std::chrono::milliseconds hover, std::chrono::milliseconds scroll);
    bool IsHoverTimerActive() const { return m_hoverTimer.isActive(); }
    bool IsScrollTimerActive() const { return m_scrollTimer.isActive(); }
    QTreeWidgetItem* DragHoverItem() const { return m_dragHover; }
    // The owner names the drop target it accepts (null: none yet); from then
    // on until the drag ends that item shows as the target, not the one
    // under the cursor.
    void SetDropHighlight(QTreeWidgetItem* item);
    // The item shown as the drop target; null outside a drag.
    QTreeWidgetItem* DropHighlight() const { return m_ownerHighlight ? m_dropHighlight : m_dragHover; }

signals:
    // The member moved the focus to the tree (not a window activation or
    // a closing menu).
    void FocusReceived();
    void IconButtonClicked(QTreeWidgetItem* item);
    void DeletePressed();

protected:
    void updateGeometries() override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    // Label editing, however it starts, marks the edited item until its editor closes.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTreeWidgetItem* ItemUnderCursor() const;
    QFont ItemFont(const QTreeWidgetItem* item) const;
    // The lines of a wrapped row at the tree's width, from its text's start.
    QRect WrappedLines(const QTreeWidgetItem* item) const;

    const UiTheme& m_theme;
    std::array<QPixmap, 4> m_buttons;
    const std::vector<QPixmap>* m_images = nullptr;
    QTreeWidgetItem* m_hotItem = nullptr;
    QTreeWidgetItem* m_dragHover = nullptr;
    QTreeWidgetItem* m_dropHighlight = nullptr;
    bool m_ownerHighlight = false;
    QTreeWidgetItem* m_editItem = nullptr;
    QTimer m_hoverTimer;
    QTimer m_scrollTimer;
};

// The first row of the tree, top to bottom, that the test accepts; null for none.
QTreeWidgetItem* FindTreeRow(QTreeWidget& tree, const std::function<bool(const QTreeWidgetItem*)>& test);
// A one-column tree whose column is as wide as its widest row: a row longer
// than the tree is wide scrolls sideways instead of being cut short.
void ScrollSidewaysToLongRows(QTreeWidget& tree);
