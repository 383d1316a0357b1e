/*
 * Tests the csm message envelope and the number derived from the request it carries. Payloads are
 * put into slots by type or by name, saved and compared with stored XML, then read back.
 * GetServerMessageID looks for the first filled request slot and maps it to a number, so the slot
 * table decides both the writing order and the ID. The remaining tests cover envelopes with no
 * payload, repeated and unknown elements, and missing required ones.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/CsmMessage.h"
#include "tests/protocol/Fixture.h"
#include "tests/protocol/ServerMessageFixture.h"

#include <gtest/gtest.h>

namespace {

// A stand-in payload for slots whose classes live elsewhere.
class Stub : public BoundDocument<Stub> {
public:
    // SetSlotByName accepts this payload for any request slot in the tests below, although its own
    // element name differs from the slot's.
    static constexpr std::string_view kElement = "Stub";
};

} // namespace

TEST(CsmMessage, SignOutRequestMatchesGoldenBytes)
{
    csm::message msg;
    msg.request = std::make_unique<csm::request>();
    msg.request->Add<csm::ClientLogoff>();
    // SaveDocument includes the XML declaration, so the whole fixture can be compared.
    EXPECT_EQ(SaveDocument(msg), ReadFixture("ClientLogoff.xml"));

    csm::message back;
    LoadXmlFromString(ReadFixture("ClientLogoff.xml"), back);
    ASSERT_TRUE(back.request);
    EXPECT_NE(back.request->Get<csm::ClientLogoff>(), nullptr);
    EXPECT_FALSE(back.response);
    int id = 0;
    EXPECT_TRUE(GetServerMessageID(back, id));
    EXPECT_EQ(id, 3);
}

TEST(CsmMessage, ErrorResponseMatchesGoldenBytesAndReadsBack)
{
    csm::message msg;
    msg.response = std::make_unique<csm::response>();
    // Stored in reverse; writing follows slot order.
    csm::ACK& ack = msg.response->Add<csm::ACK>();
    msg.response->Add<csm::GeneralErrorResponse>();
    ack.ACKCode = 1;
    csm::Error& first = ack.AddError();
    first.ErrorCode = 102;
    first.ErrorContext = "ClientLogin";
    first.ErrorDescription = "Wrong user name & password";
    // The second error sets its code alone, to cover an error with a blank context and no
    // description.
    ack.AddError().ErrorCode = 7;
    EXPECT_EQ(SaveDocument(msg), ReadFixture("GeneralErrorResponse.xml"));

    csm::message back;
    LoadXmlFromString(ReadFixture("GeneralErrorResponse.xml"), back);
    ASSERT_TRUE(back.response);
    EXPECT_FALSE(back.request);
    EXPECT_NE(back.response->Get<csm::GeneralErrorResponse>(), nullptr);
    const csm::ACK* read = back.response->Get<csm::ACK>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ACKCode, 1);
    ASSERT_EQ(read->Errors.size(), 2u);
    EXPECT_EQ(read->Errors[0]->ErrorCode, 102);
    EXPECT_EQ(read->Errors[0]->ErrorContext, "ClientLogin");
    EXPECT_EQ(read->Errors[0]->ErrorDescription, std::optional<std::string>("Wrong user name & password"));
    EXPECT_EQ(read->Errors[1]->ErrorCode, 7);
    EXPECT_FALSE(read->Errors[1]->ErrorDescription);
    // Saving what was read has to give the same bytes again, so reading may not lose or reorder
    // anything.
    EXPECT_EQ(SaveDocument(back), ReadFixture("GeneralErrorResponse.xml"));
}

TEST(CsmMessage, MessageIdFollowsSlotOrder)
{
    // The pairs stand in slot order, while the numbers have gaps, such as 6 and 10, and do not
    // always rise: GetPeerProfile with 26 comes before SetProfile with 25, and 28 before 27. An ID
    // therefore cannot be computed from the slot index.
    const std::pair<const char*, int> expected[] = {
        {"CreateAccount", 1}, {"ClientLogin", 2}, {"ClientLogoff", 3}, {"GetPendingActions", 4},
        {"GetPrePopulatedRoster", 5}, {"FindPeer", 7}, {"ClientRelay", 8}, {"GetPeerNetworkIdentity", 9},
        {"UpdateNetworkIdentity", 11}, {"GetServerStats", 13}, {"PurgeActions", 14},
        {"PublicShareFileNotify", 15}, {"PublicSearch", 16}, {"ClaimCoupon", 19}, {"GetUploadCapacity", 20},
        {"UploadInquiryRequest", 21}, {"InviteUpload", 22}, {"UploadSessionStart", 23},
        {"UploadSessionEnd", 24}, {"GetPeerProfile", 26}, {"SetProfile", 25}, {"GetPeerAvatarList", 28},
        {"SetAvatar", 27}, {"ValidateAccount", 29}, {"GetAdPackage", 30},
    };
    // The sizes have to agree before the loop uses the same index for both tables.
    ASSERT_EQ(std::size(expected), csm::request::kSlots.size());
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(csm::request::kSlots[i].element, expected[i].first);
        csm::message msg;
        msg.request = std::make_unique<csm::request>();
        ASSERT_TRUE(msg.request->SetSlotByName(expected[i].first, std::make_unique<Stub>()));
        // -1 is not a listed number, so an ID left unset cannot pass for a right one.
        int id = -1;
        EXPECT_TRUE(GetServerMessageID(msg, id));
        EXPECT_EQ(id, expected[i].second) << expected[i].first;
    }

    // Both profile kinds present: the slot order decides, not the number.
    csm::message both;
    both.request = std::make_unique<csm::request>();
    // SetProfile is added first and has the lower number, 25, yet GetPeerProfile holds the earlier
    // slot, so the answer is 26.
    both.request->SetSlotByName("SetProfile", std::make_unique<Stub>());
    both.request->SetSlotByName("GetPeerProfile", std::make_unique<Stub>());
    int id = 0;
    EXPECT_TRUE(GetServerMessageID(both, id));
    EXPECT_EQ(id, 26);
    // A name that is not in the slot table is refused with false.
    EXPECT_FALSE(both.request->SetSlotByName("NoSuchRequest", std::make_unique<Stub>()));
}

TEST(CsmMessage, NoPayloadGivesNoMessageId)
{
    csm::message msg;
    // 42 is a marker: a failed lookup has to leave the caller's variable as it was, both without a
    // request and with an empty one.
    int id = 42;
    EXPECT_FALSE(GetServerMessageID(msg, id));
    msg.request = std::make_unique<csm::request>();
    EXPECT_FALSE(GetServerMessageID(msg, id));
    EXPECT_EQ(id, 42);
    msg.response = std::make_unique<csm::response>();
    // A response does not supply an ID, even with a payload in it.
    msg.response->Add<csm::ACK>();
    EXPECT_FALSE(GetServerMessageID(msg, id));
}

TEST(CsmMessage, ReadingKeepsFirstAndIgnoresTheUnknown)
{
    csm::message msg;
    // The first response element is the one kept. The second is ignored as a whole, so its
    // GeneralErrorResponse does not appear, while the unknown Mystery inside the first does no
    // harm to the ACK after it.
    LoadXmlFromString("<message><response><Mystery/><ACK><ACKCode>0</ACKCode></ACK></response>"
                      "<response><GeneralErrorResponse/></response><other/></message>",
                      msg);
    ASSERT_TRUE(msg.response);
    EXPECT_EQ(msg.response->Get<csm::GeneralErrorResponse>(), nullptr);
    ASSERT_NE(msg.response->Get<csm::ACK>(), nullptr);
    EXPECT_TRUE(msg.response->Get<csm::ACK>()->Errors.empty());

    csm::message empty;
    LoadXmlFromString("<message><unknown/></message>", empty);
    EXPECT_FALSE(empty.request);
    EXPECT_FALSE(empty.response);
    EXPECT_EQ(SaveDocument(empty), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><message/>");

    // The Error is empty as well, but the ACK's own missing ACKCode is what gets reported.
    ExpectMissingNode(ReadAs<csm::message>, "<message><response><ACK><Error/></ACK></response></message>", "ACKCode");
}

TEST(ServerMessages, EnvelopeKindsNameTheirMissingRequiredElements)
{
    // The added error makes the nested ErrorCode and ErrorContext reachable. Its description is
    // set too but not listed, because it may be absent.
    ExpectRequiredElementsNamed({
        {"GeneralErrorResponse/ACK", [] { return Make<csm::ACK>([](auto& p) {
             p.ACKCode = 1;
             p.AddError().ErrorDescription = "d";
         }); }, {"ACKCode", "ErrorCode", "ErrorContext"}},
    });
}
