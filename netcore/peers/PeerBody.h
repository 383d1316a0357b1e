#pragma once

#include "netcore/shared/IVadroNetEventHandler.h"

#include <cstddef>
#include <cstdint>
#include <string>

class IPeerCore;
class SwitchboardPacket;

// The body of a peer message packet: the message's XML text, zlib-compressed
// ("CompType", "UnCompLen") and RSA-signed ("Sig", "SigType") on request.

// The largest "UnCompLen" a receiver inflates into; larger claims are refused
// before anything is allocated.
inline constexpr std::int64_t kMaxUncompressedBody = 16 * 1024 * 1024;

// 0, or VNC_Error when zlib fails. Signed with the signer's key when there
// is a signer; a signature that cannot be made leaves the packet unsigned.
[[nodiscard]] int PackPeerBody(SwitchboardPacket& packet, const std::string& xml, bool compress, IPeerCore* signer);
// 0 with the text and how its signature holds, or VNC_InvalidPacket. The
// signature is checked against the verifier's database; without a verifier
// it is SignatureUnknown.
[[nodiscard]] int UnpackPeerBody(const SwitchboardPacket& packet, std::string& xml, SignatureStatus& status,
                                 IPeerCore* verifier);
// Signs with the core's "PrivateKey"; false without a usable key.
[[nodiscard]] bool SignPeerBody(IPeerCore& core, const void* bytes, std::size_t length, std::string& signature);
// Checks against the public key the core's database holds for the peer.
SignatureStatus VerifyPeerSignature(IPeerCore& core, const void* bytes, std::size_t length, const std::string& peerId,
                                    const std::string& signature);
// A client id as peers send it: 32 hexadecimal digits. Anything else never
// becomes a key of the core's tables.
bool IsPeerClientId(const std::string& id);
