#pragma once

#include "relay/SwitchboardTypes.h"

#include <set>
#include <string>

class SwitchboardPacket;

// One builder per relay packet type: each sets the type and adds its headers
// in the fixed order, into a packet that is normally new and empty. All
// answer 0.
int BuildSequencedDataPacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                             const std::string& sequenceId, const std::string& type);
// One "DstClient" per destination, in the set's order.
int BuildUnsequencedDataPacket(SwitchboardPacket& packet, const std::string& source,
                               const std::set<std::string>& destinations, const std::string& type);
int BuildClosePacket(SwitchboardPacket& packet);
int BuildPingPacket(SwitchboardPacket& packet);
int BuildSequenceInitPacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                            const std::string& sequenceId, int maxOutstanding);
int BuildSequenceInitAckPacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                               const std::string& sequenceId);
int BuildReceiveAckPacket(SwitchboardPacket& packet, const std::string& receivedPacketId);
int BuildSequenceAckPacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                           const std::string& sequenceId, int lastReceived);
int BuildSequenceClosePacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                             const std::string& sequenceId);
int BuildClientUnannouncePacket(SwitchboardPacket& packet, const std::string& client);
int BuildOpenPacket(SwitchboardPacket& packet);
int BuildClientAnnouncePacket(SwitchboardPacket& packet, const std::string& client);
int BuildSequenceAckWaitPacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                               const std::string& sequenceId, int lastDispatched);
int BuildSequenceRetransmitPacket(SwitchboardPacket& packet, const std::string& source,
                                  const std::string& destination, const std::string& sequenceId, int sequenceNumber);
// "ErrId" as the code's decimal value; "ErrDesc" and "PktId" only when not empty.
int BuildErrorPacket(SwitchboardPacket& packet, const std::string& packetId, SwitchboardErrorCode code,
                     const std::string& description);
int BuildClientQueryResponsePacket(SwitchboardPacket& packet);
int BuildSequencedClosePacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                              const std::string& sequenceId, int lastSequenceNumber);
int BuildOpenResponsePacket(SwitchboardPacket& packet);
