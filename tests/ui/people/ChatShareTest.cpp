/*
 * Checks how a chat makes an album visible to its contact before sharing it, and how an album is
 * turned into an invitation. The permission tests script the answers to the prompts, call
 * EnsureContactCanSeeAlbum and then compare the prompts shown with the permits stored in the
 * database. The fixture publishes its own contact collection through the global ContactCollection
 * for the length of one test. The invitation test calls static functions and passes the picture in
 * as bytes.
 */
#include "core/live/BaseCollection.h"
#include "core/text/StringIds.h"
#include "database/tables/LiveDBObjects.h"
#include "protocol/PeerChatMessages.h"
#include "tests/ui/people/QuickShareFixture.h"
#include "ui/people/ChatShare.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// Contact 1 may see the private top already; contact 2 sees nothing.
class ChatShareTest : public QuickShareFixture {
protected:
    void SetUp() override
    {
        QuickShareFixture::SetUp();
        ContactCollection.store(m_contacts.get());
        for (const std::string& guid : {kContact1, kContact2}) {
            auto record = std::make_unique<CT_ContactBaseInfo>();
            record->UserGUID.SetValue(guid);
            ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
        }
    }
    void TearDown() override
    {
        // The global pointer is cleared while m_contacts is still alive; the member is destroyed
        // only after TearDown, and a pointer left behind would dangle into the next test.
        ContactCollection.store(nullptr);
        QuickShareFixture::TearDown();
    }

    const std::unique_ptr<CSelfManagedCollection> m_contacts {CSelfManagedCollection::Create("Contacts")};
    const std::string m_bob = kContact2; // no access to anything yet
    // Built from m_bob, so it has to be declared after it: members are initialized in the order of
    // their declaration.
    CChatShare m_share {m_bob};
};

TEST_F(ChatShareTest, ASubAlbumAsksOnceAndGrantsItsTopAlbum)
{
    m_view.Script({kPromptYes});
    EXPECT_TRUE(m_share.EnsureContactCanSeeAlbum(kSubSub));
    ASSERT_EQ(Shown(), std::vector<unsigned> {IDS_SHARE_PRIVATE_SUB_CONFIRM});
    // The yes is stored on the top album and not on the sub album that was asked about, which is
    // why the later calls for kSub and kSubSub pass without a prompt.
    EXPECT_EQ(DB_HasAlbumPermit(kPrivateTop, m_bob), 1);
    EXPECT_EQ(DB_HasAlbumPermit(kSubSub, m_bob), 0);

    EXPECT_TRUE(m_share.EnsureContactCanSeeAlbum(kSub));
    EXPECT_TRUE(m_share.EnsureContactCanSeeAlbum(kSubSub));
    EXPECT_EQ(Shown().size(), 1u) << "the contact has access now: nothing more is asked";
    EXPECT_EQ(Permits(kPrivateTop), 3);
}

TEST_F(ChatShareTest, APublicAlbumAsksAndGrantsNothing)
{
    EXPECT_TRUE(m_share.EnsureContactCanSeeAlbum(kPublicTop));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Permits(kPublicTop), 0);
}

TEST_F(ChatShareTest, DecliningOrAForeignAlbumSendsNothing)
{
    // Both calls come down to a permit on kPrivateTop. A no stores nothing, so the second call has
    // to ask again, this time with the wording for a top album.
    m_view.Script({kPromptNo, kPromptNo});
    EXPECT_FALSE(m_share.EnsureContactCanSeeAlbum(kSub));
    EXPECT_FALSE(m_share.EnsureContactCanSeeAlbum(kPrivateTop));
    EXPECT_EQ(Shown(), (std::vector<unsigned> {IDS_SHARE_PRIVATE_SUB_CONFIRM, IDS_SHARE_PRIVATE_CONFIRM}));
    EXPECT_EQ(DB_HasAlbumPermit(kPrivateTop, m_bob), 0);
    // An album the database does not know is refused before any prompt; the count of two prompts
    // at the end of the test includes this call.
    EXPECT_FALSE(m_share.EnsureContactCanSeeAlbum(std::string(32, 'E')));

    // A contact allowed already is asked nothing.
    EXPECT_TRUE(CChatShare(kContact1).EnsureContactCanSeeAlbum(kSub));
    EXPECT_EQ(Shown().size(), 2u);
}

TEST_F(ChatShareTest, ATopAlbumIsGrantedItselfOnYes)
{
    m_view.Script({kPromptYes});
    EXPECT_TRUE(m_share.EnsureContactCanSeeAlbum(kPrivateTop));
    EXPECT_EQ(Shown(), std::vector<unsigned> {IDS_SHARE_PRIVATE_CONFIRM});
    EXPECT_EQ(DB_HasAlbumPermit(kPrivateTop, m_bob), 1);
}

TEST_F(ChatShareTest, AnAlbumInvitationCarriesItsPictureAsBase64)
{
    // The explicit length takes in the literal's closing zero byte: 4 + 7 characters + 1 = 12
    // bytes. That makes four groups of three, so the expected text has 16 characters and ends in
    // "8A" for the "?" and the zero.
    const std::string head("\xff\xd8\xff\xe0 bytes?", 12);
    const std::vector<std::uint8_t> picture(head.begin(), head.end());
    ccm::SendChatInvite invite;
    ASSERT_TRUE(CChatShare::MakeAlbumInvite(kPrivateTop, picture, invite));
    EXPECT_EQ(invite.ContentType, "0009");
    EXPECT_EQ(invite.ContentName, "album B");
    EXPECT_EQ(invite.ContentGUID, kPrivateTop);
    EXPECT_EQ(invite.ContentRating, "9999");
    EXPECT_EQ(invite.ContentData, "/9j/4CBieXRlcz8A") << "standard alphabet, padding, no line breaks";
    EXPECT_FALSE(invite.ContentContainerGUID);

    ASSERT_TRUE(CChatShare::MakeAlbumInvite(kPublicTop, std::vector<std::uint8_t>(300, 0x7f), invite));
    // 300 bytes are 100 groups of three at four characters each, a text long enough for an encoder
    // that wraps its lines to show a break.
    EXPECT_EQ(invite.ContentData.size(), 400u);
    EXPECT_EQ(invite.ContentData.find_first_of("\r\n"), std::string::npos);

    EXPECT_FALSE(CChatShare::MakeAlbumInvite(kPublicTop, {}, invite)) << "no picture";
    EXPECT_FALSE(CChatShare::MakeAlbumInvite(std::string(32, 'E'), picture, invite));
    EXPECT_FALSE(CChatShare::MakeFileInvite(std::string(32, 'E'), kPublicTop, picture, invite));
}

} // namespace
