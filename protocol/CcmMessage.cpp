#include "protocol/CcmMessage.h"

namespace ccm {

ACK& AddSuccessAck(response& reply)
{
    ACK& ack = reply.Add<ACK>();
    ack.ACKCode = 0;
    return ack;
}

std::unique_ptr<response> MakeRefusal(int errorCode, const std::optional<std::string>& reason)
{
    auto reply = std::make_unique<response>();
    ACK& ack = reply->Add<ACK>();
    ack.ACKCode = 1;
    Error& error = ack.AddError();
    error.ErrorCode = errorCode;
    error.ErrorDescription = reason;
    return reply;
}

std::unique_ptr<response> MakeRelayedResponse()
{
    auto reply = std::make_unique<response>();
    reply->Add<MessageRelayedResponse>();
    AddSuccessAck(*reply);
    return reply;
}

} // namespace ccm
