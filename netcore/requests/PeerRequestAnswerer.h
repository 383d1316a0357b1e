#pragma once

#include "database/albums/PeerAccess.h"
#include "netcore/peers/IPeerRequestAnswerer.h"

class IPeerRequestHost;

// The core's answerer: each request goes to the peer request dispatcher
// over the application's host, at the access level its signature proves.
class PeerRequestAnswerer final : public IPeerRequestAnswerer {
public:
    explicit PeerRequestAnswerer(IPeerRequestHost& host) : m_host(host) {}
    void Answer(const std::string& peerId, ccm::message& request, SignatureStatus status,
                ccm::message& reply) override;

private:
    IPeerRequestHost& m_host;
};

// How far a request's sender is proven, for the access policy: 0 verified,
// 3 the signature did not verify, 2 unverified.
PeerAccessLevel SenderVerification(SignatureStatus status);
