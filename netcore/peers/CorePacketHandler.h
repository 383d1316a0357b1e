#pragma once

#include "relay/ISwitchboardEventHandler.h"

#include <string>

class IPeerCore;
class IPeerRequestAnswerer;
class PeerMessenger;
class PeerStreamManager;

// Receives what the relay delivers to this client, on the dispatcher's
// worker (never under the relay's lock), which it marks as the relay's
// worker: nothing it runs waits for a whole database queue. Peer requests and
// messages go to the core's request lanes, which hand them to the answerer on
// the request pool; responses go to the peer messenger, stream packets to the
// stream manager. The core that owns it outlives it. Made as
// RefCountImpl<CorePacketHandler>.
class CorePacketHandler : public ISwitchboardEventHandler {
public:
    CorePacketHandler(IPeerCore& core, PeerMessenger& messenger, PeerStreamManager& streams,
                      IPeerRequestAnswerer& requests)
        : m_core(core), m_messenger(messenger), m_streams(streams), m_requests(requests)
    {
    }

    int OnPacket(const SwitchboardPacketPtr& packet, const std::string& destination, const std::string& type,
                 int fromSequence) override;
    int OnReceiveAck(const std::string& packetId) override;
    int OnConnectionLost(const PPL_SockAddr& address, int graceful) override;
    int OnRouteNeeded(const std::string& client) override;
    int OnConnectionRestored(const PPL_SockAddr& address) override;

private:
    IPeerCore& m_core;
    PeerMessenger& m_messenger;
    PeerStreamManager& m_streams;
    IPeerRequestAnswerer& m_requests;
};

// A "Request" or "Message" from a peer to the core, on a request pool
// thread: reads it, hands it to the answerer and sends the answer back for a
// "Request". A SwitchboardResult value.
int OnPeerRequestPacket(IPeerCore& core, IPeerRequestAnswerer& requests, const SwitchboardPacket& packet,
                        const std::string& type);
