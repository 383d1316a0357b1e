/*
 * Stores activity rows through DB_SetAction and checks how the fetch functions condense them into
 * one record per album, picture or viewer. Act writes a row, a DB_Fetch call fills a GUID-keyed
 * map, and Get takes a typed record out of it to compare counts and dates. The same rows are often
 * fetched in two ways, by content and by contact, because the two apply different filters. Row
 * counts rely on each test starting with an empty table.
 */
#include "core/live/Object.h"
#include "database/inbox/ActivityAggregates.h"
#include "database/inbox/ActivityCmds.h"
#include "database/inbox/ActivityFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace tulk::test;

namespace {

const std::string kAlbum = "A0000000000000000000000000000001";
const std::string kPicture = "F0000000000000000000000000000001";
const std::string kAnn = "C0000000000000000000000000000001";
const std::string kBob = "C0000000000000000000000000000002";

class ActivityCmdsTest : public DispatchFixture {
protected:
    // The defaults describe a named viewer and an empty file size, so a test spells out only what
    // matters to it. A failed assertion here ends Act but not the calling test.
    static void Act(const std::string& type, const std::string& date, const std::string& client,
                    const std::string& content, const std::string& action, const std::string& clientName = "Ann",
                    std::int64_t fileSize = 0)
    {
        ASSERT_EQ(DB_SetAction(type, date, client, content, action, clientName, "alias", "Holidays",
                               "desc", 1, 0, "JPEG", fileSize, 0, 640, 480, 0),
                  1);
    }

    // T must match the fetch that filled the map: CViewed types for content, CViewer types for
    // contacts.
    template <class T>
    static const T* Get(CCacheGuidToActivityPtr& map, const std::string& key)
    {
        return ObjectAs<const T>(map.Map().Lookup(key));
    }

    // Counts the whole table whatever the type or action, so it also shows rows that no fetch
    // would return.
    static int Rows()
    {
        const CT_Activity activity;
        return DB_CountAllRows(&activity);
    }
};

} // namespace

TEST_F(ActivityCmdsTest, ViewedAlbumsCountEveryNamedRowAndKeepTheLatestDate)
{
    Act(kActivityTypeAlbum, "20260102 10:00:00", kAnn, kAlbum, kActivityActionView);
    Act(kActivityTypeAlbum, "20260305 08:00:00", kBob, kAlbum, kActivityActionView, "Bob");
    Act(kActivityTypeAlbum, "20260201 12:00:00", kAnn, kAlbum, kActivityActionDownload);
    // Without a client name the row is not a viewed album, but a viewer all the same.
    Act(kActivityTypeAlbum, "20260401 00:00:00", kBob, kAlbum, kActivityActionView, "");
    Act(kActivityTypeFile, "20260501 00:00:00", kAnn, kPicture, kActivityActionView);

    CCacheGuidToActivityPtr albums;
    ASSERT_EQ(DB_FetchViewedAlbums(&albums), 1);
    ASSERT_EQ(albums.Map().GetCount(), 1u);
    const auto* album = Get<CViewed_CT_AlbumInfo>(albums, kAlbum);
    ASSERT_NE(album, nullptr);
    // Two views and the download make 3; the action does not matter here. The unnamed row is left
    // out, which also keeps its later date of 20260401 from becoming the last date.
    EXPECT_EQ(album->GetCount(), 3);
    EXPECT_EQ(album->GetLastDate(), "20260305 08:00:00");
    EXPECT_EQ(album->ContentName.GetValue(), "Holidays");

    CCacheGuidToActivityPtr viewers;
    // Filed by contact instead of album, and without the client name filter: Bob's unnamed view
    // counts, giving him 2 views and the later date.
    ASSERT_EQ(DB_FetchAlbumViewers(kAlbum, &viewers), 1);
    ASSERT_EQ(viewers.Map().GetCount(), 2u);
    const auto* bob = Get<CViewer_CT_ContactBaseInfo>(viewers, kBob);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->GetViews(), 2);
    EXPECT_EQ(bob->GetOthers(), 0);
    EXPECT_EQ(bob->GetLastDate(), "20260401 00:00:00");
    const auto* ann = Get<CViewer_CT_ContactBaseInfo>(viewers, kAnn);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->GetViews(), 1);
    EXPECT_EQ(ann->GetOthers(), 1);

    // A refresh into the same map renews the records and counts on.
    ASSERT_EQ(DB_FetchViewedAlbums(&albums), 1);
    // The three matching rows are added to the 3 already counted, so a caller that wants fresh
    // totals must start with an empty map.
    EXPECT_EQ(Get<CViewed_CT_AlbumInfo>(albums, kAlbum)->GetCount(), 6);
}

TEST_F(ActivityCmdsTest, PictureViewsAndDownloadsAreCountedApart)
{
    Act(kActivityTypeFile, "20260101 00:00:00", kAnn, kPicture, kActivityActionView);
    Act(kActivityTypeFile, "20260103 00:00:00", kAnn, kPicture, kActivityActionDownload);
    // Stored after the download but dated before it, so the latest date and the date of the last
    // row differ and can be told apart below.
    Act(kActivityTypeFile, "20260102 00:00:00", kAnn, kPicture, kActivityActionView);
    Act(kActivityTypeFile, "20260104 00:00:00", kBob, "F2", kActivityActionView, "Bob");
    // No contact to file it under: a view of the picture, but nobody's.
    Act(kActivityTypeFile, "20260105 00:00:00", "", kPicture, kActivityActionView, "");

    CCacheGuidToActivityPtr viewers;
    ASSERT_EQ(DB_FetchImageViewers(kPicture, &viewers), 1);
    // Only Ann is left: Bob's row belongs to another picture and the last row has no client to
    // serve as a key.
    ASSERT_EQ(viewers.Map().GetCount(), 1u);
    const auto* ann = Get<CViewer_CT_ContactBaseInfo>(viewers, kAnn);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->GetViews(), 2);
    EXPECT_EQ(ann->GetOthers(), 1);
    EXPECT_EQ(ann->GetLastDate(), "20260103 00:00:00");
    EXPECT_EQ(ann->Date.GetValue(), "20260102 00:00:00") << "the columns are the last row's";

    CCacheGuidToActivityPtr pictures;
    ASSERT_EQ(DB_FetchViewedImages(&pictures), 1);
    ASSERT_EQ(pictures.Map().GetCount(), 2u);
    const auto* picture = Get<CViewed_CT_FileInfo>(pictures, kPicture);
    ASSERT_NE(picture, nullptr);
    // Ann's two views plus the one without a client. Unlike the album list, the picture list also
    // counts rows that have no client name.
    EXPECT_EQ(picture->GetViews(), 3);
    EXPECT_EQ(picture->GetOthers(), 1);
    EXPECT_EQ(picture->GetLastDate(), "20260105 00:00:00");
    EXPECT_EQ(picture->windowValue1, -1);
}

TEST_F(ActivityCmdsTest, ClearingRemovesOnlyItsOwnRows)
{
    Act(kActivityTypeAlbum, "20260101 00:00:00", kAnn, kAlbum, kActivityActionView);
    Act(kActivityTypeAlbum, "20260101 00:00:00", kAnn, kAlbum, kActivityActionDownload);
    Act(kActivityTypeFile, "20260101 00:00:00", kAnn, kPicture, kActivityActionView);
    Act(kActivityTypeFile, "20260101 00:00:00", kAnn, kPicture, kActivityActionDownload);

    // Removes only the album view, so the album download and both picture rows remain.
    ASSERT_EQ(DB_ClearAlbumViewHistory(), 1);
    EXPECT_EQ(Rows(), 3);
    // Takes picture views and downloads together, which leaves the album download as the last row.
    ASSERT_EQ(DB_ClearImageActivity(), 1);
    EXPECT_EQ(Rows(), 1);
    CCacheGuidToActivityPtr viewers;
    ASSERT_EQ(DB_FetchAlbumViewers(kAlbum, &viewers), 1);
    // The surviving download still lists Ann as a viewer, now counted under others.
    EXPECT_EQ(Get<CViewer_CT_ContactBaseInfo>(viewers, kAnn)->GetOthers(), 1);
}

TEST_F(ActivityCmdsTest, ValuesRoundTripAndRefusalsWriteNothing)
{
    // Does not fit in 32 bits, so a size cut short anywhere on the way to the table and back would
    // show.
    const std::int64_t big = 5'000'000'000;
    // The quotes, semicolon and dashes would break or end an SQL statement if the name were pasted
    // into it; they must come back as plain text.
    Act(kActivityTypeFile, "20260101 00:00:00", kAnn, kPicture, kActivityActionView, "O'Neil \"x\"; --", big);
    Act("", "20260101 00:00:00", kAnn, kPicture, kActivityActionView); // answered 1, not written
    EXPECT_EQ(Rows(), 1);

    CCacheGuidToActivityPtr pictures;
    ASSERT_EQ(DB_FetchViewedImages(&pictures), 1);
    const auto* picture = Get<CViewed_CT_FileInfo>(pictures, kPicture);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->FileSize.GetValue(), big);
    EXPECT_EQ(picture->ClientName.GetValue(), "O'Neil \"x\"; --");
    EXPECT_EQ(picture->ResX.GetValue(), 640);
    EXPECT_TRUE(picture->WasPrivate.IsSet());

    // A null map is refused with 0 by the four fetch functions, and below by a command run on its
    // own.
    EXPECT_EQ(DB_FetchViewedAlbums(nullptr), 0);
    EXPECT_EQ(DB_FetchAlbumViewers(kAlbum, nullptr), 0);
    EXPECT_EQ(DB_FetchViewedImages(nullptr), 0);
    EXPECT_EQ(DB_FetchImageViewers(kPicture, nullptr), 0);
    CFetchViewedImagesCmd noMap(nullptr);
    EXPECT_EQ(RunForResult(noMap), 0);
}
