#include "ui/controls/InPlaceButton.h"
#include "ui/controls/InPlaceEdit.h"
#include "ui/controls/ListSelectBox.h"
#include "ui/controls/ListSelectHeader.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>

namespace {

void SendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &press);
}

// Counts browse operations.
class TestListBox : public CListSelectBox {
public:
    void OnAddItem(int index) override { browsed.push_back(index); }
    std::vector<int> browsed;
};

class ListSelectBoxTest : public ::testing::Test {
protected:
    QApplication& app = TestApp();

    void SetUp() override
    {
        GetUiTheme().Init();
        list.resize(300, 200);
        list.addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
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
    toButton.code = CtrlMsgInfo::FocusLost;
    toButton.newFocus = list.GetButton();
    EXPECT_EQ(list.OnCtlMsg(toButton), 0);
    EXPECT_EQ(list.GetEditedItem(), 0);

    list.SetEditText(QStringLiteral("/picked/folder"));
    QLineEdit elsewhere;
    CtrlMsgInfo away;
    away.code = CtrlMsgInfo::FocusLost;
    away.newFocus = &elsewhere;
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
    list.setCurrentRow(2);  // reached with the keyboard only
    SendKey(list, Qt::Key_F2);
    EXPECT_EQ(list.GetEditedItem(), 1);
    SendKey(*list.GetEdit(), Qt::Key_Return);

    list.setCurrentRow(2);
    SendKey(list, Qt::Key_Down, Qt::AltModifier);  // the last stays
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "three"}));
    list.setCurrentRow(0);
    SendKey(list, Qt::Key_Up, Qt::AltModifier);    // the first stays
    SendKey(list, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"two", "one", "three"}));
    EXPECT_EQ(list.currentRow(), 1);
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
    EXPECT_EQ(header.GetButtonRect(CListSelectHeader::New), QRect(160, 3, 70, 18));
    EXPECT_EQ(header.GetButtonRect(CListSelectHeader::Delete), QRect(230, 3, 70, 18));

    SendMouse(header, QEvent::MouseButtonPress, {170, 10});
    SendMouse(header, QEvent::MouseButtonRelease, {170, 10});
    EXPECT_EQ(list.GetEditedItem(), 3);
    SendKey(*list.GetEdit(), Qt::Key_Escape);

    list.setCurrentRow(0);
    SendMouse(header, QEvent::MouseButtonPress, {240, 10});
    SendMouse(header, QEvent::MouseButtonRelease, {100, 10});  // released off the button
    EXPECT_EQ(list.count(), 3);
    SendMouse(header, QEvent::MouseButtonPress, {240, 10});
    SendMouse(header, QEvent::MouseButtonRelease, {240, 10});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"two", "three"}));
}

} // namespace
