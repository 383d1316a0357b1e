/*
 * Feeds hand-built action notices to HandleUserActionNotice and HandleContactActionNotice and
 * checks what they leave in the activity and inbox tables. SetUp stores a private album, an adult
 * album with a sub-album, and one file, so a notice can name content the database knows or content
 * it does not. Each test then reads rows back and drains the recorders of fired UI events. Row
 * counts build up within a test, so the order of the notices matters there.
 */
#include "database/albums/AlbumTree.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/Tables.h"
#include "protocol/PeerChatMessages.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/controls/UiEvents.h"
#include "ui/people/InvitationNotices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace tulk::test;

namespace received_actions_test {

// Content and client GUIDs are 32 characters; repeating a single, different character in each
// makes a mix-up easy to spot in a failure message.
const std::string kSender(32, 'A');
const std::string kFile(32, 'F');
const std::string kAlbum(32, 'C');
const std::string kUnknown(32, '9');
const std::string kAdultTop(32, 'D');
const std::string kAdultSub(32, 'E');
// Larger than 4,294,967,295, the most 32 unsigned bits can hold; a size cut to 32 bits would come
// back as 705,032,704.
constexpr std::int64_t kBigSize = 5'000'000'000;

// Fills only what the notice itself carries. It has no content name, so a name such as "Summer" in
// a resulting row must have been looked up in the database.
ccm::UserAction Action(const std::string& type, const std::string& code, const std::string& content)
{
    ccm::UserAction action;
    action.ContentType = type;
    action.ActionCode = code;
    action.ContentGUID = content;
    action.UserName = "bob";
    action.Alias = "Bob";
    return action;
}

// The user's own private album and a large file, and what contacts report.
class ReceivedActionsTest : public InboxFixture {
protected:
    void SetUp() override
    {
        InboxFixture::SetUp();
        AddTopLevelAlbum(kAlbum, "Summer", "0003");
        CT_AlbumInfo top;
        top.AlbumGUID.SetValue(kAdultTop);
        top.AlbumName.SetValue("Night");
        top.AlbumTypeFlag.SetValue("0002");
        // Only the parent is rated 9999. The sub-album below has 0001, so a WasAdult of 1 for it
        // can come only from the top-level album.
        top.AlbumRatingFlag.SetValue("9999");
        ASSERT_EQ(DB_AddRecord(&top), 1);
        ASSERT_EQ(DB_SetAlbumParent(std::string(32, '0'), kAdultTop), 1);
        CT_AlbumInfo sub;
        sub.AlbumGUID.SetValue(kAdultSub);
        sub.AlbumName.SetValue("Late");
        sub.AlbumTypeFlag.SetValue("0002");
        sub.AlbumRatingFlag.SetValue("0001");
        ASSERT_EQ(DB_AddRecord(&sub), 1);
        ASSERT_EQ(DB_SetAlbumParent(kAdultTop, kAdultSub), 1);
        CT_FileInfo file;
        file.FileGUID.SetValue(kFile);
        file.Name.SetValue("beach.jpg");
        file.Size.SetValue(kBigSize);
        file.ResX.SetValue(4000);
        file.ContentTypeFlag.SetValue("0001");
        AddLocalFile(file);
    }

    FiredTexts m_images {EV_IMAGE_UPDATE_NOTIFICATION};
    FiredTexts m_albums {EV_ALBUM_UPDATE_NOTIFICATION};
    FiredTexts m_newItems {EV_UI_NEWINBOXITEM};
};

TEST_F(ReceivedActionsTest, ViewsAndDownloadsOfOwnContentBecomeActivityRows)
{
    ASSERT_EQ(HandleUserActionNotice(kSender, Action("0001", "0002", kFile)), 1);
    // The album notice carries code 0002 on purpose: the row read below must hold 0001, while the
    // file's row keeps the 0002 it was sent with.
    ASSERT_EQ(HandleUserActionNotice(kSender, Action("0009", "0002", kAlbum)), 1);
    const CT_Activity table;
    ASSERT_EQ(Rows(table), 2);

    CT_Activity file;
    ASSERT_TRUE(ReadRow(file, file.ContentGuid, kFile));
    EXPECT_EQ(file.Type.GetValue(), "0001");
    EXPECT_EQ(file.Action.GetValue(), "0002");
    EXPECT_EQ(file.ClientGuid.GetValue(), kSender);
    EXPECT_EQ(file.ClientAlias.GetValue(), "Bob");
    EXPECT_EQ(file.ContentName.GetValue(), "beach.jpg");
    EXPECT_EQ(file.FileSize.GetValue(), kBigSize) << "sizes past 4 GiB survive";
    EXPECT_EQ(file.ResX.GetValue(), 4000);

    CT_Activity album;
    ASSERT_TRUE(ReadRow(album, album.ContentGuid, kAlbum));
    EXPECT_EQ(album.Type.GetValue(), "0009");
    EXPECT_EQ(album.Action.GetValue(), "0001") << "album notices are recorded as views";
    EXPECT_EQ(album.ContentName.GetValue(), "Summer");
    EXPECT_EQ(album.WasPrivate.GetValue(), 1);

    // Summer gives the pair private 1, adult 0; the sub-album noticed next must give the reverse,
    // so neither flag can be a constant or a copy of the other.
    EXPECT_EQ(album.WasAdult.GetValue(), 0);
    ASSERT_EQ(HandleUserActionNotice(kSender, Action("0009", "0001", kAdultSub)), 1);
    CT_Activity adult;
    ASSERT_TRUE(ReadRow(adult, adult.ContentGuid, kAdultSub));
    EXPECT_EQ(adult.WasAdult.GetValue(), 1) << "the top-level album's rating counts";
    EXPECT_EQ(adult.WasPrivate.GetValue(), 0);

    // One file notice makes exactly one image event, carrying the file and then the sender; the
    // two album notices, for Summer and for the sub-album, make the two album events.
    EXPECT_EQ(m_images.Take(), (std::vector<std::vector<std::string>>{{"IMAGE_Notification", kFile, kSender}}));
    EXPECT_EQ(m_albums.Take().size(), 2u);
}

TEST_F(ReceivedActionsTest, UnknownContentAndOtherCodesWriteNothingButKnownKindsStillFire)
{
    // Each of these notices misses for a different reason: unknown content, a content type of
    // 0005, and an action code of 0009 on a file that does exist. All of them still return 1, so
    // the result does not tell whether a row was written and the tables have to be counted.
    ASSERT_EQ(HandleUserActionNotice(kSender, Action("0001", "0001", kUnknown)), 1);
    ASSERT_EQ(HandleUserActionNotice(kSender, Action("0005", "0001", kFile)), 1);
    ASSERT_EQ(HandleUserActionNotice(kSender, Action("0001", "0009", kFile)), 1);
    const CT_Activity activity;
    EXPECT_EQ(Rows(activity), 0);
    const CT_InBox inbox;
    EXPECT_EQ(Rows(inbox), 0);
    EXPECT_EQ(m_images.Take().size(), 1u) << "the unknown file's view still tells the windows";
}

TEST_F(ReceivedActionsTest, AlbumAndContactNoticesBecomeInboxItemsUnlessTheSenderIsBlocked)
{
    // Switched on so that new album items fire the inbox event; the contact item is left at its
    // default, which is why three rows make only two events below.
    Settings().SetDWORD("InboxSignalAlbum", 1, true);
    // Code 0003 becomes an item of type 1505 and code 0004 one of type 1506. The first names an
    // unknown album to show that, unlike an activity row, an inbox item is stored without a known
    // name.
    ASSERT_EQ(HandleUserActionNotice(kSender, Action("0009", "0003", kUnknown)), 1);
    ASSERT_EQ(HandleUserActionNotice(kSender, Action("0009", "0004", kAlbum)), 1);
    ccm::ContactAction added;
    added.ActionType = "0001";
    added.UserName = "bob";
    added.Alias = "Bob";
    ASSERT_EQ(HandleContactActionNotice(kSender, added), 1);
    // Differs from the accepted notice in its action type alone. Four notices have been sent by
    // now and three rows are expected, so this one must add nothing.
    ccm::ContactAction other = added;
    other.ActionType = "0002";
    ASSERT_EQ(HandleContactActionNotice(kSender, other), 1);

    const CT_InBox table;
    ASSERT_EQ(Rows(table), 3);
    CT_InBox fresh;
    ASSERT_TRUE(ReadRow(fresh, fresh.TypeFlag, "1505"));
    EXPECT_EQ(fresh.SenderContentGUID.GetValue(), kUnknown);
    EXPECT_EQ(fresh.SenderContentName.GetValue(), "") << "an album this user does not know";
    EXPECT_EQ(fresh.SenderContentType.GetValue(), "ALBU");
    EXPECT_EQ(fresh.SenderContentRating.GetValue(), "0000");
    CT_InBox changed;
    ASSERT_TRUE(ReadRow(changed, changed.TypeFlag, "1506"));
    EXPECT_EQ(changed.SenderContentName.GetValue(), "Summer");
    CT_InBox contact;
    ASSERT_TRUE(ReadRow(contact, contact.TypeFlag, "1501"));
    EXPECT_EQ(contact.SenderContentType.GetValue(), "CONT");
    EXPECT_EQ(contact.SenderAlias.GetValue(), "Bob");
    EXPECT_EQ(contact.SenderContentGUID.GetValue(), "");
    EXPECT_EQ(m_newItems.Take().size(), 2u) << "contact requests are silent by default";

    // Blocking comes last so that the same sender shows both outcomes: the three earlier items
    // stay, and two more notices of kinds that were stored before still return 1 but add no row.
    ASSERT_EQ(DB_AddBlockedContact(kSender, "bob"), 1);
    ASSERT_EQ(HandleUserActionNotice(kSender, Action("0009", "0003", kAlbum)), 1);
    ASSERT_EQ(HandleContactActionNotice(kSender, added), 1);
    EXPECT_EQ(Rows(table), 3);
}

} // namespace received_actions_test
