/*
 * Checks the commands that store invitation batches, the invitees in them and each batch's
 * personal message. The message is kept in its own column, written and read by its own commands,
 * and updating the batch's other columns leaves it alone. Invitees are tied to their batch by
 * BatchGUID and found singly by InviteGUID. Fetches fill a map keyed by GUID, and fetching again
 * renews the records already in it, so pointers taken from the map earlier stay good.
 */
#include "core/live/CacheStringToPtr.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/Object.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/inbox/InvitationCmds.h"
#include "database/inbox/InvitationFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/database/StoredBlob.h"
#include "tests/support/DispatchFixture.h"
#include "tests/database/RunNow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace tulk::test;

namespace {

constexpr const char* kBatch = "0123456789ABCDEF0123456789ABCDEF";
// Serves as a second batch and, in one test, as the GUID of an invitee.
constexpr const char* kOtherBatch = "FEDCBA9876543210FEDCBA9876543210";

class InvitationCmdsTest : public DispatchFixture {
protected:
    // Stores a batch that has no personal message yet; the caller's record is used again for later
    // updates.
    static void AddBatch(CT_InviteBatch& batch, const std::string& guid, const std::string& albumName)
    {
        batch.BatchGUID.SetValue(guid);
        batch.AlbumName.SetValue(albumName);
        ASSERT_EQ(DB_AddRecord(&batch), 1);
    }

    // The batch's GUID comes before the invitee's own. Both are plain strings, so the compiler
    // does not notice if they are swapped.
    static void AddInvite(CT_InviteRecord& invite, const std::string& batch, const std::string& guid,
                          const std::string& name)
    {
        invite.BatchGUID.SetValue(batch);
        invite.InviteGUID.SetValue(guid);
        invite.Name.SetValue(name);
        invite.InviteStatus_Sent.SetValue(1);
        ASSERT_EQ(DB_AddRecord(&invite), 1);
    }

    // Waits until the database is idle and then reads the column by the database's path, so the
    // ending zero that the reading command takes off can be seen.
    std::optional<std::string> StoredMessage(const std::string& batch) const
    {
        EXPECT_TRUE(WaitForDatabaseIdle());
        return StoredBlob(MainPath(), "InviteBatch", "PersonalMsg", "BatchGUID", batch);
    }
};

TEST_F(InvitationCmdsTest, PersonalMessageIsStoredWithOneZero)
{
    CT_InviteBatch batch;
    AddBatch(batch, kBatch, "album");
    std::string message = "stale";
    // The batch has a row but no message: the command answers 0 and still empties the caller's
    // text.
    CGetInviteMsgCmd never(&batch, &message);
    EXPECT_EQ(RunForResult(never), 0) << "never stored";
    EXPECT_EQ(message, "");

    // "Hi" is stored as three bytes and read back as two characters.
    ASSERT_EQ(tulk::test::RunNow<CUpdateBatchMsgCmd>(&batch, "Hi"), 1);
    EXPECT_EQ(StoredMessage(kBatch), std::string("Hi\0", 3));
    ASSERT_EQ(tulk::test::RunNow<CGetInviteMsgCmd>(&batch, &message), 1);
    EXPECT_EQ(message, "Hi");
    EXPECT_EQ(message.size(), 2u);

    // An empty message writes nothing: the earlier one stays.
    CUpdateBatchMsgCmd empty(&batch, "");
    EXPECT_EQ(RunForResult(empty), 1);
    ASSERT_EQ(tulk::test::RunNow<CUpdateBatchMsgCmd>(&batch, ""), 1);
    EXPECT_EQ(StoredMessage(kBatch), std::string("Hi\0", 3));

    // The update of the other columns leaves the message.
    batch.AlbumName.SetValue("renamed");
    ASSERT_EQ(DB_UpdateBatch(&batch), 1);
    EXPECT_EQ(StoredMessage(kBatch), std::string("Hi\0", 3));

    // A null message is refused with 0, whereas an empty one is accepted with 1 and changes
    // nothing.
    CUpdateBatchMsgCmd noMessage(&batch, nullptr);
    EXPECT_EQ(RunForResult(noMessage), 0);
    CGetInviteMsgCmd noOut(&batch, nullptr);
    EXPECT_EQ(RunForResult(noOut), 0);
}

TEST_F(InvitationCmdsTest, UpdatesAndReadsByGuid)
{
    CT_InviteBatch batch;
    AddBatch(batch, kBatch, "album");
    CT_InviteRecord invite;
    // The invitee's GUID differs from its batch's, so a lookup by kBatch among the invitees finds
    // nothing.
    AddInvite(invite, kBatch, kOtherBatch, "Ann");

    batch.AlbumName.SetValue("holiday");
    batch.BatchStatus.SetValue("0002");
    ASSERT_EQ(DB_UpdateBatch(&batch), 1);
    // The values are read into a fresh record, so they can only have come from the database.
    CT_InviteBatch readBatch;
    CGetBatchInviteCmd getBatch(kBatch, &readBatch);
    EXPECT_EQ(RunForResult(getBatch), 1);
    EXPECT_EQ(readBatch.BatchGUID.GetValue(), kBatch);
    EXPECT_EQ(readBatch.AlbumName.GetValue(), "holiday");
    EXPECT_EQ(readBatch.BatchStatus.GetValue(), "0002");

    invite.Name.SetValue("Ann O'Neil");
    invite.InviteStatus_WebViews.SetValue(7);
    ASSERT_EQ(DB_UpdateInvite(&invite), 1);
    CT_InviteRecord readInvite;
    CGetInviteCmd getInvite(kOtherBatch, &readInvite);
    EXPECT_EQ(RunForResult(getInvite), 1);
    EXPECT_EQ(readInvite.Name.GetValue(), "Ann O'Neil");
    EXPECT_EQ(readInvite.InviteStatus_WebViews.GetValue(), 7);

    // An unknown GUID leaves the record as it was and still answers 1.
    CGetInviteCmd unknown(kBatch, &readInvite);
    EXPECT_EQ(RunForResult(unknown), 1);
    EXPECT_EQ(readInvite.InviteGUID.GetValue(), kOtherBatch);
    // An empty GUID is refused with 0, unlike a well-formed one that has no row.
    CGetInviteCmd noGuid("", &readInvite);
    EXPECT_EQ(RunForResult(noGuid), 0);
    CGetBatchInviteCmd noRecord(kBatch, nullptr);
    EXPECT_EQ(RunForResult(noRecord), 0);

    EXPECT_EQ(DB_UpdateBatch(nullptr), 0);
    EXPECT_EQ(DB_UpdateInvite(nullptr), 0);
}

TEST_F(InvitationCmdsTest, FetchesRenewRecordsInPlace)
{
    CCacheGroupGuidToListPtr batches;
    ASSERT_EQ(tulk::test::RunNow<CFetchAllBatchesCmd>(&batches), 1);
    EXPECT_TRUE(batches.Map().IsEmpty());

    CT_InviteBatch first;
    AddBatch(first, kBatch, "one");
    CT_InviteBatch second;
    AddBatch(second, kOtherBatch, "two");
    ASSERT_EQ(tulk::test::RunNow<CFetchAllBatchesCmd>(&batches), 1);
    ASSERT_EQ(batches.Map().GetCount(), 2u);
    // The address is kept to see whether later fetches go on using this record.
    const auto* kept = ObjectAs<const CT_InviteBatch>(batches.Map().Lookup(kBatch));
    ASSERT_NE(kept, nullptr);

    first.AlbumName.SetValue("renewed");
    ASSERT_EQ(DB_UpdateBatch(&first), 1);
    ASSERT_EQ(tulk::test::RunNow<CFetchAllBatchesCmd>(&batches), 1);
    EXPECT_EQ(batches.Map().GetCount(), 2u);
    // A fetch that put a new record in the map would fail here, and the next line would then read
    // through an old pointer.
    EXPECT_EQ(ObjectAs<const CT_InviteBatch>(batches.Map().Lookup(kBatch)), kept) << "the first fetch's record stays";
    EXPECT_EQ(kept->AlbumName.GetValue(), "renewed");

    CCacheGroupGuidToListPtr invites;
    // The batch exists but has no invitees yet, which gives 1 and an empty map.
    ASSERT_EQ(DB_FetchContainedInvites(kBatch, &invites), 1);
    EXPECT_TRUE(invites.Map().IsEmpty()) << "no invitees";
    CT_InviteRecord ann;
    AddInvite(ann, kBatch, "11111111111111111111111111111111", "Ann");
    CT_InviteRecord bob;
    AddInvite(bob, kBatch, "22222222222222222222222222222222", "Bob");
    // This invitee belongs to the other batch, so three are stored but the fetch brings two.
    CT_InviteRecord elsewhere;
    AddInvite(elsewhere, kOtherBatch, "33333333333333333333333333333333", "Cy");
    ASSERT_EQ(DB_FetchContainedInvites(kBatch, &invites), 1);
    ASSERT_EQ(invites.Map().GetCount(), 2u);
    const auto* keptAnn =
        ObjectAs<const CT_InviteRecord>(invites.Map().Lookup("11111111111111111111111111111111"));
    ASSERT_NE(keptAnn, nullptr);
    ann.Name.SetValue("Ann B");
    ASSERT_EQ(DB_UpdateInvite(&ann), 1);
    ASSERT_EQ(DB_FetchContainedInvites(kBatch, &invites), 1);
    // Invitees follow the same rule as batches: the record stays where it is and takes the new
    // name.
    EXPECT_EQ(ObjectAs<const CT_InviteRecord>(invites.Map().Lookup("11111111111111111111111111111111")), keptAnn);
    EXPECT_EQ(keptAnn->Name.GetValue(), "Ann B");

    // A null map is answered with 0 here.
    EXPECT_EQ(DB_FetchContainedInvites(kBatch, nullptr), 0);
}

} // namespace
