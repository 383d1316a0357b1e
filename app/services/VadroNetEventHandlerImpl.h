#pragma once

#include "netcore/IVadroNetEventHandler.h"

// What the network core tells the application: peer requests go to the
// application's dispatcher entry, a lost home proxy becomes
// CO_ROUTING_SERVER_FAIL, and members announced on the local network become
// contacts or LOCAL_PEER_DISCOVERY. Keeps no state. Made as RefCountImpl.
class VadroNetEventHandlerImpl : public IVadroNetEventHandler {
public:
    int OnPeerRequest(const std::string& peerId, ccm::message& request, SignatureStatus status,
                      ccm::message& reply) override;
    void OnHomeProxyError(VNCResult result) override;
    // The announcement is not authenticated: it may add an unknown member's
    // names, never change a known contact's.
    void OnLocalPeerFound(const std::string& clientId, const std::string& username, const std::string& alias) override;
};

// How far a request's sender is proven, for the access policy: 0 verified,
// 3 the signature did not verify, 2 unverified.
int SenderVerification(SignatureStatus status);
