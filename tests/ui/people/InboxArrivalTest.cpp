/*
 * Passes invitations to HandlePeerInviteAction and checks what each leaves behind: the inbox row,
 * its text, the unread count, the sound and the two events. Each test starts from the complete
 * invitation that Invite() builds and changes one condition, such as an option, a block, a
 * database failure or an overlong text. The handler answers 1 even when it stores nothing, so the
 * tests judge by rows and signals rather than by its result.
 */
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/inbox/InboxFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/Tables.h"
#include "protocol/ActionBody.h"
#include "protocol/InvitationPackage.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/controls/UiEvents.h"
#include "ui/people/InboxArrival.h"
#include "ui/people/InvitationNotices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace tulk::test;

namespace inbox_arrival_test {

const std::string kSender(32, 'A');
const std::string kAlbum(32, 'C');

// Builds a new invitation with the same sender, coupon and album each time; two of them still make
// two inbox rows, so the coupon is not a unique key.
std::unique_ptr<scm::PeerInvite> Invite(const std::string& rating = "0001")
{
    auto invite = std::make_unique<scm::PeerInvite>();
    invite->InviteType = "0001";
    invite->InviteMessage = "see my pictures";
    invite->ClientCoupon = std::string(32, 'D');
    invite->WebPresenceURL = "https://example.test/album";
    invite->Sender = std::make_unique<scm::Sender>();
    invite->Sender->ClientGUID = kSender;
    invite->Sender->MachineGUID = std::string(32, 'B');
    invite->Sender->Username = "ann";
    invite->Sender->Alias = "Ann";
    invite->InviteContentContainer = std::make_unique<scm::InviteContentContainer>();
    invite->InviteContentContainer->GUID = kAlbum;
    invite->InviteContentContainer->Name = "Summer";
    invite->InviteContentContainer->Type = "0009";
    invite->InviteContentContainer->Rating = rating;
    return invite;
}

// Both subscriptions are made when the test object is constructed, before SetUp, so no firing in a
// test body is missed.
class InboxArrivalTest : public InboxFixture {
protected:
    FiredTexts m_updates {EV_INBOX_UPDATE_NOTIFICATION};
    FiredTexts m_newItems {EV_UI_NEWINBOXITEM};
};

TEST_F(InboxArrivalTest, AnInvitationIsStoredWithItsTextAndSignalledOnlyWhileTheInboxIsClosed)
{
    ASSERT_EQ(HandlePeerInviteAction(*Invite()), 1);
    const CT_InBox table;
    ASSERT_EQ(Rows(table), 1);
    CT_InBox item;
    ASSERT_TRUE(ReadRow(item, item.SenderCouponGUID, std::string(32, 'D')));
    EXPECT_EQ(item.TypeFlag.GetValue(), "0001");
    // The status a new row starts with; it counts as unread until MarkInboxItemRead.
    EXPECT_EQ(item.ReadStatus.GetValue(), "0002");
    EXPECT_EQ(item.SenderClientGUID.GetValue(), kSender);
    EXPECT_EQ(item.SenderMachineGUID.GetValue(), std::string(32, 'B'));
    EXPECT_EQ(item.SenderAlias.GetValue(), "Ann");
    EXPECT_EQ(item.SenderContentGUID.GetValue(), kAlbum);
    EXPECT_EQ(item.SenderContentName.GetValue(), "Summer");
    EXPECT_EQ(item.WebURLLink.GetValue(), "https://example.test/album");
    // This GUID is not in the invitation but made for the row, and it is what tells apart two rows
    // with the same coupon.
    EXPECT_EQ(item.UniGuid.GetValue().size(), 32u);
    char* text = nullptr;
    int length = 0;
    // The text is fetched apart from the row, into a buffer that the caller has to free.
    ASSERT_EQ(DB_GetInboxText(&item, &text, &length), 1);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), "see my pictures");
    std::free(text);

    EXPECT_EQ(m_indicator.sounds, 1);
    EXPECT_EQ(m_indicator.lastUnread, 1);
    EXPECT_EQ(m_newItems.Take().size(), 1u);
    EXPECT_TRUE(m_updates.Take().empty()) << "no inbox is open";

    // With the inbox open the same arrival takes the other path: the unread count goes from 1 to
    // 2, but the update event fires in place of the sound and the new-item event.
    SetInboxOpen(true);
    ASSERT_EQ(HandlePeerInviteAction(*Invite()), 1);
    SetInboxOpen(false);
    EXPECT_EQ(m_indicator.sounds, 1) << "an open inbox makes no sound";
    EXPECT_EQ(m_indicator.lastUnread, 2);
    EXPECT_TRUE(m_newItems.Take().empty());
    const auto updates = m_updates.Take();
    ASSERT_EQ(updates.size(), 1u);
    ASSERT_EQ(updates[0].size(), 1u);
    EXPECT_EQ(updates[0][0].size(), 32u);
    // The event carries the GUID of the row just added, not that of the first one with the same
    // coupon.
    EXPECT_NE(updates[0][0], item.UniGuid.GetValue());

    // One of two rows is marked read, so the count falls to 1, and the indicator is told without a
    // further call.
    MarkInboxItemRead(item);
    EXPECT_EQ(CountUnreadInboxItems(), 1);
    EXPECT_EQ(m_indicator.lastUnread, 1);
}

TEST_F(InboxArrivalTest, BlockedSendersAndHiddenAdultContentAddNothing)
{
    // The sender is not blocked yet, so only the rating can stop this one. The next has an
    // ordinary rating, so only the block can.
    ASSERT_EQ(HandlePeerInviteAction(*Invite("9999")), 1);
    ASSERT_EQ(DB_AddBlockedContact(kSender, "ann"), 1);
    ASSERT_EQ(HandlePeerInviteAction(*Invite()), 1);
    const CT_InBox table;
    EXPECT_EQ(Rows(table), 0);
    EXPECT_EQ(m_indicator.sounds, 0);
    EXPECT_TRUE(m_newItems.Take().empty());

    ASSERT_TRUE(DB_DeleteBlockedContact(kSender));
    Settings().SetDWORD("ShowAdultContent", 1, true);
    ASSERT_EQ(HandlePeerInviteAction(*Invite("9999")), 1);
    EXPECT_EQ(Rows(table), 1) << "adult content the user asked to see";
}

TEST_F(InboxArrivalTest, WithTheSignalOffAnInvitationIsStoredAndCountedButSilent)
{
    // The option governs the sound and the new-item event, not the row or the unread count.
    Settings().SetDWORD("InboxSignalInvite", 0, true);
    ASSERT_EQ(HandlePeerInviteAction(*Invite()), 1);
    EXPECT_EQ(CountUnreadInboxItems(), 1);
    EXPECT_EQ(m_indicator.lastUnread, 1);
    EXPECT_EQ(m_indicator.sounds, 0);
    EXPECT_TRUE(m_newItems.Take().empty());
}

TEST_F(InboxArrivalTest, AnItemWhoseTextCannotBeStoredIsNeitherKeptNorAnnounced)
{
    // The row goes in; storing its text, an update of that row, fails.
    ASSERT_TRUE(DB_Call([](CLiveDB& database) {
                    return database.NewQuery()->Execute(
                        "CREATE TRIGGER refuse BEFORE UPDATE ON InBox BEGIN SELECT RAISE(ABORT, 'full'); END");
                }).value_or(false));
    ASSERT_EQ(HandlePeerInviteAction(*Invite()), 1);
    const CT_InBox table;
    EXPECT_EQ(Rows(table), 0);
    EXPECT_EQ(m_indicator.sounds, 0);
    // -1 is the indicator's starting value: no count was shown at all.
    EXPECT_EQ(m_indicator.lastUnread, -1);
    EXPECT_TRUE(m_newItems.Take().empty());

    auto silent = Invite();
    silent->InviteMessage.clear();
    ASSERT_EQ(HandlePeerInviteAction(*silent), 1);
    EXPECT_EQ(Rows(table), 1) << "an item without text needs no update";
    EXPECT_EQ(m_indicator.sounds, 1);
}

TEST_F(InboxArrivalTest, OutsideTextIsCutToItsColumnBetweenCharacters)
{
    auto invite = Invite();
    // 39 letters and two characters of two bytes each make 41 characters in 43 bytes. The column
    // takes 40 characters, so one whole accented character stays and 41 bytes are stored; a limit
    // of 40 bytes would have split it.
    invite->Sender->Alias = std::string(39, 'x') + "\xC3\xA9\xC3\xA9";
    invite->InviteContentContainer->Name = std::string(200, 'n');
    invite->ClientCoupon = std::string(40, 'E');
    ASSERT_EQ(HandlePeerInviteAction(*invite), 1);
    CT_InBox item;
    // Looked up by sender, because the coupon is itself cut, from 40 characters to 32.
    ASSERT_TRUE(ReadRow(item, item.SenderClientGUID, kSender));
    EXPECT_EQ(item.SenderAlias.GetValue(), std::string(39, 'x') + "\xC3\xA9");
    EXPECT_EQ(item.SenderContentName.GetValue(), std::string(40, 'n'));
    EXPECT_EQ(item.SenderCouponGUID.GetValue(), std::string(32, 'E'));
}

} // namespace inbox_arrival_test
