/*
 * Builds and reads the body of a peer packet. PackPeerBody stores the text, plain or compressed,
 * and then signs the bytes as they lie in the packet; UnpackPeerBody checks the signature over the
 * received bytes, not over the inflated text, and the two must keep agreeing on this. A signature
 * that does not hold does not fail the unpacking: it comes back as a status for the caller to
 * weigh.
 */
#include "netcore/peers/PeerBody.h"

#include "core/crypto/Crypto.h"
#include "netcore/shared/IVadroNetDatabase.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/peers/IPeerCore.h"
#include "protocol/SwitchboardHeaders.h"
#include "protocol/VNCResult.h"
#include "relay/SwitchboardPacket.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <vector>

int PackPeerBody(SwitchboardPacket& packet, const std::string& xml, bool compress, IPeerCore* signer)
{
    if (!compress) {
        packet.SetBody(xml.data(), static_cast<std::uint32_t>(xml.size()));
    } else {
        packet.AddHeader(NetCoreField::CompType, NetCoreField::ZlibDeflate);
        packet.AddIntHeader(NetCoreField::UnCompLen, static_cast<int>(xml.size()));
        // compressBound gives the worst case for this size, so compress2 has room enough.
        // `produced` goes in as the capacity and comes out as the real length, which is all the
        // body takes. On a failure the two headers are already on the packet, so the caller must
        // not send it.
        uLongf produced = compressBound(static_cast<uLong>(xml.size()));
        std::vector<Bytef> compressed(produced);
        if (compress2(compressed.data(), &produced, reinterpret_cast<const Bytef*>(xml.data()),
                      static_cast<uLong>(xml.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
            return VNC_Error;
        packet.SetBody(compressed.data(), static_cast<std::uint32_t>(produced));
    }
    std::string signature;
    // Signing has to follow SetBody, since it reads the bytes back from the packet.
    if (signer && SignPeerBody(*signer, packet.GetBody(), packet.GetBodyLength(), signature)) {
        packet.AddHeader(NetCoreField::Sig, signature);
        packet.AddHeader(NetCoreField::SigType, NetCoreField::RsaSignatureType);
    }
    return VNC_OK;
}

int UnpackPeerBody(const SwitchboardPacket& packet, std::string& xml, SignatureStatus& status, IPeerCore* verifier)
{
    std::string source;
    if (!packet.GetHeader(SwitchboardHeader::SrcClient, source) || packet.GetBodyLength() == 0)
        return VNC_InvalidPacket;
    const auto* body = packet.GetBody();
    std::string compression;
    if (!packet.GetHeader(NetCoreField::CompType, compression)) {
        xml.assign(reinterpret_cast<const char*>(body), packet.GetBodyLength());
    } else if (compression == NetCoreField::ZlibDeflate) {
        int length = 0;
        // Checked before allocating: the length comes from the wire.
        if (!packet.GetIntHeader(NetCoreField::UnCompLen, length) || length < 0 || length > kMaxUncompressedBody)
            return VNC_InvalidPacket;
        // One byte of room beyond the claim shows a text that is longer
        // than claimed; only a text of exactly the claimed length is taken.
        std::vector<Bytef> text(static_cast<std::size_t>(length) + 1);
        // With a claim of 100 there is room for 101 bytes: a text of 100 passes, one of 101 fits
        // but fails the comparison, and a longer one makes uncompress fail.
        uLongf produced = static_cast<uLongf>(text.size());
        if (uncompress(text.data(), &produced, body, packet.GetBodyLength()) != Z_OK
            || produced != static_cast<uLongf>(length))
            return VNC_InvalidPacket;
        xml.assign(reinterpret_cast<const char*>(text.data()), produced);
    } else {
        return VNC_InvalidPacket;
    }
    // Set only once the text is accepted, so after VNC_InvalidPacket the caller's status is
    // unchanged and says nothing about the packet.
    status = SignatureUnknown;
    if (verifier && packet.HeaderOrEmpty(NetCoreField::SigType) == NetCoreField::RsaSignatureType)
        status = VerifyPeerSignature(*verifier, body, packet.GetBodyLength(), source,
                                     packet.HeaderOrEmpty(NetCoreField::Sig));
    return VNC_OK;
}

bool SignPeerBody(IPeerCore& core, const void* bytes, std::size_t length, std::string& signature)
{
    std::string privateKey;
    if (!core.GetRequiredProperty("PrivateKey", privateKey, true))
        return false;
    return RsaSign(privateKey, bytes, length, signature);
}

SignatureStatus VerifyPeerSignature(IPeerCore& core, const void* bytes, std::size_t length, const std::string& peerId,
                                    const std::string& signature)
{
    PeerNetworkIdentity identity;
    if (core.GetDatabase()->GetPeerIdentity(peerId, kPeerIdentityAll, identity) != VNC_OK)
        return SignatureUnknown;
    // A missing key or signature proves nothing either way and reads as unknown, like a peer the
    // database cannot supply. SignatureInvalid is kept for a check that was made and did not hold.
    if (identity.publicKey.empty() || signature.empty())
        return SignatureUnknown;
    return RsaVerify(identity.publicKey, bytes, length, signature) ? SignatureValid : SignatureInvalid;
}

bool IsPeerClientId(const std::string& id)
{
    // The size test also turns away an empty id, which all_of alone would accept. The cast is
    // needed because isxdigit is undefined for negative char values. Upper and lower case both
    // pass and are not made alike here.
    return id.size() == 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}
