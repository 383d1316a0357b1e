/*
 * Carries one request through a blocking exchange and passes the outcome to the handler, if there
 * is one. The work item holds references to request and handler, so both last until it is
 * destroyed.
 */
#include "netcore/directory/ServerRequestWorkItem.h"

#include "netcore/directory/HttpsTransport.h"
#include "netcore/directory/IServerRequestEventHandler.h"
#include "protocol/CsmMessage.h"

ServerRequestWorkItem::ServerRequestWorkItem(MixinRefCountedImpl<csm::message>* request,
                                             IServerRequestEventHandler* handler)
    : m_request(request), m_handler(handler)
{
}

ServerRequestWorkItem::~ServerRequestWorkItem()
{
    m_handler = nullptr; // the handler goes before the request
}

void ServerRequestWorkItem::Run()
{
    RefCountImpl<MixinRefCountedImpl<csm::message>>* reply = nullptr;
    RefCountImpl<MixinRefCountedImpl<csm::message>>::CreateInstance(&reply);
    if (!reply) {
        if (m_handler)
            m_handler->OnError(m_request.get(), VNC_Error);
        return;
    }
    // Holds the reply until Run returns, so that it outlives the exchange and the handler's call
    // on every path below.
    const auto held = RefPtr<MixinRefCountedImpl<csm::message>>::Adopt(reply);
    const VNCResult result = ExchangeServerMessage(*m_request, *reply);
    if (!m_handler)
        return;
    if (result == VNC_OK)
        m_handler->OnResponse(m_request.get(), reply);
    else
        m_handler->OnError(m_request.get(), result);
}
