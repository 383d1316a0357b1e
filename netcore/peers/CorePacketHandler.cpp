/*
 * Sorts the packets the relay delivers by their type and turns each outcome into a
 * SwitchboardResult. Messages and requests are only checked and queued here; OnPeerRequestPacket
 * finishes them later on the request pool, where it reads the body, has it answered and sends a
 * reply for a request. Responses and stream packets are handled at once on the calling thread.
 * Each callback first marks its thread as the relay's worker, for as long as the callback lasts.
 */
#include "netcore/peers/CorePacketHandler.h"

#include "core/threads/ThreadRole.h"
#include "netcore/peers/IPeerCore.h"
#include "netcore/peers/IPeerRequestAnswerer.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/peers/PeerBody.h"
#include "netcore/peers/PeerEnvelope.h"
#include "netcore/peers/PeerMessenger.h"
#include "netcore/streams/PeerStreamManager.h"
#include "protocol/CcmMessage.h"
#include "protocol/SwitchboardHeaders.h"
#include "protocol/VNCResult.h"
#include "relay/Switchboard.h"

int CorePacketHandler::OnPacket(const SwitchboardPacketPtr& packet, const std::string&, const std::string& type,
                                int)
{
    const ThreadRoleScope relayWorker(ThreadRole::RelayWorker);
    if (!packet)
        return ResultCode(SwitchboardResult::GeneralError);
    // Sender ids become table keys and reach the application: only well-formed ones pass.
    const std::string source = packet->HeaderOrEmpty(SwitchboardHeader::SrcClient);
    if (!IsPeerClientId(source))
        return ResultCode(SwitchboardResult::InvalidPacket);
    if (type == NetCoreField::Message || type == NetCoreField::Request) {
        // Answered on the request pool, in the sender's order: this worker
        // carries every peer's packets and never waits for an answer.
        IPeerCore& core = m_core;
        IPeerRequestAnswerer& requests = m_requests;
        // The packet pointer and the type are captured by value, as the work runs after this
        // call's parameters may be gone. The core and the answerer are captured by reference, so
        // both must outlive the queued work. NoError means only that the work was queued: the
        // result of the answer itself is dropped.
        return m_core.QueuePeerRequest(source, [&core, &requests, packet, type] {
                   (void)OnPeerRequestPacket(core, requests, *packet, type);
               }) == VNC_OK
                   ? ResultCode(SwitchboardResult::NoError)
                   : ResultCode(SwitchboardResult::GeneralError);
    }
    if (type == NetCoreField::Response)
        return m_messenger.OnResponse(*packet) == VNC_OK ? ResultCode(SwitchboardResult::NoError)
                                                          : ResultCode(SwitchboardResult::GeneralError);
    if (type == NetCoreField::StreamData)
        return OnStreamDataPacket(m_streams, *packet);
    if (type == NetCoreField::StreamCtl)
        return OnStreamControlPacket(m_streams, *packet);
    // A type no branch knows is told apart from a packet that failed, which gives GeneralError or
    // InvalidPacket.
    return ResultCode(SwitchboardResult::NotHandled);
}

int CorePacketHandler::OnReceiveAck(const std::string& packetId)
{
    const ThreadRoleScope relayWorker(ThreadRole::RelayWorker);
    (void)m_messenger.OnMulticastAck(packetId);
    return ResultCode(SwitchboardResult::NoError);
}

int CorePacketHandler::OnConnectionLost(const PPL_SockAddr& address, int)
{
    const ThreadRoleScope relayWorker(ThreadRole::RelayWorker);
    m_core.OnConnectionLost(address);
    return ResultCode(SwitchboardResult::NoError);
}

int CorePacketHandler::OnConnectionRestored(const PPL_SockAddr& address)
{
    const ThreadRoleScope relayWorker(ThreadRole::RelayWorker);
    m_core.OnConnectionRestored(address);
    return ResultCode(SwitchboardResult::NoError);
}

int CorePacketHandler::OnRouteNeeded(const std::string& client)
{
    const ThreadRoleScope relayWorker(ThreadRole::RelayWorker);
    // While the core is offline no route is prepared. The false is evenOffline, so a route is not
    // forced for a peer held offline. The relay hears NoError either way and does not learn
    // whether a route came about.
    if (m_core.IsOnline())
        (void)m_core.PreparePeerRoute(client, false);
    return ResultCode(SwitchboardResult::NoError);
}

int OnPeerRequestPacket(IPeerCore& core, IPeerRequestAnswerer& requests, const SwitchboardPacket& packet,
                        const std::string& type)
{
    ccm::message request;
    SignatureStatus status = SignatureUnknown;
    // A message that cannot be read ends here, before the answerer sees it, and even a request
    // then gets no reply.
    if (ReadPeerMessage(core, packet, request, status, 1) != VNC_OK)
        return ResultCode(SwitchboardResult::GeneralError);
    const std::string source = packet.HeaderOrEmpty(SwitchboardHeader::SrcClient);
    ccm::message reply;
    // An envelope without a request part skips the answerer. If it came as a Request, the empty
    // reply is still sent below, so the sender gets a response to its id.
    if (request.request)
        requests.Answer(source, request, status, reply);
    if (type != NetCoreField::Request)
        return ResultCode(SwitchboardResult::NoError);
    std::string id;
    if (!packet.GetHeader(NetCoreField::MsgID, id))
        return ResultCode(SwitchboardResult::InvalidPacket);
    // The answer goes back even to a peer held offline: it just spoke.
    return SendPeerMessage(core, source, NetCoreField::Response, id, reply, true, true, true) == VNC_OK
               ? ResultCode(SwitchboardResult::NoError)
               : ResultCode(SwitchboardResult::GeneralError);
}
