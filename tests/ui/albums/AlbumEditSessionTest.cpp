/*
 * Drives an album edit session the way a dialog would: choose a parent or an existing album, call
 * Load to fill in the values, change the values or the file list, then Commit. What Commit did is
 * read back from the album, link and permit rows and from the own album's object in memory. The
 * fixture's recorders show who was told: m_notifier counts notices, m_shares lists contacts and
 * m_view keeps the prompts. Refuse makes one kind of statement on one table fail, which shows that
 * Commit takes effect completely or not at all.
 */
#include "core/text/StringIds.h"
#include "tests/ui/albums/AlbumDialogFixture.h"
#include "ui/albums/AlbumEditSession.h"
#include "ui/albums/OwnAlbum.h"
#include "ui/albums/PrivateAccessSelection.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kFileA(32, 'a');
const std::string kFileB(32, 'b');
// Never passed to AddFile, so this GUID has the right length but names no stored file.
const std::string kNoRow(32, 'c');

using AlbumEditSessionTest = AlbumDialogFixture;

TEST_F(AlbumEditSessionTest, ANewAlbumTakesTheDefaultsAndCountsItsName)
{
    CAlbumEditSession first(m_settings);
    first.Load();
    EXPECT_EQ(first.TitleId(), IDS_ADD_ALBUM_TITLE);
    EXPECT_EQ(first.Values().name, "New Album");
    EXPECT_EQ(first.Values().visibility, AlbumVisibility::Private) << "the registered defaults: private";
    EXPECT_FALSE(first.Values().adult);
    EXPECT_TRUE(first.Values().allowDownloads);
    EXPECT_EQ(first.ContactsSummary(), "No contacts selected");
    // Three entries but two distinct files, so Commit must write two links.
    first.SetFiles({AddFile(kFileA, "/photos/", "a.jpg"), kFileA, AddFile(kFileB, "/photos/", "b.jpg")});
    ASSERT_TRUE(first.Commit());

    const std::string guid = first.NewAlbumGuid();
    ASSERT_EQ(guid.size(), 32U);
    const auto row = Row(guid);
    EXPECT_EQ(row->AlbumName.GetValue(), "New Album");
    // "0003" is how the Private visibility seen above is stored, and "0001" in the next check is
    // the rating of an album that is not adult.
    EXPECT_EQ(row->AlbumTypeFlag.GetValue(), "0003");
    EXPECT_EQ(row->AlbumRatingFlag.GetValue(), "0001");
    EXPECT_EQ(row->AlbumUserGUID.GetValue(), kClient);
    EXPECT_EQ(row->AlbumReadStatusFlag.GetValue(), "0001");
    EXPECT_EQ(row->AlbumWatermarkGUIDLarge.GetValue(), "DEFAULT_WATERMARK_GUID");
    EXPECT_EQ(row->AlbumWatermarkGUIDSmall.GetValue(), "DEFAULT_WATERMARK_GUID");
    EXPECT_TRUE(row->AlbumOfflineFlag.GetValue().empty()) << "the offline flag is not written";
    EXPECT_TRUE(row->AllowDownloads.IsSet());
    EXPECT_EQ(Parent(guid), kRoot);
    EXPECT_EQ(Links(guid), 2) << "a repeated file is linked once";
    EXPECT_EQ(Counter(), 1U);
    EXPECT_NE(COwnAlbum(guid).object(), nullptr) << "the album's object joins the own albums";
    EXPECT_EQ(m_notifier.notices, 1);
    EXPECT_TRUE(m_view.shown.empty());

    // The suffix follows the counter, which the commit above raised to 1. Load reads it without
    // raising it, so both sessions below get "(1)". The sub-album gets it too although no "New
    // sub-album" exists yet, so the number is not found by looking for a taken name.
    CAlbumEditSession next(m_settings);
    next.Load();
    EXPECT_EQ(next.Values().name, "New Album (1)");
    CAlbumEditSession sub(m_settings);
    sub.SetParentAlbumGuid(kPublicTop);
    sub.Load();
    EXPECT_EQ(sub.Values().name, "New sub-album (1)");
    EXPECT_EQ(sub.TitleId(), IDS_ADD_SUB_ALBUM_TITLE);
    EXPECT_EQ(sub.Values().visibility, AlbumVisibility::Public) << "the parent's tree decides";
}

TEST_F(AlbumEditSessionTest, ASubAlbumOfASubAlbumTakesItsTopsKindRatingAndPermits)
{
    CAlbumEditSession session(m_settings);
    // The parent is two levels below its top-level album, so kind, rating and permits have to come
    // from album B at the head of the path, not from a top-level parent.
    session.SetParentAlbumGuid(kSubSub);
    session.Load();
    EXPECT_EQ(session.ParentPath(), "album B \\ album C \\ album D");
    EXPECT_EQ(session.Values().visibility, AlbumVisibility::Private);
    EXPECT_TRUE(session.Values().adult);
    // One entry is a contact and the other a group. The summary on the next line names just the
    // group.
    EXPECT_EQ(session.Selection().Entries().size(), 2U);
    EXPECT_EQ(session.GroupsSummary(), "Shared with group: Family");
    ASSERT_TRUE(session.Commit());

    const std::string guid = session.NewAlbumGuid();
    EXPECT_EQ(Kind(guid), "0003");
    EXPECT_EQ(Rating(guid), "9999");
    EXPECT_EQ(Parent(guid), kSubSub);
    // The inherited selection is written as two rows of the new album's own.
    EXPECT_EQ(Permits(guid), 2);
    // Nobody had a row for the new album: the contact and the group's member.
    EXPECT_EQ(m_shares.told, (std::vector<std::string>{kContact1 + "@" + guid, kContact2 + "@" + guid}));
}

TEST_F(AlbumEditSessionTest, AFailedAddWritesNothingTellsNobodyAndKeepsTheCounter)
{
    // The album's row goes in, one of its links does not: all of it must go.
    Refuse("INSERT", "AlbumToFiles");
    CAlbumEditSession session(m_settings);
    session.SetParentAlbumGuid(kPrivateTop);
    session.Load();
    session.SetFiles({AddFile(kFileA, "/photos/", "a.jpg")});
    // Taken after Load and just before Commit, so that a difference later can come from Commit
    // alone.
    const int albums = m_albums->GetCount();
    EXPECT_FALSE(session.Commit());

    EXPECT_TRUE(session.NewAlbumGuid().empty());
    // The record is left unset because it serves here to name the table whose rows are counted.
    const CT_AlbumInfo any;
    EXPECT_EQ(DB_CountAllRows(&any), 4) << "the fixture's four albums only";
    EXPECT_EQ(Permits(kPrivateTop), 2);
    const CT_AParent link;
    // One parent link for each of the four fixture albums. A fifth would be a leftover of the
    // album that failed.
    EXPECT_EQ(DB_CountAllRows(&link), 4);
    EXPECT_EQ(m_albums->GetCount(), albums);
    EXPECT_EQ(Counter(), 0U);
    EXPECT_EQ(m_notifier.notices, 0);
    EXPECT_TRUE(m_shares.told.empty());
    ASSERT_EQ(m_view.shown.size(), 1U);
    EXPECT_EQ(m_view.shown[0].stringId, IDS_ALBUM_NOT_SAVED);
    // The prompt names the album that was not saved. There is no "(1)" because the counter is
    // still 0.
    EXPECT_EQ(m_view.shown[0].args, std::vector<std::string>{"New sub-album"});
}

TEST_F(AlbumEditSessionTest, AnEditMadePublicDropsTheListAndRelinksEachFileOnce)
{
    CAlbumEditSession session(m_settings);
    session.SetEditedAlbumGuid(kPrivateTop);
    session.Load();
    EXPECT_EQ(session.TitleId(), IDS_EDIT_ALBUM_TITLE);
    EXPECT_EQ(session.Values().name, "album B");
    EXPECT_EQ(session.Values().visibility, AlbumVisibility::Private);
    // Values gives access to the session's own values, so what is assigned here is what Commit
    // writes.
    session.Values().visibility = AlbumVisibility::Public;
    session.Values().name = "Renamed";
    session.SetFiles({AddFile(kFileA, "/photos/", "a.jpg"), kFileA});
    ASSERT_TRUE(session.Commit());

    // The GUID stays empty after a successful edit as well, so it tells an added album from an
    // edited one, not success from failure.
    EXPECT_TRUE(session.NewAlbumGuid().empty());
    EXPECT_EQ(Kind(kPrivateTop), "0002");
    EXPECT_EQ(Row(kPrivateTop)->AlbumName.GetValue(), "Renamed");
    // The private album started with two permits. Making it public has to remove them, or they
    // would outlast the private state.
    EXPECT_EQ(Permits(kPrivateTop), 0);
    EXPECT_EQ(Links(kPrivateTop), 1);
    // The object in memory must carry the new name too, since it is read separately from the row.
    EXPECT_EQ(COwnAlbum(kPrivateTop).record()->AlbumName.GetValue(), "Renamed");
    EXPECT_TRUE(m_shares.told.empty());
    EXPECT_EQ(m_notifier.notices, 1);
}

TEST_F(AlbumEditSessionTest, AFailedEditLeavesRowLinksAndObjectAsTheyWere)
{
    CAlbumEditSession session(m_settings);
    session.SetEditedAlbumGuid(kPublicTop);
    session.Load();
    ASSERT_TRUE(session.Commit()); // no files yet
    // A session can be committed again. This second commit gives the album the one link that the
    // failing commit below will try to remove.
    session.SetFiles({AddFile(kFileA, "/photos/", "a.jpg")});
    ASSERT_TRUE(session.Commit());
    ASSERT_EQ(Links(kPublicTop), 1);
    const int notices = m_notifier.notices;

    // Refused only now, because the two commits above have to succeed first.
    Refuse("UPDATE", "AlbumInfo");
    session.Values().name = "Lost";
    // An empty list asks Commit to unlink a.jpg, so the link check below fails if the unlinking
    // outlives the refused row.
    session.SetFiles({});
    EXPECT_FALSE(session.Commit());
    EXPECT_EQ(Links(kPublicTop), 1) << "the unlinking is rolled back with the row";
    EXPECT_EQ(Row(kPublicTop)->AlbumName.GetValue(), "album A");
    EXPECT_EQ(COwnAlbum(kPublicTop).record()->AlbumName.GetValue(), "album A");
    EXPECT_EQ(m_notifier.notices, notices);
    // One prompt for the whole test: the two successful commits showed none.
    ASSERT_EQ(m_view.shown.size(), 1U);
    EXPECT_EQ(m_view.shown[0].stringId, IDS_ALBUM_NOT_SAVED);
}

TEST_F(AlbumEditSessionTest, TheFileViewShowsEachFileWithARowOnce)
{
    CAlbumEditSession session(m_settings);
    // A repeat in the middle must not hide the files after it.
    session.SetFiles({AddFile(kFileA, "/p/", "a.jpg"), kNoRow, kFileA, AddFile(kFileB, "/p/", "b.jpg")});
    const std::unique_ptr<CSelfManagedCollection> shown(CSelfManagedCollection::Create("Shown"));
    // Of the four entries kNoRow has no row and the second kFileA is a repeat, which leaves a.jpg
    // and b.jpg.
    EXPECT_EQ(session.RefreshFileThumbnails(*shown), 2);
    EXPECT_TRUE(shown->ContainsKey(kFileA.c_str()));
    EXPECT_TRUE(shown->ContainsKey(kFileB.c_str()));
    EXPECT_EQ(session.Files().size(), 4U) << "the list itself is kept";
    EXPECT_EQ(session.RefreshFileThumbnails(*shown), 2) << "a refresh replaces what was shown";
}

} // namespace
