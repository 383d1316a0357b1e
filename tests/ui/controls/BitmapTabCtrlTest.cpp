/*
 * Tests a tab bar for its layout, selection, click reports, size query and painting. The fixture
 * owns one control 600 pixels wide and collects each TabClicked signal as a pair of index and
 * value. Most tests fill it through AddThree, send mouse events or calls, and compare that list,
 * the tab rectangles or the pixels of a grabbed image.
 */
#include "ui/controls/BitmapTabCtrl.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/WinMgr.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/controls/TestInput.h"

#include <gtest/gtest.h>

#include <QImage>

#include <utility>
#include <vector>

namespace {

class BitmapTabCtrlTest : public ::testing::Test {
protected:
    // Made before the windows below.
    QApplication& app = TestApp();

    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
        tabs.resize(600, 30);
        QObject::connect(&tabs, &CBitmapTabCtrl::TabClicked,
                         [this](int index, std::uint32_t value) { clicks.emplace_back(index, value); });
    }

    // "Two" is added last but at index 1, so the bar reads One, Two, Three with the values 11, 22
    // and 33.
    void AddThree()
    {
        tabs.AddTab(QStringLiteral("One"), 11);
        tabs.AddTab(QStringLiteral("Three"), 33);
        tabs.AddTab(QStringLiteral("Two"), 22, 1);
    }

    CBitmapTabCtrl tabs{GetUiTheme()};
    std::vector<std::pair<int, std::uint32_t>> clicks;
};

TEST_F(BitmapTabCtrlTest, TabsAreCentredSideBySideAndInsertedInPlace)
{
    ASSERT_EQ(tabs.GetTabSize(), QSize(140, 24));
    AddThree();
    ASSERT_EQ(tabs.GetTabCount(), 3);
    // Three tabs of 140 take 420 of the 600 pixels; half of the remaining 180 gives the first left
    // edge, 90, and each next tab starts 140 further on.
    const int xs[] = {90, 230, 370};
    const std::uint32_t values[] = {11, 22, 33};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs.GetTabs()[i].rectangle, QRect(xs[i], 0, 140, 24));
        EXPECT_EQ(tabs.GetTabs()[i].value, values[i]);
    }

    // Wider than the control: cut evenly at both ends.
    tabs.resize(300, 30);
    tabs.AddTab(QStringLiteral("Four"), 44);
    // Four tabs need 560 pixels in a control of 300, so the row starts at (300 - 560) / 2 = -130
    // and ends at 430. QRect::right() is the last pixel inside, hence the + 1.
    EXPECT_EQ(tabs.GetTabs()[0].rectangle.left(), -130);
    EXPECT_EQ(tabs.GetTabs()[3].rectangle.right() + 1, 430);
}

TEST_F(BitmapTabCtrlTest, ClicksSelectAndNotifyAndGapsDoNothing)
{
    AddThree();
    // x = 300 falls in the second tab, which covers 230 to 369.
    SendMouse(tabs, QEvent::MouseButtonPress, QPoint(300, 10));
    SendMouse(tabs, QEvent::MouseButtonPress, QPoint(300, 10));  // the selected one again
    SendMouse(tabs, QEvent::MouseButtonPress, QPoint(50, 10));   // beside the tabs
    SendMouse(tabs, QEvent::MouseButtonPress, QPoint(300, 27));  // below them
    // Pressing the tab that is already selected is reported again, while the two presses outside
    // the tabs add nothing.
    EXPECT_EQ(clicks, (std::vector<std::pair<int, std::uint32_t>>{{1, 22}, {1, 22}}));
    EXPECT_EQ(tabs.GetSelectedIndex(), 1);

    tabs.SelectTab(2);
    // Index 3 is one past the last tab; it and -1 are ignored, with no signal and no change of the
    // selection.
    tabs.SelectTab(3);
    tabs.SelectTab(-1);
    EXPECT_EQ(clicks.back(), std::make_pair(2, std::uint32_t{33}));
    EXPECT_EQ(clicks.size(), 3u);
    EXPECT_EQ(tabs.GetSelectedIndex(), 2);

    // The selection survives a refill.
    tabs.RemoveAllTabs();
    EXPECT_EQ(tabs.GetTabCount(), 0);
    EXPECT_EQ(tabs.GetSelectedIndex(), 2);
}

// A double click comes as press, release, double click, release: the tab is
// reported once, as the page under it is laid out once.
TEST_F(BitmapTabCtrlTest, ADoubleClickReportsTheTabOnce)
{
    AddThree();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        SendMouse(tabs, type, QPoint(300, 10));
    EXPECT_EQ(clicks, (std::vector<std::pair<int, std::uint32_t>>{{1, 22}}));
}

TEST_F(BitmapTabCtrlTest, SizeQueryAnswersOnlyItsOwnIdAndCode)
{
    SetDlgCtrlID(tabs, 7);
    AddThree();
    LayoutNotify notify;
    notify.code = WINMGR_SIZE_QUERY;
    // A query for another id must leave the size untouched, so that the control it was meant for
    // can still fill it in.
    EXPECT_FALSE(SendWinMgr(tabs, 8, notify));
    EXPECT_EQ(notify.sizeInfo.desiredWidth, 0);
    notify.code = 2;
    EXPECT_FALSE(SendWinMgr(tabs, 7, notify));
    notify.code = WINMGR_SIZE_QUERY;
    ASSERT_TRUE(SendWinMgr(tabs, 7, notify));
    // The desired width is that of the tabs, 3 * 140, not the 600 pixels the control has.
    EXPECT_EQ(notify.sizeInfo.desiredWidth, 420);
    EXPECT_EQ(notify.sizeInfo.desiredHeight, 24);
}

TEST_F(BitmapTabCtrlTest, PaintShowsBackgroundThroughCornersAndOpensTheSelectedTab)
{
    AddThree();
    tabs.SetBackgroundColor(QColor(10, 200, 30));
    const QImage shot = tabs.grab().toImage();
    const QRgb background = qRgb(10, 200, 30);
    EXPECT_EQ(shot.pixel(10, 5), background);
    EXPECT_EQ(shot.pixel(90, 0), background);          // the rounded corner is keyed out
    EXPECT_NE(shot.pixel(150, 12), background);        // inside the first tab
    EXPECT_EQ(shot.pixel(10, 29), GetUiTheme().GetColor(39).rgb());
    // Row 23 is the last of the tab height: an unselected tab has the shadow line there, and the
    // first tab, selected without any click, leaves it out.
    EXPECT_EQ(shot.pixel(300, 23), tabs.palette().color(QPalette::Shadow).rgb());
    EXPECT_NE(shot.pixel(150, 23), tabs.palette().color(QPalette::Shadow).rgb());  // selected: open
}

} // namespace
