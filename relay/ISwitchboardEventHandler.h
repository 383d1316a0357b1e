#pragma once

#include "core/runtime/PPL_Socket.h"
#include "core/live/RefCounted.h"
#include "relay/SwitchboardPacket.h"

#include <string>

// Where the relay reports to its owner (the network core): packets for a
// local client, receive acknowledgements, lost connections and those that
// came back, and sequences that need a route. Each answers a
// SwitchboardResult value where used.
class ISwitchboardEventHandler : public IRefCounted {
public:
    // fromSequence: 0 for an unsequenced packet, 1 for one delivered in order.
    virtual int OnPacket(const SwitchboardPacketPtr& packet, const std::string& destination,
                         const std::string& type, int fromSequence) = 0;
    virtual int OnReceiveAck(const std::string& packetId) = 0;
    // graceful 1: an outgoing, logged-in connection closed gracefully;
    // 0: the reconnect attempts for the address gave up.
    virtual int OnConnectionLost(const PPL_SockAddr& address, int graceful) = 0;
    virtual int OnRouteNeeded(const std::string& client) = 0;
    // A lost outgoing connection came back by a reconnect attempt and is
    // logged in again: the relay there may have restarted meanwhile.
    virtual int OnConnectionRestored(const PPL_SockAddr& address) = 0;
};
