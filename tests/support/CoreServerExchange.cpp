/*
 * Turns the core's queued send into a blocking call: the request travels in a counted envelope,
 * and the first outcome becomes the result. The reply is filled only on success.
 */
#include "tests/support/CoreServerExchange.h"

#include "netcore/requests/IRequestSender.h"
#include "protocol/CsmMessage.h"
#include "tests/support/ServerReplies.h"

namespace tulk::test {

VNCResult CoreServerExchange::Exchange(const csm::message& request, csm::message& reply)
{
    // The envelope borrows the caller's request part for the exchange.
    auto envelope = RefPtr<MixinRefCountedImpl<csm::message>>::Adopt(new RefCountImpl<MixinRefCountedImpl<csm::message>>);
    // The caller goes on owning this part, so the envelope has to let go of it before the exchange
    // returns, or it would be deleted twice.
    envelope->request.reset(request.request.get());
    const auto replies = MakeRefCounted<ServerReplies>();
    VNCResult result = m_core.SendServerMessage(envelope.get(), replies.get());
    if (result == VNC_OK)
        result = replies->WaitForCount(1) ? replies->Results().front() : VNC_Error;
    (void)envelope->request.release();
    if (result == VNC_OK) {
        auto answer = replies->Replies().front();
        reply.request = std::move(answer->request);
        reply.response = std::move(answer->response);
    }
    return result;
}

} // namespace tulk::test
