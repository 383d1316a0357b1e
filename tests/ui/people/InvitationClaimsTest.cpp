/*
 * Tests both ends of an invitation. On the inviter's side HandleClaimCoupon counts an acceptance
 * and grants an album or adds a contact; on the invited side AcceptInvitation and
 * ClaimServerCoupon keep server coupons until the server answers. The fixture stores an album
 * tree, and AddBatch adds the one invitation that the claim tests use. Pending coupons live in a
 * single text setting that several threads change, and one test strains exactly that.
 */
#include "database/albums/AlbumTree.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "netcore/requests/PendingServerCoupons.h"
#include "protocol/CsmMessage.h"
#include "protocol/UploadCapacityMessages.h"
#include "tests/ui/people/InboxFixture.h"
#include "tests/support/NullNetCore.h"
#include "ui/controls/UiEvents.h"
#include "ui/people/InvitationClaims.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kBatch(32, '1');
const std::string kInvite(32, '2');
const std::string kTop(32, 'C');
const std::string kSub(32, 'D');
const std::string kClaimer(32, 'B');
const std::string kSecond(32, 'E');

// A private top-level album with a sub-album, and a batch inviting to the sub-album.
class InvitationClaimsTest : public InboxFixture {
protected:
    void SetUp() override
    {
        InboxFixture::SetUp();
        // The shared test application does not register this setting, so it is added here, once
        // the base SetUp has run.
        Settings().RegisterString("PendingServerCoupons", "Application", "", false);
        AddTopLevelAlbum(kTop, "Summer", "0003");
        CT_AlbumInfo sub;
        sub.AlbumGUID.SetValue(kSub);
        sub.AlbumTypeFlag.SetValue("0003");
        ASSERT_EQ(DB_AddRecord(&sub), 1);
        ASSERT_EQ(DB_SetAlbumParent(kTop, kSub), 1);
    }
    void AddBatch(const std::string& inviteType, const std::string& status)
    {
        CT_InviteBatch batch;
        batch.BatchGUID.SetValue(kBatch);
        batch.InviteType.SetValue(inviteType);
        batch.BatchStatus.SetValue(status);
        // The batch names the sub-album, so a permit on kTop shows that the claim climbed to the
        // top of the tree.
        batch.AlbumGUID.SetValue(kSub);
        ASSERT_EQ(DB_AddRecord(&batch), 1);
        CT_InviteRecord record;
        record.BatchGUID.SetValue(kBatch);
        record.InviteGUID.SetValue(kInvite);
        record.Type.SetValue("0002");
        ASSERT_EQ(DB_AddRecord(&record), 1);
    }
    // Reads the row again on each call, so a check after a claim sees the stored counters and not
    // an old copy.
    static std::unique_ptr<CT_InviteRecord> Record()
    {
        auto record = std::make_unique<CT_InviteRecord>();
        EXPECT_TRUE(ReadRow(*record, record->InviteGUID, kInvite));
        return record;
    }
    static bool IsContact(const std::string& guid)
    {
        CT_ContactBaseInfo contact;
        return ReadRow(contact, contact.UserGUID, guid);
    }

    FiredTexts m_fired {EV_INVITE_UPDATE_NOTIFICATION};
};

TEST_F(InvitationClaimsTest, TheFirstPrivateAcceptanceGrantsTheTopLevelAlbumLaterOnesAddAContact)
{
    AddBatch("0001", "0002");
    // The last argument picks the counter: "0002" raises InviteStatus_VadroViews, and "0001" in
    // the second claim raises InviteStatus_WebViews.
    HandleClaimCoupon(kClaimer, kInvite, "bob", "Bob", "0002");
    EXPECT_EQ(DB_HasAlbumPermit(kTop, kClaimer), 1);
    EXPECT_EQ(DB_HasAlbumPermit(kSub, kClaimer), 0);
    EXPECT_FALSE(IsContact(kClaimer)) << "the grant is all the first acceptance gives";
    EXPECT_EQ(Record()->InviteStatus_VadroViews.GetValue(), 1);
    EXPECT_EQ(Record()->InviteStatus_ClientGuidCreated.GetValue(), kClaimer);

    // The invitation already has its first claimer, so this one becomes a contact without a
    // permit, and the stored claimer GUID is not overwritten.
    HandleClaimCoupon(kSecond, kInvite, "eve", "Eve", "0001");
    EXPECT_EQ(DB_HasAlbumPermit(kTop, kSecond), 0);
    EXPECT_TRUE(IsContact(kSecond));
    EXPECT_EQ(Record()->InviteStatus_WebViews.GetValue(), 1);
    EXPECT_EQ(Record()->InviteStatus_ClientGuidCreated.GetValue(), kClaimer);

    const auto fired = m_fired.Take();
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0][0], "SCA_InviteViewNotification");
    EXPECT_EQ(fired[0][1], kInvite);
}

TEST_F(InvitationClaimsTest, AClosedBatchOrABlockedClaimerGrantsNothing)
{
    // Only the batch status differs from the test above: the claim is counted, but no permit
    // follows.
    AddBatch("0001", "1004");
    HandleClaimCoupon(kClaimer, kInvite, "bob", "Bob", "0002");
    EXPECT_EQ(DB_HasAlbumPermit(kTop, kClaimer), 0);
    EXPECT_EQ(Record()->InviteStatus_VadroViews.GetValue(), 1) << "the acceptance still counts";

    ASSERT_EQ(DB_AddBlockedContact(kSecond, "eve"), 1);
    HandleClaimCoupon(kSecond, kInvite, "eve", "Eve", "0002");
    // Still 1, from the first claimer: a blocked claimer is turned away before anything is
    // counted.
    EXPECT_EQ(Record()->InviteStatus_VadroViews.GetValue(), 1);
    EXPECT_FALSE(IsContact(kSecond));
    HandleClaimCoupon(kClaimer, std::string(32, '7'), "bob", "Bob", "0002");
    EXPECT_EQ(m_fired.Take().size(), 1u) << "an unknown coupon or a blocked claimer fires nothing";
}

TEST_F(InvitationClaimsTest, PendingCouponsRefuseSeparatorsAndWaitForTheServersAnswer)
{
    ClaimServerCoupon("AAA"); // signed out: it waits
    // The list is stored as one text with semicolons between coupons, so this one would read back
    // as two.
    EXPECT_FALSE(AddPendingServerCoupon("BBB;CCC"));
    EXPECT_FALSE(AddPendingServerCoupon("DD\nD"));
    EXPECT_FALSE(AddPendingServerCoupon(""));
    EXPECT_TRUE(AddPendingServerCoupon("EEE"));
    EXPECT_EQ(GetPendingServerCoupons(), (std::vector<std::string>{"AAA", "EEE"}));
    // No separator ends this text, so adding has to put one in; otherwise EEE and FFF would run
    // together into one coupon.
    Settings().SetString("PendingServerCoupons", "AAA;EEE", true); // as the reply handler leaves it
    EXPECT_TRUE(AddPendingServerCoupon("FFF"));
    EXPECT_EQ(GetPendingServerCoupons(), (std::vector<std::string>{"AAA", "EEE", "FFF"}));
}

// Invitations are accepted (on the UI thread, and by whichever thread runs
// an acceptance) while the server's answers to earlier claims take their
// coupons off on the reply thread: no coupon added meanwhile is lost, and
// every answered one goes.
TEST_F(InvitationClaimsTest, CouponsAddedWhileAnswersArriveAreKept)
{
    constexpr int kAnswered = 100;
    constexpr int kAdders = 4;
    constexpr int kEach = 40;
    std::string answered;
    for (int i = 0; i < kAnswered; ++i)
        answered += "OLD" + std::to_string(i) + ";";
    Settings().SetString("PendingServerCoupons", answered, true);
    CServerResponseHandler handler{NoPeerRequests()};
    ASSERT_EQ(handler.Start(nullptr), 1);
    // Counts the adders still at work, so the reply thread knows how long to go on.
    std::atomic<int> adding{kAdders};
    // Answers keep arriving (again, for coupons already gone) while coupons are added.
    std::thread replies([&handler, &adding] {
        // One response serves for every answer: it names no coupon, so the handler has to take the
        // coupon from the request that was sent.
        csm::message reply;
        reply.response = std::make_unique<csm::response>();
        reply.response->Add<csm::ClaimCouponResponse>();
        // At least 100 rounds answer each old coupon once. Further rounds start over at OLD0, so
        // removals overlap with the adding for as long as it lasts.
        for (int i = 0; i < kAnswered || adding.load() > 0; ++i) {
            csm::request sent;
            sent.Add<csm::ClaimCoupon>().Coupon = "OLD" + std::to_string(i % kAnswered);
            handler.HandleResponse(&sent, reply.response.get(), 0);
        }
    });
    std::vector<std::thread> adders;
    std::vector<std::string> added;
    for (int a = 0; a < kAdders; ++a) {
        // Only this thread touches the expected list, and the names are unique: 4 adders with 40
        // coupons each give 160, from NEW0-0 to NEW3-39.
        for (int i = 0; i < kEach; ++i)
            added.push_back("NEW" + std::to_string(a) + "-" + std::to_string(i));
        adders.emplace_back([a, &adding] {
            for (int i = 0; i < kEach; ++i)
                ClaimServerCoupon("NEW" + std::to_string(a) + "-" + std::to_string(i)); // signed out: it waits
            // Comes after the adder's last coupon, so the replies cannot stop while one is still
            // being added.
            --adding;
        });
    }
    // The adders are joined first, because the reply thread ends only once their count is zero;
    // the handler is stopped when no thread uses it any more.
    for (std::thread& adder : adders)
        adder.join();
    replies.join();
    handler.Stop();
    std::vector<std::string> pending = GetPendingServerCoupons();
    // The threads mix their coupons in no fixed order, so both lists are sorted. Equality then
    // rules out a lost coupon, a doubled one and an old one left over.
    std::sort(pending.begin(), pending.end());
    std::sort(added.begin(), added.end());
    EXPECT_EQ(pending, added);
}

TEST_F(InvitationClaimsTest, AcceptingSignedOutMakesTheInviterAContactAndKeepsTheServerCoupon)
{
    // The item is filled in memory and not stored in the inbox; accepting works from its fields
    // alone.
    CT_InBox item;
    item.SenderClientGUID.SetValue(kClaimer);
    item.SenderUserName.SetValue("bob");
    item.SenderAlias.SetValue("Bob");
    item.SenderCouponGUID.SetValue(kInvite);
    item.ServerCoupon.SetValue(std::string(32, '9'));
    // False speaks only of telling the inviter: the contact and the kept coupon are in place all
    // the same.
    EXPECT_FALSE(AcceptInvitation(item)) << "signed out, the inviter cannot be told";
    EXPECT_TRUE(IsContact(kClaimer));
    EXPECT_EQ(GetPendingServerCoupons(), (std::vector<std::string>{std::string(32, '9')}));

    // The coupon from the first acceptance is still waiting, so the list stays at one entry
    // instead of gaining an empty one.
    item.ServerCoupon.SetValue("");
    (void)AcceptInvitation(item);
    EXPECT_EQ(GetPendingServerCoupons().size(), 1u) << "an invitation without a server coupon adds none";
}

} // namespace
