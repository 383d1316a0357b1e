/*
 * Tests the activity pane against a source held in memory. The source is a small tree of
 * placements and packages, reached by id from the root -1; a pane built over it turns the children
 * of placement 1 into tabs, and the open placement's children and packages into list items. Tests
 * drive the pane by emitting the list's signals, by selecting tabs by name, or by editing the
 * source's maps and then calling OnPackagesChanged, and read back labels, the navigation stack,
 * recorded actions and grabbed pixels.
 */
#include "app/services/windows/ActivityPane.h"
#include "core/live/LiveEvent.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/BitmapTabCtrl.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>

#include <cstdlib>
#include <map>

namespace {

// Holds the activities in open maps, so that a test can change them under a live pane. Lookups
// hand out copies, and an id that is not in the map gives nothing, which is how a removed package
// looks to the pane.
class FakeSource : public IActivitySource {
public:
    FakeSource()
    {
        // Each placement is id, order, label, its packages and its child placements. The root -1
        // leads to 1, whose children 10, 11 and 12 have orders 2, 1 and 0, so the tabs come out as
        // 12, 11, 10.
        placements[-1] = {-1, 0, "", {}, {1}};
        placements[1] = {1, 0, "Activities", {}, {10, 11, 12}};
        placements[10] = {10, 2, "Print", {}, {}};
        placements[11] = {11, 1, "Share", {}, {}};
        placements[12] = {12, 0, "Create", {100, 101, 102}, {20}};
        placements[20] = {20, 0, "More", {103}, {}};
        QPixmap icon(48, 48);
        icon.fill(Qt::blue);
        // The second value is the display order; 100 and 102 share 5 to show that equal ones keep
        // the placement's own order.
        packages[100] = {"Cards", 5, icon};
        packages[101] = {"No icon", 1, QPixmap()};
        packages[102] = {"Calendar", 5, icon};
        packages[103] = {"Poster", 0, icon};
    }
    std::optional<ActivityPlacement> GetPlacement(int id) const override
    {
        const auto found = placements.find(id);
        return found == placements.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<ActivityPackage> GetPackage(int id) const override
    {
        const auto found = packages.find(id);
        return found == packages.end() ? std::nullopt : std::optional(found->second);
    }
    void RunAction(int id, const std::string& action) override { runs.push_back(std::to_string(id) + " " + action); }
    // No event is offered, so a pane learns of changes only when a test calls OnPackagesChanged.
    RefPtr<CLiveEvent> GetChangeEvent() override { return nullptr; }

    std::map<int, ActivityPlacement> placements;
    std::map<int, ActivityPackage> packages;
    std::vector<std::string> runs;
};

std::vector<std::string> Labels(const QListWidget& list)
{
    std::vector<std::string> labels;
    for (int i = 0; i < list.count(); ++i)
        labels.push_back(list.item(i)->text().toStdString());
    return labels;
}

std::vector<std::string> TabLabels(const CBitmapTabCtrl& tabs)
{
    std::vector<std::string> labels;
    for (const BitmapTabItem& tab : tabs.GetTabs())
        labels.push_back(tab.label.toStdString());
    return labels;
}

class ActivityPaneTest : public ::testing::Test {
protected:
    // Declared before the source because members are built in that order: the source makes
    // pixmaps, and Qt needs its application object first.
    QApplication& app = TestApp();
    FakeSource source;
};

TEST_F(ActivityPaneTest, TabsByOrderAndPackagesByDisplayOrder)
{
    CActivityPane pane(GetUiTheme(), source);
    EXPECT_EQ(TabLabels(pane.Tabs()), (std::vector<std::string>{"Create", "Share", "Print"}));
    EXPECT_EQ(pane.NavigationStack(), std::deque<int>{12});
    // The package without an icon is shown and the ones after it too.
    EXPECT_EQ(Labels(pane.List()), (std::vector<std::string>{"More", "No icon", "Cards", "Calendar"}));
}

TEST_F(ActivityPaneTest, ClicksRunPackagesAndDoubleClicksOpenPlacements)
{
    CActivityPane pane(GetUiTheme(), source);
    QListWidget& list = pane.List();
    emit list.itemClicked(list.item(2)); // "Cards"
    emit list.itemClicked(list.item(0)); // "More": a single click does nothing
    EXPECT_EQ(source.runs, std::vector<std::string>{"100 DoubleClick"});
    EXPECT_EQ(pane.NavigationStack(), std::deque<int>{12});

    emit list.itemDoubleClicked(list.item(0));
    EXPECT_EQ(pane.NavigationStack(), (std::deque<int>{12, 20}));
    EXPECT_EQ(Labels(list), std::vector<std::string>{"Poster"});

    // A package gone from the collection is ignored.
    source.packages.erase(103);
    emit list.itemClicked(list.item(0));
    EXPECT_EQ(source.runs.size(), 1U);
}

TEST_F(ActivityPaneTest, CollapseAndTabClicks)
{
    GetUiTheme().Init();
    CActivityPane pane(GetUiTheme(), source);
    EXPECT_EQ(pane.GetDesiredHeight(), 115);
    // Round its rounded corners the collapse button shows the gradient's top colour.
    QWidget* const collapse = GetDlgItem(pane, CActivityPane::kCollapseId);
    ASSERT_NE(collapse, nullptr);
    collapse->resize(20, 16);
    EXPECT_EQ(collapse->grab().toImage().pixel(0, 0), GetUiTheme().GetColor(5).rgb());
    pane.SetCollapsed(true);
    EXPECT_TRUE(pane.IsCollapsed());
    EXPECT_EQ(pane.GetDesiredHeight(), 30);

    // A second entry is put on the stack first, so that the tab choice below has something to
    // replace: {12, 20} becomes {12, 11}, and 20 is gone.
    emit pane.List().itemDoubleClicked(pane.List().item(0));
    ASSERT_EQ(pane.NavigationStack().size(), 2U);
    // The name is matched without regard to case, and choosing a tab opens a collapsed pane again.
    pane.SelectTabByName("share");
    EXPECT_FALSE(pane.IsCollapsed());
    EXPECT_EQ(pane.NavigationStack(), (std::deque<int>{12, 11}));
    EXPECT_EQ(pane.List().count(), 0);
    pane.SelectTabByName("nothing");
    EXPECT_EQ(pane.NavigationStack(), (std::deque<int>{12, 11}));
}

TEST_F(ActivityPaneTest, PlacementChangesRebuildTabsAndAddOnlyToTheShownPlacement)
{
    CActivityPane pane(GetUiTheme(), source);
    source.placements[13] = {13, 7, "Extra", {}, {}};
    source.placements[1].children.push_back(13);
    source.packages[104] = {"Stickers", 3, QPixmap()};
    source.placements[12].packages.push_back(104);

    // A change is told as a kind, a count and that many ids: {10, 1, 13} is kind 10 for the one
    // placement 13. The tabs are rebuilt for it, and "Extra" with order 7 comes last.
    pane.OnPackagesChanged({10, 1, 13});
    EXPECT_EQ(TabLabels(pane.Tabs()), (std::vector<std::string>{"Create", "Share", "Print", "Extra"}));
    EXPECT_EQ(pane.List().count(), 4); // the shown placement was not among the changed

    pane.OnPackagesChanged({1, 1, 12}); // packages added: nothing here
    EXPECT_EQ(pane.List().count(), 4);
    // Now 12, the shown placement, is among the ids, so its list takes in "Stickers"; display
    // order 3 puts it between "No icon" with 1 and "Cards" with 5.
    pane.OnPackagesChanged({10, 2, 13, 12});
    EXPECT_EQ(Labels(pane.List()), (std::vector<std::string>{"More", "No icon", "Stickers", "Cards", "Calendar"}));
}

TEST_F(ActivityPaneTest, WithoutActivitiesThereIsNothingUntilTheyAppear)
{
    // Without a child of the root there is no placement to take tabs from; putting 1 back and
    // naming it in a change brings all three.
    source.placements[-1].children.clear();
    CActivityPane pane(GetUiTheme(), source);
    EXPECT_EQ(pane.Tabs().GetTabCount(), 0);
    EXPECT_EQ(pane.List().count(), 0);
    source.placements[-1].children.push_back(1);
    pane.OnPackagesChanged({10, 1, 1});
    EXPECT_EQ(pane.Tabs().GetTabCount(), 3);
}

// The tab strip and the list lie on a rounded panel with a shadow on its
// right and bottom; the list is sunk on its left and raised on its bottom
// and right; a lone item stands in the middle of the list, several in a
// centred row, and a new size leaves them where they are.
TEST_F(ActivityPaneTest, TheListLiesOnAShadowedPanelWithItsItemsInACentredRow)
{
    GetUiTheme().Init();
    CActivityPane pane(GetUiTheme(), source);
    pane.resize(800, pane.GetDesiredHeight());
    pane.show();
    QApplication::processEvents();
    QListWidget& list = pane.List();
    const QRect area = list.geometry();
    // The panel's rectangle is worked out from the tabs and the list together, grown by 6 on the
    // left, right and bottom and by 4 on top.
    const QRect panel = pane.Tabs().geometry().united(area).adjusted(-6, -4, 6, 6);
    const QImage shot = pane.grab().toImage();
    const QPalette& colours = pane.palette();
    // QRect's right() and bottom() give the last pixel inside, so one more is the first pixel
    // outside, where the edge is drawn.
    EXPECT_EQ(shot.pixel(area.left() - 1, area.center().y()), colours.color(QPalette::Shadow).rgb());
    EXPECT_EQ(shot.pixel(area.center().x(), area.bottom() + 1), colours.color(QPalette::Midlight).rgb());
    EXPECT_EQ(shot.pixel(area.right() + 1, area.center().y()), colours.color(QPalette::Midlight).rgb());
    EXPECT_EQ(shot.pixelColor(panel.center().x(), panel.top() + 2), GetUiTheme().GetColor(6));
    for (const QPoint& shade : {QPoint(panel.right() + 2, panel.center().y()), QPoint(panel.center().x(), panel.bottom() + 2)}) {
        // The shadow's exact colour is not fixed here; its red need only lie strictly between
        // those of theme colours 61 and 62.
        const QColor got = shot.pixelColor(shade);
        EXPECT_LT(got.red(), GetUiTheme().GetColor(62).red()) << "the shadow";
        EXPECT_GT(got.red(), GetUiTheme().GetColor(61).red()) << "the shadow";
    }
    EXPECT_EQ(shot.pixel(panel.right() + 6, panel.center().y()), colours.color(QPalette::Base).rgb());
    // The collapse button's arrow shows without its key colour.
    const QImage button = GetDlgItem(pane, CActivityPane::kCollapseId)->grab().toImage();
    int magenta = 0;
    for (int y = 0; y < button.height(); ++y)
        for (int x = 0; x < button.width(); ++x)
            magenta += button.pixel(x, y) == qRgb(255, 0, 255) ? 1 : 0;
    EXPECT_EQ(magenta, 0);

    // Four items in a row at the default spacing, centred.
    const int s = CActivityPane::kDefaultSpacing;
    const int width = list.contentsRect().width();
    for (int i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(i);
        const QRect item = list.visualItemRect(list.item(i));
        // Items step by s, and each starts a quarter of s into its step. With a width of 780 and
        // an s of 100, the row starts at (780 - 400) / 2 = 190 and the items at 215, 315, 415 and
        // 515.
        EXPECT_EQ(item.left(), (width - 4 * s) / 2 + s / 4 + i * s);
        EXPECT_EQ(item.top(), 6);
    }
    // "More" holds one package: it stands in the middle, and stays there.
    emit list.itemDoubleClicked(list.item(0));
    ASSERT_EQ(list.count(), 1);
    for (const int paneWidth : {800, 900, 700}) {
        SCOPED_TRACE(paneWidth);
        pane.resize(paneWidth, pane.GetDesiredHeight());
        QApplication::processEvents();
        const QRect item = list.visualItemRect(list.item(0));
        EXPECT_LE(std::abs(item.center().x() - list.contentsRect().center().x()), 1);
        EXPECT_EQ(item.top(), 6);
    }
}

// Labels wider than the default spacing get room of their own: no label runs
// into the next, and the row stays centred.
TEST_F(ActivityPaneTest, LongLabelsDoNotRunIntoEachOther)
{
    QPixmap icon(48, 48);
    icon.fill(Qt::darkYellow);
    source.packages[105] = {"Project Tulk Home page", 0, icon};
    source.packages[106] = {"Help and support", 1, icon};
    source.placements[13] = {13, 3, "Get started", {105, 106}, {}};
    source.placements[1].children.push_back(13);
    GetUiTheme().Init();
    CActivityPane pane(GetUiTheme(), source);
    pane.resize(1380, pane.GetDesiredHeight());
    pane.show();
    pane.SelectTabByName("Get started");
    QApplication::processEvents();
    QListWidget& list = pane.List();
    ASSERT_EQ(Labels(list), (std::vector<std::string>{"Project Tulk Home page", "Help and support"}));
    const QRect first = list.visualItemRect(list.item(0));
    const QRect second = list.visualItemRect(list.item(1));
    const QFontMetrics metrics(list.font());
    EXPECT_GE(first.width(), metrics.horizontalAdvance(list.item(0)->text()));
    EXPECT_LT(first.right(), second.left()) << "the first label runs into the second";
    EXPECT_LE(std::abs((first.center().x() + second.center().x()) / 2 - list.contentsRect().center().x()), 2);
}

// A package whose picture is a large bitmap shows it on the wide pictures,
// its black see-through.
TEST_F(ActivityPaneTest, ALargeBitmapShowsWideWithItsBlackSeeThrough)
{
    QPixmap banner(300, 40);
    banner.fill(Qt::black);
    {
        // The block ends the painting before the pixmap is copied into the package.
        QPainter painter(&banner);
        painter.fillRect(100, 10, 100, 20, Qt::red);
    }
    // The last value, true, marks the picture as a large bitmap; the other packages leave it out.
    source.packages[104] = {"Banner", 0, banner, true};
    source.placements[21] = {21, 0, "Banners", {104}, {}};
    source.placements[12].children.push_back(21);
    CActivityPane pane(GetUiTheme(), source);
    pane.resize(900, pane.GetDesiredHeight());
    pane.show();
    QApplication::processEvents();
    QListWidget& list = pane.List();
    emit list.itemDoubleClicked(list.item(1)); // "Banners"
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.iconSize(), CActivityPane::kWideImage);
    QApplication::processEvents();
    const QImage shot = list.viewport()->grab().toImage();
    int red = 0;
    int black = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            red += shot.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
            black += shot.pixelColor(x, y) == QColor(Qt::black) ? 1 : 0;
        }
    // An exact count shows that the red part is neither scaled nor cut.
    EXPECT_EQ(red, 100 * 20);
    // The banner has 12000 - 2000 = 10000 black pixels; drawn solid they would exceed the limit of
    // 9000, while a little black from elsewhere, such as text, stays allowed.
    EXPECT_LT(black, 300 * 40 - 100 * 20 - 1000) << "the bitmap's black is not drawn";
    const QRect item = list.visualItemRect(list.item(0));
    EXPECT_GE(item.width(), 300);
    EXPECT_LE(std::abs(item.center().x() - list.contentsRect().center().x()), 1);

    // Back on a tab with icons, the small pictures come back.
    pane.SelectTabByName("Create");
    EXPECT_EQ(list.iconSize(), CActivityPane::kSmallImage);
}

} // namespace
