/*
 * Walks one album tree widget through showing, selecting, expanding and removing, and checks that
 * its rows resolve back to album GUIDs. The steps share that tree, so each starts from the state
 * the one before it left.
 */
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/windows/AlbumTreeCtrl.h"
#include "ui/controls/UiTheme.h"

#include <gtest/gtest.h>

#include <string>

using namespace tulk::test;

namespace {

class AlbumTreeCtrlTest : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        // TestApp() has run by now, as Qt can build no widget without an application object.
        OwnAlbumsFixture::SetUp();
    }
};

TEST_F(AlbumTreeCtrlTest, RowsMapBackToAlbumsAndKeepWhatWasOpened)
{
    CAlbumTreeCtrl tree(GetUiTheme());
    ASSERT_EQ(tree.ShowOwnAlbums(CAlbumTreeModel::kPublicGroup | CAlbumTreeModel::kPrivateGroup), 1);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(1)->text(0).toStdString(), "Private Albums");
    EXPECT_TRUE(tree.topLevelItem(1)->isExpanded());

    ASSERT_EQ(tree.SelectAlbum(kSub), 1);
    EXPECT_EQ(tree.GetSelectedAlbumGuid(), kSub);
    EXPECT_FALSE(tree.IsTopLevelAlbumSelected());
    ASSERT_EQ(tree.SelectAlbum(kPrivateTop), 1);
    EXPECT_TRUE(tree.IsTopLevelAlbumSelected());
    tree.setCurrentItem(tree.topLevelItem(0));
    EXPECT_EQ(tree.GetSelectedAlbumGuid(), "") << "a group is no album";
    EXPECT_FALSE(tree.IsTopLevelAlbumSelected());
    // A GUID without a row gives 0, where a found one gave 1.
    EXPECT_EQ(tree.SelectAlbum(std::string(32, 'F')), 0);

    tree.ExpandAlbum(kSub);
    tree.RemoveAlbum(kPublicTop); // a rebuild
    // Looked up afresh, as no item pointer should be kept across the rebuild.
    ASSERT_NE(tree.FindAlbumItem(kSub), nullptr);
    EXPECT_TRUE(tree.FindAlbumItem(kSub)->isExpanded()) << "opened rows stay open";
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0).toStdString(), "No albums available");
    EXPECT_EQ(tree.GetPrivateSnapshot().children.at(0).guid, kPrivateTop);
    // The placeholder row is not read back as an album.
    EXPECT_TRUE(tree.Model().BuildNodeFromItem(tree.Model().PublicGroup()).children.empty());
}

} // namespace
