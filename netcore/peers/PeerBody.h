#pragma once

#include "netcore/IVadroNetEventHandler.h"

#include <cstddef>
#include <cstdint>
#include <string>

class SwitchboardPacket;

// The body of a peer message packet: the message's XML text, zlib-compressed
// ("CompType", "UnCompLen") and RSA-signed ("Sig", "SigType") on request.

// The largest "UnCompLen" a receiver inflates into; larger claims are refused
// before anything is allocated.
inline constexpr std::int64_t kMaxUncompressedBody = 16 * 1024 * 1024;

// 0, or VNC_Error when zlib fails. A signature that cannot be made leaves
// the packet unsigned.
[[nodiscard]] int PackPeerBody(SwitchboardPacket& packet, const std::string& xml, bool compress, bool sign);
// 0 with the text and how its signature holds, or VNC_InvalidPacket.
[[nodiscard]] int UnpackPeerBody(const SwitchboardPacket& packet, std::string& xml, SignatureStatus& status);
// Signs with the core's "PrivateKey"; false without a usable key.
[[nodiscard]] bool SignPeerBody(const void* bytes, std::size_t length, std::string& signature);
// Checks against the public key the database holds for the peer.
SignatureStatus VerifyPeerSignature(const void* bytes, std::size_t length, const std::string& peerId,
                                    const std::string& signature);
// A client id as peers send it: 32 hexadecimal digits. Anything else never
// becomes a key of the core's tables.
bool IsPeerClientId(const std::string& id);
