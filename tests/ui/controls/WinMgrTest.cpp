/*
 * Checks a table-driven window layout and its splitter bar against exact pixel rectangles. A test
 * writes a table of layout entries, puts child widgets with matching ids under a LayoutWindow, and
 * has it compute and apply the layout before reading the children's geometry. SizedChild widgets
 * feed minimum, maximum and desired sizes into that calculation through OnWinMgr. In the splitter
 * tests a CSizerBar turns mouse drags into notifications, which LayoutWindow records and passes
 * back to its manager. The bar and the window therefore share one manager and one table.
 */
#include "ui/controls/DlgItem.h"
#include "ui/controls/SizerBar.h"
#include "ui/controls/WinMgr.h"
#include "ui/controls/WinMgrClient.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A child that answers size queries for its own id.
class SizedChild : public QWidget, public IWinMgrClient {
public:
    using Answer = std::function<void(LayoutSizeInfo&)>;
    SizedChild(QWidget* parent, int id, Answer answer = {}) : QWidget(parent), m_answer(std::move(answer))
    {
        // The id ties this widget to its table entry: Geometry finds the widget by it and OnWinMgr
        // compares against it.
        SetDlgCtrlID(*this, id);
    }
    // Counts answered size queries, so a test can tell whether the layout asked this child at all.
    int queries = 0;

    // Returning false leaves the entry to the values in its table. A child built without an Answer
    // therefore takes its size from the table alone, while one with an empty lambda still counts
    // as having answered.
    bool OnWinMgr(int id, LayoutNotify& notify) override
    {
        if (!m_answer || id != GetDlgCtrlID(*this) || notify.code != WINMGR_SIZE_QUERY)
            return false;
        ++queries;
        m_answer(notify.sizeInfo);
        return true;
    }

private:
    Answer m_answer;
};

// A window laid out by a table; it moves the border when its bar says so.
class LayoutWindow : public QWidget, public IWinMgrClient {
public:
    // The manager works on m_table's own storage, not on a copy, so the vector must not grow or be
    // reassigned while the window lives.
    explicit LayoutWindow(std::vector<LayoutEntry> table) : m_table(std::move(table)), m_manager(m_table.data()) {}

    CWinMgr& Manager() { return m_manager; }
    // The three steps depend on their order: the layout is computed for the window's current size,
    // and the children move to the rectangles computed last.
    void Layout(int width, int height)
    {
        resize(width, height);
        m_manager.ComputeLayout(*this);
        m_manager.MoveChildWindows(*this);
    }
    std::vector<LayoutNotify> moves;

    // Plays the part of the owner of a splitter: the bar reports a move, and the layout changes
    // because this handler applies it to the entry and then moves the children.
    bool OnWinMgr(int id, LayoutNotify& notify) override
    {
        if (notify.code != WINMGR_SPLITTER_MOVED)
            return false;
        // Recorded before MoveSplitter runs, so the tests see the distance as the bar sent it.
        moves.push_back(notify);
        if (LayoutEntry* entry = m_manager.FindEntry(id)) {
            m_manager.MoveSplitter(*entry, notify.dx, notify.dy, this);
            m_manager.MoveChildWindows(*this);
        }
        return true;
    }

private:
    // Must stay declared before m_manager, because members are built in declaration order and the
    // manager's constructor takes m_table.data().
    std::vector<LayoutEntry> m_table;
    CWinMgr m_manager;
};

// A QWidget may be constructed only once a QApplication exists, so the application is set up
// before any test body runs.
class WinMgrTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

// An id without a child gives the null QRect(), so a failed lookup shows up as a zero size and is
// never dereferenced.
QRect Geometry(const QWidget& window, int id)
{
    const QWidget* child = GetDlgItem(window, id);
    return child != nullptr ? child->geometry() : QRect();
}

} // namespace

// Of the 500 pixels, the minimums of 115 and 26 are served first, 141 in total, and the rest entry
// takes the remaining 359. The third child wants 20 but may not go below 26, so it gets 26 and
// starts at 359 + 115 = 474.
TEST_F(WinMgrTest, RowsGiveMinimumsFirstThenDesiredThenTheRest)
{
    LayoutWindow window({{LAYOUT_ROWS | LAYOUT_REST, 0, 0},
                         {LAYOUT_REST, 1, 0},
                         {LAYOUT_FIT, 2, 0},
                         {LAYOUT_FIT, 3, 0},
                         {LAYOUT_END_GROUP, -1, 0},
                         {LAYOUT_END_TABLE, -1, 0}});
    new SizedChild(&window, 1);
    new SizedChild(&window, 2, [](LayoutSizeInfo& info) { info.minHeight = info.maxHeight = 115; });
    new SizedChild(&window, 3, [](LayoutSizeInfo& info) {
        info.desiredHeight = 20;
        info.minHeight = 26;
    });
    window.Layout(200, 500);
    EXPECT_EQ(Geometry(window, 1), QRect(0, 0, 200, 359));
    EXPECT_EQ(Geometry(window, 2), QRect(0, 359, 200, 115));
    EXPECT_EQ(Geometry(window, 3), QRect(0, 474, 200, 26));
}

// Runs two children side by side through one column group per case. The second child must start
// where the first ends, and the first must fill the height of 40.
TEST_F(WinMgrTest, EntryKindsAlongAColumnGroup)
{
    struct Case {
        const char* what;
        std::vector<LayoutEntry> children;
        int width;
        std::vector<int> widths;
    };
    // A positive fixed size is also a minimum, a negative one is only a wish: in 15 pixels, -12
    // beside 20 yields 0 and 15, while 12 beside 20 yields 12 and 3. Forty percent of 333 is
    // 133.2, cut to 133. A fit entry packs its default size with the height in the high word and
    // the width in the low one, so 0x00050064 means 5 high and 100 wide.
    const std::vector<Case> cases = {
        {"two rests: the first keeps its minimum", {{LAYOUT_REST, 1, 0}, {LAYOUT_REST, 2, 0}}, 300, {0, 300}},
        {"fixed -12 with room", {{LAYOUT_FIXED, 1, -12}, {LAYOUT_REST, 2, 0}}, 300, {12, 288}},
        {"fixed -12 squeezed", {{LAYOUT_FIXED, 1, -12}, {LAYOUT_FIXED, 2, 20}}, 15, {0, 15}},
        {"fixed 12 keeps its minimum first", {{LAYOUT_FIXED, 1, 12}, {LAYOUT_FIXED, 2, 20}}, 15, {12, 3}},
        {"percent is truncated", {{LAYOUT_PERCENT, 1, 40}, {LAYOUT_REST, 2, 0}}, 333, {133, 200}},
        {"fit takes its default size", {{LAYOUT_FIT, 1, 0x00050064}, {LAYOUT_REST, 2, 0}}, 300, {100, 200}},
        {"space left over stays empty", {{LAYOUT_FIXED, 1, 10}, {LAYOUT_FIXED, 2, 10}}, 300, {10, 10}},
    };
    for (const Case& c : cases) {
        std::vector<LayoutEntry> table{{LAYOUT_COLUMNS | LAYOUT_REST, 0, 0}};
        table.insert(table.end(), c.children.begin(), c.children.end());
        table.push_back({LAYOUT_END_GROUP, -1, 0});
        table.push_back({LAYOUT_END_TABLE, -1, 0});
        LayoutWindow window(table);
        new SizedChild(&window, 1);
        new SizedChild(&window, 2);
        window.Layout(c.width, 40);
        EXPECT_EQ(Geometry(window, 1).width(), c.widths[0]) << c.what;
        EXPECT_EQ(Geometry(window, 2).width(), c.widths[1]) << c.what;
        EXPECT_EQ(Geometry(window, 2).left(), c.widths[0]) << c.what;
        EXPECT_EQ(Geometry(window, 1).height(), 40) << c.what;
    }
}

// Nests a column group in a row group to show how limits travel upwards: the inner group's minimum
// width of 50 beats the fixed row, which sets no width, and the outer margin of 4 is then added on
// both sides.
TEST_F(WinMgrTest, GroupsSumTheirChildrenAndCapTheirMargins)
{
    LayoutWindow window({{LAYOUT_ROWS | LAYOUT_REST, 0, LayoutMargins(4, 300)},
                         {LAYOUT_FIXED, 1, 30},
                         {LAYOUT_COLUMNS | LAYOUT_FIT, 0, LayoutMargins(-2, 0)},
                         {LAYOUT_FIXED, 2, 50},
                         {LAYOUT_FIXED, 3, -20},
                         {LAYOUT_END_GROUP, -1, 0},
                         {LAYOUT_END_GROUP, -1, 0},
                         {LAYOUT_END_TABLE, -1, 0}});
    for (int id = 1; id <= 3; ++id)
        new SizedChild(&window, id);
    LayoutSizeInfo limits;
    window.resize(200, 100);
    // Computes the layout directly rather than through Layout, since the limits are wanted here
    // and no child has to move yet.
    window.Manager().ComputeLayout(window);
    window.Manager().GetSizeLimits(window, limits);
    // Rows: heights add, widths take the largest minimum; a negative margin
    // adds nothing to the minimum but its size to the desired size.
    EXPECT_EQ(limits.minWidth, 50 + 8);
    // The fixed row gives 30 and the margin of 300 counts twice, at top and bottom. The cap on
    // margins applies to the laid-out rectangle and not to this minimum.
    EXPECT_EQ(limits.minHeight, 30 + 600);
    // Along its own direction a group's maximum stays unlimited.
    EXPECT_EQ(limits.maxHeight, LAYOUT_UNLIMITED);
    EXPECT_EQ(limits.maxWidth, LAYOUT_UNLIMITED);
    LayoutSizeInfo columns;
    // Table()[2] is the inner column group. Its child of -20 adds nothing to the minimum of 50 but
    // 20 to the desired width, and the margin of -2 adds 2 on either side, which makes 74.
    window.Manager().GetSizeInfo(columns, window.Manager().Table()[2], &window);
    EXPECT_EQ(columns.minWidth, 50);
    EXPECT_EQ(columns.desiredWidth, 50 + 20 + 4);
    EXPECT_EQ(columns.maxWidth, LAYOUT_UNLIMITED);

    // The vertical margin of 300 is capped at half of 100.
    window.Layout(200, 100);
    // With 50 taken at the top and 50 at the bottom no height is left, while the width is 200 less
    // 4 on both sides.
    EXPECT_EQ(Geometry(window, 1), QRect(4, 50, 192, 0));
}

// A hidden child is left out only once the window itself is visible. Before a window is first
// shown its children are not visible either, so skipping them then would lay out an empty window.
TEST_F(WinMgrTest, HiddenChildTakesNoRoomOnlyInAVisibleWindow)
{
    LayoutWindow window({{LAYOUT_ROWS | LAYOUT_REST, 0, 0},
                         {LAYOUT_FIT, 1, 0x00280000},
                         {LAYOUT_REST, 2, 0},
                         {LAYOUT_END_GROUP, -1, 0},
                         {LAYOUT_END_TABLE, -1, 0}});
    // The empty lambda changes no size, so the default from the table holds: 0x00280000 is a
    // height of 40. It is there to make the queries countable.
    auto* fit = new SizedChild(&window, 1, [](LayoutSizeInfo&) {});
    new SizedChild(&window, 2);
    // An explicit hide survives the later show() of the parent, whereas the second child becomes
    // visible together with the window.
    fit->hide();
    window.Layout(100, 200);
    EXPECT_GT(fit->queries, 0);
    EXPECT_EQ(Geometry(window, 1).height(), 40);

    window.show();
    fit->queries = 0;
    window.Layout(100, 200);
    EXPECT_EQ(fit->queries, 0);
    EXPECT_EQ(Geometry(window, 1).height(), 0);
    EXPECT_EQ(Geometry(window, 2), QRect(0, 0, 100, 200));
}

// Sizes the children had before the layout become the defaults of their fit entries. The rest
// entry with id -1 has no widget and works as a spacer: 300 - 70 - 40 leaves 190, so the second
// child starts at 70 + 190 = 260.
TEST_F(WinMgrTest, TakeFitSizesKeepsDesignedSizesAndFindsEntries)
{
    LayoutWindow window({{LAYOUT_COLUMNS | LAYOUT_REST, 0, 0},
                         {LAYOUT_FIT, 1, 0},
                         {LAYOUT_REST, -1, 0},
                         {LAYOUT_FIT, 2, 0},
                         {LAYOUT_END_GROUP, -1, 0},
                         {LAYOUT_END_TABLE, -1, 0}});
    (new SizedChild(&window, 1))->setGeometry(5, 5, 70, 23);
    (new SizedChild(&window, 2))->setGeometry(90, 5, 40, 23);
    window.Manager().TakeFitSizesFromWindows(window);
    // The size is written into the table itself, height in the high word. The height of 23 does
    // not show in the result below, because across the columns a child fills the group's 30
    // pixels.
    EXPECT_EQ(window.Manager().FindEntry(1)->param, (23 << 16) | 70);
    EXPECT_EQ(window.Manager().FindEntry(3), nullptr);
    window.Layout(300, 30);
    EXPECT_EQ(Geometry(window, 1), QRect(0, 0, 70, 30));
    EXPECT_EQ(Geometry(window, 2), QRect(260, 0, 40, 30));
    // Sibling links skip the end entries.
    const LayoutEntry* first = window.Manager().Table() + 1;
    // The entries after the group's opening one are child 1, the spacer and child 2. The link from
    // child 2 is null because the end of the group follows it.
    EXPECT_EQ(first->next, first + 1);
    EXPECT_EQ(first[2].next, nullptr);
    EXPECT_EQ(CWinMgr::GroupOf(first[2]), window.Manager().Table());
}

namespace {

// Two panes with a bar between them in a 400 by 100 window: the first is 100 wide, the bar 4, and
// the second takes the other 296. The first pane may not go below 50, the second must stay between
// 60 and 350.
class SplitterTest : public WinMgrTest {
protected:
    void SetUp() override
    {
        WinMgrTest::SetUp();
        owner = std::make_unique<LayoutWindow>(std::vector<LayoutEntry>{{LAYOUT_COLUMNS | LAYOUT_REST, 0, 0},
                                                                        {LAYOUT_FIT, 1, 100},
                                                                        {LAYOUT_FIXED, 10, 4},
                                                                        {LAYOUT_REST, 2, 0},
                                                                        {LAYOUT_END_GROUP, -1, 0},
                                                                        {LAYOUT_END_TABLE, -1, 0}});
        new SizedChild(owner.get(), 1, [](LayoutSizeInfo& info) { info.minWidth = 50; });
        new SizedChild(owner.get(), 2, [](LayoutSizeInfo& info) {
            info.minWidth = 60;
            info.maxWidth = 350;
        });
        bar = new CSizerBar;
        ASSERT_TRUE(bar->Create(owner.get(), &owner->Manager(), 10, QRect(0, 0, 4, 100)));
        // Shown before the layout, so the hidden-child rule for visible windows is in force;
        // showing the owner also makes its panes and bar visible.
        owner->show();
        owner->Layout(400, 100);
    }

    std::unique_ptr<LayoutWindow> owner;
    CSizerBar* bar = nullptr;
};

} // namespace

// A drag is cut to what both panes allow, and the cut distance is what the owner is told.
TEST_F(SplitterTest, DragStopsAtTheNeighboursLimits)
{
    ASSERT_EQ(Geometry(*owner, 10), QRect(100, 0, 4, 100));
    EXPECT_EQ(bar->Orientation(), 0);

    SendMouse(*bar, QEvent::MouseButtonPress, QPoint(2, 50));
    EXPECT_TRUE(bar->IsDragging());
    // From x = 2 to x = -198 is a pull of 200 to the left. The first pane can give up 50; the
    // second could grow by 54 to its maximum of 350, so the first pane's limit is the one that
    // counts. The 20 pixels downwards are dropped.
    SendMouse(*bar, QEvent::MouseMove, QPoint(-198, 70));
    SendMouse(*bar, QEvent::MouseButtonRelease, QPoint(-198, 70));
    EXPECT_FALSE(bar->IsDragging());
    ASSERT_EQ(owner->moves.size(), 1u);
    // The first pane stops at its minimum width of 50; nothing moves across.
    EXPECT_EQ(owner->moves[0].dx, -50);
    EXPECT_EQ(owner->moves[0].dy, 0);
    EXPECT_EQ(Geometry(*owner, 1), QRect(0, 0, 50, 100));
    EXPECT_EQ(Geometry(*owner, 10), QRect(50, 0, 4, 100));
    EXPECT_EQ(Geometry(*owner, 2), QRect(54, 0, 346, 100));

    // The other way the second pane's minimum of 60 stops it.
    SendMouse(*bar, QEvent::MouseButtonPress, QPoint(1, 10));
    // No move event comes before this release, so the release position alone must decide the
    // distance. The second pane can shrink from 346 to 60, which puts the bar at 50 + 286 = 336
    // and the pane at 340.
    SendMouse(*bar, QEvent::MouseButtonRelease, QPoint(500, 10));
    ASSERT_EQ(owner->moves.size(), 2u);
    EXPECT_EQ(Geometry(*owner, 2), QRect(340, 0, 60, 100));
}

TEST_F(SplitterTest, TheDragOutlineInvertsWhatLiesUnderIt)
{
    // The outline XORs the button-face colour into the window's own pixels,
    // so drawing it twice would leave them as they were.
    QPalette colours = owner->palette();
    colours.setColor(QPalette::Window, QColor(200, 100, 50));
    owner->setPalette(colours);
    owner->setAutoFillBackground(true);
    SendMouse(*bar, QEvent::MouseButtonPress, QPoint(2, 50));
    // A move with the button held, as the drag gives it.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 50), QPointF(bar->mapToGlobal(QPoint(40, 50))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    // Grabbed while the drag is still on, as the outline is there only during it. Pixel positions
    // match widget positions at a device pixel ratio of 1.
    const QImage shot = owner->grab().toImage();
    const QColor face = QApplication::palette().color(QPalette::Button);
    // The bar stands at 100 and was dragged 38 pixels, so its outline covers x from 138 to 141.
    // Pixel 139 lies inside it, and pixel 150 shows the plain background.
    EXPECT_EQ(shot.pixel(139, 50), qRgb(200 ^ face.red(), 100 ^ face.green(), 50 ^ face.blue()));
    EXPECT_EQ(shot.pixel(150, 50), qRgb(200, 100, 50));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(bar, &escape);
    SendMouse(*bar, QEvent::MouseButtonRelease, QPoint(40, 50));
}

// Both ways of breaking off a drag must drop the pending 38 pixels: the bar stays at 100, and the
// release that still follows must not be reported as a move.
TEST_F(SplitterTest, EscapeOrALostFocusLeavesTheLayout)
{
    SendMouse(*bar, QEvent::MouseButtonPress, QPoint(2, 50));
    SendMouse(*bar, QEvent::MouseMove, QPoint(40, 50));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(bar, &escape);
    EXPECT_FALSE(bar->IsDragging());
    SendMouse(*bar, QEvent::MouseButtonRelease, QPoint(40, 50));

    // Another window takes the focus during the drag.
    SendMouse(*bar, QEvent::MouseButtonPress, QPoint(2, 50));
    SendMouse(*bar, QEvent::MouseMove, QPoint(40, 50));
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(bar, &away);
    EXPECT_FALSE(bar->IsDragging());
    SendMouse(*bar, QEvent::MouseButtonRelease, QPoint(40, 50));
    // Checked after both rounds, so neither of the two releases has reached the owner.
    EXPECT_TRUE(owner->moves.empty());
    EXPECT_EQ(Geometry(*owner, 10), QRect(100, 0, 4, 100));
}

// The orientation comes from the shape given to Create: wider than high is 1, otherwise 0, with 6
// by 6 falling to 0. A bar of orientation 0 is dragged sideways and so shows the horizontal sizing
// cursor. No manager is needed as long as nothing is dragged.
TEST_F(WinMgrTest, SquareBarIsVerticalAndWideBarHorizontal)
{
    // The parent is declared first so that the bars on the stack are destroyed before it; a
    // QWidget deletes the children it still has.
    QWidget parent;
    CSizerBar square;
    ASSERT_TRUE(square.Create(&parent, nullptr, 5, QRect(0, 0, 6, 6)));
    EXPECT_EQ(square.Orientation(), 0);
    EXPECT_EQ(square.cursor().shape(), Qt::SizeHorCursor);
    CSizerBar wide;
    ASSERT_TRUE(wide.Create(&parent, nullptr, 6, QRect(0, 10, 60, 4)));
    EXPECT_EQ(wide.Orientation(), 1);
    EXPECT_EQ(wide.cursor().shape(), Qt::SizeVerCursor);
}
