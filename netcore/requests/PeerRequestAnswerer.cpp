/*
 * Maps the outcome of a signature check to an access level and hands the request to the dispatcher
 * with it; the dispatcher fills the reply in place.
 */
#include "netcore/requests/PeerRequestAnswerer.h"

#include "netcore/requests/PeerRequestDispatcher.h"

PeerAccessLevel SenderVerification(SignatureStatus status)
{
    switch (status) {
    case SignatureValid:
        return 0;
    case SignatureInvalid:
        return 3;
    default:
        return 2;
    }
}

void PeerRequestAnswerer::Answer(const std::string& peerId, ccm::message& request, SignatureStatus status,
                                 ccm::message& reply)
{
    DispatchPeerRequest(m_host, peerId.c_str(), &request, &reply, SenderVerification(status));
}
