#include "core/XmlDocument.h"
#include "protocol/CcmMessage.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>

namespace {

// Stands in for a payload with fields whose class lives elsewhere.
class Named : public SerializableXMLNode {
public:
    explicit Named(std::string name) : m_name(std::move(name)) {}
    void Read(const XmlElement&) override {}
    void Write(XmlWriter& w) const override
    {
        w.StartElement(m_name);
        w.EndElement();
    }

private:
    std::string m_name;
};

template <class T>
void ExpectRoundTrip()
{
    using Container = typename T::Container;
    ccm::message msg;
    std::unique_ptr<Container> part = std::make_unique<Container>();
    part->template Add<T>();
    const std::string inner = "<" + std::string(T::kElement) + "/>";
    std::string expected;
    if constexpr (std::is_same_v<Container, ccm::request>) {
        msg.request = std::move(part);
        expected = "<message><request>" + inner + "</request></message>";
    } else {
        msg.response = std::move(part);
        expected = "<message><response>" + inner + "</response></message>";
    }
    EXPECT_EQ(SaveElement(msg), expected);

    // Text and children inside a field-less payload are ignored.
    std::string noisy = expected;
    noisy.replace(noisy.find(inner), inner.size(),
                  "<" + std::string(T::kElement) + ">x<Junk/></" + std::string(T::kElement) + ">");
    ccm::message back;
    LoadXmlFromString(noisy, back);
    const Container* read = nullptr;
    if constexpr (std::is_same_v<Container, ccm::request>)
        read = back.request.get();
    else
        read = back.response.get();
    ASSERT_NE(read, nullptr) << T::kElement;
    EXPECT_NE(read->template Get<T>(), nullptr) << T::kElement;
    EXPECT_EQ(SaveElement(back), expected);
}

template <class... T>
void ExpectRoundTrips()
{
    (ExpectRoundTrip<T>(), ...);
}

} // namespace

TEST(CcmMessage, SlotTablesKeepTheirOwnOrders)
{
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
    for (const PayloadSlot& slot : ccm::request::kSlots)
        actual.push_back(slot.element);
    EXPECT_EQ(actual, requests);
    actual.clear();
    for (const PayloadSlot& slot : ccm::response::kSlots)
        actual.push_back(slot.element);
    EXPECT_EQ(actual, responses);
}

TEST(CcmMessage, FieldlessPayloadsWriteEmptyTagsAndReadBack)
{
    ExpectRoundTrips<ccm::SendImage, ccm::ProfileChangeNotify, ccm::NotifyPendingChatMessage, ccm::AlbumUpdate,
                     ccm::PermissionUpdate, ccm::GetOnlineStatus, ccm::FetchPendingActions>();
    ExpectRoundTrips<ccm::SendImageResponse, ccm::SendChatMessageResponse, ccm::SendChatInviteResponse,
                     ccm::NotifyPendingChatMessageResponse, ccm::RequestImageResponse,
                     ccm::ProfileChangeNotifyResponse, ccm::OnlineStatusUpdateResponse, ccm::AlbumUpdateResponse,
                     ccm::PermissionUpdateResponse, ccm::MessageRelayedResponse, ccm::FetchPendingActionsResponse,
                     ccm::NotifyUserActionResponse, ccm::NotifyContactActionResponse, ccm::SendCommentResponse,
                     ccm::ShareNotifyResponse, ccm::RequestMediaStreamResponse, ccm::NotifySlotCountResponse>();
}

TEST(CcmMessage, WritesPayloadsInSlotOrder)
{
    ccm::message msg;
    msg.request = std::make_unique<ccm::request>();
    msg.request->Add<ccm::GetOnlineStatus>();
    msg.request->Add<ccm::AlbumUpdate>();
    EXPECT_EQ(SaveElement(msg), "<message><request><AlbumUpdate/><GetOnlineStatus/></request></message>");

    ccm::message reply;
    reply.response = std::make_unique<ccm::response>();
    ccm::AddSuccessAck(*reply.response);
    reply.response->SetSlotByName("GetAlbumInfoListResponse", std::make_unique<Named>("GetAlbumInfoListResponse"));
    EXPECT_EQ(SaveElement(reply), "<message><response><GetAlbumInfoListResponse/><ACK><ACKCode>0</ACKCode></ACK>"
                                  "</response></message>");
}

TEST(CcmMessage, RefusalAndRelayedRepliesMatchGoldenBytes)
{
    ccm::message refusal;
    refusal.response = ccm::MakeRefusal(5, std::string("Access denied"));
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
    noReason.response = ccm::MakeRefusal(9, std::nullopt);
    EXPECT_EQ(SaveElement(noReason), "<message><response><ACK><ACKCode>1</ACKCode><Error><ErrorCode>9</ErrorCode>"
                                     "<ErrorContext></ErrorContext></Error></ACK></response></message>");

    ccm::message relayed;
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
    EXPECT_THROW(LoadXmlFromString("<message><response><ACK/></response></message>", broken), XMLBindingException);
}
