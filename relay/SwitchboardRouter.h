#pragma once

#include "relay/SwitchboardPacket.h"
#include "relay/SwitchboardTypes.h"

class Switchboard;
class SwitchboardConnection;

// What happens to each packet that arrives on an open connection: control
// packets are answered, receipt is acknowledged to the previous hop, packets
// for a local client go to the core, others are forwarded when the
// Switchboard forwards, and failures go back as PERR and CUAN. No state of
// its own; runs under the Switchboard's lock.
class SwitchboardRouter {
public:
    explicit SwitchboardRouter(Switchboard& owner) : m_owner(owner) {}
    SwitchboardRouter(const SwitchboardRouter&) = delete;
    SwitchboardRouter& operator=(const SwitchboardRouter&) = delete;

    SwitchboardResult ProcessPacket(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection);
    SwitchboardResult DeliverLocally(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection);
    // NotFound when no destination has an endpoint, else NoError whatever
    // happened to single destinations.
    SwitchboardResult RoutePacket(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection);
    SwitchboardResult ToSequenceSource(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection);
    SwitchboardResult OnReceiveAck(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection);
    SwitchboardResult OnClientUnannounce(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection);
    SwitchboardResult OnClientAnnounce(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection);
    SwitchboardResult OnErrorPacket(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection);
    SwitchboardResult OnClientQuery(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection);

private:
    // Hands a sequenced packet to the receiving end of its sequence (made
    // for SEQI and SDTA). False when there is none, so that it goes on like
    // an unsequenced packet.
    bool ToSequenceSink(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection,
                        SwitchboardResult& result);

    Switchboard& m_owner;
};
