/*
 * Tests the folder tree against a small directory built for each test, then the helpers for the
 * interface font. The tree is filled from a root folder, and a folder's children are read once, so
 * later changes on disk do not appear on reopening. SelectPath depends on that root: it fails
 * before a fill and for paths the tree does not show.
 */
#include "ui/controls/ShellTreeCtrl.h"
#include "ui/controls/UiFonts.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>

namespace {

class ShellTreeCtrlTest : public ::testing::Test {
protected:
    // Members are initialised in the order of declaration. The application must come before the
    // tree, as a widget cannot be constructed without it.
    QApplication& app = TestApp();

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* folder : {"a/b", ".hidden", "empty", "a/c"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromUtf8(folder)));
        // A plain file beside the folders, used to show that files are neither listed nor accepted
        // as a path.
        QFile file(dir.filePath(QStringLiteral("file.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    static QStringList Children(const QTreeWidgetItem* item)
    {
        QStringList names;
        for (int i = 0; i < item->childCount(); ++i)
            names << item->child(i)->text(0);
        return names;
    }

    QTemporaryDir dir;
    CShellTreeCtrl tree;
};

TEST_F(ShellTreeCtrlTest, ShowsFoldersOnlyHiddenTooReadOnce)
{
    ASSERT_TRUE(tree.FillFromFolder(dir.path()));
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(Children(root).join(QLatin1Char(',')).toStdString(), ".hidden,a,empty");

    QTreeWidgetItem* empty = root->child(2);
    // A folder without subfolders offers nothing to expand, whereas "a" shows its indicator before
    // it has been opened.
    EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    QTreeWidgetItem* a = root->child(1);
    EXPECT_EQ(a->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    a->setExpanded(true);
    EXPECT_EQ(Children(a).join(QLatin1Char(',')).toStdString(), "b,c");

    // The new folder is made after "a" was read. Closing and reopening must still give two
    // children, b and c.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a/d")));
    a->setExpanded(false);
    a->setExpanded(true);
    EXPECT_EQ(a->childCount(), 2);
    EXPECT_FALSE(tree.FillFromFolder(dir.filePath(QStringLiteral("file.txt"))));
}

TEST_F(ShellTreeCtrlTest, SelectPathOpensTheWayOrAnswersFalse)
{
    EXPECT_FALSE(tree.SelectPath(dir.path()));  // nothing filled yet
    ASSERT_TRUE(tree.FillFromFolder(dir.path()));
    // "a" has not been opened in this tree, so SelectPath has to expand it to reach "c".
    ASSERT_TRUE(tree.SelectPath(dir.filePath(QStringLiteral("a/c"))));
    EXPECT_EQ(CShellTreeCtrl::ItemPath(tree.currentItem()).toStdString(),
              dir.filePath(QStringLiteral("a/c")).toStdString());
    // The file exists on disk but has no item in the tree, so the answer is the same as for a
    // missing path.
    EXPECT_FALSE(tree.SelectPath(dir.filePath(QStringLiteral("file.txt"))));
    EXPECT_FALSE(tree.SelectPath(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(tree.SelectPath(QStringLiteral("/definitely/elsewhere")));
    ASSERT_TRUE(tree.SelectPath(dir.path()));
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
}

TEST(UiFontsTest, AverageWidthAndTheUiFont)
{
    TestApp();
    const QFont font = CreateUiFont(true, 0);
    // A size of 0 selects the default of 12 pixels; a negative size gives its absolute value in
    // pixels, so -15 becomes 15.
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_EQ(font.weight(), QFont::ExtraBold);
    EXPECT_EQ(font.family().toStdString(), "Arial");
    EXPECT_EQ(CreateUiFont(false, -15).pixelSize(), 15);

    // The sample has 13 characters, counting the space, and the average is its width divided by
    // 13.
    const int sample = GetTextWidth(font, QStringLiteral("AWI aeiuowstm"));
    EXPECT_GT(sample, 0);
    EXPECT_EQ(GetAverageCharsWidth(font, 0), 0);
    // Dividing by 13 and multiplying back in float can land just below the whole number and be cut
    // down by one, hence the tolerance.
    EXPECT_NEAR(GetAverageCharsWidth(font, 13), sample, 1);
    // Repeats the float steps in the same order so the truncation agrees: a sample 91 wide gives
    // 91 / 13 * 10 = 70.
    EXPECT_EQ(GetAverageCharsWidth(font, 10), static_cast<int>(static_cast<float>(sample) / 13.0f * 10.0f));
}

} // namespace
