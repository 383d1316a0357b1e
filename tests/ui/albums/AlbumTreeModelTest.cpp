/*
 * Checks the tree of own albums that is built for chosen groups. A call to show albums replaces
 * the whole tree, after which single albums can be added or removed; items are found by album
 * GUID, and ids lead back to GUIDs. The tests follow the rows through these calls: which group
 * takes them, which image they get, how their ids behave and when a placeholder stands in an empty
 * group.
 */
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/AlbumTreeModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kOfflineTop(32, 'E');

class AlbumTreeModelTest : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        OwnAlbumsFixture::SetUp();
        // An offline album is added to the fixture's public and private ones, so that the chosen
        // groups have something to leave out.
        AddAlbum(kOfflineTop, kRoot, "0000", "0001");
    }

    static std::vector<std::string> Texts(const std::vector<std::unique_ptr<AlbumTreeItem>>& items)
    {
        std::vector<std::string> texts;
        for (const auto& item : items)
            texts.push_back(item->text);
        return texts;
    }

    CAlbumTreeModel m_tree;
};

TEST_F(AlbumTreeModelTest, GroupsComeInOrderAndTakeOnlyAlbumsOfTheirKind)
{
    // The groups are flags joined into a mask, and only those in the mask get a root item.
    m_tree.ShowOwnAlbums(CAlbumTreeModel::kPublicGroup | CAlbumTreeModel::kPrivateGroup);
    EXPECT_EQ(Texts(m_tree.Roots()), (std::vector<std::string>{"Public Albums", "Private Albums"}));
    EXPECT_TRUE(m_tree.Roots()[0]->bold);
    EXPECT_EQ(m_tree.FindAlbumItem(kOfflineTop), nullptr) << "no offline group";
    ASSERT_NE(m_tree.FindAlbumItem(kSubSub), nullptr);

    // The second call builds the tree anew, so the private albums of the first one must be gone.
    m_tree.ShowOwnAlbums(CAlbumTreeModel::kPublicGroup);
    EXPECT_EQ(m_tree.FindAlbumItem(kPrivateTop), nullptr) << "a private album needs the private group";
    EXPECT_NE(m_tree.FindAlbumItem(kPublicTop), nullptr);
}

TEST_F(AlbumTreeModelTest, AnAdultTopGivesEveryDescendantTheAdultSubImage)
{
    m_tree.ShowOwnAlbums(CAlbumTreeModel::kPrivateGroup | CAlbumTreeModel::kPublicGroup |
                         CAlbumTreeModel::kDimSubAlbums);
    EXPECT_EQ(m_tree.FindAlbumItem(kPrivateTop)->image, CAlbumTreeModel::kImageAdultTop);
    EXPECT_EQ(m_tree.FindAlbumItem(kSub)->image, CAlbumTreeModel::kImageAdultSub);
    // This album lies two levels below the adult one, so the image has to come down through the
    // whole branch and not just from the parent.
    EXPECT_EQ(m_tree.FindAlbumItem(kSubSub)->image, CAlbumTreeModel::kImageAdultSub);
    EXPECT_EQ(m_tree.FindAlbumItem(kPublicTop)->image, CAlbumTreeModel::kImageTop);
    EXPECT_TRUE(m_tree.FindAlbumItem(kSub)->dimmed);
    EXPECT_FALSE(m_tree.FindAlbumItem(kPrivateTop)->dimmed);

    // A snapshot of a group starts with a node without a GUID, since a group is no album. Below it
    // come kPrivateTop, kSub and kSubSub, each one level deeper.
    const AlbumNode snapshot = m_tree.BuildNodeFromItem(m_tree.PrivateGroup());
    EXPECT_EQ(snapshot.guid, "");
    ASSERT_EQ(snapshot.children.size(), 1U);
    EXPECT_EQ(snapshot.children[0].guid, kPrivateTop);
    EXPECT_EQ(snapshot.children[0].children.at(0).children.at(0).guid, kSubSub);
    EXPECT_TRUE(m_tree.IsTopLevelAlbumItem(m_tree.FindAlbumItem(kPrivateTop)->id));
    EXPECT_FALSE(m_tree.IsTopLevelAlbumItem(m_tree.FindAlbumItem(kSub)->id));
}

TEST_F(AlbumTreeModelTest, IdsGrowAcrossRefillsAndRemovedItemsLeaveNoIds)
{
    m_tree.ShowOwnAlbums(CAlbumTreeModel::kPrivateGroup);
    // The ids are kept as numbers because the refill below replaces the items themselves.
    const int firstTop = m_tree.FindAlbumItem(kPrivateTop)->id;
    const int subSub = m_tree.FindAlbumItem(kSubSub)->id;
    EXPECT_GE(firstTop, CAlbumTreeModel::kFirstAlbumId);
    m_tree.ShowOwnAlbums(CAlbumTreeModel::kPrivateGroup);
    // Numbering goes on after a refill instead of starting again at kFirstAlbumId, so an id
    // remembered from the first tree finds nothing.
    EXPECT_GT(m_tree.FindAlbumItem(kPrivateTop)->id, subSub) << "an old id never names a new item";
    EXPECT_EQ(m_tree.GetItemAlbumGuid(firstTop), "");

    // Both ids are read before the removal, while the items can still be found.
    const int sub = m_tree.FindAlbumItem(kSub)->id;
    const int subSubNow = m_tree.FindAlbumItem(kSubSub)->id;
    m_tree.RemoveAlbum(kSub);
    EXPECT_EQ(m_tree.FindAlbumItem(kSub), nullptr);
    EXPECT_EQ(m_tree.GetItemAlbumGuid(sub), "");
    EXPECT_EQ(m_tree.GetItemAlbumGuid(subSubNow), "") << "the items below went too";
    EXPECT_NE(m_tree.FindAlbumItem(kPrivateTop), nullptr);
}

TEST_F(AlbumTreeModelTest, AnEmptyGroupShowsAPlaceholderUntilAnAlbumArrives)
{
    // Only kSubSub is listed. Without its parent's row it moves up to the private group, and the
    // public group is left empty.
    m_tree.ShowAlbumList(CAlbumTreeModel::kPublicGroup | CAlbumTreeModel::kPrivateGroup, {kSubSub});
    const AlbumTreeItem* publicGroup = m_tree.PublicGroup();
    ASSERT_EQ(publicGroup->children.size(), 1U);
    EXPECT_EQ(publicGroup->children[0]->id, CAlbumTreeModel::kPlaceholderItem);
    EXPECT_EQ(publicGroup->children[0]->text, "No albums available");
    EXPECT_TRUE(publicGroup->children[0]->dimmed);
    EXPECT_EQ(m_tree.FindAlbumItem(kSubSub)->parent, m_tree.PrivateGroup()) << "its parent is not shown";

    m_tree.AddAlbum(kPublicTop);
    // Still one child: the album has replaced the placeholder and does not stand beside it.
    ASSERT_EQ(publicGroup->children.size(), 1U);
    EXPECT_EQ(publicGroup->children[0]->text, "album A");
    m_tree.RemoveAlbum(kPublicTop);
    EXPECT_EQ(publicGroup->children.at(0)->id, CAlbumTreeModel::kPlaceholderItem);
    // The placeholder's id is a constant and stands for no album, so it yields an empty GUID.
    EXPECT_EQ(m_tree.GetItemAlbumGuid(CAlbumTreeModel::kPlaceholderItem), "");
}

} // namespace
