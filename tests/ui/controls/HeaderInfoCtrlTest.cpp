/*
 * Presses a header control at chosen client points and checks which of them report a click on its
 * link text. The fixture gives the control an id, a size and two texts, then paints it, because
 * painting is what sets the link's rectangle. The tests read that rectangle, press in and around
 * it, change the text with and without a new paint, and ask the layout handler for a height.
 */
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/HeaderInfoCtrl.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/WinMgr.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <vector>

namespace {

class HeaderInfoCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDlgCtrlID(header, 77);
        header.resize(300, 50);
        header.SetTitle(std::string("Me"));
        header.SetLinkText(std::string("Online"));
        (void)header.grab(); // paints, which places the link
    }
    // Presses the left button at a client point; true when a click was reported.
    bool Press(QPoint point)
    {
        std::vector<int> clicks;
        const auto connection = QObject::connect(&header, &CHeaderInfoCtrl::LinkClicked,
                                                 [&](int id) { clicks.push_back(id); });
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), QPointF(header.mapToGlobal(point)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&header, &press);
        // The slot refers to the local vector, so the connection must end before the vector does.
        QObject::disconnect(connection);
        EXPECT_LE(clicks.size(), 1U);
        return clicks == std::vector<int>{77};
    }
    // Members are built in the order written, and Qt needs its application before the first
    // widget.
    QApplication& app = TestApp(); // before the control
    CHeaderInfoCtrl header{GetUiTheme()};
};

TEST_F(HeaderInfoCtrlTest, OnlyTheLinkTextReportsClicks)
{
    // GetLinkRect answers in screen coordinates; taking away the control's own origin gives the
    // client points Press expects.
    const QRect link = header.GetLinkRect().translated(-header.mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(link.topLeft(), QPoint(40, 20));
    EXPECT_GT(link.width(), 0);
    EXPECT_LT(link.width(), 260); // the text's extent, not the whole line
    EXPECT_TRUE(Press(link.topLeft()));
    EXPECT_FALSE(Press(QPoint(link.right() + 1, link.top()))); // right edge excluded
    EXPECT_FALSE(Press(QPoint(45, 5)));                        // the title
    EXPECT_FALSE(Press(QPoint(10, 25)));                       // beside the link
}

TEST_F(HeaderInfoCtrlTest, TheClickableAreaFollowsTheLastPaint)
{
    const QRect before = header.GetLinkRect();
    header.SetLinkText(std::string("A much longer status text"));
    EXPECT_EQ(header.GetLinkRect(), before);
    (void)header.grab();
    EXPECT_GT(header.GetLinkRect().width(), before.width());

    header.SetLinkText(std::string());
    (void)header.grab();
    EXPECT_TRUE(header.GetLinkRect().isEmpty());
    // One pixel inside the corner (40, 20) where the link used to start, so a stale rectangle
    // would report a click.
    EXPECT_FALSE(Press(QPoint(41, 21)));
}

TEST_F(HeaderInfoCtrlTest, AsksFiftyPixelsOfTheLayout)
{
    LayoutNotify notify;
    notify.code = WINMGR_SIZE_QUERY;
    ASSERT_TRUE(header.OnWinMgr(77, notify));
    EXPECT_EQ(notify.sizeInfo.minHeight, 50);
    EXPECT_FALSE(header.OnWinMgr(78, notify));
}

} // namespace
