#pragma once

#include "netcore/shared/IVadroNetEventHandler.h"

#include <string>

class IPeerCore;
class SwitchboardPacket;
namespace ccm {
class message;
}

// A peer message on the wire, read and written in one place for every kind:
// requests and messages this client sends and the responses it answers with
// travel as sequenced "SDTA" packets on the peer sequence, their XML packed
// (PeerBody); what arrives is unpacked, checked and read back the same way.

// Reads the packet's message: 0 with the message and how its signature
// holds by the core's database; VNC_InvalidPacket for a body that does not
// unpack, and VNC_SerializationError for XML that does not read, logged at
// the log level `parseErrorLevel`: a broken reply to this client's own
// request is an error, a broken request from a peer only information.
[[nodiscard]] int ReadPeerMessage(IPeerCore& core, const SwitchboardPacket& packet, ccm::message& message,
                                  SignatureStatus& status, int parseErrorLevel);

// Sends the message through the core's relay to the peer as `type`
// ("Request", "Message" or "Response"), with the "MsgID" header when
// `messageId` is not empty: 0 when the relay took it, else
// VNC_SerializationError (logged), the packing's failure, VNC_SizeTooLarge
// for a packet the receiver would refuse, or VNC_Error when the relay
// refused it. `routeOffline` routes it to a peer the database holds offline.
[[nodiscard]] int SendPeerMessage(IPeerCore& core, const std::string& peerId, const std::string& type,
                                  const std::string& messageId, const ccm::message& message, bool compress, bool sign,
                                  bool routeOffline = false);
