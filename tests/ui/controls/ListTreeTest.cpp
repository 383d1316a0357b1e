/*
 * Drives the list, its sort header and the tree as real widgets, checking both what calls return
 * and what is painted, by grabbing pictures and comparing pixels with theme colours. The base
 * fixture makes the application and readies the theme before a control is built, and the tree
 * fixture adds a small shown tree on top. Input arrives as events sent straight to a widget or as
 * moves of the real cursor, and timer ticks are mostly called by hand. The pixel checks use widget
 * coordinates as picture coordinates, so they need a device pixel ratio of 1.
 */
#include "ui/controls/SortHeaderCtrl.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/controls/VadroTreeCtrl.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <vector>

namespace {

class ListTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is made, so this comes first.
        TestApp();
        GetUiTheme().Init();
    }
};

// Only the first column gets text, and the list takes ownership of the items. The sort header test
// counts on the five columns set here.
void Fill(CVadroListCtrl& list, int rows)
{
    list.setColumnCount(5);
    list.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"),
                          QStringLiteral("Date"), QStringLiteral("From")});
    for (int i = 0; i < rows; ++i)
        list.addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Item %1").arg(i)}));
}

// The leftmost column in the row band whose pixels are dark (text ink).
int FirstInk(const QImage& image, int top, int height)
{
    // Columns are the outer loop, so the first hit is the leftmost ink and not the topmost. The
    // band must lie within the image; -1 means it holds no ink.
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y < top + height; ++y)
            if (qGray(image.pixel(x, y)) < 100)
                return x;
    return -1;
}

} // namespace

TEST_F(ListTreeTest, ListSelectionShortcutsClampAndIgnoreAnEmptyList)
{
    CVadroListCtrl empty(GetUiTheme());
    empty.SelectItem(0);
    EXPECT_FALSE(empty.SelectPreviousItem(0));
    EXPECT_EQ(empty.GetFirstSelectedItem(), -1);

    CVadroListCtrl list(GetUiTheme());
    Fill(list, 3);
    // The vector starts with stale values to show that the call empties it instead of appending.
    std::vector<int> selected{7, 8};
    list.GetSelectedItems(selected);
    EXPECT_TRUE(selected.empty());
    // Row 1000 is past the three rows, so the last one, index 2, is selected.
    list.SelectItem(1000);
    EXPECT_EQ(list.GetFirstSelectedItem(), 2);
    // Row 0 joins row 2 in the selection instead of replacing it, and the indexes come back in
    // ascending order.
    EXPECT_TRUE(list.SelectPreviousItem(0));
    list.GetSelectedItems(selected);
    EXPECT_EQ(selected, (std::vector<int>{0, 2}));
    // Deselecting the first selected item until none is left ends.
    int rounds = 0;
    // The limit of 10 rounds turns a deselect without effect into a failed count instead of an
    // endless loop.
    for (int first = list.GetFirstSelectedItem(); first >= 0 && rounds < 10; first = list.GetFirstSelectedItem()) {
        list.DeselectItem(first);
        ++rounds;
    }
    EXPECT_EQ(rounds, 2);
    list.SelectItem(1);
    list.DeselectAll();
    EXPECT_EQ(list.GetFirstSelectedItem(), -1);

    EXPECT_TRUE(list.IsMultiSelect());
    list.SetMultiSelect(false);
    EXPECT_FALSE(list.IsMultiSelect());
    list.SetMultiSelect(true);
    EXPECT_TRUE(list.IsMultiSelect());
}

TEST_F(ListTreeTest, TheSortHeaderShowsWhetherTheListIsOnScreenYetOrNot)
{
    // Dialogs install it as they first show, when the list is on screen.
    CVadroListCtrl shown(GetUiTheme());
    Fill(shown, 1);
    shown.show();
    // A child given to a parent already on screen stays hidden until it is shown itself. In the
    // second half the list is shown last and brings the header along.
    shown.InitSortHeader();
    EXPECT_EQ(shown.header(), static_cast<QHeaderView*>(shown.SortHeader()));
    EXPECT_TRUE(shown.header()->isVisible());

    CVadroListCtrl later(GetUiTheme());
    Fill(later, 1);
    later.InitSortHeader();
    later.show();
    EXPECT_TRUE(later.header()->isVisible());
}

TEST_F(ListTreeTest, SortHeaderKeepsAStatePerColumnAndDrawsTheArrow)
{
    CVadroListCtrl list(GetUiTheme());
    Fill(list, 2);
    list.InitSortHeader();
    CSortHeaderCtrl* header = list.SortHeader();
    ASSERT_NE(header, nullptr);
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(header->GetSortImage(column), -1);
    EXPECT_EQ(header->GetSortImage(-1), -1);
    // Giving one column an image moves the others from -1, no state yet, to 0.
    header->SetSortImage(2, 1);
    const std::vector<int> expected{0, 0, 1, 0, 0};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(header->GetSortImage(column), expected[static_cast<std::size_t>(column)]);
    // Column 9 is outside the five, so nothing is stored and column 2 keeps its state.
    header->SetSortImage(9, 2);
    EXPECT_EQ(header->GetSortImage(9), -1);
    EXPECT_EQ(header->GetSortImage(2), 1);

    list.resize(600, 200);
    list.show();
    const QImage shot = header->grab().toImage();
    // This is one past the section's last pixel. The arrow is looked for by its exact colour in
    // the 16 columns before it.
    const int right = header->sectionViewportPosition(2) + header->sectionSize(2);
    bool arrow = false;
    for (int x = right - 16; x < right; ++x)
        for (int y = 0; y < shot.height(); ++y)
            arrow = arrow || shot.pixel(x, y) == qRgb(70, 80, 110);
    EXPECT_TRUE(arrow);
    bool otherArrow = false;
    // Column 0 starts at 0, so its size is also its right edge. Its state is 0, which draws no
    // arrow.
    const int firstRight = header->sectionSize(0);
    for (int x = firstRight - 16; x < firstRight; ++x)
        for (int y = 0; y < shot.height(); ++y)
            otherArrow = otherArrow || shot.pixel(x, y) == qRgb(70, 80, 110);
    EXPECT_FALSE(otherArrow);
}

namespace {

// The tree owns the items, so the raw pointers are good only while it lives. The parent starts
// collapsed, which leaves two rows showing: the parent with an image and the plain item without.
class TreeTest : public ListTreeTest {
protected:
    void SetUp() override
    {
        ListTreeTest::SetUp();
        tree = std::make_unique<CVadroTreeCtrl>(GetUiTheme());
        // Other tests lean on this size: the point (150, 190) must lie below both rows, and 60
        // more rows must overflow the view.
        tree->resize(300, 200);
        QPixmap red(16, 16);
        red.fill(QColor(255, 0, 0));
        images = {red};
        tree->SetImageList(&images);
        parent = new QTreeWidgetItem(tree.get(), {QStringLiteral("Albums")});
        parent->setData(0, Qt::UserRole, 1);
        child = new QTreeWidgetItem(parent, {QStringLiteral("Holiday")});
        child->setData(0, Qt::UserRole, 2);
        plain = new QTreeWidgetItem(tree.get(), {QStringLiteral("Plain")});
        tree->SetItemImage(parent, 0);
        tree->show();
    }

    std::unique_ptr<CVadroTreeCtrl> tree;
    std::vector<QPixmap> images;
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* child = nullptr;
    QTreeWidgetItem* plain = nullptr;
};

} // namespace

TEST_F(TreeTest, RowsColumnsAndTheTextPlace)
{
    EXPECT_EQ(tree->visualItemRect(parent).height(), 22);
    const QImage shot = tree->viewport()->grab().toImage();
    const QRect parentRow = tree->visualItemRect(parent);
    const QRect plainRow = tree->visualItemRect(plain);
    // With an image the text starts two columns in, without one column in.
    const int withImage = FirstInk(shot, parentRow.top(), parentRow.height());
    // With columns 19 pixels wide, x = 23 falls in the second one, inside the 16-pixel image.
    EXPECT_EQ(shot.pixel(23, parentRow.top() + 8), qRgb(255, 0, 0));
    // Pure red has a grey value of 255 * 11 / 32 = 87, under the ink limit of 100, so FirstInk
    // would count the image as text. The search therefore starts at 40, past both columns.
    const int textWithImage = [&] {
        for (int x = 2 * 19 + 2; x < shot.width(); ++x)
            for (int y = parentRow.top(); y <= parentRow.bottom(); ++y)
                if (qGray(shot.pixel(x, y)) < 100)
                    return x;
        return -1;
    }();
    const int textWithout = FirstInk(shot, plainRow.top(), plainRow.height());
    // The text may start at 42 to 45 with an image and at 23 to 26 without, exactly one column
    // apart. The four pixels of play allow for the blank edge of a glyph.
    EXPECT_GE(textWithImage, 2 * 19 + 4);
    EXPECT_LT(textWithImage, 2 * 19 + 8);
    EXPECT_GE(textWithout, 19 + 4);
    EXPECT_LT(textWithout, 19 + 8);
    EXPECT_GE(withImage, 4);  // the expand button comes first

    // A label being edited is not drawn.
    tree->SetEditItem(plain);
    // The plain row has neither a button nor an image, so without its label no ink is left at all.
    const QImage editing = tree->viewport()->grab().toImage();
    EXPECT_EQ(FirstInk(editing, plainRow.top(), plainRow.height()), -1);
}

// The text and its highlight stand at the top of the row, one line of the
// tree's font high, level with the button and the image drawn at the top.
TEST_F(TreeTest, TheTextStandsAtTheTopOfItsRowAsItsImageDoes)
{
    tree->setCurrentItem(parent);
    parent->setSelected(true);
    const QImage shot = tree->viewport()->grab().toImage();
    const QRect row = tree->visualItemRect(parent);
    const int line = QFontMetrics(tree->font()).height();
    // A line as high as the row would leave no strip below the highlight to check.
    ASSERT_LT(line, row.height());
    // The highlight begins two pixels before the text, so a sample at left + 1 hits it without
    // touching a glyph.
    const int left = CVadroTreeCtrl::TextLeft(parent) - 2;
    const QRgb plainBackground = GetUiTheme().GetColor(0).rgb();
    const QRgb highlight = shot.pixel(left + 1, row.top() + 1);
    EXPECT_NE(highlight, plainBackground);
    EXPECT_EQ(shot.pixel(left + 1, row.top() + line - 2), highlight);
    EXPECT_EQ(shot.pixel(left + 1, row.top() + line + 1), plainBackground);
    // The image at the top of the row, as before.
    EXPECT_EQ(shot.pixel(23, row.top()), qRgb(255, 0, 0));
    // The text's ink lies within that line.
    bool inkBelow = false;
    // Starting at the text keeps the button and the red image, which also counts as ink, out of
    // the search.
    for (int y = row.top() + line; y <= row.bottom(); ++y)
        for (int x = left + 2; x < shot.width(); ++x)
            inkBelow = inkBelow || qGray(shot.pixel(x, y)) < 100;
    EXPECT_FALSE(inkBelow);
}

TEST_F(TreeTest, ALabelUnderItsEditorIsLeftOutUntilTheEditEnds)
{
    // Tree items are not editable by default, and editItem would open no editor.
    plain->setFlags(plain->flags() | Qt::ItemIsEditable);
    const QRect plainRow = tree->visualItemRect(plain);
    // The rows as the tree paints them, without the editor over them.
    const auto ink = [&] {
        QImage rows(tree->viewport()->size(), QImage::Format_RGB32);
        rows.fill(Qt::white);
        // Leaving DrawChildren out of the flags keeps the editor, a child of the viewport, out of
        // the picture; a grab would include it.
        tree->viewport()->render(&rows, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return FirstInk(rows, plainRow.top(), plainRow.height());
    };
    ASSERT_NE(ink(), -1);

    tree->editItem(plain);  // as a rename starts it
    auto* const editor = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(ink(), -1);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The event is handled within this call and no event loop runs before the next check, so the
    // label must be back as soon as the edit closes.
    QApplication::sendEvent(editor, &escape);
    EXPECT_NE(ink(), -1) << "the label comes back with the editor gone";
}

TEST_F(TreeTest, IconButtonOnlyForFlaggedItems)
{
    int clicks = 0;
    QObject::connect(tree.get(), &CVadroTreeCtrl::IconButtonClicked, tree.get(), [&](QTreeWidgetItem* item) {
        EXPECT_EQ(item, parent);
        ++clicks;
    });
    const QPoint onButton = tree->GetIconButtonRect(parent).center();
    EXPECT_EQ(tree->GetIconButtonRect(parent).size(), QSize(18, 18));

    // Without flag bit 0 the click selects as usual and no box shows.
    SendMouse(*tree->viewport(), QEvent::MouseMove, onButton, Qt::NoButton);
    EXPECT_NE(tree->viewport()->grab().toImage().pixel((tree->GetIconButtonRect(parent).topLeft() + QPoint(0, 2))),
              GetUiTheme().GetColor(19).rgb());
    SendMouse(*tree->viewport(), QEvent::MouseButtonPress, onButton);
    SendMouse(*tree->viewport(), QEvent::MouseButtonRelease, onButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(parent->isSelected());

    // Cleared so that the later check proves the press on the button did not select the item.
    tree->clearSelection();
    tree->SetItemFlags(parent, CVadroTreeCtrl::kFlagIconButton, 0);
    SendMouse(*tree->viewport(), QEvent::MouseMove, onButton, Qt::NoButton);
    const QImage hot = tree->viewport()->grab().toImage();
    EXPECT_EQ(hot.pixel((tree->GetIconButtonRect(parent).topLeft() + QPoint(0, 2))), GetUiTheme().GetColor(19).rgb());
    // The press alone raises the signal; no release is sent.
    SendMouse(*tree->viewport(), QEvent::MouseButtonPress, onButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(parent->isSelected());
    // The second argument names the bits to set and the third the bits to clear, so only the
    // dimmed bit remains.
    tree->SetItemFlags(parent, CVadroTreeCtrl::kFlagDimmed, CVadroTreeCtrl::kFlagIconButton);
    EXPECT_EQ(tree->GetItemFlags(parent), CVadroTreeCtrl::kFlagDimmed);
}

TEST_F(TreeTest, HoverDuringADragExpandsOnlyAfterThePause)
{
    // UpdateDragHover takes no position and follows the real cursor, so the points are in screen
    // coordinates.
    const QPoint overParent = tree->viewport()->mapToGlobal(tree->visualItemRect(parent).center());
    const QPoint overNothing = tree->viewport()->mapToGlobal(QPoint(150, 190));
    QCursor::setPos(overParent);
    tree->UpdateDragHover();
    EXPECT_TRUE(tree->IsHoverTimerActive());
    // Leaving before the pause ends stops it.
    QCursor::setPos(overNothing);
    tree->UpdateDragHover();
    EXPECT_FALSE(tree->IsHoverTimerActive());
    // A tick that comes after the cursor has left must expand nothing.
    tree->OnTimer(1);
    EXPECT_FALSE(parent->isExpanded());

    // Staying: the timer expands it.
    tree->SetDragTimerIntervals(std::chrono::milliseconds(5), std::chrono::milliseconds(200));
    QCursor::setPos(overParent);
    tree->UpdateDragHover();
    QElapsedTimer waited;
    waited.start();
    // The real timer fires only while events are processed. The loop ends once the item expands,
    // or after five seconds so that a failure cannot hang the test.
    while (!parent->isExpanded() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(parent->isExpanded());
    EXPECT_FALSE(tree->IsHoverTimerActive());
    tree->StartAutoScroll();
    EXPECT_TRUE(tree->IsScrollTimerActive());
    // Stopping also forgets the hovered item.
    tree->StopDragTimers();
    EXPECT_FALSE(tree->IsScrollTimerActive());
    EXPECT_EQ(tree->DragHoverItem(), nullptr);
}

TEST_F(TreeTest, FocusDeleteAndItemDepth)
{
    int focus = 0;
    int deletes = 0;
    QObject::connect(tree.get(), &CVadroTreeCtrl::FocusReceived, tree.get(), [&] { ++focus; });
    QObject::connect(tree.get(), &CVadroTreeCtrl::DeletePressed, tree.get(), [&] { ++deletes; });
    // Sent directly, so the count does not depend on the window system granting focus.
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(tree.get(), &in);
    EXPECT_EQ(focus, 1);
    // The window coming back to the front and a closing menu are no move
    // of the member's.
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent back(QEvent::FocusIn, reason);
        QApplication::sendEvent(tree.get(), &back);
    }
    EXPECT_EQ(focus, 1);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(tree.get(), &del);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(CVadroTreeCtrl::GetItemDepth(child), 1);
}

TEST_F(TreeTest, AutoScrollNearTheEdges)
{
    for (int i = 0; i < 60; ++i)
        new QTreeWidgetItem(tree.get(), {QStringLiteral("Row %1").arg(i)});
    // The scroll range follows the items once the view has laid them out.
    QApplication::processEvents();
    QScrollBar* bar = tree->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Five pixels from the bottom edge, one tick moves the bar a single step down; the same
    // distance from the top moves it back. At 80 the cursor is near neither edge and the bar
    // stays.
    QCursor::setPos(tree->viewport()->mapToGlobal(QPoint(100, tree->viewport()->height() - 5)));
    tree->OnTimer(2);
    EXPECT_EQ(bar->value(), 1);
    QCursor::setPos(tree->viewport()->mapToGlobal(QPoint(100, 5)));
    tree->OnTimer(2);
    EXPECT_EQ(bar->value(), 0);
    QCursor::setPos(tree->viewport()->mapToGlobal(QPoint(100, 80)));
    tree->OnTimer(2);
    EXPECT_EQ(bar->value(), 0);
}
