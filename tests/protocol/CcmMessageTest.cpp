/*
 * Exercises the ccm message envelope, whose request and response containers keep payloads in
 * slots. An element's name selects its slot on reading, and the slot order, not the order of
 * adding, decides the order on writing. The tests pin both slot tables, handle payloads by name
 * and by type, compare refusal and relayed replies with expected text, and check what is left when
 * parts are unknown, absent or incomplete.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/CcmMessage.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Stands in for a payload with fields whose class lives elsewhere.
class Named : public SerializableXMLNode {
public:
    // The name becomes the tag in Write. It is separate from the name given to SetSlotByName, so a
    // test has to pass the same one to both.
    explicit Named(std::string name) : m_name(std::move(name)) {}
    // Nothing to read: the tests put this object into a slot by hand and only write it.
    void Read(const XmlElement&) override {}
    void Write(XmlWriter& w) const override
    {
        w.StartElement(m_name);
        w.EndElement();
    }

private:
    std::string m_name;
};

// The text of a message holding the given payload text in its request or
// response.
std::string MessageText(std::string_view container, const std::string& payload)
{
    // The payload is inserted as it is, so it can hold markup of its own, or several elements in a
    // row.
    return "<message><" + std::string(container) + ">" + payload + "</" + std::string(container) + "></message>";
}

} // namespace

TEST(CcmMessage, SlotTablesKeepTheirOwnOrders)
{
    // The two tables are not parallel, so a request's index does not lead to its reply.
    // SendChatInvite is fifth here, but its reply is third; the two album list kinds swap places;
    // and the reply side also has MessageRelayedResponse and ACK, which makes 24 slots against 22.
    const std::vector<std::string_view> requests = {
        "SendImage", "RequestImage", "ProfileChangeNotify", "SendChatMessage", "SendChatInvite",
        "NotifyPendingChatMessage", "GetFileInfo", "GetAlbumInfoList", "GetAlbumFileInfoList",
        "OnlineStatusUpdate", "AlbumUpdate", "PermissionUpdate", "InformPeerType", "GetOnlineStatus",
        "FetchPendingActions", "NotifyUserAction", "NotifyContactAction", "ClaimCoupon", "SendComment",
        "ShareNotify", "RequestMediaStream", "NotifySlotCount"};
    const std::vector<std::string_view> responses = {
        "SendImageResponse", "SendChatMessageResponse", "SendChatInviteResponse",
        "NotifyPendingChatMessageResponse", "RequestImageResponse", "ProfileChangeNotifyResponse",
        "GetFileInfoResponse", "GetAlbumFileInfoListResponse", "GetAlbumInfoListResponse",
        "OnlineStatusUpdateResponse", "AlbumUpdateResponse", "PermissionUpdateResponse", "MessageRelayedResponse",
        "InformPeerTypeResponse", "GetOnlineStatusResponse", "FetchPendingActionsResponse",
        "NotifyUserActionResponse", "NotifyContactActionResponse", "ClaimCouponResponse", "SendCommentResponse",
        "ShareNotifyResponse", "RequestMediaStreamResponse", "NotifySlotCountResponse", "ACK"};
    std::vector<std::string_view> actual;
    // Copying the names out lets one comparison catch a slot that was added, removed or moved.
    for (const PayloadSlot& slot : ccm::request::kSlots)
        actual.push_back(slot.element);
    EXPECT_EQ(actual, requests);
    actual.clear();
    for (const PayloadSlot& slot : ccm::response::kSlots)
        actual.push_back(slot.element);
    EXPECT_EQ(actual, responses);
}

// By element name only: no code names these classes, so the containers'
// payload lists alone make them readable.
TEST(CcmMessage, FieldlessPayloadsWriteEmptyTagsAndReadBack)
{
    // Lists just the kinds without fields. ACK, for one, could not be here, because an empty ACK
    // element is refused for its missing code.
    const struct {
        std::string_view container;
        std::vector<std::string_view> kinds;
    } groups[] = {
        {"request", {"SendImage", "ProfileChangeNotify", "NotifyPendingChatMessage", "AlbumUpdate", "PermissionUpdate",
                     "GetOnlineStatus", "FetchPendingActions"}},
        {"response", {"SendImageResponse", "SendChatMessageResponse", "SendChatInviteResponse",
                      "NotifyPendingChatMessageResponse", "RequestImageResponse", "ProfileChangeNotifyResponse",
                      "OnlineStatusUpdateResponse", "AlbumUpdateResponse", "PermissionUpdateResponse",
                      "MessageRelayedResponse", "FetchPendingActionsResponse", "NotifyUserActionResponse",
                      "NotifyContactActionResponse", "SendCommentResponse", "ShareNotifyResponse",
                      "RequestMediaStreamResponse", "NotifySlotCountResponse"}},
    };
    for (const auto& group : groups) {
        for (const std::string_view kind : group.kinds) {
            SCOPED_TRACE(kind);
            const std::string name(kind);
            // Text and children inside a field-less payload are ignored.
            ccm::message back;
            LoadXmlFromString(MessageText(group.container, "<" + name + ">x<Junk/></" + name + ">"), back);
            // request and response are different types, so both pointers are cast to their shared
            // base to give the conditional a single type.
            const PayloadContainer* read = group.container == "request"
                ? static_cast<const PayloadContainer*>(back.request.get())
                : static_cast<const PayloadContainer*>(back.response.get());
            ASSERT_NE(read, nullptr);
            // -1 would mean that no slot was filled, that is, that the element name was not
            // recognised.
            EXPECT_NE(read->FirstPresentSlot(), -1);
            EXPECT_EQ(SaveElement(back), MessageText(group.container, "<" + name + "/>"));
        }
    }
}

// A reply kind that no code of this program names is still read into its
// slot and written back.
TEST(CcmMessage, ReadsAPayloadKindNoCodeNames)
{
    // The ACK holds a nested error without a description, so the final comparison also shows that
    // no empty description is added.
    const std::string text = MessageText(
        "response", "<NotifySlotCountResponse/><ACK><ACKCode>1</ACKCode><Error><ErrorCode>4</ErrorCode>"
                    "<ErrorContext>slots</ErrorContext></Error></ACK>");
    ccm::message msg;
    LoadXmlFromString(text, msg);
    ASSERT_TRUE(msg.response);
    const auto& slots = ccm::response::kSlots;
    // Finds the slot by name and takes its distance from the start as the slot number, 22 in the
    // order pinned above. The test then needs no fixed index of its own.
    const auto slot = std::find_if(slots.begin(), slots.end(),
                                   [](const PayloadSlot& s) { return s.element == "NotifySlotCountResponse"; });
    ASSERT_NE(slot, slots.end());
    EXPECT_NE(msg.response->GetSlot(static_cast<std::size_t>(slot - slots.begin())), nullptr);
    EXPECT_EQ(SaveElement(msg), text);
}

TEST(CcmMessage, WritesPayloadsInSlotOrder)
{
    ccm::message msg;
    msg.request = std::make_unique<ccm::request>();
    // Added against the slot order: AlbumUpdate is the 11th request slot and GetOnlineStatus the
    // 14th, so AlbumUpdate is written first.
    msg.request->Add<ccm::GetOnlineStatus>();
    msg.request->Add<ccm::AlbumUpdate>();
    EXPECT_EQ(SaveElement(msg), "<message><request><AlbumUpdate/><GetOnlineStatus/></request></message>");

    ccm::message reply;
    reply.response = std::make_unique<ccm::response>();
    // ACK has the last response slot, so it is written after the payload that is added later.
    ccm::AddSuccessAck(*reply.response);
    reply.response->SetSlotByName("GetAlbumInfoListResponse", std::make_unique<Named>("GetAlbumInfoListResponse"));
    EXPECT_EQ(SaveElement(reply), "<message><response><GetAlbumInfoListResponse/><ACK><ACKCode>0</ACKCode></ACK>"
                                  "</response></message>");
}

TEST(CcmMessage, RefusalAndRelayedRepliesMatchGoldenBytes)
{
    ccm::message refusal;
    // The 5 ends up as the ErrorCode of a single error, while ACKCode is 1, as the read-back below
    // shows.
    refusal.response = ccm::MakeRefusal(5, std::string("Access denied"));
    // SaveElement writes no XML declaration, so the 38 characters of the one that opens the
    // fixture are cut off before comparing.
    EXPECT_EQ(SaveElement(refusal), ReadFixture("PeerRefusal.xml").substr(38));

    ccm::message back;
    LoadXmlFromString(ReadFixture("PeerRefusal.xml"), back);
    const ccm::ACK* ack = back.response->Get<ccm::ACK>();
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(ack->ACKCode, 1);
    ASSERT_EQ(ack->Errors.size(), 1u);
    EXPECT_EQ(ack->Errors[0]->ErrorCode, 5);
    EXPECT_EQ(ack->Errors[0]->ErrorContext, "");
    EXPECT_EQ(ack->Errors[0]->ErrorDescription, std::optional<std::string>("Access denied"));

    ccm::message noReason;
    // Without a reason the description element is left out, but the required ErrorContext is still
    // written, with empty text.
    noReason.response = ccm::MakeRefusal(9, std::nullopt);
    EXPECT_EQ(SaveElement(noReason), "<message><response><ACK><ACKCode>1</ACKCode><Error><ErrorCode>9</ErrorCode>"
                                     "<ErrorContext></ErrorContext></Error></ACK></response></message>");

    ccm::message relayed;
    // A relayed reply is a marker payload together with a success ACK, whose code is 0.
    relayed.response = ccm::MakeRelayedResponse();
    EXPECT_EQ(SaveElement(relayed), "<message><response><MessageRelayedResponse/><ACK><ACKCode>0</ACKCode></ACK>"
                                    "</response></message>");
}

TEST(CcmMessage, UnknownOrMissingPartsReadAsEmpty)
{
    ccm::message msg;
    LoadXmlFromString("<message><request><NoSuchKind/></request><response><ACK><ACKCode>0</ACKCode></ACK>"
                      "</response></message>",
                      msg);
    // The request object is created because its element is there, even though its one child is
    // unknown and fills no slot.
    ASSERT_TRUE(msg.request);
    EXPECT_EQ(msg.request->FirstPresentSlot(), -1);
    ASSERT_NE(msg.response->Get<ccm::ACK>(), nullptr);
    EXPECT_TRUE(msg.response->Get<ccm::ACK>()->Errors.empty());
    EXPECT_EQ(msg.response->Get<ccm::MessageRelayedResponse>(), nullptr);

    ccm::message none;
    LoadXmlFromString("<message/>", none);
    EXPECT_FALSE(none.request);
    EXPECT_FALSE(none.response);

    ccm::message broken;
    // A missing required element is an error, unlike an unknown one: an ACK without ACKCode throws
    // and does not read as 0.
    EXPECT_THROW(LoadXmlFromString("<message><response><ACK/></response></message>", broken), XMLBindingException);
}

TEST(RequiredFields, PeerReplyAckItemsAreNamedWhenMissing)
{
    // The names come from two levels, ACKCode from the ACK and the rest from its nested Error.
    // ErrorDescription is optional and so not listed.
    ExpectRequiredItemsNamed({
        {"ACK", ReadAs<ccm::ACK>, "<ACK><ACKCode/><Error><ErrorCode/><ErrorContext/></Error></ACK>",
         {"ACKCode", "ErrorCode", "ErrorContext"}},
    });
}
