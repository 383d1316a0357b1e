#pragma once

#include "protocol/CcmMessage.h"
#include "protocol/PayloadContainer.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/PeerChatMessages.h"

// Every payload class of the peer containers, in slot order. The containers
// read each of these, so a kind is understood before any code asks for it; a
// new payload class takes its slot's place here, and the build stops while a
// slot has no class or the wrong one.
namespace ccm {

using RequestPayloads =
    PayloadList<SendImage, RequestImage, ProfileChangeNotify, SendChatMessage, SendChatInvite,
                NotifyPendingChatMessage, GetFileInfo, GetAlbumInfoList, GetAlbumFileInfoList, OnlineStatusUpdate,
                AlbumUpdate, PermissionUpdate, InformPeerType, GetOnlineStatus, FetchPendingActions, NotifyUserAction,
                NotifyContactAction, ClaimCoupon, SendComment, ShareNotify, RequestMediaStream, NotifySlotCount>;
static_assert(RequestPayloads::kSize == request::kSlots.size(), "one payload class per request slot");
static_assert(ListsEverySlotInOrder<request>(RequestPayloads{}), "request payloads out of slot order");

using ResponsePayloads =
    PayloadList<SendImageResponse, SendChatMessageResponse, SendChatInviteResponse,
                NotifyPendingChatMessageResponse, RequestImageResponse, ProfileChangeNotifyResponse,
                GetFileInfoResponse, GetAlbumFileInfoListResponse, GetAlbumInfoListResponse,
                OnlineStatusUpdateResponse, AlbumUpdateResponse, PermissionUpdateResponse, MessageRelayedResponse,
                InformPeerTypeResponse, GetOnlineStatusResponse, FetchPendingActionsResponse,
                NotifyUserActionResponse, NotifyContactActionResponse, ClaimCouponResponse, SendCommentResponse,
                ShareNotifyResponse, RequestMediaStreamResponse, NotifySlotCountResponse, ACK>;
static_assert(ResponsePayloads::kSize == response::kSlots.size(), "one payload class per response slot");
static_assert(ListsEverySlotInOrder<response>(ResponsePayloads{}), "response payloads out of slot order");

} // namespace ccm
