#pragma once

#include "protocol/AccountMessages.h"
#include "protocol/CsmMessage.h"
#include "protocol/PayloadContainer.h"
#include "protocol/PeerLookupMessages.h"
#include "protocol/ProfileMessages.h"
#include "protocol/PublicShareMessages.h"
#include "protocol/RosterMessages.h"
#include "protocol/UploadCapacityMessages.h"
#include "protocol/UploadSessionMessages.h"

// Every payload class of the server containers, in slot order. The containers
// read each of these, so a reply kind is understood before any code asks for
// it; a new payload class takes its slot's place here, and the build stops
// while a slot has no class or the wrong one.
namespace csm {

using RequestPayloads =
    PayloadList<CreateAccount, ClientLogin, ClientLogoff, GetPendingActions, GetPrePopulatedRoster, FindPeer,
                ClientRelay, GetPeerNetworkIdentity, UpdateNetworkIdentity, GetServerStats, PurgeActions,
                PublicShareFileNotify, PublicSearch, ClaimCoupon, GetUploadCapacity, UploadInquiryRequest,
                InviteUpload, UploadSessionStart, UploadSessionEnd, GetPeerProfile, SetProfile, GetPeerAvatarList,
                SetAvatar, ValidateAccount, GetAdPackage>;
static_assert(RequestPayloads::kSize == request::kSlots.size(), "one payload class per request slot");
static_assert(ListsEverySlotInOrder<request>(RequestPayloads{}), "request payloads out of slot order");

using ResponsePayloads =
    PayloadList<CreateAccountResponse, ClientLoginResponse, ClientLogoffResponse, GetPendingActionsResponse,
                GetPrePopulatedRosterResponse, FindPeerResponse, ClientRelayResponse, GetPeerNetworkIdentityResponse,
                UpdateNetworkIdentityResponse, GetServerStatsResponse, GeneralErrorResponse, PurgeActionsResponse,
                PublicShareFileNotifyResponse, PublicSearchResponse, ClaimCouponResponse, GetUploadCapacityResponse,
                UploadInquiryResponse, InviteUploadResponse, UploadSessionStartResponse, UploadSessionEndResponse,
                GetPeerProfileResponse, SetProfileResponse, GetPeerAvatarListResponse, SetAvatarResponse,
                ValidateAccountResponse, GetAdPackageResponse, ACK>;
static_assert(ResponsePayloads::kSize == response::kSlots.size(), "one payload class per response slot");
static_assert(ListsEverySlotInOrder<response>(ResponsePayloads{}), "response payloads out of slot order");

} // namespace csm
