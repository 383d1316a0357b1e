#pragma once

#include "core/RefCounted.h"
#include "protocol/VNCResult.h"

#include <string>

namespace ccm {
class message;
}

// How far an incoming peer message's signature holds.
enum SignatureStatus : int {
    SignatureValid = 0,
    SignatureInvalid = 1,
    // No signature, another scheme, or no public key of the sender.
    SignatureUnknown = 2,
};

// What the network core tells the application; the application implements
// it and hands it to VadroNetCore::Startup.
class IVadroNetEventHandler : public IRefCounted {
public:
    // A peer's request or message arrived; the application fills `reply`,
    // which the core sends back when the peer waits for it. Runs without the
    // core lock. 0.
    virtual int OnPeerRequest(const std::string& peerId, ccm::message& request, SignatureStatus status,
                              ccm::message& reply) = 0;
    // The connection to the home proxy failed while online.
    virtual void OnHomeProxyError(VNCResult result) = 0;
    // A member's client announced itself on the local network.
    virtual void OnLocalPeerFound(const std::string& clientId, const std::string& username,
                                  const std::string& alias) = 0;
};
