/*
 * Converts between relay packets and typed peer messages, with an XML string as the middle form.
 * Reading unpacks first and parses second, so a body that fails to unpack is not handed to the XML
 * reader. Sending serializes, sets the headers, packs and checks the size before it prepares the
 * route, so a failure in those steps returns before the relay is involved.
 */
#include "netcore/peers/PeerEnvelope.h"

#include "core/runtime/Log.h"
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/peers/IPeerCore.h"
#include "netcore/peers/PeerBody.h"
#include "protocol/CcmMessage.h"
#include "protocol/SwitchboardHeaders.h"
#include "protocol/VNCResult.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardPacketBuilders.h"

int ReadPeerMessage(IPeerCore& core, const SwitchboardPacket& packet, ccm::message& message, SignatureStatus& status,
                    int parseErrorLevel)
{
    std::string xml;
    // Set first, so the caller has a defined status even when unpacking fails early.
    status = SignatureUnknown;
    if (const int unpacked = UnpackPeerBody(packet, xml, status, &core); unpacked != VNC_OK)
        return unpacked;
    try {
        LoadXmlFromString(xml, message);
    } catch (const XMLBindingException& error) {
        PPL_LogPrint(parseErrorLevel, "Serialization error for user: %s - Error: %s",
                     packet.HeaderOrEmpty(SwitchboardHeader::SrcClient).c_str(), error.what());
        return VNC_SerializationError;
    }
    return VNC_OK;
}

int SendPeerMessage(IPeerCore& core, const std::string& peerId, const std::string& type, const std::string& messageId,
                    const ccm::message& message, bool compress, bool sign, bool routeOffline)
{
    std::string xml;
    try {
        SaveXmlToString(message, xml);
    } catch (const XMLBindingException& error) {
        PPL_LogPrint(1, "Serialization error for user: %s - Error: %s", peerId.c_str(), error.what());
        return VNC_SerializationError;
    }
    std::string ownId;
    (void)core.GetRequiredProperty("ClientGUID", ownId, true);
    const SwitchboardPacketPtr packet = NewSwitchboardPacket();
    BuildSequencedDataPacket(*packet, ownId, peerId, NetCoreField::PeerSequenceId, type);
    // PeerMessenger::OnResponse finds its request by this header, so a message sent without an id
    // cannot be matched to a response.
    if (!messageId.empty())
        packet->AddHeader(NetCoreField::MsgID, messageId);
    // The core is passed only when a signature is wanted; null asks for an unsigned body.
    if (const int packed = PackPeerBody(*packet, xml, compress, sign ? &core : nullptr); packed != VNC_OK)
        return packed;
    // A packet the receiver would refuse costs the connection it travels on.
    if (!packet->FitsReceiverLimits())
        return VNC_SizeTooLarge;
    (void)core.PreparePeerRoute(peerId, routeOffline);
    return core.GetSwitchboard().SendRoutedPacket(packet) == SwitchboardResult::NoError ? VNC_OK : VNC_Error;
}
