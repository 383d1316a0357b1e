#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/SortHeaderCtrl.h"
#include "ui/controls/TreeListCtrl.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroDlg.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

namespace {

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
    EXPECT_GT(Compare("Item2", "item10"), 0);  // prefixes differ in case: text order
    EXPECT_LT(Compare("a5", "b1"), 0);
    EXPECT_EQ(Compare("abc", "ABC"), 0);
    EXPECT_LT(Compare("x", "x1"), 0);  // an empty run counts 0
    // Runs too long for an int saturate instead of wrapping round.
    EXPECT_GT(Compare("n99999999999999999999", "n5"), 0);
    EXPECT_EQ(Compare("n99999999999", "n88888888888"), Compare("n99999999999", "n88888888888", false) * -1);

    // Parents come first in both directions.
    const TreeListItemData parent = Row("zzz", 1);
    const TreeListItemData leaf = Row("aaa");
    EXPECT_LT(TreeListCompareItems(&parent, &leaf, {0, true, true}), 0);
    EXPECT_LT(TreeListCompareItems(&parent, &leaf, {0, false, true}), 0);
}

TEST(TreeListScrollTest, SixPixelStepsThumbSnapAndHeaderWidth)
{
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::LineRight, 0, 100, 50, 0), 6);
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::LineRight, 96, 100, 50, 0), 99);
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::LineLeft, 4, 100, 50, 0), 0);
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::PageRight, 10, 100, 50, 0), 60);
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::Thumb, 10, 100, 50, 13), 18);
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::Thumb, 10, 100, 50, 0), 0);
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::Right, 10, 100, 50, 0), 99);
    EXPECT_EQ(TreeListScrollPosition(TreeListScroll::Other, 10, 100, 50, 0), 10);

    EXPECT_EQ(TreeListHeaderWidth(300, 250), 300);
    EXPECT_EQ(TreeListHeaderWidth(300, 650), 900);
    EXPECT_EQ(TreeListHeaderWidth(0, 650), 650);  // no width: the columns' total
}

// Orders column 2 by the cells' values alone, as a transfer list does.
int ByRate(const TreeListItemData* a, const TreeListItemData* b, const TreeListSortParams& params)
{
    if (params.column != 2)
        return TreeListCompareItems(a, b, params);
    const auto va = static_cast<double>(a->GetCellValue(2));
    const auto vb = static_cast<double>(b->GetCellValue(2));
    if (va == vb)
        return 0;
    return (va < vb) == params.ascending ? -1 : 1;
}

class TreeListCtrlTest : public ::testing::Test {
protected:
    QApplication& app = TestApp();

    void SetUp() override
    {
        GetUiTheme().Init();
        tree.InsertColumn(0, QStringLiteral("Name"), 0, 100);
        tree.InsertColumn(1, QStringLiteral("Size"), 1, 80);
    }

    std::vector<std::string> TopTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            texts.push_back(tree.topLevelItem(i)->text(0).toStdString());
        return texts;
    }

    CTreeListCtrl tree;
};

TEST_F(TreeListCtrlTest, HeaderClicksSortFoldersFirstBothWays)
{
    tree.InsertItem("item10");
    QTreeWidgetItem* folder = tree.InsertItem("zeta");
    tree.InsertItem("child b", folder);
    tree.InsertItem("child a", folder);
    tree.InsertItem("item2");
    EXPECT_EQ(tree.GetHeader().GetSortImage(0), 2);
    EXPECT_EQ(tree.GetHeader().GetSortImage(1), 0);

    emit tree.GetHeader().sectionClicked(0);  // sorted ascending already: now descending
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"zeta", "item10", "item2"}));
    EXPECT_EQ(tree.GetHeader().GetSortImage(0), 1);
    emit tree.GetHeader().sectionClicked(0);
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"zeta", "item2", "item10"}));
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0).toStdString(), "child a");
}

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
    tree.InsertItem("kid", tree.topLevelItem(3));
    tree.SortChildren(2, true, nullptr);
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"parent", "slow", "fast", "same"}));  // parent's value is 0
    tree.SortChildren(2, false, nullptr);
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{"fast", "same", "slow", "parent"}));
    EXPECT_EQ(tree.GetHeader().GetSortImage(2), 1);
    EXPECT_EQ(tree.GetItemValue(tree.topLevelItem(0), 2), 1500);
    EXPECT_EQ(tree.GetItemValue(tree.topLevelItem(0), 7), 0);
    EXPECT_FALSE(tree.SetItemValue(tree.topLevelItem(0), 3, 1));
}

TEST_F(TreeListCtrlTest, LinksLoseTheirMarkersAndDeletingCountsOne)
{
    QTreeWidgetItem* parent = tree.InsertItem(":://first");
    ASSERT_TRUE(tree.SetItemText(parent, 1, "//::visited"));
    EXPECT_EQ(parent->text(0).toStdString(), "first");
    EXPECT_EQ(parent->text(1).toStdString(), "visited");
    EXPECT_EQ(tree.GetItemData(parent)->GetCellText(1), "//::visited");

    // The visited link is drawn (underlined) in its colour; the first
    // column's link marker changes nothing.
    tree.resize(300, 100);
    tree.show();
    const QImage shot = tree.grab().toImage();
    const QRect first = tree.visualItemRect(parent).translated(tree.viewport()->pos());
    const auto inkOf = [&](int left, int right, const QColor& colour) {
        for (int x = left; x < right; ++x)
            for (int y = first.top(); y <= first.bottom(); ++y)
                if (shot.pixel(x, y) == colour.rgb())
                    return true;
        return false;
    };
    EXPECT_TRUE(inkOf(100, 180, GetUiTheme().GetColor(48)));
    EXPECT_FALSE(inkOf(0, 100, GetUiTheme().GetColor(46)));
    EXPECT_FALSE(inkOf(0, 100, GetUiTheme().GetColor(13)));

    // A flagged row is written in the alternative colour (its darkest,
    // least smoothed pixels are within a few steps of it).
    tree.GetItemData(parent)->altColor = 1;
    tree.viewport()->update();
    const QImage flagged = tree.grab().toImage();
    bool alternativeInk = false;
    for (int x = 0; x < 100 && !alternativeInk; ++x)
        for (int y = first.top(); y <= first.bottom() && !alternativeInk; ++y)
            alternativeInk = std::abs(qRed(flagged.pixel(x, y)) - GetUiTheme().GetColor(13).red()) <= 3 &&
                             std::abs(qBlue(flagged.pixel(x, y)) - GetUiTheme().GetColor(13).blue()) <= 3;
    EXPECT_TRUE(alternativeInk);

    QTreeWidgetItem* child = tree.InsertItem("child", parent);
    tree.InsertItem("grandchild", child);
    tree.InsertItem("other");
    EXPECT_EQ(tree.GetItemCount(), 4);
    EXPECT_EQ(tree.GetItemData(parent)->hasChildren, 1);
    ASSERT_TRUE(tree.DeleteItem(child));
    EXPECT_EQ(tree.GetItemCount(), 3);
    EXPECT_EQ(tree.GetItemData(parent)->hasChildren, 0);
    ASSERT_TRUE(tree.DeleteItem(parent));
    EXPECT_EQ(tree.GetItemCount(), 2);
    EXPECT_FALSE(tree.DeleteItem(nullptr));

    // A column added later shows empty cells until they are set.
    tree.InsertColumn(2, QStringLiteral("Late"), 0, -1);
    EXPECT_EQ(tree.GetItemData(tree.topLevelItem(0))->GetCellText(2), "");
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetItemCount(), 0);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

} // namespace

namespace {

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

    CTreeListCtrl tree;
    EXPECT_FALSE(tree.AttachToDlgItem(kPlaceholder + 1, dialog));
    ASSERT_TRUE(tree.AttachToDlgItem(kPlaceholder, dialog));
    EXPECT_EQ(tree.parentWidget(), placeholder);
}

} // namespace
