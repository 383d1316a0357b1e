/*
 * Serializes a peer message to XML, wraps it in a ClientRelay request for its destination and
 * exchanges that with the server when the item runs. The item holds a reference on the message
 * from construction on, so the sender may let go of it before then.
 */
#include "netcore/peers/ServerRelayWorkItem.h"

#include "core/runtime/Log.h"
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "netcore/directory/HttpsTransport.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerLookupMessages.h"

#include <utility>

ServerRelayWorkItem::ServerRelayWorkItem(MixinRefCountedImpl<ccm::message>* message, std::string destination)
    : m_message(message), m_destination(std::move(destination))
{
}

void ServerRelayWorkItem::Run()
{
    PPL_LogPrint(1, "VadroNetCore: Relaying message for %s to server.", m_destination.c_str());
    std::string text;
    try {
        SaveXmlToString(*m_message, text);
    } catch (const XMLBindingException&) {
        // Ends without a request: there would be no data to relay.
        return;
    }
    csm::message request;
    request.request = std::make_unique<csm::request>();
    auto& relay = request.request->Add<csm::ClientRelay>();
    relay.PeerGUID = m_destination;
    relay.Data = std::move(text);
    // Needed for the exchange, but not read afterwards.
    csm::message reply;
    (void)ExchangeServerMessage(request, reply);
}
