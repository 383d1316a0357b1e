#pragma once

#include "core/runtime/PPL_Socket.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IDiscoveryCore;
class LocalDiscovery;

// The discovery datagram: the magic in network order, the total length in
// the sender's native (little-endian) order, then the XML text.
inline constexpr std::uint32_t kDiscoveryMagic = 0x62F3924E;
inline constexpr std::uint16_t kDiscoveryPort = 5271;
// The largest datagram a listener takes; longer ones are dropped.
inline constexpr std::size_t kMaxDiscoveryDatagram = 1024;

// Where the broadcasts go: 255.255.255.255 on the discovery port.
PPL_SockAddr DiscoveryBroadcastAddress();

// The datagram of the document; VNC_SerializationError when it cannot be written.
[[nodiscard]] int EncodeDiscoveryDatagram(const LocalDiscovery& document, std::vector<std::uint8_t>& datagram);
// True with the document when the bytes are a whole, readable datagram of
// at most kMaxDiscoveryDatagram bytes.
[[nodiscard]] bool DecodeDiscoveryDatagram(const std::uint8_t* bytes, std::size_t length, LocalDiscovery& document);

// One datagram from a fresh socket. 0, VNC_StackFailure, VNC_CannotBind,
// or VNC_Error when not all of it went.
[[nodiscard]] int SendDiscoveryDatagram(const std::vector<std::uint8_t>& datagram, const PPL_SockAddr& destination);
[[nodiscard]] int SendDiscoveryDocument(const LocalDiscovery& document, const PPL_SockAddr& destination);
[[nodiscard]] int SendDiscoveryQuery(const PPL_SockAddr& destination);
// The core's announcement of this client; VNC_Error without a "Username".
[[nodiscard]] int SendDiscoveryAnnounce(IDiscoveryCore& core, const PPL_SockAddr& destination);
// This host's IPv4 address in host order; 0 when it cannot be found.
std::uint32_t GetLocalHostAddress();
