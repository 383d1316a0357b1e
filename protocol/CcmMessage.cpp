/*
 * Builds the standard peer replies and holds the compiled reading and writing of the envelope and
 * its field-less payloads. The helpers share one pattern: Add puts a payload into a response and
 * returns a reference, which is then filled in place. MakeRelayedResponse gets its ACK through
 * AddSuccessAck, while MakeRefusal fills in its own.
 */
#include "protocol/CcmMessage.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<ccm::message>;
template class BoundDocument<ccm::ACK>;
template class BoundDocument<ccm::SendImage>;
template class BoundDocument<ccm::ProfileChangeNotify>;
template class BoundDocument<ccm::NotifyPendingChatMessage>;
template class BoundDocument<ccm::AlbumUpdate>;
template class BoundDocument<ccm::PermissionUpdate>;
template class BoundDocument<ccm::GetOnlineStatus>;
template class BoundDocument<ccm::FetchPendingActions>;
template class BoundDocument<ccm::SendImageResponse>;
template class BoundDocument<ccm::SendChatMessageResponse>;
template class BoundDocument<ccm::SendChatInviteResponse>;
template class BoundDocument<ccm::NotifyPendingChatMessageResponse>;
template class BoundDocument<ccm::RequestImageResponse>;
template class BoundDocument<ccm::ProfileChangeNotifyResponse>;
template class BoundDocument<ccm::OnlineStatusUpdateResponse>;
template class BoundDocument<ccm::AlbumUpdateResponse>;
template class BoundDocument<ccm::PermissionUpdateResponse>;
template class BoundDocument<ccm::MessageRelayedResponse>;
template class BoundDocument<ccm::FetchPendingActionsResponse>;
template class BoundDocument<ccm::NotifyUserActionResponse>;
template class BoundDocument<ccm::NotifyContactActionResponse>;
template class BoundDocument<ccm::SendCommentResponse>;
template class BoundDocument<ccm::ShareNotifyResponse>;
template class BoundDocument<ccm::RequestMediaStreamResponse>;
template class BoundDocument<ccm::NotifySlotCountResponse>;

namespace ccm {

ACK& AddSuccessAck(response& reply)
{
    ACK& ack = reply.Add<ACK>();
    // Equals the field's initial value, so an ACK reads as success until another code is set.
    ack.ACKCode = 0;
    return ack;
}

std::unique_ptr<response> MakeRefusal(int errorCode, const std::optional<std::string>& reason)
{
    auto reply = std::make_unique<response>();
    ACK& ack = reply->Add<ACK>();
    // Left out, the initial 0 would make the refusal read as success despite its Error entry.
    ack.ACKCode = 1;
    Error& error = ack.AddError();
    error.ErrorCode = errorCode;
    // An absent reason stays absent, which differs from a reason that is an empty string.
    // ErrorContext keeps its empty default.
    error.ErrorDescription = reason;
    return reply;
}

std::unique_ptr<response> MakeRelayedResponse()
{
    auto reply = std::make_unique<response>();
    // This payload has no fields to fill; its presence is the whole statement.
    reply->Add<MessageRelayedResponse>();
    AddSuccessAck(*reply);
    return reply;
}

} // namespace ccm
