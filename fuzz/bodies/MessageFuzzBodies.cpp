#include "fuzz/bodies/FuzzBodies.h"

#include "core/XmlDocument.h"
#include "protocol/AccountMessages.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerLookupMessages.h"
#include "protocol/ProfileMessages.h"
#include "protocol/PublicShareMessages.h"
#include "protocol/RosterMessages.h"
#include "protocol/UploadCapacityMessages.h"
#include "protocol/UploadSessionMessages.h"

#include <exception>
#include <string_view>

namespace {

// Asks the container for each payload kind. Naming a kind signs it in, so the
// fuzzer reads every payload this program knows instead of skipping them.
template <class... Payloads, class Container>
void AskForEach(const Container* container)
{
    if (container)
        ((void)container->template Get<Payloads>(), ...);
}

void VisitPayloads(const csm::message& message)
{
    using namespace csm;
    AskForEach<CreateAccount, ValidateAccount, ClientLogin, ClientLogoff, FindPeer, GetPeerNetworkIdentity,
               UpdateNetworkIdentity, ClientRelay, GetPeerProfile, SetProfile, GetPeerAvatarList, SetAvatar,
               GetAdPackage, PublicShareFileNotify, PublicSearch, GetServerStats, GetPrePopulatedRoster,
               GetPendingActions, PurgeActions, GetUploadCapacity, UploadInquiryRequest, ClaimCoupon,
               InviteUpload, UploadSessionStart, UploadSessionEnd>(message.request.get());
    AskForEach<CreateAccountResponse, ValidateAccountResponse, ClientLoginResponse, ClientLogoffResponse,
               GeneralErrorResponse, ACK, FindPeerResponse, GetPeerNetworkIdentityResponse,
               UpdateNetworkIdentityResponse, ClientRelayResponse, GetPeerProfileResponse, SetProfileResponse,
               GetPeerAvatarListResponse, SetAvatarResponse, GetAdPackageResponse, PublicShareFileNotifyResponse,
               PublicSearchResponse, GetServerStatsResponse, GetPrePopulatedRosterResponse,
               GetPendingActionsResponse, PurgeActionsResponse, GetUploadCapacityResponse, UploadInquiryResponse,
               ClaimCouponResponse, InviteUploadResponse, UploadSessionStartResponse, UploadSessionEndResponse>(
        message.response.get());
    int messageId = 0;
    GetServerMessageID(message, messageId);
}

void VisitPayloads(const ccm::message& message)
{
    using namespace ccm;
    AskForEach<SendImage, ProfileChangeNotify, NotifyPendingChatMessage, AlbumUpdate, PermissionUpdate,
               GetOnlineStatus, FetchPendingActions>(message.request.get());
    AskForEach<ACK, SendImageResponse, SendChatMessageResponse, SendChatInviteResponse,
               NotifyPendingChatMessageResponse, RequestImageResponse, ProfileChangeNotifyResponse,
               OnlineStatusUpdateResponse, AlbumUpdateResponse, PermissionUpdateResponse, MessageRelayedResponse,
               FetchPendingActionsResponse, NotifyUserActionResponse, NotifyContactActionResponse,
               SendCommentResponse, ShareNotifyResponse, RequestMediaStreamResponse, NotifySlotCountResponse>(
        message.response.get());
}

// Reading may refuse the text, with XMLBindingException only. What it reads
// must write out as a message that reads back to the same message.
template <class Message>
std::string CheckMessage(const std::uint8_t* data, std::size_t size)
{
    try {
        Message first;
        try {
            LoadXmlFromString(std::string_view(reinterpret_cast<const char*>(data), size), first);
        } catch (const XMLBindingException&) {
            return {};
        }
        VisitPayloads(first);
        std::string written;
        SaveXmlToString(first, written);

        Message second;
        try {
            LoadXmlFromString(written, second);
        } catch (const XMLBindingException& e) {
            return "the written message does not read back (" + e.GetMessage() + "): " + written;
        }
        std::string rewritten;
        SaveXmlToString(second, rewritten);
        if (rewritten != written)
            return "the message changed on its way back:\n" + written + "\n" + rewritten;
    } catch (const std::exception& e) {
        return std::string("unexpected exception: ") + e.what();
    }
    return {};
}

} // namespace

std::string FuzzServerMessage(const std::uint8_t* data, std::size_t size)
{
    return CheckMessage<csm::message>(data, size);
}

std::string FuzzPeerMessage(const std::uint8_t* data, std::size_t size)
{
    return CheckMessage<ccm::message>(data, size);
}
