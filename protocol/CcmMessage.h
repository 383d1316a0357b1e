/*
 * Models a peer message as a root document with a request and a response container, each with a
 * fixed table of named payload slots. The second template argument of a payload class decides
 * which container it belongs to, and its kElement ties it to the slot of that name. The slot
 * tables are complete here, but the factories behind them are only declared, because the full
 * class lists come together in CcmPayloads.h. A change to a slot table therefore has to be carried
 * over to the matching list there.
 */
#pragma once

#include "protocol/Acknowledgement.h"
#include "protocol/PayloadContainer.h"

#include <array>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>

// The envelope of peer messages: the same "message" root as the server
// protocol, with the peer family's own request and response slots. Payload
// classes derive from Payload<Class, ccm::request> or Payload<Class,
// ccm::response>. A reply carries the response of the request's kind and an
// ACK with code 0; a refusal only an ACK with code 1 and one Error whose
// ErrorContext is empty (MakeRefusal).
namespace ccm {

// Container for what one peer asks of another. The payload classes name this class in their base,
// so it must be defined before them; its factory table needs those classes in turn, which is why
// Factories has no body here.
class request : public PayloadContainerOf<request> {
public:
    static constexpr std::string_view kElement = "request";
    // Built from RequestPayloads (protocol/CcmPayloads.h).
    static std::span<const Factory> Factories();
    // Position matters: RequestPayloads must name its classes in this same order, and static
    // assertions compare both the count and the order. A new kind needs an entry here, a larger
    // array size and its class at the same index of that list. Unlike the request slots of the
    // server protocol, these entries give no message ID.
    static constexpr std::array<PayloadSlot, 22> kSlots{{
        {"SendImage"},
        {"RequestImage"},
        {"ProfileChangeNotify"},
        {"SendChatMessage"},
        {"SendChatInvite"},
        {"NotifyPendingChatMessage"},
        {"GetFileInfo"},
        {"GetAlbumInfoList"},
        {"GetAlbumFileInfoList"},
        {"OnlineStatusUpdate"},
        {"AlbumUpdate"},
        {"PermissionUpdate"},
        {"InformPeerType"},
        {"GetOnlineStatus"},
        {"FetchPendingActions"},
        {"NotifyUserAction"},
        {"NotifyContactAction"},
        {"ClaimCoupon"},
        {"SendComment"},
        {"ShareNotify"},
        {"RequestMediaStream"},
        {"NotifySlotCount"},
    }};
};

// Not the order of the request slots; "MessageRelayedResponse" and "ACK"
// answer no request kind of their own.
class response : public PayloadContainerOf<response> {
public:
    static constexpr std::string_view kElement = "response";
    // Built from ResponsePayloads (protocol/CcmPayloads.h).
    static std::span<const Factory> Factories();
    // An index into the request slots cannot be reused here: RequestImage is slot 1 but
    // RequestImageResponse slot 4, and the two album list kinds trade places at 7 and 8. The size
    // of 24 is made up of 22 answers, one per request kind, plus MessageRelayedResponse and ACK.
    static constexpr std::array<PayloadSlot, 24> kSlots{{
        {"SendImageResponse"},
        {"SendChatMessageResponse"},
        {"SendChatInviteResponse"},
        {"NotifyPendingChatMessageResponse"},
        {"RequestImageResponse"},
        {"ProfileChangeNotifyResponse"},
        {"GetFileInfoResponse"},
        {"GetAlbumFileInfoListResponse"},
        {"GetAlbumInfoListResponse"},
        {"OnlineStatusUpdateResponse"},
        {"AlbumUpdateResponse"},
        {"PermissionUpdateResponse"},
        {"MessageRelayedResponse"},
        {"InformPeerTypeResponse"},
        {"GetOnlineStatusResponse"},
        {"FetchPendingActionsResponse"},
        {"NotifyUserActionResponse"},
        {"NotifyContactActionResponse"},
        {"ClaimCouponResponse"},
        {"SendCommentResponse"},
        {"ShareNotifyResponse"},
        {"RequestMediaStreamResponse"},
        {"NotifySlotCountResponse"},
        {"ACK"},
    }};
};

// Root of a message in either direction. Both parts start out null and nothing here enforces that
// exactly one is set, so test a pointer before following it.
class message : public BoundDocument<message> {
public:
    static constexpr std::string_view kElement = "message";

    // The type is qualified because the member takes the same name as the class, and inside
    // message the plain name means the member.
    std::unique_ptr<ccm::request> request;
    std::unique_ptr<ccm::response> response;

    // One description of the fields serves both reading and writing; the binder passed as B
    // decides which of them happens.
    template <class B>
    void Bind(B& b)
    {
        // The text is the element name in the document, so renaming the member must leave it
        // alone. The order of the calls is the order of writing.
        b.Field("request", request);
        b.Field("response", response);
    }
};

// Takes its code, Error list and AddError from AckPayload and only binds them to the peer
// response. It is a type of its own, not interchangeable with csm::ACK.
class ACK : public AckPayload<ACK, response> {};

// Payloads without fields: written as empty-element tags; whatever their
// element holds is ignored on reading.
class SendImage : public Payload<SendImage, request> {
public:
    // Same spelling as the slot in request::kSlots; the two have to change together.
    static constexpr std::string_view kElement = "SendImage";
};
// Carries no profile data: the element by itself is the whole notice.
class ProfileChangeNotify : public Payload<ProfileChangeNotify, request> {
public:
    static constexpr std::string_view kElement = "ProfileChangeNotify";
};
// Has no field for a sender or a text, so the receiver learns no more than the kind of the
// message.
class NotifyPendingChatMessage : public Payload<NotifyPendingChatMessage, request> {
public:
    static constexpr std::string_view kElement = "NotifyPendingChatMessage";
};
class AlbumUpdate : public Payload<AlbumUpdate, request> {
public:
    static constexpr std::string_view kElement = "AlbumUpdate";
};
class PermissionUpdate : public Payload<PermissionUpdate, request> {
public:
    static constexpr std::string_view kElement = "PermissionUpdate";
};
// The one field-less request whose answer class is not among those below, though response::kSlots
// has a slot for GetOnlineStatusResponse.
class GetOnlineStatus : public Payload<GetOnlineStatus, request> {
public:
    static constexpr std::string_view kElement = "GetOnlineStatus";
};
class FetchPendingActions : public Payload<FetchPendingActions, request> {
public:
    static constexpr std::string_view kElement = "FetchPendingActions";
};

// The answers from here on also carry no fields. The tag tells which kind of request was answered,
// and the outcome stands in the ACK beside it.
class SendImageResponse : public Payload<SendImageResponse, response> {
public:
    static constexpr std::string_view kElement = "SendImageResponse";
};
class SendChatMessageResponse : public Payload<SendChatMessageResponse, response> {
public:
    static constexpr std::string_view kElement = "SendChatMessageResponse";
};
class SendChatInviteResponse : public Payload<SendChatInviteResponse, response> {
public:
    static constexpr std::string_view kElement = "SendChatInviteResponse";
};
class NotifyPendingChatMessageResponse : public Payload<NotifyPendingChatMessageResponse, response> {
public:
    static constexpr std::string_view kElement = "NotifyPendingChatMessageResponse";
};
class RequestImageResponse : public Payload<RequestImageResponse, response> {
public:
    static constexpr std::string_view kElement = "RequestImageResponse";
};
class ProfileChangeNotifyResponse : public Payload<ProfileChangeNotifyResponse, response> {
public:
    static constexpr std::string_view kElement = "ProfileChangeNotifyResponse";
};
class OnlineStatusUpdateResponse : public Payload<OnlineStatusUpdateResponse, response> {
public:
    static constexpr std::string_view kElement = "OnlineStatusUpdateResponse";
};
class AlbumUpdateResponse : public Payload<AlbumUpdateResponse, response> {
public:
    static constexpr std::string_view kElement = "AlbumUpdateResponse";
};
class PermissionUpdateResponse : public Payload<PermissionUpdateResponse, response> {
public:
    static constexpr std::string_view kElement = "PermissionUpdateResponse";
};
// Stands in for the answer of whatever kind was sent. Code that looks only for the response
// matching its request finds none in such a reply, so it has to check for this payload as well.
class MessageRelayedResponse : public Payload<MessageRelayedResponse, response> {
public:
    static constexpr std::string_view kElement = "MessageRelayedResponse";
};
class FetchPendingActionsResponse : public Payload<FetchPendingActionsResponse, response> {
public:
    static constexpr std::string_view kElement = "FetchPendingActionsResponse";
};
class NotifyUserActionResponse : public Payload<NotifyUserActionResponse, response> {
public:
    static constexpr std::string_view kElement = "NotifyUserActionResponse";
};
class NotifyContactActionResponse : public Payload<NotifyContactActionResponse, response> {
public:
    static constexpr std::string_view kElement = "NotifyContactActionResponse";
};
class SendCommentResponse : public Payload<SendCommentResponse, response> {
public:
    static constexpr std::string_view kElement = "SendCommentResponse";
};
class ShareNotifyResponse : public Payload<ShareNotifyResponse, response> {
public:
    static constexpr std::string_view kElement = "ShareNotifyResponse";
};
class RequestMediaStreamResponse : public Payload<RequestMediaStreamResponse, response> {
public:
    static constexpr std::string_view kElement = "RequestMediaStreamResponse";
};
// A further field-less payload takes this same form, plus a slot, a place in the payload list at
// the same index, an extern declaration below and its instantiation in CcmMessage.cpp.
class NotifySlotCountResponse : public Payload<NotifySlotCountResponse, response> {
public:
    static constexpr std::string_view kElement = "NotifySlotCountResponse";
};

// The reply conventions. An answer holds the caller's response payload and an
// ACK with code 0; a refusal holds only an ACK with code 1 and one Error with
// the given code, an empty context and, when given, the reason.
ACK& AddSuccessAck(response& reply);
// The caller owns the result. The given code goes into the Error, not into ACKCode, which is 1
// whatever the reason: MakeRefusal(5, "busy") yields ACKCode 1 with ErrorCode 5 and
// ErrorDescription "busy".
std::unique_ptr<response> MakeRefusal(int errorCode, const std::optional<std::string>& reason);
// What a relayed message reads as to its sender: MessageRelayedResponse and
// an ACK of code 0.
std::unique_ptr<response> MakeRelayedResponse();

} // namespace ccm

// The reading and writing of these documents are compiled once, in CcmMessage.cpp.
extern template class BoundDocument<ccm::message>;
// Instantiation goes by the final class, so this ACK needs its own line although it shares
// AckPayload's Bind with csm::ACK.
extern template class BoundDocument<ccm::ACK>;
extern template class BoundDocument<ccm::SendImage>;
extern template class BoundDocument<ccm::ProfileChangeNotify>;
extern template class BoundDocument<ccm::NotifyPendingChatMessage>;
extern template class BoundDocument<ccm::AlbumUpdate>;
extern template class BoundDocument<ccm::PermissionUpdate>;
extern template class BoundDocument<ccm::GetOnlineStatus>;
extern template class BoundDocument<ccm::FetchPendingActions>;
extern template class BoundDocument<ccm::SendImageResponse>;
extern template class BoundDocument<ccm::SendChatMessageResponse>;
extern template class BoundDocument<ccm::SendChatInviteResponse>;
extern template class BoundDocument<ccm::NotifyPendingChatMessageResponse>;
extern template class BoundDocument<ccm::RequestImageResponse>;
extern template class BoundDocument<ccm::ProfileChangeNotifyResponse>;
extern template class BoundDocument<ccm::OnlineStatusUpdateResponse>;
extern template class BoundDocument<ccm::AlbumUpdateResponse>;
extern template class BoundDocument<ccm::PermissionUpdateResponse>;
extern template class BoundDocument<ccm::MessageRelayedResponse>;
extern template class BoundDocument<ccm::FetchPendingActionsResponse>;
extern template class BoundDocument<ccm::NotifyUserActionResponse>;
extern template class BoundDocument<ccm::NotifyContactActionResponse>;
extern template class BoundDocument<ccm::SendCommentResponse>;
extern template class BoundDocument<ccm::ShareNotifyResponse>;
extern template class BoundDocument<ccm::RequestMediaStreamResponse>;
extern template class BoundDocument<ccm::NotifySlotCountResponse>;
