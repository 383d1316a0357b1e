/*
 * Tests changes to the album tree: walking it, moving an album under another, making a sub-album
 * top-level, saving changes and rewriting access lists. A change at one album has to reach the
 * albums below it, since kind and rating belong to a whole tree and its access list is kept at the
 * top. The tests check the rows on both sides of a move, and the notifier's count shows that a
 * change is announced once and a refused one not at all. The delete confirmations are tested at
 * the end with scripted answers.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompter.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContactNotifier.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "core/threads/Dispatcher.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/ScriptedPromptView.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/AlbumConfirmations.h"
#include "ui/albums/AlbumHierarchy.h"
#include "ui/albums/AlbumPermits.h"
#include "ui/albums/PrivateAccessSelection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

using AlbumHierarchyTest = OwnAlbumsFixture;

TEST_F(AlbumHierarchyTest, ForestsFollowTheTreeRows)
{
    AlbumNode node{kPrivateTop, {}};
    // The caller supplies the GUID and an empty child list, and the call fills in the levels
    // below.
    BuildAlbumNode(node);
    ASSERT_EQ(node.children.size(), 1U);
    EXPECT_EQ(node.children[0].guid, kSub);
    ASSERT_EQ(node.children[0].children.size(), 1U);
    EXPECT_EQ(node.children[0].children[0].guid, kSubSub);
    EXPECT_TRUE(node.children[0].children[0].children.empty());
}

TEST_F(AlbumHierarchyTest, DescendantsAreFoundAndALoopedTreeEndsTheClimb)
{
    EXPECT_TRUE(IsDescendantAlbum(kSubSub, kPrivateTop));
    EXPECT_TRUE(IsDescendantAlbum(kSubSub, kSub));
    EXPECT_FALSE(IsDescendantAlbum(kPrivateTop, kSubSub));
    EXPECT_FALSE(IsDescendantAlbum(kSub, kPublicTop));
    // An album is not its own descendant as long as the tree has no loop.
    EXPECT_FALSE(IsDescendantAlbum(kSub, kSub));

    // A damaged file whose tree loops: X below Y below X.
    const std::string x(32, 'E');
    const std::string y(32, 'F');
    // The second argument is the parent, so these two rows place x below y and y below x.
    AddAlbum(x, y, "0003", "0001");
    AddAlbum(y, x, "0003", "0001");
    // Climbing from x goes to y and back to x without ever reaching album B. The call has to
    // notice this, or it would not return.
    EXPECT_FALSE(IsDescendantAlbum(x, kPrivateTop));
    EXPECT_TRUE(IsDescendantAlbum(x, x)) << "in a loop an album lies above itself";
    AlbumNode node{x, {}};
    BuildAlbumNode(node);
    ASSERT_EQ(node.children.size(), 1U);
    EXPECT_TRUE(node.children[0].children.empty()) << "the walk down ends at the album met again";
    // The recursive change also has to end in the loop, after it has reached y.
    SetAlbumSharingRecursive(x, false, false, false, true);
    EXPECT_EQ(Kind(y), "0002");
}

TEST_F(AlbumHierarchyTest, MovingAPrivateSubAlbumUnderAPublicAlbumMakesItsTreePublic)
{
    // Albums C and D start as private and adult, "0003" and "9999". Under album A both must become
    // "0002" and "0001".
    ASSERT_TRUE(MoveAlbumUnder(kSub, kPublicTop));

    EXPECT_EQ(Parent(kSub), kPublicTop);
    EXPECT_EQ(Parent(kSubSub), kSub) << "the sub-album's own children move with it";
    for (const std::string& moved : {kSub, kSubSub}) {
        EXPECT_EQ(Kind(moved), "0002") << moved;
        EXPECT_EQ(Rating(moved), "0001") << moved << " takes the new tree's rating";
    }
    EXPECT_EQ(Kind(kPrivateTop), "0003") << "the old tree is left alone";
    EXPECT_EQ(Rating(kPrivateTop), "9999");
    EXPECT_EQ(Permits(kPrivateTop), 2);
    // Two albums changed kind, but the move is announced once.
    EXPECT_EQ(m_notifier.notices, 1);
}

TEST_F(AlbumHierarchyTest, AMoveUnderTheCurrentParentOrIntoItsOwnSubtreeIsRefused)
{
    EXPECT_FALSE(MoveAlbumUnder(kSub, kPrivateTop)) << "already there";
    // Allowing this would cut album B and everything below it off from the root and leave a loop
    // like the one tested above.
    EXPECT_FALSE(MoveAlbumUnder(kPrivateTop, kSubSub)) << "below its own descendant";
    EXPECT_FALSE(MoveAlbumUnder(kSub, kSub)) << "below itself";

    EXPECT_EQ(Parent(kPrivateTop), kRoot);
    EXPECT_EQ(Parent(kSub), kPrivateTop);
    EXPECT_EQ(Parent(kSubSub), kSub);
    // A refused move must not stamp the album either, or it would look changed.
    EXPECT_EQ(Row(kSub)->AlbumLastUpdateDate.GetValue(), "20200101 00:00:00");
    EXPECT_EQ(m_notifier.notices, 0) << "nothing is sent for a move that did not happen";
}

TEST_F(AlbumHierarchyTest, MadeTopLevelAsPrivateAnAdultSubAlbumKeepsItsRatingAndTheAccessList)
{
    ASSERT_TRUE(MakeTopLevelAlbum(kSub, TopLevelKind::Private));

    EXPECT_EQ(Parent(kSub), kRoot);
    EXPECT_EQ(Kind(kSub), "0003");
    // Becoming top-level keeps the rating, unlike a move under another album, which takes over the
    // rating of the new tree.
    EXPECT_EQ(Rating(kSub), "9999");
    EXPECT_EQ(Rating(kSubSub), "9999");
    // Album C had relied on the list of album B. As a top-level album it needs its own, so the
    // contact and the group are copied.
    EXPECT_EQ(Permits(kSub), 2) << "a copy of the old top-level album's list";
    EXPECT_EQ(DB_HasAlbumPermit(kSub, kContact1), 1);
    EXPECT_EQ(DB_HasAlbumPermit(kSub, kGroup), 1);
    EXPECT_EQ(Permits(kPrivateTop), 2) << "the old list stays";
    EXPECT_EQ(Permits(kSubSub), 0) << "sub-albums keep no list of their own";
    EXPECT_EQ(m_notifier.notices, 1);
}

TEST_F(AlbumHierarchyTest, MadeTopLevelAsOfflineTheTreeTurnsOfflineWithoutAList)
{
    ASSERT_TRUE(MakeTopLevelAlbum(kSub, TopLevelKind::Offline));

    EXPECT_EQ(Kind(kSub), "0000") << "offline wins over the private flag";
    EXPECT_EQ(Kind(kSubSub), "0000");
    // The old top-level album's list is copied for a private album but not for an offline one.
    EXPECT_EQ(Permits(kSub), 0);
    EXPECT_FALSE(MakeTopLevelAlbum(std::string(32, 'E'), TopLevelKind::Public)) << "an unknown album";
}

TEST_F(AlbumHierarchyTest, UpdateBitsStampNotifyAndWriteSilently)
{
    CLiveAlbumObject* album = GetLocalAlbumManager()->FindAlbum(kPublicTop);
    ASSERT_NE(album, nullptr);
    // Changes the object in memory only. The row follows when UpdateAlbum writes it.
    album->GetTableRecord()->AlbumName.SetValue("renamed");

    ASSERT_TRUE(GetLocalAlbumManager()->UpdateAlbum(album, 0));
    EXPECT_EQ(Row(kPublicTop)->AlbumName.GetValue(), "renamed");
    EXPECT_EQ(Row(kPublicTop)->AlbumLastUpdateDate.GetValue(), "20200101 00:00:00") << "0 writes silently";
    EXPECT_EQ(m_notifier.notices, 0);

    // The bits are independent of the write itself: one sets a new date and the other sends the
    // notice.
    ASSERT_TRUE(GetLocalAlbumManager()->UpdateAlbum(album, kAlbumUpdateStamp | kAlbumUpdateNotify));
    EXPECT_NE(Row(kPublicTop)->AlbumLastUpdateDate.GetValue(), "20200101 00:00:00");
    EXPECT_EQ(m_notifier.notices, 1);
    EXPECT_EQ(Row(kPrivateTop)->AlbumName.GetValue(), "album B") << "other rows are left alone";

    EXPECT_FALSE(GetLocalAlbumManager()->UpdateAlbumByGuid(std::string(32, 'E'), kAlbumUpdateEdit));
    album->Release();
}

TEST_F(AlbumHierarchyTest, UpdateAlbumAnswersFalseAndTellsNobodyWhenTheDatabaseHasStopped)
{
    CLiveAlbumObject* album = GetLocalAlbumManager()->FindAlbum(kPublicTop);
    ASSERT_NE(album, nullptr);
    // Stopped only after the album was found, so it is the write that fails and not the lookup.
    DispatchStop(GetDBDispatch());
    EXPECT_FALSE(GetLocalAlbumManager()->UpdateAlbum(album, kAlbumUpdateEdit));
    EXPECT_EQ(m_notifier.notices, 0);
    // The reference has to be given back even though the update failed.
    album->Release();
}

TEST_F(AlbumHierarchyTest, SavingPermitsTriesEveryEntryAndKeepsRowsOnlyForPrivateAlbums)
{
    CPrivateAccessSelection selection;
    selection.Add({"one", kContact1, false});
    selection.Add({"", "", false}); // a GUID the table refuses
    selection.Add({"two", kContact2, false});
    // Has a different GUID from "one", yet is taken as the same member, so entries are matched by
    // name without regard to case. That is why four calls leave three entries.
    selection.Add({"ONE", "11111111111111111111111111111111", false}); // the same member again
    ASSERT_EQ(selection.Entries().size(), 3U);

    EXPECT_FALSE(SaveAlbumPermits(kPrivateTop, selection)) << "one entry failed";
    EXPECT_EQ(DB_HasAlbumPermit(kPrivateTop, kContact2), 1) << "the entries after a failure are still saved";
    EXPECT_EQ(DB_HasAlbumPermit(kPrivateTop, kGroup), 0) << "the list is rewritten";
    // Of the three entries the empty GUID is refused, which leaves "one" and "two".
    EXPECT_EQ(Permits(kPrivateTop), 2);

    // The same selection succeeds here in spite of its bad entry, because no rows are written for
    // a public album.
    EXPECT_TRUE(SaveAlbumPermits(kPublicTop, selection));
    EXPECT_EQ(Permits(kPublicTop), 0) << "a public album keeps no list";
}

TEST_F(AlbumHierarchyTest, DeleteConfirmationsAskUnlessTheMemberTurnedThemOff)
{
    CLiveOption settings;
    settings.RegisterDWORD("AlbumDeleteConfirm", "Application", 1, false);
    settings.RegisterDWORD("FileDeleteConfirm", "Application", 0, false);
    ScriptedPromptView view;
    CPrompter prompter(view, &settings);
    // Makes this prompter the current one until the test ends. It is declared after the view, the
    // settings and the prompter it relies on, so it is undone before they are destroyed.
    const CurrentInstance<CPrompter>::Scope current(prompter);

    const auto top = Row(kPrivateTop);
    const auto leaf = Row(kSubSub);
    // Two answers for two questions. Album B has sub-albums and album D has none, so each gets its
    // own text.
    view.Script({kPromptYes, kPromptNo});
    EXPECT_TRUE(ConfirmAlbumDelete(top.get()));
    EXPECT_FALSE(ConfirmAlbumDelete(leaf.get()));
    ASSERT_EQ(view.shown.size(), 2U);
    EXPECT_EQ(view.shown[0].stringId, 6457U) << "an album with sub-albums";
    EXPECT_EQ(view.shown[1].stringId, 6528U);
    EXPECT_EQ(view.shown[0].key, "AlbumDeleteConfirm");

    EXPECT_TRUE(ConfirmFileDelete(true)) << "turned off: yes without a question";
    // The count is still 2, so the file question was never shown.
    EXPECT_EQ(view.shown.size(), 2U);
}

} // namespace
