#pragma once

#include "core/RefCounted.h"
#include "protocol/VNCResult.h"

#include <string>

// What the network core tells the application; the application implements
// it and hands it to VadroNetCore::Startup. Peer requests, transfers and
// streams join it with the peer messaging that delivers them.
class IVadroNetEventHandler : public IRefCounted {
public:
    // The connection to the home proxy failed while online.
    virtual void OnHomeProxyError(VNCResult result) = 0;
    // A member's client announced itself on the local network.
    virtual void OnLocalPeerFound(const std::string& clientId, const std::string& username,
                                  const std::string& alias) = 0;
};
