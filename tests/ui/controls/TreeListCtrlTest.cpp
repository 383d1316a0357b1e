/*
 * Checks a tree list control from its comparison and scroll arithmetic up to drawn pixels and its
 * place in a dialog. The free functions are called with plain numbers first. The fixture then
 * gives a test one control with two columns, which is driven by its own calls, header signals or
 * input events sent to the row viewport. Results are read back from the row order, the emitted
 * signals or a grabbed image. Drawing checks take their colours from the shared theme, so the
 * application object and the theme's Init() have to come before them.
 */
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/SortHeaderCtrl.h"
#include "ui/controls/TreeListCtrl.h"
#include "ui/controls/TreeListTree.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroDlg.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QScrollBar>

#include <cstdlib>

namespace {

// The children argument only sets the flag that the comparison reads; no child rows exist behind
// it.
TreeListItemData Row(const std::string& text, int children = 0)
{
    TreeListItemData data;
    data.cells.push_back({text, 0});
    data.hasChildren = children;
    return data;
}

int Compare(const std::string& a, const std::string& b, bool ascending = true)
{
    const TreeListItemData ra = Row(a);
    const TreeListItemData rb = Row(b);
    return TreeListCompareItems(&ra, &rb, {0, ascending, true});
}

TEST(TreeListCompareTest, DigitRunsByValueOtherTextsWithoutCase)
{
    EXPECT_LT(Compare("item2", "item10"), 0);
    EXPECT_GT(Compare("item2", "item10", false), 0);
    // Without a common prefix the numbers are not weighed: ignoring case, '2' stands after '1', so
    // the result is positive. A comparison by case would put 'I' before 'i' and give the opposite
    // sign.
    EXPECT_GT(Compare("Item2", "item10"), 0);  // prefixes differ in case: text order
    // Digits count only behind equal prefixes: a stands before b although 5 is more than 1.
    EXPECT_LT(Compare("a5", "b1"), 0);
    EXPECT_EQ(Compare("abc", "ABC"), 0);
    EXPECT_LT(Compare("x", "x1"), 0);  // an empty run counts 0
    // Runs too long for an int saturate instead of wrapping round.
    EXPECT_GT(Compare("n99999999999999999999", "n5"), 0);
    // Both runs are too long for a 32-bit int. The check asks only that reversing the direction
    // reverses the sign, which also holds if both saturate to the same number and compare as 0.
    EXPECT_EQ(Compare("n99999999999", "n88888888888"), Compare("n99999999999", "n88888888888", false) * -1);

    // Parents come first in both directions.
    const TreeListItemData parent = Row("zzz", 1);
    const TreeListItemData leaf = Row("aaa");
    // By text "zzz" would follow "aaa" when ascending, so only the children flag can put it first
    // here.
    EXPECT_LT(TreeListCompareItems(&parent, &leaf, {0, true, true}), 0);
    EXPECT_LT(TreeListCompareItems(&parent, &leaf, {0, false, true}), 0);
}

TEST(TreeListScrollTest, SixPixelStepsThumbSnapAndHeaderWidth)
{
    // The numbers are the current position, the range, the page and the thumb's place. Results
    // stay within 0 and range - 1: 96 + 6 = 102 is cut to 99, and 4 - 6 = -2 becomes 0.
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::LineRight, 0, 100, 50, 0), 6);
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::LineRight, 96, 100, 50, 0), 99);
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::LineLeft, 4, 100, 50, 0), 0);
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::PageRight, 10, 100, 50, 0), 60);
    // A thumb place is rounded up to a multiple of 6, so 13 becomes 18; the current position 10
    // plays no part.
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::Thumb, 10, 100, 50, 13), 18);
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::Thumb, 10, 100, 50, 0), 0);
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::Right, 10, 100, 50, 0), 99);
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::Other, 10, 100, 50, 0), 10);

    // The header is a whole number of client widths: 250 fits into one width of 300, while 650
    // needs three, 900.
    EXPECT_EQ(TreeListHeaderWidth(300, 250), 300);
    EXPECT_EQ(TreeListHeaderWidth(300, 650), 900);
    EXPECT_EQ(TreeListHeaderWidth(0, 650), 650);  // no width: the columns' total
}

// Orders column 2 by the cells' values alone, as a transfer list does.
int ByRate(const TreeListItemData* a, const TreeListItemData* b, const TreeListSortParams& params)
{
    // Other columns keep the standard order with parents first; column 2 ignores the children
    // flag, so a parent there is placed by its value like any row.
    if (params.column != 2)
        return TreeListCompareItems(a, b, params);
    const auto va = static_cast<double>(a->GetCellValue(2));
    const auto vb = static_cast<double>(b->GetCellValue(2));
    if (va == vb)
        return 0;
    // Equal values have returned 0 already, so reversing the direction cannot swap them. For 980
    // against 1500 this gives -1 ascending and 1 descending.
    return (va < vb) == params.ascending ? -1 : 1;
}

// Gives each test a fresh control with two columns, 100 and 80 pixels wide. Tests rely on these
// widths for positions: x from 0 to 99 is the first column, 100 to 179 the second, and anything
// beyond lies right of the columns until a test adds more.
class TreeListCtrlTest : public ::testing::Test {
protected:
    // Declared before the tree because members are built in this order, and Qt needs its
    // application object before any widget is constructed.
    QApplication& app = TestApp();

    void SetUp() override
    {
        GetUiTheme().Init();
        tree.InsertColumn(0, QStringLiteral("Name"), 0, 100);
        tree.InsertColumn(1, QStringLiteral("Size"), 1, 80);
    }

    // Reads the displayed text of the first column for top-level rows only, so children have to be
    // checked separately.
    std::vector<std::string> TopTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < tree.GetTree().topLevelItemCount(); ++i)
            texts.push_back(tree.GetRootItemByIndex(i)->text(0).toStdString());
        return texts;
    }

    CTreeListCtrl tree{GetUiTheme()};
};

// The sort images checked here are 2 for ascending, 1 for descending and 0 for a column that is
// not sorted. A new control starts out ascending on column 0.
TEST_F(TreeListCtrlTest, HeaderClicksSortFoldersFirstBothWays)
{
    tree.InsertItem("item10");
    QTreeWidgetItem* folder = tree.InsertItem("zeta");
    tree.InsertItem("child b", -1, -1, folder);
    tree.InsertItem("child a", -1, -1, folder);
    tree.InsertItem("item2");
    EXPECT_EQ(tree.GetHeader().GetSortImage(0), 2);
    EXPECT_EQ(tree.GetHeader().GetSortImage(1), 0);

    // Emitting the signal runs the connected sorting at once, without having to hit the header
    // with a mouse event.
    emit tree.GetHeader().sectionClicked(0);  // sorted ascending already: now descending
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"zeta", "item10", "item2"}));
    EXPECT_EQ(tree.GetHeader().GetSortImage(0), 1);
    emit tree.GetHeader().sectionClicked(0);
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"zeta", "item2", "item10"}));
    // Sorting reaches the children too: "child a" was inserted after "child b" and now comes
    // first.
    EXPECT_EQ(tree.GetRootItemByIndex(0)->child(0)->text(0).toStdString(), "child a");
}

// The three rates carry the same text in column 2, so a sort that looked at texts could not
// produce the expected orders.
TEST_F(TreeListCtrlTest, OwnerComparisonDecidesItsColumnByValue)
{
    tree.InsertColumn(2, QStringLiteral("Speed"), 1, 80);
    tree.SetSortCallback(ByRate);
    const std::pair<const char*, std::int64_t> rows[] = {{"fast", 1500}, {"slow", 980}, {"same", 1500}};
    for (const auto& [name, rate] : rows) {
        QTreeWidgetItem* item = tree.InsertItem(name);
        ASSERT_TRUE(tree.SetItemText(item, 2, "9 KB/s"));  // texts do not count
        ASSERT_TRUE(tree.SetItemValue(item, 2, rate));
    }
    tree.InsertItem("parent");
    // Counts on rows staying in insertion order until they are sorted: index 3 is "parent", the
    // fourth row inserted.
    tree.InsertItem("kid", -1, -1, tree.GetRootItemByIndex(3));
    // The null parent selects the top level. Ascending values are 0, 980, 1500 and 1500, and the
    // two equal rows keep their order, "fast" before "same".
    tree.SortChildren(2, true, nullptr);
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"parent", "slow", "fast", "same"}));  // parent's value is 0
    tree.SortChildren(2, false, nullptr);
    // Reversed, "parent" drops to the end with its 0 despite having a child, and the equal rows
    // still stand as "fast", "same".
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"fast", "same", "slow", "parent"}));
    EXPECT_EQ(tree.GetHeader().GetSortImage(2), 1);
    EXPECT_EQ(tree.GetItemValue(tree.GetRootItemByIndex(0), 2), 1500);
    // Reading a column that does not exist gives 0, while writing one is refused: with columns 0
    // to 2 present, 3 is already out of range.
    EXPECT_EQ(tree.GetItemValue(tree.GetRootItemByIndex(0), 7), 0);
    EXPECT_FALSE(tree.SetItemValue(tree.GetRootItemByIndex(0), 3, 1));
}

// Follows a link text from the stored cell to its pixels, then the alternative row colour, and
// last the bookkeeping of insertions and deletions, where the row count and the parent's children
// flag must follow.
TEST_F(TreeListCtrlTest, LinksLoseTheirMarkersAndDeletingCountsOne)
{
    QTreeWidgetItem* parent = tree.InsertItem(":://first");
    ASSERT_TRUE(tree.SetItemText(parent, 1, "//::visited"));
    EXPECT_EQ(parent->text(0).toStdString(), "first");
    EXPECT_EQ(parent->text(1).toStdString(), "visited");
    // The stored cell keeps its marker while the displayed text loses it, so the drawing can still
    // tell which kind of link it is.
    EXPECT_EQ(tree.GetItemData(parent)->GetCellText(1), "//::visited");

    QTreeWidgetItem* fresh = tree.InsertItem("plain");
    ASSERT_TRUE(tree.SetItemText(fresh, 1, ":://new"));

    // Links after the first column are drawn (underlined) in their colours,
    // new and visited; the first column's link marker changes nothing.
    tree.resize(300, 100);
    tree.show();
    const QImage shot = tree.grab().toImage();
    // Item rectangles are relative to the viewport, but the image shows the whole control with its
    // header, so they are moved into the control's coordinates.
    const auto rowRect = [&](QTreeWidgetItem* item) {
        return tree.GetTree().visualItemRect(item).translated(tree.GetTree().viewport()->mapTo(&tree, QPoint(0, 0)));
    };
    const QRect first = rowRect(parent);
    // One pixel of exactly the given colour is enough, searched in columns left to right - 1 over
    // the height of the row.
    const auto inkOf = [&](const QRect& row, int left, int right, const QColor& colour) {
        for (int x = left; x < right; ++x)
            for (int y = row.top(); y <= row.bottom(); ++y)
                if (shot.pixel(x, y) == colour.rgb())
                    return true;
        return false;
    };
    EXPECT_TRUE(inkOf(first, 100, 180, GetUiTheme().GetColor(48)));
    EXPECT_TRUE(inkOf(rowRect(fresh), 100, 180, GetUiTheme().GetColor(46)));
    EXPECT_FALSE(inkOf(first, 0, 100, GetUiTheme().GetColor(46)));
    EXPECT_FALSE(inkOf(first, 0, 100, GetUiTheme().GetColor(13)));
    // Leaves "first" as the only row, so that the counts further down start from one.
    ASSERT_TRUE(tree.DeleteItem(fresh));

    // A flagged row is written in the alternative colour (its darkest,
    // least smoothed pixels are within a few steps of it).
    tree.GetItemData(parent)->altColor = 1;
    // Writing the field directly tells the view nothing, so a repaint is asked for. The rectangle
    // taken earlier still fits, since only a row below it was deleted.
    tree.GetTree().viewport()->update();
    const QImage flagged = tree.grab().toImage();
    bool alternativeInk = false;
    // Stays within the first column and compares red and blue with a tolerance of 3, because
    // smoothed text may hold no pixel of the exact colour.
    for (int x = 0; x < 100 && !alternativeInk; ++x)
        for (int y = first.top(); y <= first.bottom() && !alternativeInk; ++y)
            alternativeInk = std::abs(qRed(flagged.pixel(x, y)) - GetUiTheme().GetColor(13).red()) <= 3 &&
                             std::abs(qBlue(flagged.pixel(x, y)) - GetUiTheme().GetColor(13).blue()) <= 3;
    EXPECT_TRUE(alternativeInk);

    QTreeWidgetItem* child = tree.InsertItem("child", -1, -1, parent);
    tree.InsertItem("grandchild", -1, -1, child);
    tree.InsertItem("other");
    // Rows of every level count: "first", "child", "grandchild" and "other".
    EXPECT_EQ(tree.GetItemCount(), 4);
    EXPECT_EQ(tree.GetItemData(parent)->hasChildren, 1);
    ASSERT_TRUE(tree.DeleteItem(child));
    // A deletion lowers the count by one, however many rows go with it: "child" takes "grandchild"
    // along, yet 4 becomes 3.
    EXPECT_EQ(tree.GetItemCount(), 3);
    // Losing its last child clears the parent's flag, which would otherwise keep sorting it among
    // the parents.
    EXPECT_EQ(tree.GetItemData(parent)->hasChildren, 0);
    ASSERT_TRUE(tree.DeleteItem(parent));
    EXPECT_EQ(tree.GetItemCount(), 2);
    EXPECT_FALSE(tree.DeleteItem(nullptr));

    // A column added later shows empty cells until they are set.
    tree.InsertColumn(2, QStringLiteral("Late"), 0, -1);
    EXPECT_EQ(tree.GetItemData(tree.GetRootItemByIndex(0))->GetCellText(2), "");
    // Sets the count to 0 outright, whatever the single deletions before have left in it.
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetItemCount(), 0);
    EXPECT_EQ(tree.GetTree().topLevelItemCount(), 0);
}

// Counts the paint events that reach a widget.
class PaintCounter : public QObject {
public:
    // Returning false passes the event on, so the watched widget still paints as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int paints = 0;
};

TEST_F(TreeListCtrlTest, ChangedCellsOfAShownListAreRepaintedAsTheyAreNow)
{
    QTreeWidgetItem* row = tree.InsertItem("row");
    ASSERT_TRUE(tree.SetItemText(row, 1, "10 KB"));
    tree.resize(300, 150);
    tree.show();
    // Lets the paints caused by showing the control finish before the counter is installed;
    // otherwise they would spoil the check for zero paints.
    QApplication::processEvents();
    QApplication::processEvents();
    PaintCounter counter;
    tree.GetTree().viewport()->installEventFilter(&counter);
    // Whether the second cell is drawn in the new links' colour.
    const auto linkInk = [&] {
        // Grabbing paints the viewport as well, so this may only be called once the counter has
        // been read.
        const QImage shot = tree.GetTree().viewport()->grab().toImage();
        // Cuts off the first column's 100 pixels; the rest of the row is searched.
        const QRect cell = tree.GetTree().visualItemRect(row).adjusted(100, 0, 0, 0);
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (shot.pixel(x, y) == GetUiTheme().GetColor(46).rgb())
                    return true;
        return false;
    };

    // The same text again asks for no paint; a new one repaints the rows.
    ASSERT_TRUE(tree.SetItemText(row, 1, "10 KB"));
    // Delivers a repaint that may be pending; without this the count would stay 0 whether or not
    // one had been requested.
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    ASSERT_TRUE(tree.SetItemText(row, 1, ":://20 KB"));
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(row->text(1).toStdString(), "20 KB");
    EXPECT_TRUE(linkInk());

    // A text set through the row itself is its cell, as the owner's are.
    row->setText(1, QStringLiteral("30 KB"));
    // The row item and the control share one stored text: it is replaced here together with its
    // marker, so the link colour goes too.
    EXPECT_EQ(tree.GetItemData(row)->GetCellText(1), "30 KB");
    EXPECT_EQ(row->text(1).toStdString(), "30 KB");
    EXPECT_FALSE(linkInk());
}


// Walks through one scrolling session in which each part starts from the state the part before has
// left, so steps cannot be reordered freely.
TEST_F(TreeListCtrlTest, ColumnsScrollSidewaysInTheControlsOwnSteps)
{
    tree.resize(300, 150);
    tree.show();
    QScrollBar& bar = tree.GetScrollBar();
    CSortHeaderCtrl& header = tree.GetHeader();
    CTreeListTree& rows = tree.GetTree();

    // Columns as wide as the rows: no scroll bar, a header reaching past
    // the client area to the next multiple of its width.
    tree.InsertColumn(2, QStringLiteral("Date"), 0, 120);
    EXPECT_FALSE(bar.isVisible());
    // The columns total 100 + 80 + 120 = 300, exactly the client width; an exact fit still takes
    // one more width, hence 600.
    EXPECT_EQ(header.geometry(), QRect(0, 0, 600, header.height()));

    // A column border dragged past the rows' width brings the bar back.
    header.resizeSection(2, 340);  // total 520 in 300
    ASSERT_TRUE(bar.isVisible());
    // The bar covers what does not fit: 520 - 300 = 220, with one client width as its page.
    EXPECT_EQ(bar.maximum(), 220);
    EXPECT_EQ(bar.pageStep(), 300);

    struct Step {
        QAbstractSlider::SliderAction action;
        int track;  // the thumb's place for a drag
        int position;
    };
    // Positions build on each other. A thumb at 217 would snap to 222 and is cut to 220; a page of
    // 300 exceeds the whole range, so it leads straight to either end.
    const Step steps[] = {
        {QAbstractSlider::SliderSingleStepAdd, 0, 6},
        {QAbstractSlider::SliderSingleStepAdd, 0, 12},
        {QAbstractSlider::SliderSingleStepSub, 0, 6},
        {QAbstractSlider::SliderMove, 13, 18},  // the thumb snaps to the next multiple of 6
        {QAbstractSlider::SliderMove, 0, 0},
        {QAbstractSlider::SliderMove, 217, 220},
        {QAbstractSlider::SliderPageStepSub, 0, 0},
        {QAbstractSlider::SliderPageStepAdd, 0, 220},
        {QAbstractSlider::SliderToMinimum, 0, 0},
    };
    for (const Step& step : steps) {
        // triggerAction() cannot carry a thumb position, so a drag goes through
        // setSliderPosition(), which raises the SliderMove action itself.
        if (step.action == QAbstractSlider::SliderMove)
            bar.setSliderPosition(step.track);
        else
            bar.triggerAction(step.action);
        EXPECT_EQ(bar.value(), step.position) << step.action << " " << step.track;
        // Header and rows move together.
        EXPECT_EQ(tree.GetOffset(), -step.position);
        EXPECT_EQ(header.x(), -step.position);
        EXPECT_EQ(rows.columnViewportPosition(1), 100 - step.position);
    }
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The width depends on the column total and not on the offset: 520 needs two client widths.
    EXPECT_EQ(header.width(), 600);

    // Narrowing a column while scrolled to the end keeps the last column's
    // edge at the rows' right edge.
    bar.triggerAction(QAbstractSlider::SliderToMaximum);
    // The offset was -220. Left there, the columns would end 50 pixels short of the right edge, so
    // it has to shrink to -170.
    header.resizeSection(2, 290);  // total 470
    EXPECT_EQ(tree.GetOffset(), 300 - 470);
    EXPECT_EQ(rows.columnViewportPosition(2), 180 - 170);

    // Selecting a row far left, arrow keys and wheels leave the columns be.
    QTreeWidgetItem* item = tree.InsertItem("row");
    tree.SelectItem(item);
    EXPECT_EQ(tree.GetOffset(), -170);
    // A plain Qt tree view may scroll sideways on these keys and on the horizontal wheel below;
    // here only the control's own bar may move the columns, or header and rows would drift apart.
    for (const int key : {Qt::Key_Left, Qt::Key_Home, Qt::Key_Right}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&rows, &press);
    }
    QWheelEvent wheel(QPointF(50, 10), rows.viewport()->mapToGlobal(QPointF(50, 10)), QPoint(), QPoint(120, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rows.viewport(), &wheel);
    EXPECT_EQ(tree.GetOffset(), -170);
    EXPECT_EQ(rows.columnViewportPosition(2), 10);

    // Presses find the row and the column under the scrolled columns.
    std::vector<int> cells;
    QObject::connect(&tree, &CTreeListCtrl::CellClicked, [&](int column, QTreeWidgetItem*) { cells.push_back(column); });
    // Clears the selection so that the last check shows the presses made it.
    tree.SelectItem(nullptr);
    const int y = rows.visualItemRect(item).center().y();
    // With the offset at -170, x = 5 is 175 in the columns and falls into column 1 (100 to 179); x
    // = 20 is 190 and falls into column 2.
    SendMouse(*rows.viewport(), QEvent::MouseButtonPress, {5, y});
    SendMouse(*rows.viewport(), QEvent::MouseButtonPress, {20, y});
    EXPECT_EQ(cells, (std::vector<int>{1, 2}));
    EXPECT_EQ(tree.GetSelectedItem(), item);
}

// The columns end at 180 in a control 300 wide, so 60, 150 and 250 lie in the first column, in the
// second and right of both.
TEST_F(TreeListCtrlTest, PressesRightOfTheFirstColumnSelectAndReportTheCell)
{
    tree.resize(300, 150);
    tree.show();
    QTreeWidgetItem* folder = tree.InsertItem("folder");
    tree.InsertItem("inside", -1, -1, folder);
    QTreeWidgetItem* leaf = tree.InsertItem("leaf");
    std::vector<std::pair<int, QTreeWidgetItem*>> cells;
    std::vector<std::pair<int, QTreeWidgetItem*>> doubles;
    QObject::connect(&tree, &CTreeListCtrl::CellClicked,
                     [&](int column, QTreeWidgetItem* item) { cells.emplace_back(column, item); });
    QObject::connect(&tree, &CTreeListCtrl::DoubleClicked,
                     [&](int column, QTreeWidgetItem* item) { doubles.emplace_back(column, item); });
    CTreeListTree& rows = tree.GetTree();
    const auto rowY = [&](QTreeWidgetItem* item) { return rows.visualItemRect(item).center().y(); };

    // In the second column: selected and reported.
    SendMouse(*rows.viewport(), QEvent::MouseButtonPress, {150, rowY(leaf)});
    EXPECT_EQ(tree.GetSelectedItem(), leaf);
    EXPECT_EQ(cells, (std::vector<std::pair<int, QTreeWidgetItem*>>{{1, leaf}}));
    // Right of the last column: selected, not reported.
    SendMouse(*rows.viewport(), QEvent::MouseButtonPress, {250, rowY(folder)});
    EXPECT_EQ(tree.GetSelectedItem(), folder);
    EXPECT_EQ(cells.size(), 1U);

    // A double click there neither expands nor reports; in the first
    // column it does both.
    SendMouse(*rows.viewport(), QEvent::MouseButtonDblClick, {150, rowY(folder)});
    EXPECT_FALSE(folder->isExpanded());
    EXPECT_TRUE(doubles.empty());
    // Sends the whole sequence of a real double click, since the view may depend on the press and
    // release that come before it.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        SendMouse(*rows.viewport(), type, {60, rowY(folder)});
    EXPECT_TRUE(folder->isExpanded());
    EXPECT_EQ(doubles, (std::vector<std::pair<int, QTreeWidgetItem*>>{{0, folder}}));
}

TEST_F(TreeListCtrlTest, SortingKeepsExpandedRowsAndTheSelection)
{
    QTreeWidgetItem* b = tree.InsertItem("b");
    QTreeWidgetItem* inner = tree.InsertItem("inner", -1, -1, b);
    tree.InsertItem("deep", -1, -1, inner);
    tree.InsertItem("leaf", -1, -1, b);
    QTreeWidgetItem* a = tree.InsertItem("a");
    tree.InsertItem("under a", -1, -1, a);
    // Rows are expanded and selected before the signals are connected, so what is recorded later
    // comes from the sorting alone.
    tree.Expand(b, true);
    tree.Expand(inner, true);
    tree.SelectItem(inner);
    std::vector<bool> expanded;
    QObject::connect(&tree, &CTreeListCtrl::ItemExpanded,
                     [&](QTreeWidgetItem*, bool open) { expanded.push_back(open); });
    int selectionChanges = 0;
    QObject::connect(&tree, &CTreeListCtrl::SelectionChanged, [&] { ++selectionChanges; });

    emit tree.GetHeader().sectionClicked(0);  // descending, every level
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(b->isExpanded());
    EXPECT_TRUE(inner->isExpanded());
    EXPECT_FALSE(a->isExpanded());
    EXPECT_EQ(tree.GetSelectedItem(), inner);
    // Sorting moves rows without telling listeners: neither a selection change nor an expansion
    // may be reported.
    EXPECT_EQ(selectionChanges, 0);
    EXPECT_TRUE(expanded.empty());
    emit tree.GetHeader().sectionClicked(0);
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(b->isExpanded());

    tree.Expand(a, true);
    tree.Expand(b, false);
    // Signals work again after the sorting; the two direct calls are reported in order, open and
    // then closed.
    EXPECT_EQ(expanded, (std::vector<bool>{true, false}));
}


TEST_F(TreeListCtrlTest, RowsGoAfterTheirSiblingAndShowTheirImages)
{
    // The control keeps a pointer to this vector, which belongs to the test and has to outlive
    // that use.
    std::vector<QPixmap> images(2, QPixmap(16, 16));
    images[0].fill(Qt::red);
    images[1].fill(Qt::blue);
    EXPECT_EQ(tree.SetImageList(&images, CTreeListCtrl::ImageListKind::Normal), nullptr);
    QTreeWidgetItem* a = tree.InsertItem("a", 0, 1);
    QTreeWidgetItem* c = tree.InsertItem("c", 0, 1);
    // The null is the parent, meaning the top level; the last argument names the sibling to
    // follow, so "b" lands between "a" and "c".
    QTreeWidgetItem* b = tree.InsertItem("b", 0, 1, nullptr, a);
    QTreeWidgetItem* kid = tree.InsertItem("kid", -1, -1, b);
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"a", "b", "c"}));

    using Next = CTreeListCtrl::Next;
    EXPECT_EQ(tree.GetChildItem(nullptr), a);
    EXPECT_EQ(tree.GetChildItem(b), kid);
    EXPECT_EQ(tree.GetNextItem(a, Next::Sibling), b);
    EXPECT_EQ(tree.GetNextItem(a, Next::PreviousSibling), nullptr);
    EXPECT_EQ(tree.GetNextItem(kid, Next::Parent), b);
    // "b" is still collapsed, so its child is passed over; once expanded, the child comes next.
    EXPECT_EQ(tree.GetNextItem(b, Next::NextVisible), c);
    tree.Expand(b, true);
    EXPECT_EQ(tree.GetNextItem(b, Next::NextVisible), kid);
    EXPECT_TRUE(tree.ItemHasChildren(b));
    EXPECT_FALSE(tree.ItemHasChildren(kid));

    // The image, or the selected image while the row is selected.
    tree.resize(300, 150);
    tree.show();
    // Looks along the middle line of the row, in its first 60 pixels, for a pure red or blue
    // pixel; an invalid colour means that no image was drawn.
    const auto imageColour = [&](QTreeWidgetItem* item) {
        const QImage shot = tree.GetTree().viewport()->grab().toImage();
        const QRect r = tree.GetTree().visualItemRect(item);
        for (int x = r.left(); x < r.left() + 60; ++x)
            for (const QColor& colour : {QColor(Qt::red), QColor(Qt::blue)})
                if (shot.pixelColor(x, r.center().y()) == colour)
                    return colour;
        return QColor();
    };
    EXPECT_EQ(imageColour(a), QColor(Qt::red));
    EXPECT_EQ(tree.GetTree().visualItemRect(a).height(), CTreeListTree::kRowHeight);
    tree.SelectItem(a);
    EXPECT_EQ(imageColour(a), QColor(Qt::blue));
    EXPECT_EQ(imageColour(kid), QColor());
    // Takes the list away before the vector goes out of scope, as the fixture's control lives
    // longer. The call returns the list set before.
    EXPECT_EQ(tree.SetImageList(nullptr, CTreeListCtrl::ImageListKind::Normal), &images);
}


// Takes the context menus that reach it.
class MenuOwner : public QWidget {
public:
    // The event arrives accepted and is not passed further up, so one menu is counted once.
    void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
    int menus = 0;
};

TEST_F(TreeListCtrlTest, RowsStandOnTheThemeColoursAndMenusGoToTheOwner)
{
    MenuOwner owner;
    tree.setParent(&owner);
    owner.resize(300, 150);
    tree.resize(300, 150);
    owner.show();
    QWidget& rows = *tree.GetTree().viewport();
    // There are no rows, so a pixel near the bottom right corner shows the bare background.
    const auto corner = [&] { return rows.grab().toImage().pixelColor(rows.width() - 2, rows.height() - 2); };
    EXPECT_EQ(corner(), GetUiTheme().GetColor(0));
    tree.setEnabled(false);
    EXPECT_EQ(corner(), GetUiTheme().GetColor(18));
    tree.setEnabled(true);

    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), rows.mapToGlobal(QPoint(5, 5)));
    // Sent to the viewport, the event has to climb through the tree and the control to reach the
    // owner.
    QApplication::sendEvent(&rows, &menu);
    EXPECT_EQ(owner.menus, 1);
    // The control is a member of the fixture, but a QWidget deletes its children. It has to leave
    // the owner before the owner is destroyed, so nothing above may return early.
    tree.setParent(nullptr);
}

} // namespace

namespace {

// Runs without the fixture, so it sets up the application and the theme itself. The template must
// be registered before a dialog is made from its number, and InitDialog() must run before the
// placeholder is looked up.
TEST(TreeListAttachTest, RegisteredPlaceholderTakesTheTreeList)
{
    TestApp();
    GetUiTheme().Init();
    constexpr int kTemplate = 30101;
    constexpr int kPlaceholder = 1010;
    RegisterDialogTemplate({kTemplate, "History", 200, 120,
                            {{kPlaceholder, DlgItemKind::TreeList, "", 5, 5, 190, 100, 0}}});
    EXPECT_NE(RegisterTreeListClass(), 0);
    CVadroDlg dialog(kTemplate, nullptr);
    dialog.InitDialog();
    QWidget* placeholder = GetDlgItem(dialog, kPlaceholder);
    ASSERT_NE(placeholder, nullptr);

    // Declared after the dialog so that it is destroyed first; otherwise the placeholder would
    // delete a child that lives on the stack.
    CTreeListCtrl tree(GetUiTheme());
    // An id the dialog does not contain is refused, and the control can still be attached
    // afterwards.
    EXPECT_FALSE(tree.AttachToDlgItem(kPlaceholder + 1, dialog));
    ASSERT_TRUE(tree.AttachToDlgItem(kPlaceholder, dialog));
    EXPECT_EQ(tree.parentWidget(), placeholder);
}

} // namespace
