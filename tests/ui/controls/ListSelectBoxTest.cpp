/*
 * Exercises a list whose items are edited in place, together with the header that holds its New
 * and Delete buttons. Keys and mouse events are sent straight to the widgets and handled before
 * the call returns, so the item texts can be compared right after each step. The edit and its
 * browse button belong to the list and are reused for one item at a time; GetEditedItem gives that
 * item's index, or -1. The last tests compare grabbed pixels to check the item colours and the
 * insert marker.
 */
#include "ui/controls/InPlaceButton.h"
#include "ui/controls/InPlaceEdit.h"
#include "ui/controls/ListSelectBox.h"
#include "ui/controls/ListSelectHeader.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QToolTip>

#include <map>

namespace {

void SendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Sends the press alone, without a release.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &press);
}

// Counts browse operations.
class TestListBox : public CListSelectBox {
public:
    TestListBox() : CListSelectBox(GetUiTheme()) {}
    // Notes the index instead of asking the user for anything, so a click on the browse button
    // returns at once.
    void OnAddItem(int index) override { browsed.push_back(index); }
    using CListSelectBox::DrawInsert;
    using CListSelectBox::startDrag;
    std::vector<int> browsed;
};

class ListSelectBoxTest : public ::testing::Test {
protected:
    // Declared before the list, so the application exists when the list is built and outlives it.
    QApplication& app = TestApp();

    void SetUp() override
    {
        GetUiTheme().Init();
        list.resize(300, 200);
        list.addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        // A child counts as visible only while its parents are, so the isVisible checks on the
        // edit and its button need the list shown.
        list.show();
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list.count(); ++i)
            texts.push_back(list.item(i)->text().toStdString());
        return texts;
    }

    void Click(int row)
    {
        // visualItemRect is in viewport coordinates, so the events go to the viewport and not to
        // the list itself.
        const QPoint at = list.visualItemRect(list.item(row)).center();
        SendMouse(*list.viewport(), QEvent::MouseButtonPress, at);
        SendMouse(*list.viewport(), QEvent::MouseButtonRelease, at);
    }

    TestListBox list;
};

TEST_F(ListSelectBoxTest, ReturnAcceptsEscapeCancelsAndEmptyTextRemoves)
{
    list.BeginEdit(1);
    ASSERT_TRUE(list.GetEdit()->isVisible());
    EXPECT_TRUE(list.GetButton()->isVisible());
    list.GetEdit()->setText(QStringLiteral("TWO"));
    SendKey(*list.GetEdit(), Qt::Key_Return);
    EXPECT_FALSE(list.GetEdit()->isVisible());
    EXPECT_EQ(list.GetEditedItem(), -1);

    // Escape drops the typed text, so item 0 keeps "one" in the comparison below.
    list.BeginEdit(0);
    list.GetEdit()->setText(QStringLiteral("changed"));
    SendKey(*list.GetEdit(), Qt::Key_Escape);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "TWO", "three"}));

    // An item emptied goes, Return or Escape alike.
    list.BeginEdit(2);
    list.GetEdit()->clear();
    SendKey(*list.GetEdit(), Qt::Key_Escape);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "TWO"}));

    // A new item left empty goes as well.
    list.BeginEdit(list.count());
    // An index equal to the count appends an empty item first: two items become three, and Escape
    // on the empty text takes it back to two.
    EXPECT_EQ(list.count(), 3);
    SendKey(*list.GetEdit(), Qt::Key_Escape);
    EXPECT_EQ(list.count(), 2);
}

TEST_F(ListSelectBoxTest, BrowseButtonKeepsTheEditAndOtherFocusEndsIt)
{
    list.BeginEdit(0);
    list.GetButton()->click();
    EXPECT_EQ(list.browsed, std::vector<int>{0});
    EXPECT_TRUE(list.GetEdit()->isVisible());

    // Focus moving between the edit and its button keeps the edit.
    CtrlMsgInfo toButton;
    // The focus message is handed over directly, so the result does not depend on the window
    // system moving the focus. OnCtlMsg answers 0 when the edit goes on and 1 when it has ended.
    toButton.code = CtrlMsgInfo::FocusLost;
    toButton.newFocus = list.GetButton();
    EXPECT_EQ(list.OnCtlMsg(toButton), 0);
    EXPECT_EQ(list.GetEditedItem(), 0);

    list.SetEditText(QStringLiteral("/picked/folder"));
    QLineEdit elsewhere;
    CtrlMsgInfo away;
    away.code = CtrlMsgInfo::FocusLost;
    away.newFocus = &elsewhere;
    // Losing the focus to another widget accepts the text, as Return does.
    EXPECT_EQ(list.OnCtlMsg(away), 1);
    EXPECT_EQ(list.item(0)->text().toStdString(), "/picked/folder");
    EXPECT_FALSE(list.GetButton()->isVisible());

    // Without the browse bit there is no button.
    list.SetEditStyle(0);
    list.BeginEdit(1);
    EXPECT_FALSE(list.GetButton()->isVisible());
}

TEST_F(ListSelectBoxTest, KeysEditDeleteAndMoveTheClickedItem)
{
    Click(1);
    // F2 must edit row 1, the one last clicked, although the current row is now 2.
    list.setCurrentRow(2);  // reached with the keyboard only
    SendKey(list, Qt::Key_F2);
    EXPECT_EQ(list.GetEditedItem(), 1);
    SendKey(*list.GetEdit(), Qt::Key_Return);

    list.setCurrentRow(2);
    // Moving works on the current row, not on the clicked one.
    SendKey(list, Qt::Key_Down, Qt::AltModifier);  // the last stays
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "three"}));
    list.setCurrentRow(0);
    SendKey(list, Qt::Key_Up, Qt::AltModifier);    // the first stays
    SendKey(list, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"two", "one", "three"}));
    // The current row follows the moved item, so the next key moves "one" again.
    EXPECT_EQ(list.currentRow(), 1);
    // Alt with Left moves up as Alt with Up does: "one" goes from row 1 back to row 0.
    SendKey(list, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "three"}));

    Click(2);
    SendKey(list, Qt::Key_Delete);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(ListSelectBoxTest, HeaderButtonsAddAndDelete)
{
    CListSelectHeader header(QStringLiteral("Watched folders:"));
    header.resize(300, 24);
    header.show();
    header.SetListBox(&list);
    // Two buttons of 70 fill the right end of the 300 pixels: 300 - 140 = 160 and 300 - 70 = 230.
    // They are centred in the height: (24 - 18) / 2 = 3.
    EXPECT_EQ(header.GetButtonRect(CListSelectHeader::New), QRect(160, 3, 70, 18));
    EXPECT_EQ(header.GetButtonRect(CListSelectHeader::Delete), QRect(230, 3, 70, 18));

    SendMouse(header, QEvent::MouseButtonPress, {170, 10});
    SendMouse(header, QEvent::MouseButtonRelease, {170, 10});
    // New starts an edit on the appended item, index 3 after the three existing ones; Escape on
    // its empty text removes it again.
    EXPECT_EQ(list.GetEditedItem(), 3);
    SendKey(*list.GetEdit(), Qt::Key_Escape);

    list.setCurrentRow(0);
    SendMouse(header, QEvent::MouseButtonPress, {240, 10});
    SendMouse(header, QEvent::MouseButtonRelease, {100, 10});  // released off the button
    EXPECT_EQ(list.count(), 3);
    // The press that was released elsewhere must leave no state behind; a full click now deletes
    // just the current row.
    SendMouse(header, QEvent::MouseButtonPress, {240, 10});
    SendMouse(header, QEvent::MouseButtonRelease, {240, 10});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"two", "three"}));

    // Each button names itself in its tool tip; elsewhere there is none.
    const auto tipAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, header.mapToGlobal(at));
        QApplication::sendEvent(&header, &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(tipAt({170, 10}), "New");
    EXPECT_EQ(tipAt({240, 10}), "Delete");
    // The tip is shared by the whole application and would otherwise still be up after this test.
    QToolTip::hideText();
}

TEST_F(ListSelectBoxTest, NoDragStartsWhileAnItemIsEdited)
{
    // Each drag leaves its QDrag with the list until the next event loop.
    const auto drags = [&] { return list.findChildren<QDrag*>().size(); };
    list.BeginEdit(0);
    list.startDrag(Qt::MoveAction);
    EXPECT_EQ(drags(), 0);
    // Ends the edit without changing the text, so the same call now does start a drag.
    SendKey(*list.GetEdit(), Qt::Key_Return);
    list.startDrag(Qt::MoveAction);
    EXPECT_EQ(drags(), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(ListSelectBoxTest, ItemsPaintThemselvesOnTheCaptionColour)
{
    list.setCurrentRow(1);
    const QImage shot = list.viewport()->grab().toImage();
    const QFontMetrics metrics(list.font());
    const QColor window = list.palette().color(QPalette::Base);
    for (int row = 0; row < list.count(); ++row) {
        const QRect r = list.visualItemRect(list.item(row));
        EXPECT_EQ(r.height(), metrics.height() + metrics.leading());
        // The selected item is filled with the caption blue, the others
        // with the window colour; inside its dotted frame, nothing but the
        // fill in the 8 pixels before the text.
        const QColor fill = row == 1 ? QColor(0, 84, 227) : window;
        // Column 0 and the first and last pixel rows are left out, since the dotted frame of the
        // selected item runs there.
        for (int x = 1; x < 8; ++x)
            for (int y = r.top() + 1; y < r.bottom(); ++y)
                ASSERT_EQ(QColor(shot.pixel(x, y)), fill) << row << " " << x << "," << y;
        // Ink is any pixel from x = 8 on that differs from the fill; it shows that text was drawn
        // at all.
        bool ink = false;
        for (int x = 8; x < r.right() && !ink; ++x)
            for (int y = r.top() + 1; y < r.bottom() && !ink; ++y)
                ink = QColor(shot.pixel(x, y)) != fill;
        EXPECT_TRUE(ink) << row;
    }
    // The focus frame inverts the fill on every other pixel of its edge.
    const QRect selected = list.visualItemRect(list.item(1));
    int inverted = 0;
    for (int x = selected.left(); x <= selected.right(); ++x)
        inverted += QColor(shot.pixel(x, selected.top())) == QColor(255, 255 - 84, 255 - 227) ? 1 : 0;
    // Every other pixel of the top edge is half the width; the tolerance of 1 covers an odd width
    // and either starting pixel.
    EXPECT_NEAR(inverted, selected.width() / 2, 1);
}

TEST_F(ListSelectBoxTest, InsertMarkerInvertsAHalftoneBarWithEndTicks)
{
    const auto grab = [&] { return list.viewport()->grab().toImage(); };
    const QImage before = grab();
    const int width = list.visualItemRect(list.item(0)).width();

    for (const int position : {2, 3}) {  // above the third item, below the last
        list.DrawInsert(position);
        const QImage marked = grab();
        // Position 3 is past the last item, so its edge is one below that item's bottom, as
        // QRect::bottom is still inside.
        const int edge = position < list.count() ? list.visualItemRect(list.item(position)).top()
                                                 : list.visualItemRect(list.item(2)).bottom() + 1;
        // The bar covers two pixel rows on either side of the edge, the ticks six. The left tick
        // takes columns 2 to 4 and the bar starts at 5, so the parts do not overlap.
        const QRect bar(5, edge - 2, width - 10, 4);
        const QRect leftTick(2, edge - 6, 3, 12);
        const QRect rightTick(width - 5, edge - 6, 3, 12);
        std::map<int, int> changed;  // by part: 0 bar, 1 and 2 ticks, 3 elsewhere
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x) {
                const QRgb was = before.pixel(x, y);
                const QRgb now = marked.pixel(x, y);
                if (was == now)
                    continue;
                // The comparison is with the picture before any marker, so the second round also
                // shows that the marker at 2 was taken away when the one at 3 was drawn.
                EXPECT_EQ(now, qRgb(255 - qRed(was), 255 - qGreen(was), 255 - qBlue(was)));
                const QPoint at(x, y);
                ++changed[bar.contains(at) ? 0 : leftTick.contains(at) ? 1 : rightTick.contains(at) ? 2 : 3];
            }
        // A halftone inverts every other pixel of each part, nothing else.
        EXPECT_EQ(changed[0], bar.width() * bar.height() / 2) << position;
        EXPECT_EQ(changed[1], 18);
        EXPECT_EQ(changed[2], 18);
        EXPECT_EQ(changed[3], 0);
    }
    // Taking the marker away leaves the list as it was.
    list.DrawInsert(-1);
    EXPECT_EQ(grab(), before);
}

} // namespace
