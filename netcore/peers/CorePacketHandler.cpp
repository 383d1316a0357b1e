#include "netcore/peers/CorePacketHandler.h"

#include "core/runtime/Log.h"
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "netcore/IVadroNetEventHandler.h"
#include "netcore/NetCoreFields.h"
#include "netcore/peers/PeerBody.h"
#include "netcore/peers/PeerMessenger.h"
#include "netcore/streams/PeerStreamManager.h"
#include "netcore/VadroNetCore.h"
#include "protocol/CcmMessage.h"
#include "protocol/SwitchboardHeaders.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardPacketBuilders.h"

namespace {

constexpr int kResult(SwitchboardResult result)
{
    return static_cast<int>(result);
}

} // namespace

int CorePacketHandler::OnPacket(const SwitchboardPacketPtr& packet, const std::string&, const std::string& type,
                                int)
{
    VadroNetCore* const core = GetVadroNetCore();
    if (!core || !packet)
        return kResult(SwitchboardResult::GeneralError);
    // Sender ids become table keys and reach the application: only well-formed ones pass.
    if (!IsPeerClientId(packet->HeaderOrEmpty(SwitchboardHeader::SrcClient)))
        return kResult(SwitchboardResult::InvalidPacket);
    if (type == NetCoreField::Message || type == NetCoreField::Request)
        return OnPeerRequestPacket(*packet, type);
    if (type == NetCoreField::Response)
        return core->GetPeerMessenger().OnResponse(*packet) == VNC_OK ? kResult(SwitchboardResult::NoError)
                                                                       : kResult(SwitchboardResult::GeneralError);
    if (type == NetCoreField::StreamData)
        return OnStreamDataPacket(core->GetStreamManager(), *packet);
    if (type == NetCoreField::StreamCtl)
        return OnStreamControlPacket(core->GetStreamManager(), *packet);
    return kResult(SwitchboardResult::NotHandled);
}

int CorePacketHandler::OnReceiveAck(const std::string& packetId)
{
    if (VadroNetCore* const core = GetVadroNetCore())
        (void)core->GetPeerMessenger().OnMulticastAck(packetId);
    return kResult(SwitchboardResult::NoError);
}

int CorePacketHandler::OnConnectionLost(const PPL_SockAddr& address, int)
{
    if (VadroNetCore* const core = GetVadroNetCore())
        core->OnConnectionLost(address);
    return kResult(SwitchboardResult::NoError);
}

int CorePacketHandler::OnRouteNeeded(const std::string& client)
{
    VadroNetCore* const core = GetVadroNetCore();
    if (core && core->IsOnline())
        (void)core->PreparePeerRoute(client);
    return kResult(SwitchboardResult::NoError);
}

int OnPeerRequestPacket(const SwitchboardPacket& packet, const std::string& type)
{
    std::string source;
    if (!packet.GetHeader(SwitchboardHeader::SrcClient, source))
        return kResult(SwitchboardResult::InvalidPacket);
    std::string xml;
    SignatureStatus status = SignatureUnknown;
    if (UnpackPeerBody(packet, xml, status) != VNC_OK)
        return kResult(SwitchboardResult::GeneralError);
    ccm::message request;
    ccm::message reply;
    try {
        LoadXmlFromString(xml, request);
    } catch (const XMLBindingException& error) {
        PPL_LogPrint(1, "Serialization error for user: %s - Error: %s", source.c_str(), error.what());
        return kResult(SwitchboardResult::GeneralError);
    }
    if (request.request)
        (void)GetVadroNetCore()->GetEventHandler()->OnPeerRequest(source, request, status, reply);
    if (type == NetCoreField::Request)
        (void)SendPeerResponse(packet, reply);
    return kResult(SwitchboardResult::NoError);
}

int SendPeerResponse(const SwitchboardPacket& request, ccm::message& reply)
{
    std::string requester, destination, id;
    if (!request.GetHeader(SwitchboardHeader::SrcClient, requester) ||
        !request.GetHeader(SwitchboardHeader::DstClient, destination) || !request.GetHeader(NetCoreField::MsgID, id))
        return kResult(SwitchboardResult::InvalidPacket);
    VadroNetCore& core = *GetVadroNetCore();
    std::string ownId;
    (void)core.GetRequiredProperty("ClientGUID", ownId, true);
    std::string xml;
    try {
        SaveXmlToString(reply, xml);
    } catch (const XMLBindingException& error) {
        PPL_LogPrint(1, "Serialization error serializing response: %s", error.what());
        return kResult(SwitchboardResult::InvalidPacket);
    }
    const SwitchboardPacketPtr packet = NewSwitchboardPacket();
    BuildSequencedDataPacket(*packet, ownId, requester, NetCoreField::PeerSequenceId, NetCoreField::Response);
    packet->AddHeader(NetCoreField::MsgID, id);
    if (PackPeerBody(*packet, xml, true, true) != VNC_OK || !packet->FitsReceiverLimits())
        return kResult(SwitchboardResult::GeneralError);
    (void)core.PreparePeerRoute(requester);
    return kResult(core.GetSwitchboard().SendRoutedPacket(packet));
}
