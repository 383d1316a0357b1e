/*
 * Feeds arbitrary text to the XML readers of server messages, peer messages and stream
 * descriptors, and checks that what they accept survives being written and read again. Both entry
 * points view the bytes as text and call CheckDocument, which parses it, hands the result to the
 * VisitPayloads overload for its type, then writes, reads and writes once more. The visit of a
 * server message goes on into the text of its pending actions, which runs CheckDocument again on
 * the inner document. An empty string means no fault; other text describes the first fault found.
 */
#include "fuzz/bodies/FuzzBodies.h"

#include "core/XmlDocument.h"
#include "protocol/AccountMessages.h"
#include "protocol/ActionBody.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/PeerChatMessages.h"
#include "protocol/PeerLookupMessages.h"
#include "protocol/ProfileMessages.h"
#include "protocol/PublicShareMessages.h"
#include "protocol/RosterMessages.h"
#include "protocol/StreamDescriptor.h"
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
    // A message may lack its request or its response, so a null container is skipped. The fold
    // calls Get for the listed types from left to right and drops the results, because the asking
    // itself is what counts.
    if (container)
        ((void)container->template Get<Payloads>(), ...);
}

// Declared early because CheckPendingActions and this template call each other. Its definition
// must stay below the VisitPayloads overloads: argument-dependent lookup does not search this
// unnamed namespace, so an overload added after the definition would not be found.
template <class Document>
std::string CheckDocument(std::string_view text);

// The text of a pending action is a document of its own: a relayed peer
// message or a server action body, which the client reads in turn.
std::string CheckPendingActions(const csm::response* response)
{
    const auto* pending = response ? response->Get<csm::GetPendingActionsResponse>() : nullptr;
    if (!pending)
        return {};
    // An action without data is passed over, and one of another type leaves the fault empty, so
    // its text is not read. The first faulty action ends the walk.
    for (const auto& action : pending->Actions) {
        if (!action->Data)
            continue;
        std::string fault;
        if (action->ActionType == csm::Action::kRelayedPeerMessage)
            fault = CheckDocument<ccm::message>(*action->Data);
        else if (action->ActionType == csm::Action::kServerAction)
            fault = CheckDocument<scm::Action>(*action->Data);
        if (!fault.empty())
            return "in the data of action " + action->ID + ": " + fault;
    }
    return {};
}

std::string VisitPayloads(const csm::message& message)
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
    // The ID found is not used; the call is here to run the lookup on whatever the message holds.
    int messageId = 0;
    GetServerMessageID(message, messageId);
    return CheckPendingActions(message.response.get());
}

std::string VisitPayloads(const ccm::message& message)
{
    using namespace ccm;
    AskForEach<SendImage, RequestImage, ProfileChangeNotify, SendChatMessage, SendChatInvite,
               NotifyPendingChatMessage, GetFileInfo, GetAlbumInfoList, GetAlbumFileInfoList, OnlineStatusUpdate,
               AlbumUpdate, PermissionUpdate, InformPeerType, GetOnlineStatus, FetchPendingActions, NotifyUserAction,
               NotifyContactAction, ClaimCoupon, SendComment, ShareNotify, RequestMediaStream, NotifySlotCount>(
        message.request.get());
    AskForEach<SendImageResponse, SendChatMessageResponse, SendChatInviteResponse,
               NotifyPendingChatMessageResponse, RequestImageResponse, ProfileChangeNotifyResponse,
               GetFileInfoResponse, GetAlbumFileInfoListResponse, GetAlbumInfoListResponse,
               OnlineStatusUpdateResponse, AlbumUpdateResponse, PermissionUpdateResponse, MessageRelayedResponse,
               InformPeerTypeResponse, GetOnlineStatusResponse, FetchPendingActionsResponse,
               NotifyUserActionResponse, NotifyContactActionResponse, ClaimCouponResponse, SendCommentResponse,
               ShareNotifyResponse, RequestMediaStreamResponse, NotifySlotCountResponse, ACK>(
        message.response.get());
    // Peer messages get no further look inside, so the nesting that starts at a pending action
    // ends here.
    return {};
}

// Documents without payloads to sign in.
std::string VisitPayloads(const SerializableXMLNode&)
{
    return {};
}

// Reading may refuse the text, with XMLBindingException only. What it reads
// must write out as a document that reads back to the same document.
template <class Document>
std::string CheckDocument(std::string_view text)
{
    // The outer try turns an exception from visiting, writing or creating a document into a
    // reported fault. The inner one covers the first read alone, where a refusal is a proper
    // answer to arbitrary text.
    try {
        Document first;
        try {
            LoadXmlFromString(text, first);
        } catch (const XMLBindingException&) {
            return {};
        }
        if (std::string fault = VisitPayloads(first); !fault.empty())
            return fault;
        std::string written;
        SaveXmlToString(first, written);

        Document second;
        try {
            // The same exception that was acceptable for the input is a fault here, since this
            // text came from the program's own writer.
            LoadXmlFromString(written, second);
        } catch (const XMLBindingException& e) {
            return "the written document does not read back (" + e.GetMessage() + "): " + written;
        }
        std::string rewritten;
        SaveXmlToString(second, rewritten);
        // The two written texts are compared, not the input with the first one: the input may use
        // other spacing or quoting for the same document, while the writer must be stable from its
        // first output on.
        if (rewritten != written)
            return "the document changed on its way back:\n" + written + "\n" + rewritten;
    } catch (const std::exception& e) {
        return std::string("unexpected exception: ") + e.what();
    }
    return {};
}

} // namespace

std::string FuzzServerMessage(const std::uint8_t* data, std::size_t size)
{
    return CheckDocument<csm::message>(std::string_view(reinterpret_cast<const char*>(data), size));
}

std::string FuzzPeerMessage(const std::uint8_t* data, std::size_t size)
{
    // A peer sends messages, and a stream descriptor when a stream opens.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The same text goes to both readers, but the descriptor's turn comes only when the message
    // check found no fault. A refused message counts as no fault, so a text that is only a
    // descriptor still gets there.
    std::string fault = CheckDocument<ccm::message>(text);
    return fault.empty() ? CheckDocument<ccm::StreamDescriptor>(text) : fault;
}
