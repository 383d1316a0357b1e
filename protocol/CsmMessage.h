#pragma once

#include "protocol/Acknowledgement.h"
#include "protocol/PayloadContainer.h"

#include <array>
#include <memory>
#include <span>
#include <string_view>

// The envelope of every exchange with the servers: "message" holds a
// "request" on the way to the server and a "response" on the way back, each
// with the payload that names the operation. Payload classes derive from
// Payload<Class, csm::request> or Payload<Class, csm::response>.
namespace csm {

class request : public PayloadContainerOf<request> {
public:
    static constexpr std::string_view kElement = "request";
    // Built from RequestPayloads (protocol/CsmPayloads.h).
    static std::span<const Factory> Factories();
    // Slot order is writing order and the order in which the MessageID is
    // looked for; the IDs are not monotonic (26 before 25, 28 before 27).
    static constexpr std::array<PayloadSlot, 25> kSlots{{
        {"CreateAccount", 1},
        {"ClientLogin", 2},
        {"ClientLogoff", 3},
        {"GetPendingActions", 4},
        {"GetPrePopulatedRoster", 5},
        {"FindPeer", 7},
        {"ClientRelay", 8},
        {"GetPeerNetworkIdentity", 9},
        {"UpdateNetworkIdentity", 11},
        {"GetServerStats", 13},
        {"PurgeActions", 14},
        {"PublicShareFileNotify", 15},
        {"PublicSearch", 16},
        {"ClaimCoupon", 19},
        {"GetUploadCapacity", 20},
        {"UploadInquiryRequest", 21},
        {"InviteUpload", 22},
        {"UploadSessionStart", 23},
        {"UploadSessionEnd", 24},
        {"GetPeerProfile", 26},
        {"SetProfile", 25},
        {"GetPeerAvatarList", 28},
        {"SetAvatar", 27},
        {"ValidateAccount", 29},
        {"GetAdPackage", 30},
    }};
};

class response : public PayloadContainerOf<response> {
public:
    static constexpr std::string_view kElement = "response";
    // Built from ResponsePayloads (protocol/CsmPayloads.h).
    static std::span<const Factory> Factories();
    static constexpr std::array<PayloadSlot, 27> kSlots{{
        {"CreateAccountResponse"},
        {"ClientLoginResponse"},
        {"ClientLogoffResponse"},
        {"GetPendingActionsResponse"},
        {"GetPrePopulatedRosterResponse"},
        {"FindPeerResponse"},
        {"ClientRelayResponse"},
        {"GetPeerNetworkIdentityResponse"},
        {"UpdateNetworkIdentityResponse"},
        {"GetServerStatsResponse"},
        {"GeneralErrorResponse"},
        {"PurgeActionsResponse"},
        {"PublicShareFileNotifyResponse"},
        {"PublicSearchResponse"},
        {"ClaimCouponResponse"},
        {"GetUploadCapacityResponse"},
        {"UploadInquiryResponse"},
        {"InviteUploadResponse"},
        {"UploadSessionStartResponse"},
        {"UploadSessionEndResponse"},
        {"GetPeerProfileResponse"},
        {"SetProfileResponse"},
        {"GetPeerAvatarListResponse"},
        {"SetAvatarResponse"},
        {"ValidateAccountResponse"},
        {"GetAdPackageResponse"},
        {"ACK"},
    }};
};

class message : public BoundDocument<message> {
public:
    static constexpr std::string_view kElement = "message";

    std::unique_ptr<csm::request> request;
    std::unique_ptr<csm::response> response;

    template <class B>
    void Bind(B& b)
    {
        b.Field("request", request);
        b.Field("response", response);
    }
};

// Its presence marks a response as a failure; the ACK beside it says why.
class GeneralErrorResponse : public Payload<GeneralErrorResponse, response> {
public:
    static constexpr std::string_view kElement = "GeneralErrorResponse";
};

class ACK : public AckPayload<ACK, response> {};

// Sign-out and its answer carry no fields.
class ClientLogoff : public Payload<ClientLogoff, request> {
public:
    static constexpr std::string_view kElement = "ClientLogoff";
};

class ClientLogoffResponse : public Payload<ClientLogoffResponse, response> {
public:
    static constexpr std::string_view kElement = "ClientLogoffResponse";
};

} // namespace csm

// The MessageID of the message's request: that of its first payload in slot
// order. False, with messageId untouched, when there is no request or it
// carries no payload.
bool GetServerMessageID(const csm::message& message, int& messageId);

// The reading and writing of these documents are compiled once, in CsmMessage.cpp.
extern template class BoundDocument<csm::message>;
extern template class BoundDocument<csm::GeneralErrorResponse>;
extern template class BoundDocument<csm::ACK>;
extern template class BoundDocument<csm::ClientLogoff>;
extern template class BoundDocument<csm::ClientLogoffResponse>;
