/*
 * Runs the people, inbox and activity functions against the fixture's database and checks what
 * they answer and what they leave stored. A typical test stores rows with DB_AddRecord or the
 * function under test, then reads them back by another route: a command, a fetched map keyed by
 * GUID, or a row count. The second route matters because several functions fill the caller's
 * record or answer 1 without a row behind it. Deletes are counted only once the database is idle.
 */
#include "core/live/CacheStringToPtr.h"
#include "core/live/Object.h"
#include "core/text/Guid.h"
#include "core/live/MapStringToPtr.h"
#include "database/inbox/ActivityAggregates.h"
#include "database/inbox/ActivityFrontEnd.h"
#include "database/tables/AlbumFlags.h"
#include "database/people/ContactFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/inbox/InboxFrontEnd.h"
#include "database/inbox/InvitationCmds.h"
#include "database/people/ContactCmds.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/Tables.h"
#include "tests/database/StoredBlob.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/WaitFor.h"
#include "tests/database/RunNow.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace tulk::test;

namespace people_functions_test {

const std::string kGroup = "6000000000000000000000000000000A";
const std::string kAnn = "C0000000000000000000000000000001";
const std::string kBob = "C0000000000000000000000000000002";
const std::string kPicture = "F0000000000000000000000000000001";
const std::string kAlbum = "A0000000000000000000000000000001";
// Has the same 32-digit upper-case form as the stored keys, and no test stores a row under it. A
// miss with it therefore comes from the absent row and not from the shape of the key.
const std::string kUnknown = "0000000000000000000000000000FFFF";
const std::string kDate = "20260102 10:00:00";

class PeopleFunctionsTest : public DispatchFixture {
protected:
    // Inserts the link row directly, past the checks that DB_IsContactInGroup makes on its
    // arguments, which is how a malformed user key can get into the table. A failing ASSERT_EQ
    // leaves only this helper; the calling test records the failure and goes on.
    static void AddMember(const std::string& group, const std::string& user)
    {
        CT_GroupToContainedContacts row;
        row.GroupGUID.SetValue(group);
        row.UserGUID.SetValue(user);
        ASSERT_EQ(DB_AddRecord(&row), 1);
    }

    // Counts the whole table, whoever the client is, so a test can show that a call which answered
    // 1 still added nothing. The empty record serves only to name the table.
    static int ActivityRows()
    {
        const CT_Activity activity;
        return DB_CountAllRows(&activity);
    }

    // From now on SQLite refuses every such statement on the table (a
    // trigger made by another connection while the dispatcher is idle).
    void Refuse(const std::string& statement, const std::string& table) const
    {
        ASSERT_TRUE(WaitForDatabaseIdle());
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(MainPath().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // If a lock is still held when the trigger is created, SQLite retries for up to kWaitMs
        // instead of answering SQLITE_BUSY at once.
        sqlite3_busy_timeout(other, kWaitMs);
        // Refuse("INSERT", "Email") creates the trigger RefuseINSERTEmail, BEFORE INSERT ON Email.
        // Having both words in the name lets one test refuse several tables without a name clash.
        // The words are joined in unquoted, so they must be plain SQL words and table names.
        const std::string sql = "CREATE TRIGGER Refuse" + statement + table + " BEFORE " + statement + " ON " +
                                table + " BEGIN SELECT RAISE(ABORT, 'refused'); END";
        // EXPECT and not ASSERT, so that the connection below is closed even when the statement
        // fails.
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
};

TEST_F(PeopleFunctionsTest, AddedGroupKeepsItsNewGuidAndIsStored)
{
    CT_DistributionGroupList group;
    ASSERT_EQ(DB_AddGroup("Family", "it's us", &group), 1);
    // The function hands the new GUID back in the caller's record, and the test uses it as the key
    // for reading the row again.
    const std::string guid = group.GroupGUID.GetValue();
    EXPECT_TRUE(IsValidGuidString(guid));
    EXPECT_EQ(group.GroupName.GetValue(), "Family");

    CT_DistributionGroupList stored;
    // Reading into a second, empty record proves that the row reached the table; the first record
    // is filled even when the insert fails, as the next test shows. The apostrophe in the
    // description must come back unchanged.
    ASSERT_TRUE(tulk::test::RunNow<CGetGroupFromGuidCmd>(guid, &stored) == 1);
    EXPECT_EQ(stored.GroupGUID.GetValue(), guid);
    EXPECT_EQ(stored.GroupDescription.GetValue(), "it's us");

    // A second group gets a GUID of its own.
    CT_DistributionGroupList other;
    ASSERT_EQ(DB_AddGroup("Friends", "", &other), 1);
    EXPECT_NE(other.GroupGUID.GetValue(), guid);
    // Without a record to fill, the answer is 0.
    EXPECT_EQ(DB_AddGroup("None", "", nullptr), 0);
}

TEST_F(PeopleFunctionsTest, RefusedInsertsAnswerZeroAndKeepTheNewGuids)
{
    Refuse("INSERT", "DistributionGroupList");
    Refuse("INSERT", "Email");
    CT_DistributionGroupList refused;
    // A filled record is no proof of a stored row: GUID and name are set although the trigger
    // aborts the insert. Callers have to go by the return value.
    EXPECT_EQ(DB_AddGroup("Family", "", &refused), 0);
    EXPECT_TRUE(IsValidGuidString(refused.GroupGUID.GetValue()));
    EXPECT_EQ(refused.GroupName.GetValue(), "Family");
    std::string guid;
    EXPECT_EQ(DB_AddEmail("Ann", "ann@example.org", guid), 0);
    EXPECT_TRUE(IsValidGuidString(guid));

    // Without a dispatcher nothing runs, and the GUID is still there.
    DispatchStop(GetDBDispatch());
    CT_DistributionGroupList group;
    // Same outcome with the dispatcher stopped: 0 as the answer, and a valid GUID in the record.
    EXPECT_EQ(DB_AddGroup("Late", "", &group), 0);
    EXPECT_TRUE(IsValidGuidString(group.GroupGUID.GetValue()));
}

TEST_F(PeopleFunctionsTest, MembershipIsFoundOnlyForBothKeysAndWellFormedContacts)
{
    AddMember(kGroup, kAnn);
    // A row keyed by a text no peer GUID may be is never reached.
    const std::string injected = "' OR '1'='1";
    // This row matches the "quoted contact" case below exactly, so the 0 expected there can only
    // come from refusing the key, not from a missing row.
    AddMember(kGroup, injected);

    struct Case {
        const char* what;
        std::string group;
        std::string user;
        int expected;
    };
    // Each miss differs from the stored pair (kGroup, kAnn) in one key only. The lower-case case
    // changes just the leading C, which shows that key case counts, and substr(1) leaves 31 of the
    // 32 characters.
    const std::vector<Case> cases = {
        {"member", kGroup, kAnn, 1},
        {"other contact", kGroup, kBob, 0},
        {"other group", kUnknown, kAnn, 0},
        {"empty group", "", kAnn, 0},
        {"empty contact", kGroup, "", 0},
        {"lower-case contact", kGroup, "c0000000000000000000000000000001", 0},
        {"short contact", kGroup, kAnn.substr(1), 0},
        {"quoted contact", kGroup, injected, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DB_IsContactInGroup(c.group, c.user), c.expected) << c.what;
}

TEST_F(PeopleFunctionsTest, AddressBookEntriesAreAddedUpdatedAndDeleted)
{
    std::string ann;
    std::string bob;
    // The third argument receives the new GUID, which the later update, lookup and delete use as
    // their key. The apostrophe in the name must not break the insert.
    ASSERT_EQ(DB_AddEmail("Ann O'Hara", "ann@example.org", ann), 1);
    ASSERT_EQ(DB_AddEmail("Bob", "bob@example.org", bob), 1);
    EXPECT_TRUE(IsValidGuidString(ann));
    EXPECT_NE(ann, bob);

    ASSERT_EQ(DB_UpdateEmail("Ann", "ann@example.com", ann), 1);
    // An empty GUID names no entry, so the update answers 0; the two entries checked below are
    // unaffected.
    EXPECT_EQ(DB_UpdateEmail("Nobody", "x", ""), 0);
    CCacheGroupGuidToListPtr entries;
    ASSERT_EQ(DB_FetchEmails(&entries), 1);
    // Still two entries: the update changed Ann's row in place and did not add a third.
    ASSERT_EQ(entries.Map().GetCount(), 2u);
    const auto* stored = ObjectAs<const CT_Email>(entries.Map().Lookup(ann));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Name.GetValue(), "Ann");
    EXPECT_EQ(stored->Address.GetValue(), "ann@example.com");

    ASSERT_EQ(DB_DeleteEmail(ann), 1);
    // The delete must have finished before the rows are counted. Of the two entries added, Bob's
    // is the one left.
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(CommittedRows("Email"), 1);
}

TEST_F(PeopleFunctionsTest, LookupsFillTheRecordOnlyForAStoredKey)
{
    const std::string batchGuid = "B0000000000000000000000000000001";
    const std::string inviteGuid = "1000000000000000000000000000000B";
    const std::string itemGuid = "D0000000000000000000000000000001";
    // One row goes into each of the three tables, with a column value that the matching lookup
    // must bring back.
    CT_InviteBatch batch;
    batch.BatchGUID.SetValue(batchGuid);
    batch.AlbumName.SetValue("Holidays");
    ASSERT_EQ(DB_AddRecord(&batch), 1);
    CT_InviteRecord invite;
    invite.BatchGUID.SetValue(batchGuid);
    invite.InviteGUID.SetValue(inviteGuid);
    invite.Name.SetValue("Ann");
    ASSERT_EQ(DB_AddRecord(&invite), 1);
    CT_InBox item;
    item.UniGuid.SetValue(itemGuid);
    item.SenderAlias.SetValue("ann");
    ASSERT_EQ(DB_AddRecord(&item), 1);

    // Each lookup with the key, and whether it is stored; a record that
    // holds the key already but has no row must not count as found, and
    // keeps what it held.
    struct Case {
        const char* what;
        std::function<int(const std::string&, std::string&)> lookUp; // the answer and a column read
        std::string key;
        int expected;
        // What the probed column must hold after the call: the stored value on a hit, "kept" on a
        // miss.
        std::string column;
    };
    // AlbumName serves as the probe. It starts as "kept" and turns into "Holidays" only if the
    // stored row was really read into the record.
    const auto getBatch = [](const std::string& key, std::string& column) {
        CT_InviteBatch record;
        record.BatchGUID.SetValue(key);
        record.AlbumName.SetValue("kept");
        const int found = DB_GetBatchInvite(key, &record);
        column = record.AlbumName.GetValue();
        return found;
    };
    // Invites are read by their command as the invitation windows do: a
    // fresh record keeps its empty key when there is no such row.
    const auto getInvite = [](const std::string& key, std::string& column) {
        CT_InviteRecord record;
        CGetInviteCmd read(key, &record);
        // RunDbCommandNow tells only that the command ran, so a hit is recognised by the key that
        // was read back. The test for an empty key is needed because a fresh record's key is empty
        // too, and "" == "" would otherwise count as found.
        const bool found = RunDbCommandNow(read) && !key.empty() && record.InviteGUID.GetValue() == key;
        // The record has no preset name here, so a miss reports "kept" itself and fits the same
        // table of cases as the other two lookups.
        column = found ? record.Name.GetValue() : "kept";
        return found ? 1 : 0;
    };
    const auto getItem = [](const std::string& key, std::string& column) {
        CT_InBox record;
        record.UniGuid.SetValue(key);
        record.SenderAlias.SetValue("kept");
        const int found = DB_GetInboxItem(key, &record);
        column = record.SenderAlias.GetValue();
        return found;
    };
    // Each lookup gets one hit and two misses. The malformed inbox key is itemGuid with a
    // lower-case d, so only the case of one letter separates it from a stored row.
    const std::vector<Case> cases = {
        {"batch", getBatch, batchGuid, 1, "Holidays"},
        {"unknown batch", getBatch, kUnknown, 0, "kept"},
        {"empty batch", getBatch, "", 0, "kept"},
        {"invite", getInvite, inviteGuid, 1, "Ann"},
        {"unknown invite", getInvite, kUnknown, 0, "kept"},
        {"empty invite", getInvite, "", 0, "kept"},
        {"inbox item", getItem, itemGuid, 1, "ann"},
        {"unknown inbox item", getItem, kUnknown, 0, "kept"},
        {"malformed inbox key", getItem, "d0000000000000000000000000000001", 0, "kept"},
    };
    for (const Case& c : cases) {
        std::string column;
        // The call has to come before the column check, since it is what fills column.
        EXPECT_EQ(c.lookUp(c.key, column), c.expected) << c.what;
        EXPECT_EQ(column, c.column) << c.what;
    }
    // Both keys are stored, so these zeros are due to the null record alone.
    EXPECT_EQ(DB_GetBatchInvite(batchGuid, nullptr), 0);
    EXPECT_EQ(DB_GetInboxItem(itemGuid, nullptr), 0);
}

TEST_F(PeopleFunctionsTest, FileActivityIsFilledFromTheFileRow)
{
    CT_FileInfo file;
    file.FileGUID.SetValue(kPicture);
    file.Name.SetValue("Beach01.jpg");
    file.Description.SetValue("sunset");
    file.ContentTypeFlag.SetValue("0001");
    // The value is 21474836480, too large for 32 bits; cut down to 32 bits it would read 0. The
    // braces make the operand 64 bits wide before the shift, as shifting a 32-bit int by 32 is
    // undefined.
    file.Size.SetValue(std::int64_t{5} << 32);
    file.ResX.SetValue(640);
    file.ResY.SetValue(480);
    // A negative duration has to arrive unchanged as RunningTime.
    file.MediaDuration.SetValue(-2);
    file.MediaBitrate.SetValue(128000);
    ASSERT_EQ(DB_AddRecord(&file), 1);

    // The caller passes only the client, the file's GUID, date, action and names. The content
    // name, description, type, sizes and bitrate checked below are taken from the stored file row.
    ASSERT_EQ(DB_RecordFileActivity(kAnn, kPicture, kDate, kActivityActionView, "Ann", "annie"), 1);
    CCacheGuidToActivityPtr viewers;
    ASSERT_EQ(DB_FetchImageViewers(kPicture, &viewers), 1);
    // The viewer map is keyed by the client's GUID, not by the picture's.
    const auto* row = ObjectAs<const CViewer_CT_ContactBaseInfo>(viewers.Map().Lookup(kAnn));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Type.GetValue(), kActivityTypeFile);
    EXPECT_EQ(row->Date.GetValue(), kDate);
    EXPECT_EQ(row->ClientAlias.GetValue(), "annie");
    EXPECT_EQ(row->ContentName.GetValue(), "Beach01.jpg");
    EXPECT_EQ(row->ContentDesc.GetValue(), "sunset");
    EXPECT_EQ(row->ContentType.GetValue(), "0001");
    EXPECT_EQ(row->FileSize.GetValue(), std::int64_t{5} << 32);
    EXPECT_EQ(row->RunningTime.GetValue(), -2);
    EXPECT_EQ(row->ResX.GetValue(), 640);
    EXPECT_EQ(row->ResY.GetValue(), 480);
    EXPECT_EQ(row->Bitrate.GetValue(), 128000);
    EXPECT_EQ(row->WasPrivate.GetValue(), 0);

    // Unknown files are a success without a row; malformed clients are refused.
    EXPECT_EQ(DB_RecordFileActivity(kAnn, kUnknown, kDate, kActivityActionView, "Ann", ""), 1);
    EXPECT_EQ(DB_RecordFileActivity(kAnn, "", kDate, kActivityActionView, "Ann", ""), 1);
    // A client key with quotes in it is refused before it can do harm to the table; the count
    // below still finds the table and its row.
    EXPECT_EQ(DB_RecordFileActivity("'; DROP TABLE Activity; --", kPicture, kDate, kActivityActionView, "x", ""), 0);
    EXPECT_EQ(DB_RecordFileActivity(kAnn.substr(1), kPicture, kDate, kActivityActionView, "Ann", ""), 0);
    // Five calls were made and only the first left a row. The count is needed because 1 is also
    // the answer for an unknown or empty file GUID.
    EXPECT_EQ(ActivityRows(), 1);
}

TEST_F(PeopleFunctionsTest, AlbumActivityCarriesTheAlbumsNameAndState)
{
    const std::string general = "A0000000000000000000000000000002";
    const auto addAlbum = [](const std::string& guid, const char* type, const char* rating) {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(guid);
        // Character 31 is the last of the GUID, so kAlbum is named "Album 1" and the other "Album
        // 2". The expected name is built in the same way below, which needs GUIDs of 32
        // characters.
        album.AlbumName.SetValue("Album " + guid.substr(31));
        album.AlbumDescription.SetValue("about it");
        album.AlbumTypeFlag.SetValue(type);
        album.AlbumRatingFlag.SetValue(rating);
        ASSERT_EQ(DB_AddRecord(&album), 1);
    };
    addAlbum(kAlbum, kAlbumTypePrivate, kAlbumRatingAdult);
    addAlbum(general, kAlbumTypePublic, kAlbumRatingGeneral);

    struct Case {
        std::string album;
        int wasPrivate;
        int wasAdult;
    };
    // The two albums are opposites in both flags, so a flag that was fixed or swapped between
    // albums would fail one of the rounds.
    for (const Case& c : {Case{kAlbum, 1, 1}, Case{general, 0, 0}}) {
        ASSERT_EQ(DB_RecordAlbumActivity(kBob, c.album, kDate, kActivityActionView, "Bob", "bobby"), 1);
        // A new map for each round keeps the first album's row, which has the same client key,
        // from passing for the second's.
        CCacheGuidToActivityPtr viewers;
        ASSERT_EQ(DB_FetchAlbumViewers(c.album, &viewers), 1);
        const auto* row = ObjectAs<const CViewer_CT_ContactBaseInfo>(viewers.Map().Lookup(kBob));
        ASSERT_NE(row, nullptr) << c.album;
        EXPECT_EQ(row->Type.GetValue(), kActivityTypeAlbum);
        EXPECT_EQ(row->ContentName.GetValue(), "Album " + c.album.substr(31));
        EXPECT_EQ(row->ContentDesc.GetValue(), "about it");
        EXPECT_EQ(row->ClientAlias.GetValue(), "bobby");
        EXPECT_EQ(row->WasPrivate.GetValue(), c.wasPrivate) << c.album;
        EXPECT_EQ(row->WasAdult.GetValue(), c.wasAdult) << c.album;
        // An album has no content type or file size to copy, so these columns stay empty and zero.
        EXPECT_EQ(row->ContentType.GetValue(), "");
        EXPECT_EQ(row->FileSize.GetValue(), 0);
    }

    EXPECT_EQ(DB_RecordAlbumActivity(kBob, kUnknown, kDate, kActivityActionView, "Bob", ""), 1);
    EXPECT_EQ(DB_RecordAlbumActivity(kBob, "", kDate, kActivityActionView, "Bob", ""), 1);
    EXPECT_EQ(DB_RecordAlbumActivity("", kAlbum, kDate, kActivityActionView, "Bob", ""), 0);
    // One row for each of the two albums. The unknown and empty album answered 1 without a row,
    // and the empty client was refused.
    EXPECT_EQ(ActivityRows(), 2);
}

TEST_F(PeopleFunctionsTest, ViewerListsSeparatePicturesFromAlbums)
{
    // For one picture: Ann viewed it twice and downloaded it once, Bob viewed
    // it once; an album with the same GUID text was viewed too.
    const auto act = [](const char* type, const std::string& client, const char* action) {
        // Every row carries kPicture as its content GUID, even the album one, so only the type can
        // tell pictures and albums apart.
        ASSERT_EQ(DB_SetAction(type, kDate, client, kPicture, action, "name", "", "Beach01.jpg", "", 0, 0, "",
                               0, 0, 0, 0, 0),
                  1);
    };
    act(kActivityTypeFile, kAnn, kActivityActionView);
    act(kActivityTypeFile, kAnn, kActivityActionView);
    act(kActivityTypeFile, kAnn, kActivityActionDownload);
    act(kActivityTypeFile, kBob, kActivityActionView);
    act(kActivityTypeAlbum, kAnn, kActivityActionView);

    CViewed_CT_FileInfo picture;
    picture.ContentGuid.SetValue(kPicture);

    // The viewer lists of the record's content.
    CCacheGuidToActivityPtr imageViewers;
    ASSERT_EQ(DB_FetchImageViewers(picture.ContentGuid.GetValue(), &imageViewers), 1);
    // Four picture rows from two clients give two entries: Ann appears once despite her two views
    // and a download.
    EXPECT_EQ(imageViewers.Map().GetCount(), 2u);
    CCacheGuidToActivityPtr albumViewers;
    ASSERT_EQ(DB_FetchAlbumViewers(picture.ContentGuid.GetValue(), &albumViewers), 1);
    // Only Ann's album row counts here, although all five rows share the content GUID.
    EXPECT_EQ(albumViewers.Map().GetCount(), 1u);
    EXPECT_EQ(DB_FetchImageViewers(picture.ContentGuid.GetValue(), nullptr), 0);
}

TEST_F(PeopleFunctionsTest, EditorsAreReadAndWatermarksDeleted)
{
    const std::string editorGuid = "E0000000000000000000000000000001";
    CT_Editor editor;
    editor.EditorGUID.SetValue(editorGuid);
    editor.Name.SetValue("Painter");
    editor.Path.SetValue("/usr/bin/painter");
    ASSERT_EQ(DB_AddRecord(&editor), 1);
    // Two watermarks are stored so that the delete below can be seen to remove one by its key and
    // not empty the table.
    for (const char* guid : {"D1000000000000000000000000000001", "D1000000000000000000000000000002"}) {
        CT_Watermark watermark;
        watermark.WatermarkGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&watermark), 1);
    }

    CT_Editor read;
    ASSERT_EQ(DB_GetEditor(editorGuid, &read), 1);
    EXPECT_EQ(read.Path.GetValue(), "/usr/bin/painter");
    // No found test: an unknown editor leaves the record as it was.
    CT_Editor untouched;
    untouched.Name.SetValue("kept");
    // Here 1 means that the read ran, unlike DB_GetBatchInvite and DB_GetInboxItem, which answer 0
    // for an unknown key. A caller must look at the record to learn whether the editor exists.
    EXPECT_EQ(DB_GetEditor(kUnknown, &untouched), 1);
    EXPECT_EQ(untouched.Name.GetValue(), "kept");
    EXPECT_EQ(DB_GetEditor(editorGuid, nullptr), 0);

    ASSERT_EQ(DB_DeleteWatermark("D1000000000000000000000000000001"), 1);
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(CommittedRows("Watermark"), 1);
}

} // namespace people_functions_test
