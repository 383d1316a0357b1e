/*
 * Exercises the commands that add, fetch, read and update album rows, together with the parent
 * links that place albums in a tree. Album builds a record in memory and Add stores it under a
 * parent; tests then look at the tables through fetches, single reads or row counts. Some go
 * through helpers such as ReadAlbumRow, which report only success, while others call Execute on
 * the live database to see the command's own 0 or 1. A final test covers CLivePrePopObject, which
 * needs no database.
 */
#include "core/live/BaseCollection.h"
#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/albums/LivePrePopObject.h"
#include "database/tables/Tables.h"
#include "tests/database/AlbumRows.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kUser = "USER0000000000000000000000000001";
const std::string kMachine = "MACH0000000000000000000000000001";

class AlbumCmdsTest : public DispatchFixture {
protected:
    // Only fills a record; nothing is stored until it is passed to Add. The description is derived
    // from the name, so "Beach" gives "about Beach".
    static std::unique_ptr<CT_AlbumInfo> Album(const std::string& guid, const std::string& name, bool local,
                                               const std::string& user = kUser)
    {
        auto record = std::make_unique<CT_AlbumInfo>();
        record->AlbumUserGUID.SetValue(user);
        record->AlbumMachineGUID.SetValue(kMachine);
        record->AlbumGUID.SetValue(guid);
        record->AlbumName.SetValue(name);
        record->AlbumDescription.SetValue("about " + name);
        record->AlbumIsLocal.Set(local);
        return record;
    }

    // Without a parent the album goes directly under the root and so counts as a top-level album.
    static void Add(const CT_AlbumInfo& record, const std::string& parent = kAlbumRootGuid)
    {
        ASSERT_TRUE(AddAlbumRow(&record, parent));
    }

    static std::vector<std::string> RootGuids(const std::string& user, const std::string& machine)
    {
        std::vector<std::string> guids;
        CFetchRootAlbumsCmd fetch(user, machine, &guids);
        // The command writes into the local list through a pointer, so it has to finish before
        // this function returns.
        EXPECT_TRUE(RunDbCommandNow(fetch));
        std::sort(guids.begin(), guids.end()); // the join has no order of its own
        return guids;
    }

    // Expects the read to succeed even when no row matches; callers recognize a miss by the empty
    // fields of the new record.
    static std::unique_ptr<CT_AlbumInfo> Read(const std::string& guid)
    {
        auto record = std::make_unique<CT_AlbumInfo>();
        EXPECT_TRUE(ReadAlbumRow(guid, record.get()));
        return record;
    }

    // Empty records that tell the count functions which table to use. A column is named by the
    // address of a member of the same record, as in &s_links.ParentGUID.
    static const CT_AlbumInfo s_albums;
    static const CT_AParent s_links;
};

const CT_AlbumInfo AlbumCmdsTest::s_albums;
const CT_AParent AlbumCmdsTest::s_links;

} // namespace

TEST_F(AlbumCmdsTest, AddedAlbumsFormTheTreeAndOnlyTopLevelOnesAreRoots)
{
    Add(*Album("A1", "Holidays", true));
    Add(*Album("A2", "Beach", true), "A1");
    Add(*Album("A3", "Pets", true));
    Add(*Album("B1", "Theirs", true, "OTHERUSER"));

    // A2 is missing because it hangs under A1, and B1 because it belongs to another user.
    EXPECT_EQ(RootGuids(kUser, kMachine), (std::vector<std::string>{"A1", "A3"}));
    EXPECT_EQ(DB_CountDBMatches(&s_links, &s_links.ParentGUID, "A1"), 1);
    // The link rows are counted without regard to the user, so B1 is included with A1 and A3.
    EXPECT_EQ(DB_CountDBMatches(&s_links, &s_links.ParentGUID, kAlbumRootGuid), 3);

    // A user without albums leaves the list as it was; the fetch appends.
    std::vector<std::string> kept{"already"};
    CFetchRootAlbumsCmd nobody("NOBODY", kMachine, &kept);
    ASSERT_TRUE(RunDbCommandNow(nobody));
    CFetchRootAlbumsCmd user(kUser, kMachine, &kept);
    ASSERT_TRUE(RunDbCommandNow(user));
    // The entry already there plus A1 and A3; the fetch for NOBODY succeeded but added nothing.
    ASSERT_EQ(kept.size(), 3U);
    EXPECT_EQ(kept[0], "already");

    const auto read = Read("A2");
    EXPECT_EQ(read->AlbumName.GetValue(), "Beach");
    EXPECT_EQ(read->AlbumDescription.GetValue(), "about Beach");
    EXPECT_TRUE(read->AlbumIsLocal.IsSet());
}

// The GUIDs of the root join are outside text: a quote in them is a value,
// not SQL that widens the join to every user's albums.
TEST_F(AlbumCmdsTest, RootFetchTakesQuotesInGuidsAsText)
{
    Add(*Album("A1", "Mine", true));
    Add(*Album("B1", "Theirs", true, "OTHER' OR '1'='1"));

    // Pasted into the SQL, this value would make the condition true for any row; taken as text it
    // equals no stored user.
    EXPECT_EQ(RootGuids("X' OR '1'='1", kMachine), std::vector<std::string>{});
    // The same kind of text does match when a row really holds it, so quotes are kept and not
    // stripped.
    EXPECT_EQ(RootGuids("OTHER' OR '1'='1", kMachine), std::vector<std::string>{"B1"});
}

TEST_F(AlbumCmdsTest, AFailedAlbumInsertWritesNoTreeRow)
{
    Add(*Album("A1", "First", true));
    // AlbumGUID is unique: the second row is refused, and with it the tree row
    // that would have hung the album under another parent.
    const auto again = Album("A1", "Again", true);
    // Run directly because the 0 itself is checked; Add would end in a failed assertion.
    CAddAlbumInfoCmd add(again.get(), "A9");
    EXPECT_EQ(add.Execute(*GetLiveDB()), 0);
    EXPECT_EQ(DB_CountAllRows(&s_albums), 1);
    // The one link is A1 under the root from the first insert, so the refused album left no
    // half-finished change behind.
    EXPECT_EQ(DB_CountAllRows(&s_links), 1);
    EXPECT_EQ(DB_CountDBMatches(&s_links, &s_links.ParentGUID, "A9"), 0);
    EXPECT_EQ(Read("A1")->AlbumName.GetValue(), "First");
}

TEST_F(AlbumCmdsTest, FetchAlbumsMakesOneOwningObjectPerRow)
{
    Add(*Album("A1", "One", true));
    Add(*Album("A2", "Two", false), "A1");
    Add(*Album("B1", "Theirs", true, "OTHERUSER"));

    std::unique_ptr<CSelfManagedCollection> albums(CSelfManagedCollection::Create("albums"));
    // Takes the user's albums at any depth, so A2 is included although it lies under A1; the root
    // fetch would leave it out.
    ASSERT_TRUE(FetchAlbumRows(kUser, kMachine, albums.get()));
    // An empty machine GUID still reports success, and the count of 2 below shows that nothing was
    // added.
    ASSERT_TRUE(FetchAlbumRows(kUser, "", albums.get())); // adds nothing
    EXPECT_EQ(albums->GetCount(), 2);

    CLiveObject* found = nullptr;
    ASSERT_TRUE(albums->GetObjectByKey("A2", &found));
    CLiveObjectPtr<CLiveAlbumObject> album;
    // The cast is valid because only FetchAlbumRows filled this collection, with album objects
    // stored under their album GUIDs.
    album.Attach(static_cast<CLiveAlbumObject*>(found));
    ASSERT_NE(album->GetTableRecord(), nullptr);
    EXPECT_EQ(album->GetTableRecord()->AlbumName.GetValue(), "Two");
    EXPECT_FALSE(albums->GetObjectByKey("B1", &found));

    // In contrast to the empty machine GUID above, an empty user makes the command itself answer
    // 0.
    CFetchAlbumsCmd noUser("", kMachine, albums.get());
    EXPECT_EQ(noUser.Execute(*GetLiveDB()), 0);
}

TEST_F(AlbumCmdsTest, ReadByGuidLeavesTheRecordWhenNoRowMatches)
{
    Add(*Album("A1", "One", true));
    const auto missing = Read("NOPE");
    EXPECT_EQ(missing->AlbumGUID.GetValue(), "");
    EXPECT_EQ(missing->AlbumName.GetValue(), "");
    // An empty GUID is handled like an unknown one: the read succeeds and the record stays blank.
    EXPECT_EQ(Read("")->AlbumGUID.GetValue(), "");
}

TEST_F(AlbumCmdsTest, UpdateWritesTheRowOfTheRecordsOwnGuid)
{
    Add(*Album("A1", "One", true));
    Add(*Album("A2", "Two", true));

    // Starting from the stored row keeps the other columns at their present values when the record
    // is written back.
    const auto changed = Read("A1");
    changed->AlbumName.SetValue("Renamed");
    changed->AlbumAccessCount.SetValue(5);
    ASSERT_TRUE(UpdateAlbumRow(changed.get()));
    EXPECT_EQ(Read("A1")->AlbumName.GetValue(), "Renamed");
    EXPECT_EQ(Read("A1")->AlbumAccessCount.GetValue(), 5);
    // A second row is needed to show that the update is limited to one GUID.
    EXPECT_EQ(Read("A2")->AlbumName.GetValue(), "Two");

    // No row of that GUID: nothing changes and the command still succeeds.
    const auto stranger = Album("ZZ", "Stranger", true);
    CUpdateAlbumInfoCmd update(stranger.get());
    EXPECT_EQ(update.Execute(*GetLiveDB()), 1);
    EXPECT_EQ(DB_CountAllRows(&s_albums), 2);
}

TEST_F(AlbumCmdsTest, NamedAlbumIsTheFirstLocalOneOfTheName)
{
    // Has the right name and comes first, but is not local, so the lookup must pass over it and
    // settle on A2 rather than the later A3.
    Add(*Album("A1", "Shared", false));
    Add(*Album("A2", "Shared", true));
    Add(*Album("A3", "Shared", true));
    Add(*Album("A4", "Remote only", false));

    CT_AlbumInfo found;
    ASSERT_TRUE(ReadNamedAlbumRow("Shared", &found));
    CT_AlbumInfo none;
    none.AlbumDescription.SetValue("untouched");
    // Finding no local album counts as success and leaves the record alone, so callers must check
    // the GUID and not just the return value.
    ASSERT_TRUE(ReadNamedAlbumRow("Remote only", &none));
    CT_AlbumInfo quoted;
    ASSERT_TRUE(ReadNamedAlbumRow("x' OR '1'='1", &quoted));
    EXPECT_EQ(found.AlbumGUID.GetValue(), "A2");
    EXPECT_EQ(none.AlbumGUID.GetValue(), "");
    EXPECT_EQ(none.AlbumDescription.GetValue(), "untouched");
    EXPECT_EQ(quoted.AlbumGUID.GetValue(), "");
}

TEST_F(AlbumCmdsTest, NullRecordsAndListsAreRefused)
{
    // The commands can be built with a null pointer; the refusal comes from Execute, which answers
    // 0 before anything is written.
    CAddAlbumInfoCmd noAlbum(nullptr, kAlbumRootGuid);
    EXPECT_EQ(noAlbum.Execute(*GetLiveDB()), 0);
    // A null list would be written through on the database thread.
    CFetchRootAlbumsCmd noList(kUser, kMachine, nullptr);
    EXPECT_EQ(noList.Execute(*GetLiveDB()), 0);
    CGetAlbumInfoFromAlbumGuidCmd noRecord("A1", nullptr);
    EXPECT_EQ(noRecord.Execute(*GetLiveDB()), 0);
    CGetNamedAlbumInfoCmd noNamed("One", nullptr);
    EXPECT_EQ(noNamed.Execute(*GetLiveDB()), 0);
    EXPECT_EQ(DB_CountAllRows(&s_albums), 0);
}

TEST(LivePrePopObject, StartsEmptyAndKeepsWhatItIsGiven)
{
    CLivePrePopObject entry("0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(entry.GetName(), "");
    EXPECT_EQ(entry.GetFlag(), 0);
    EXPECT_EQ(entry.GetLocalPath(), "");
    EXPECT_EQ(entry.GetAlbumGuid(), "");

    entry.SetName("Starter pack");
    // 0xFE is 254, which would come back as -2 if the flag passed through a signed 8-bit type.
    entry.SetFlag(0xFE);
    entry.SetLocalPath("/tmp/starter.zip");
    entry.SetAlbumGuid("A1");
    // Called after the setters to show that freeing the record leaves the name, flag, path, album
    // GUID and key in place.
    entry.FreeRecord(); // nothing attached, nothing freed
    EXPECT_EQ(entry.GetName(), "Starter pack");
    EXPECT_EQ(entry.GetFlag(), 0xFE);
    EXPECT_EQ(entry.GetLocalPath(), "/tmp/starter.zip");
    EXPECT_EQ(entry.GetAlbumGuid(), "A1");
    EXPECT_EQ(entry.GetRecord(), nullptr);
    EXPECT_STREQ(entry.GetKey().c_str(), "0123456789ABCDEF0123456789ABCDEF");
}
