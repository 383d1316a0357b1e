/*
 * Checks the inbox items made from comments, network messages and shared albums. Each test calls
 * the functions that add items, then reads the rows back by GUID or type and compares their
 * columns. The long text is fetched separately through Text, and the fixture's indicator counts
 * the sounds played.
 */
#include "database/inbox/InboxFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/people/PeerInboxItems.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace tulk::test;

namespace peer_inbox_items_test {

const std::string kSender(32, 'A');
const std::string kComment(32, '5');
const std::string kShare(32, '6');

class PeerInboxItemsTest : public InboxFixture {
protected:
    // The call hands over a buffer with its length, which is copied by that length and then
    // released with std::free. A result of 0 gives an empty string.
    static std::string Text(const CT_InBox& item)
    {
        char* data = nullptr;
        int length = 0;
        if (DB_GetInboxText(&item, &data, &length) == 0)
            return std::string();
        std::string text(data, static_cast<std::size_t>(length));
        std::free(data);
        return text;
    }
};

TEST_F(PeerInboxItemsTest, LongCommentsAndMessagesKeepTheirFirst4999Characters)
{
    // Alternates one-byte and two-byte UTF-8 characters, so a cut that counted bytes would give
    // another result. The 3000 characters take 1500 * 3 = 4500 bytes.
    std::string long6000;
    for (int i = 0; i < 3000; ++i)
        long6000 += i % 2 == 0 ? "a" : "\xC3\xA9";
    long6000 += std::string(3000, 'z');
    AddCommentItem(kSender, kComment, "bob", "Bob", "beach.jpg", std::string(32, 'F'), long6000);
    AddServerMessageItem(std::string(6000, 'm'), "The network", "News", "", "https://example.test/");

    CT_InBox comment;
    ASSERT_TRUE(ReadRow(comment, comment.UniGuid, kComment));
    EXPECT_EQ(comment.TypeFlag.GetValue(), "0013");
    EXPECT_EQ(comment.ServerCoupon.GetValue(), kComment);
    EXPECT_EQ(comment.SenderMachineGUID.GetValue(), kSender);
    EXPECT_EQ(comment.SenderContentName.GetValue(), "beach.jpg");
    EXPECT_EQ(comment.SenderContentType.GetValue(), "COMM");
    const std::string stored = Text(comment);
    // 4999 characters are the 3000 mixed ones and 1999 of the z's, 6499 bytes in all.
    EXPECT_EQ(stored, long6000.substr(0, 1500 * 3 + 1999));
    CT_InBox message;
    ASSERT_TRUE(ReadRow(message, message.TypeFlag, "0011"));
    EXPECT_EQ(Text(message), std::string(4999, 'm'));
    EXPECT_EQ(message.SenderClientGUID.GetValue(), kNetworkSenderGuid);
    EXPECT_EQ(message.SenderAlias.GetValue(), "The network");
    EXPECT_EQ(message.WebURLLink.GetValue(), "https://example.test/");
    // One sound for the comment and one for the message.
    EXPECT_EQ(m_indicator.sounds, 2) << "network messages always signal";
}

TEST_F(PeerInboxItemsTest, ASharedAlbumKeepsItsRatingAndMalformedKeysAreRefused)
{
    AddShareItem(kSender, kShare, "bob", "Bob", std::string(32, 'C'), "Summer", true);
    // These two keys are not GUIDs, so only the first share leaves a row.
    AddShareItem(kSender, "not a guid", "bob", "Bob", std::string(32, 'C'), "Summer", false);
    AddCommentItem(kSender, "x", "bob", "Bob", "f", std::string(32, 'F'), "hi");
    const CT_InBox table;
    EXPECT_EQ(Rows(table), 1);
    CT_InBox share;
    ASSERT_TRUE(ReadRow(share, share.UniGuid, kShare));
    EXPECT_EQ(share.TypeFlag.GetValue(), "0014");
    EXPECT_EQ(share.SenderContentRating.GetValue(), "9999");
    EXPECT_EQ(share.SenderContentType.GetValue(), "0009");
    EXPECT_EQ(share.SenderContentName.GetValue(), "Summer");
}

} // namespace peer_inbox_items_test
