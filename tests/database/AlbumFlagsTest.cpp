/*
 * Checks the album flag predicates and setters, the fallback order of display names, and the
 * rating an album gets from its place in the tree. The flag and name tests work on records in
 * memory and need no database. The rating test runs on the database fixture, because the answer
 * depends on stored tree links and not on the record alone. One small record type, filled with its
 * two flags on construction, serves both kinds of test.
 */
#include "database/albums/AlbumCmds.h"
#include "database/tables/AlbumFlags.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/RecordDisplayNames.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace tulk::test;

namespace {

// Only the two flags are set here. AlbumGUID stays unset, so a test that stores the album or has
// it looked up in the tree must set it first.
struct Album : CT_AlbumInfo {
    explicit Album(const std::string& type, const std::string& rating = kAlbumRatingGeneral)
    {
        AlbumTypeFlag.SetValue(type);
        AlbumRatingFlag.SetValue(rating);
    }
};

} // namespace

// The last three rows are near misses. A prefix comparison would take "00011" for type 0001, and a
// trimming one would take "0002 " for public, so both must answer false throughout.
TEST(AlbumFlags, KindPredicatesCompareTheWholeFlag)
{
    // offline, public, private, publicOrPrivate, shared, 0007/0008, 1001, 0001/1001, 0006/1006
    struct Case {
        // The rows below fill these members by position, so a new member needs a value at the same
        // place in each row.
        const char* type;
        bool offline, isPublic, isPrivate, publicOrPrivate, shared, files, type1001, network, search;
    };
    // Kinds may overlap: "1001" is true for both type1001 and network, while "0001" is true for
    // network alone. Likewise "0002" counts as public, publicOrPrivate and shared.
    const Case cases[] = {
        {"0000", true, false, false, false, false, false, false, false, false},
        {"0002", false, true, false, true, true, false, false, false, false},
        {"0003", false, false, true, true, true, false, false, false, false},
        {"0001", false, false, false, false, false, false, false, true, false},
        {"1001", false, false, false, false, false, false, true, true, false},
        {"0006", false, false, false, false, false, false, false, false, true},
        {"1006", false, false, false, false, false, false, false, false, true},
        {"0007", false, false, false, false, false, true, false, false, false},
        {"0008", false, false, false, false, false, true, false, false, false},
        {"00011", false, false, false, false, false, false, false, false, false},
        {"0002 ", false, false, false, false, false, false, false, false, false},
        {"", false, false, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const Album album(c.type);
        EXPECT_EQ(IsOfflineAlbum(&album), c.offline);
        EXPECT_EQ(IsPublicAlbum(&album), c.isPublic);
        EXPECT_EQ(IsPrivateAlbum(&album), c.isPrivate);
        EXPECT_EQ(IsPublicOrPrivateAlbum(&album), c.publicOrPrivate);
        EXPECT_EQ(IsSharedAlbum(&album), c.shared);
        EXPECT_EQ(IsAlbumType0007or0008(&album), c.files);
        EXPECT_EQ(IsAlbumType1001(&album), c.type1001);
        EXPECT_EQ(IsAlbumType0001or1001(&album), c.network);
        EXPECT_EQ(IsAlbumType0006or1006(&album), c.search);
    }
    // The table's files column takes 0007 and 0008 together; this pair tells them apart, 0007
    // being the private one.
    const Album privateFiles("0007");
    EXPECT_TRUE(IsPrivateFilesAlbum(&privateFiles));
    EXPECT_FALSE(IsPublicFilesAlbum(&privateFiles));

    // A null album is of no kind. It is neither adult nor general rated, although the two ratings
    // are opposites for the stored albums tested below.
    EXPECT_FALSE(IsOfflineAlbum(nullptr));
    EXPECT_FALSE(IsSharedAlbum(nullptr));
    EXPECT_FALSE(IsAlbumType0001or1001(nullptr));
    EXPECT_FALSE(IsAdultRatedAlbum(nullptr));
    EXPECT_FALSE(IsGeneralRatedAlbum(nullptr));

    // The download albums' keys, in either case of letters.
    EXPECT_TRUE(IsDownloadAlbumKey(kPublicFilesAlbumGuid));
    EXPECT_TRUE(IsDownloadAlbumKey("e1912c369e094cceaa7c3c669d096c04"));
    // Differs from the key above in its last digit, 05 for 04, as well as in case, so it is the
    // digit that makes it fail.
    EXPECT_FALSE(IsDownloadAlbumKey("E1912C369E094CCEAA7C3C669D096C05"));
    EXPECT_FALSE(IsDownloadAlbumKey(""));
    EXPECT_FALSE(IsDownloadAlbumKey(nullptr));
}

// Offline wins over private: {true, true} must give "0000" and not "0003". The private flag
// decides between "0003" and "0002" only when offline is false.
TEST(AlbumFlags, SettersWriteTheFlagsOfflineFirst)
{
    struct Case {
        bool offline, isPrivate;
        const char* type;
    };
    for (const Case& c : {Case{true, true, "0000"}, Case{true, false, "0000"}, Case{false, true, "0003"},
                          Case{false, false, "0002"}}) {
        // Starts from a type that none of the cases expects, so a setter that wrote nothing would
        // fail.
        Album album("9999");
        SetAlbumTypeFlag(&album, c.offline, c.isPrivate);
        EXPECT_EQ(album.AlbumTypeFlag.GetValue(), c.type);
    }
    Album album("0002");
    SetAlbumRatingFlag(&album, true);
    EXPECT_EQ(album.AlbumRatingFlag.GetValue(), "9999");
    SetAlbumRatingFlag(&album, false);
    EXPECT_EQ(album.AlbumRatingFlag.GetValue(), "0001");
    // Nothing is compared here: the calls pass if they return without touching the null album.
    SetAlbumTypeFlag(nullptr, true, false);
    SetAlbumRatingFlag(nullptr, true);
}

// The fields are filled from the weakest to the strongest and none is cleared, so each step shows
// the new field winning over those still set.
TEST(RecordDisplayNames, ContactsAndActivitiesFallBackInOrder)
{
    CT_ContactBaseInfo contact;
    EXPECT_EQ(GetContactRecordDisplayName(&contact), "");
    contact.Username.SetValue("user");
    EXPECT_EQ(GetContactRecordDisplayName(&contact), "user");
    contact.Alias.SetValue("alias");
    EXPECT_EQ(GetContactRecordDisplayName(&contact), "alias");
    contact.LocalAlias.SetValue("mine");
    EXPECT_EQ(GetContactRecordDisplayName(&contact), "mine");
    EXPECT_EQ(GetContactRecordDisplayName(nullptr), "");

    CT_Activity activity;
    activity.ClientName.SetValue("name");
    EXPECT_EQ(GetActivityClientDisplayName(&activity), "name");
    activity.ClientAlias.SetValue("alias");
    EXPECT_EQ(GetActivityClientDisplayName(&activity), "alias");
    EXPECT_EQ(GetActivityClientDisplayName(nullptr), "");
}

namespace {

class AlbumRatingTest : public DispatchFixture {
protected:
    // Writes the album row and its tree link. The parent need not be stored yet, which lets X be
    // put under Y before Y exists.
    static void Stored(const std::string& guid, const std::string& parent, const std::string& rating)
    {
        Album album(kAlbumTypePublic, rating);
        album.AlbumGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&album), 1);
        CT_AParent link;
        link.ParentGUID.SetValue(parent);
        link.ChildGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }
};

} // namespace

// A sub-album is rated as its top-level album, whatever its own flag says.
TEST_F(AlbumRatingTest, SubAlbumsTakeTheRatingOfTheirTopLevelAlbum)
{
    Stored("ADULT", kAlbumRootGuid, kAlbumRatingAdult);
    Stored("A1", "ADULT", kAlbumRatingGeneral);
    Stored("A2", "A1", kAlbumRatingGeneral);
    Stored("GENERAL", kAlbumRootGuid, kAlbumRatingGeneral);
    Stored("G1", "GENERAL", kAlbumRatingAdult);
    Stored("X", "Y", kAlbumRatingAdult); // a loop: each rated by its own flag
    Stored("Y", "X", kAlbumRatingGeneral);

    struct Case {
        const char* guid;
        const char* ownRating;
        bool adult;
    };
    // A2 leads through A1 to ADULT, which lies under the root, so it is adult despite its general
    // flag; G1 ends at GENERAL and is not. UNSTORED has no link to follow and answers by its own
    // flag.
    const Case cases[] = {
        {"ADULT", kAlbumRatingAdult, true},     {"A1", kAlbumRatingGeneral, true},
        {"A2", kAlbumRatingGeneral, true},      {"GENERAL", kAlbumRatingGeneral, false},
        {"G1", kAlbumRatingAdult, false},       {"X", kAlbumRatingAdult, true},
        {"UNSTORED", kAlbumRatingAdult, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guid);
        Album album(kAlbumTypePublic, c.ownRating);
        album.AlbumGUID.SetValue(c.guid);
        EXPECT_EQ(IsAdultRatedAlbum(&album), c.adult);
        EXPECT_EQ(IsGeneralRatedAlbum(&album), !c.adult);
    }
}
