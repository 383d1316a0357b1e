#pragma once

#include "relay/ISwitchboardEventHandler.h"

#include <string>

// Receives what the relay delivers to this client, on the dispatcher's
// worker (never under the relay's lock), which it marks as the relay's
// worker: nothing it runs waits for a whole database queue. Peer requests and
// messages go to the core's request lanes, which hand them to the
// application on the request pool; responses go to the peer messenger. Holds
// no state; reaches the core through GetVadroNetCore. Made as
// RefCountImpl<CorePacketHandler>.
class CorePacketHandler : public ISwitchboardEventHandler {
public:
    int OnPacket(const SwitchboardPacketPtr& packet, const std::string& destination, const std::string& type,
                 int fromSequence) override;
    int OnReceiveAck(const std::string& packetId) override;
    int OnConnectionLost(const PPL_SockAddr& address, int graceful) override;
    int OnRouteNeeded(const std::string& client) override;
};

// A "Request" or "Message" from a peer, on a request pool thread: reads it,
// hands it to the application and answers a "Request". A SwitchboardResult
// value.
int OnPeerRequestPacket(const SwitchboardPacket& packet, const std::string& type);
