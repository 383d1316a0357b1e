#include "fuzz/bodies/FuzzBodies.h"

#include "netcore/discovery/DiscoveryDatagram.h"
#include "netcore/discovery/LocalDiscovery.h"
#include "netcore/NetCoreFields.h"
#include "netcore/peers/PeerBody.h"
#include "protocol/SwitchboardHeaders.h"
#include "protocol/VNCResult.h"
#include "relay/SwitchboardPacket.h"

#include <vector>

std::string FuzzDiscoveryDatagram(const std::uint8_t* data, std::size_t size)
{
    LocalDiscovery document;
    if (!DecodeDiscoveryDatagram(data, size, document))
        return "";
    std::vector<std::uint8_t> written;
    if (EncodeDiscoveryDatagram(document, written) != VNC_OK)
        return "a read datagram does not write";
    if (written.size() > kMaxDiscoveryDatagram)
        return ""; // escaping may lengthen it past what a listener takes
    LocalDiscovery again;
    if (!DecodeDiscoveryDatagram(written.data(), written.size(), again))
        return "a written datagram does not read back";
    std::vector<std::uint8_t> rewritten;
    if (EncodeDiscoveryDatagram(again, rewritten) != VNC_OK || rewritten != written)
        return "a datagram read back writes other bytes";
    return "";
}

std::string FuzzPeerBody(const std::uint8_t* data, std::size_t size)
{
    // Byte 0 picks the compression header, bytes 1..4 give "UnCompLen" as
    // text of a signed number, the rest is the body.
    if (size < 5)
        return "";
    SwitchboardPacket packet;
    packet.AddHeader(SwitchboardHeader::SrcClient, "0123456789ABCDEF0123456789ABCDEF");
    const bool compressed = (data[0] & 1) != 0;
    std::int32_t length = 0;
    for (int i = 1; i <= 4; ++i)
        length = static_cast<std::int32_t>(static_cast<std::uint32_t>(length) << 8 | data[i]);
    if (compressed) {
        packet.AddHeader(NetCoreField::CompType, (data[0] & 2) != 0 ? std::string("gzip") : NetCoreField::ZlibDeflate);
        packet.AddIntHeader(NetCoreField::UnCompLen, length);
    }
    packet.SetBody(data + 5, static_cast<std::uint32_t>(size - 5));
    std::string text;
    SignatureStatus status = SignatureValid;
    const int result = UnpackPeerBody(packet, text, status);
    if (result != VNC_OK && result != VNC_InvalidPacket)
        return "unpacking answers a code of its own";
    if (result != VNC_OK)
        return "";
    if (status != SignatureUnknown)
        return "an unsigned body has a signature status";
    if (compressed && (length < 0 || text.size() > static_cast<std::size_t>(length)))
        return "an inflated body is longer than it claims";
    return "";
}
