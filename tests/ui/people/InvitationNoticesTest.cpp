/*
 * Checks how incoming notices about sent invitations change the stored batch and recipient rows,
 * the album allowances and the texts fired for the update event. A test stores one batch with one
 * recipient, passes notices to the handlers, then reads the rows back from the database and
 * compares them. Notices about a whole batch find their row by the batch GUID, those about one
 * recipient by the invite GUID. The fired texts gather in the fixture until a test takes them near
 * its end, so their number covers the notices delivered up to then.
 */
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "protocol/ActionBody.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/controls/UiEvents.h"
#include "ui/people/InvitationNotices.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace invitation_notices_test {

// Distinct keys of 32 characters each. No row is ever stored under kUnknown, so a notice that
// carries it matches nothing.
const std::string kBatch(32, '1');
const std::string kInvite(32, '2');
const std::string kMember(32, 'B');
const std::string kUnknown(32, '9');

// A batch with one member recipient, as the share operation leaves them.
class InvitationNoticesTest : public InboxFixture {
protected:
    // Both rows carry kBatch, which ties the recipient to its batch. The assertions return from
    // this helper only: a failed insert is reported, but the calling test runs on.
    void AddBatch(const std::string& inviteType, const std::string& status)
    {
        CT_InviteBatch batch;
        batch.BatchGUID.SetValue(kBatch);
        batch.InviteType.SetValue(inviteType);
        batch.InviteMediaType.SetValue(inviteType);
        batch.BatchStatus.SetValue(status);
        ASSERT_EQ(DB_AddRecord(&batch), 1);
        CT_InviteRecord record;
        record.BatchGUID.SetValue(kBatch);
        record.InviteGUID.SetValue(kInvite);
        record.Type.SetValue("0002");
        record.UserGUID.SetValue(kMember);
        ASSERT_EQ(DB_AddRecord(&record), 1);
    }
    // Reads a new copy on each call, so a check made after a notice sees what the handler wrote.
    // EXPECT is used because a GoogleTest ASSERT cannot stand in a function that returns a value.
    static std::unique_ptr<CT_InviteBatch> Batch()
    {
        auto batch = std::make_unique<CT_InviteBatch>();
        EXPECT_TRUE(ReadRow(*batch, batch->BatchGUID, kBatch));
        return batch;
    }
    static std::unique_ptr<CT_InviteRecord> Record()
    {
        auto record = std::make_unique<CT_InviteRecord>();
        EXPECT_TRUE(ReadRow(*record, record->InviteGUID, kInvite));
        return record;
    }
    // The coupon is a recipient's InviteGUID. The handler has to return 1 even when the coupon or
    // the status code is unknown.
    static void Deliver(const std::string& coupon, const std::string& status)
    {
        scm::InviteRecipientStatus notice;
        notice.ClientCoupon = coupon;
        notice.Status = status;
        ASSERT_EQ(HandleRecipientStatus(notice), 1);
    }
    // The coupon is the BatchGUID here, unlike in Deliver, because a publication concerns the
    // whole batch.
    static void Publish(const std::string& coupon)
    {
        scm::InvitePublishNotification notice;
        notice.InviteCoupon = coupon;
        notice.WebPresenceURL = "https://example.test/web";
        ASSERT_EQ(HandleInvitePublishNotice(notice), 1);
    }

    // GoogleTest builds a new fixture object for each test, so the count of fired texts starts
    // afresh every time.
    FiredTexts m_fired {EV_INVITE_UPDATE_NOTIFICATION};
};

TEST_F(InvitationNoticesTest, DeliveryStatusesCountResetAndFail)
{
    AddBatch("0001", "0002");
    for (int i = 0; i < 3; ++i)
        Deliver(kInvite, "0000");
    EXPECT_EQ(Record()->InviteStatus_Sent.GetValue(), 3);
    // A date such as "20261201 10:00:00" has 8 + 1 + 8 = 17 characters.
    EXPECT_EQ(Record()->InviteStatus_ActivityDate.GetValue().size(), 17u);
    // Status 0001 takes the count from 3 back to 0, and 0002 then replaces it with the marker -99
    // instead of counting down.
    Deliver(kInvite, "0001");
    EXPECT_EQ(Record()->InviteStatus_Sent.GetValue(), 0);
    Deliver(kInvite, "0002");
    EXPECT_EQ(Record()->InviteStatus_Sent.GetValue(), -99);
    Deliver(kInvite, "0007");
    EXPECT_EQ(Record()->InviteStatus_Sent.GetValue(), -99) << "an unknown code writes nothing";
    Deliver(kUnknown, "0000");

    const auto fired = m_fired.Take();
    // Three 0000 notices, then 0001, 0002, 0007 and the unknown coupon make seven, so index 6 is
    // the unknown one.
    ASSERT_EQ(fired.size(), 7u) << "every notice fires, an unknown coupon's too";
    EXPECT_EQ(fired[0][0], "SCA_InviteDeliveryNotification");
    EXPECT_EQ(fired[0][1], kInvite);
    EXPECT_EQ(fired[0][2], "0000");
    EXPECT_EQ(fired[0][4], "");
    EXPECT_EQ(fired[6][1], kUnknown);
}

TEST_F(InvitationNoticesTest, AFailureKeepsAClosedUploadStateAndFailsAnyOther)
{
    AddBatch("0001", "1004");
    scm::InviteFailureNotification failure;
    failure.InviteCoupon = kBatch;
    failure.FailureCode = "0005";
    failure.DateTime = "20261201 10:00:00";
    ASSERT_EQ(HandleInviteFailureNotice(failure), 1);
    EXPECT_EQ(Batch()->BatchStatus.GetValue(), "1004");
    // Moves the stored batch out of 1004, so that the same failure notice, sent again, now meets a
    // state it may overwrite with 0000.
    const auto published = Batch();
    published->BatchStatus.SetValue("0002");
    ASSERT_EQ(DB_UpdateRecordByFirstColumn(published.get()), 1);
    ASSERT_EQ(HandleInviteFailureNotice(failure), 1);
    EXPECT_EQ(Batch()->BatchStatus.GetValue(), "0000");

    scm::InviteExpiryNotification expiry;
    expiry.InviteCoupon = kBatch;
    ASSERT_EQ(HandleInviteExpiryNotice(expiry), 1);
    EXPECT_EQ(Batch()->BatchStatus.GetValue(), "0003");

    const auto fired = m_fired.Take();
    // Two failures and one expiry. The first failure fired as well, although it left the batch
    // status alone.
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0], (std::vector<std::string>{"SCA_InviteFailureNotification", kBatch, "0005",
                                                  "20261201 10:00:00", ""}));
    EXPECT_EQ(fired[2], (std::vector<std::string>{"SCA_InviteExpiryNotification", kBatch, "0003"}));
}

// One publication spends one allowance: that of the batch's own kind.
TEST_F(InvitationNoticesTest, APublicationCountsOnlyItsOwnKind)
{
    // Allowances before and after one publication; the amount used is derived from their
    // difference.
    struct Case {
        const char* inviteType;
        std::uint32_t privateLeft, publicLeft;
        std::uint32_t privateAfter, publicAfter;
    };
    // Type 0001 spends the private allowance and 0000 the public one. With 4 private and 3 public
    // left, 0001 gives 3 and 3. An allowance at 0 stays there: it neither wraps round as an
    // unsigned value nor draws on the other kind.
    for (const Case& c : {Case{"0001", 0, 3, 0, 3}, Case{"0000", 0, 3, 0, 2}, Case{"0001", 4, 3, 3, 3},
                          Case{"0000", 4, 0, 4, 0}}) {
        SCOPED_TRACE(std::string(c.inviteType) + " " + std::to_string(c.privateLeft));
        const CT_InviteBatch batches;
        // Removes the batch of the previous round, since each round adds one under the same GUID.
        ASSERT_TRUE(DB_DeleteTable(&batches));
        AddBatch(c.inviteType, "0001");
        Settings().SetDWORD("PrivateAlbumsRemaining", c.privateLeft, true);
        Settings().SetDWORD("PublicAlbumsRemaining", c.publicLeft, true);
        Settings().SetDWORD("PrivateAlbumsUsed", 0, true);
        Settings().SetDWORD("PublicAlbumsUsed", 0, true);
        Publish(kBatch);
        EXPECT_EQ(Option("PrivateAlbumsRemaining"), c.privateAfter);
        EXPECT_EQ(Option("PublicAlbumsRemaining"), c.publicAfter);
        // The used counters start at 0, so they must grow by exactly what was spent: 0 where
        // nothing was left, otherwise 1.
        EXPECT_EQ(Option("PrivateAlbumsUsed"), c.privateLeft - c.privateAfter);
        EXPECT_EQ(Option("PublicAlbumsUsed"), c.publicLeft - c.publicAfter);
        // Status and web address are stored even in the rounds where the allowance was already
        // empty.
        EXPECT_EQ(Batch()->BatchStatus.GetValue(), "0002");
        EXPECT_EQ(Batch()->WebURL.GetValue(), "https://example.test/web");
    }
    Publish(kUnknown);
    // The last round left 4 private albums, and the unknown coupon must not change that.
    EXPECT_EQ(Option("PrivateAlbumsRemaining"), 4u) << "a batch that is not ours counts nothing";
    const auto fired = m_fired.Take();
    ASSERT_EQ(fired.size(), 5u);
    EXPECT_EQ(fired[4], (std::vector<std::string>{"SCA_InvitePublishNotification", kUnknown, "0002"}));
}

TEST_F(InvitationNoticesTest, APrivatePublicationConfirmsTheMemberRecipientsWhoAreContacts)
{
    // The contact has the same GUID as the batch's recipient, which is how the publication can
    // reach it through the recipient row.
    AddContact(kMember, "0001");
    AddBatch("0001", "0001");
    Publish(kBatch);
    CT_ContactBaseInfo contact;
    ASSERT_TRUE(ReadRow(contact, contact.UserGUID, kMember));
    EXPECT_EQ(contact.MeToThemTypeFlag.GetValue(), "0002");
}

TEST_F(InvitationNoticesTest, AWebViewCountsAndDatesTheRecipient)
{
    AddBatch("0000", "0002");
    scm::InviteViewNotification view;
    view.ClientCoupon = kInvite;
    ASSERT_EQ(HandleInviteViewNotice(view), 1);
    ASSERT_EQ(HandleInviteViewNotice(view), 1);
    EXPECT_EQ(Record()->InviteStatus_WebViews.GetValue(), 2);
    EXPECT_EQ(Record()->InviteStatus_VadroViews.GetValue(), 0);
    EXPECT_EQ(Record()->InviteStatus_ClientGuidCreated.GetValue(), "");
    // Views from a client are counted apart from web views. The first call records kMember as the
    // claimer; the second, from another GUID, raises the count to 2 and moves the activity date
    // but leaves the claimer.
    CountInviteClientView(kInvite, "20261201 10:00:00", kMember);
    CountInviteClientView(kInvite, "20261201 10:00:01", std::string(32, 'C'));
    EXPECT_EQ(Record()->InviteStatus_VadroViews.GetValue(), 2);
    EXPECT_EQ(Record()->InviteStatus_ClientGuidCreated.GetValue(), kMember) << "the first claimer stays";
    EXPECT_EQ(Record()->InviteStatus_ActivityDate.GetValue(), "20261201 10:00:01");
    const auto fired = m_fired.Take();
    // Only the two view notices fire; the direct client counts add nothing.
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0][0], "SCA_InviteViewNotification");
    EXPECT_EQ(fired[0][1], kInvite);
}

} // namespace invitation_notices_test
