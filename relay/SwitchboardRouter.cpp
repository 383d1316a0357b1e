/*
 * Decides what becomes of a packet that came in on a connection: used up here, delivered to a
 * local sequence or event handler, forwarded, or reported back as failed. ProcessPacket is the way
 * in; it hands control types to their own methods and tries the rest first with DeliverLocally and
 * then, if forwarding is on, with RoutePacket. An answer other than NoError from local delivery
 * therefore also means "try elsewhere". Routes, sequences, options and the handler are reached
 * through m_owner. Senders learned during local delivery and clients announced by neighbours are
 * the endpoints that RoutePacket later looks up.
 */
#include "relay/SwitchboardRouter.h"

#include "core/runtime/Log.h"
#include "protocol/SwitchboardHeaders.h"
#include "relay/EndpointRegistry.h"
#include "relay/ISwitchboardEventHandler.h"
#include "relay/SequenceRegistry.h"
#include "relay/SequenceSink.h"
#include "relay/SequenceSource.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardConnection.h"
#include "relay/SwitchboardPacketBuilders.h"

#include <string>

namespace H = SwitchboardHeader;
using T = SwitchboardPacketType;

namespace {

// For log lines only; a Type header that is present but empty stays empty.
std::string TypeText(const SwitchboardPacket& packet)
{
    std::string text;
    if (!packet.GetHeader(H::Type, text))
        text = "Unknown";
    return text;
}

} // namespace

SwitchboardResult SwitchboardRouter::ProcessPacket(const SwitchboardPacketPtr& packet,
                                                   SwitchboardConnection* connection)
{
    // These types concern only this hop, so they are neither acknowledged nor forwarded, even if
    // they carry ReqRecvAck.
    switch (packet->Type()) {
    case T::NONE: return SwitchboardResult::InvalidPacket;
    case T::RVAK: return OnReceiveAck(packet, connection);
    case T::CUAN: return OnClientUnannounce(packet, connection);
    case T::CANN: return OnClientAnnounce(packet, connection);
    case T::PERR: return OnErrorPacket(packet, connection);
    case T::CQRY: return OnClientQuery(packet, connection);
    default: break;
    }
    // Each hop acknowledges to the hop before it; the request goes no further.
    if (packet->HasHeader(H::ReqRecvAck)) {
        // The acknowledgement goes out before delivery is tried: it says that the packet arrived,
        // not that it was handled. A packet that fails further down has already been acknowledged,
        // and a failure to queue the acknowledgement does not stop delivery.
        SwitchboardPacketPtr ack = NewSwitchboardPacket();
        BuildReceiveAckPacket(*ack, packet->HeaderOrEmpty(H::PktId));
        if (PPL_LogWants(1))
            PPL_LogPrint(1, "Sending back Receive-ACK for (%s, %s) to: %s", GetPacketTypeName(packet->Type()).c_str(),
                         TypeText(*packet).c_str(), connection->GetName().c_str());
        (void)connection->QueuePacket(ack);
        // This changes the packet itself, so it has to come before a sequence, the handler or
        // another connection's queue gets hold of it. It also drops the received frame, so a
        // forwarded packet is written anew without the request.
        packet->RemoveHeaders(H::ReqRecvAck);
    }
    SwitchboardResult result = DeliverLocally(packet, connection);
    if (result == SwitchboardResult::NoError)
        return result;
    if (m_owner.HasOptionBits(Switchboard::kForwardForOthers)) {
        // The routing answer replaces the local one, so with forwarding on, the log line and the
        // error sent below describe the routing attempt.
        result = RoutePacket(packet, connection);
        if (result == SwitchboardResult::NoError)
            return result;
    }
    PPL_LogPrint(1, "Could not process packet (%s, %s) from: %s (Error: %s)", GetPacketTypeName(packet->Type()).c_str(),
                 TypeText(*packet).c_str(), connection->GetName().c_str(), GetSwitchboardResultName(result).c_str());
    // Only a packet with an id gets an error back, since the id is what ties the PERR to it.
    // BufferFull is reported as BUFF and every other failure as EPNA.
    const std::string packetId = packet->HeaderOrEmpty(H::PktId);
    if (!packetId.empty()) {
        SwitchboardPacketPtr error = NewSwitchboardPacket();
        BuildErrorPacket(*error, packetId,
                         result == SwitchboardResult::BufferFull ? SwitchboardErrorCode::BUFF
                                                                 : SwitchboardErrorCode::EPNA,
                         "");
        (void)connection->QueuePacket(error);
    }
    const std::string destination = packet->HeaderOrEmpty(H::DstClient);
    // Tells the neighbour that this destination cannot be reached through here. If it runs the
    // same code, its OnClientUnannounce takes this connection out as a route to that client.
    if (result == SwitchboardResult::NotFound && !destination.empty()) {
        SwitchboardPacketPtr unannounce = NewSwitchboardPacket();
        BuildClientUnannouncePacket(*unannounce, destination);
        (void)connection->QueuePacket(unannounce);
    }
    // The exact reason stays in the log and the error packet; the caller learns only that the
    // packet was not handled.
    return SwitchboardResult::NotHandled;
}

// Tries the sequence's sending end, then its receiving end, then the event handler. A packet
// without a destination is refused before it can touch the registry.
SwitchboardResult SwitchboardRouter::DeliverLocally(const SwitchboardPacketPtr& packet,
                                                    SwitchboardConnection* connection)
{
    const std::string source = packet->HeaderOrEmpty(H::SrcClient);
    const std::string destination = packet->HeaderOrEmpty(H::DstClient);
    if (destination.empty())
        return SwitchboardResult::GeneralError;
    // Returning before the registration means that under kLocalClientsOnly, packets for clients
    // elsewhere teach no route to their sender.
    if (m_owner.HasOptionBits(Switchboard::kLocalClientsOnly) && !m_owner.IsLocalClient(destination))
        return SwitchboardResult::NotRegistered;
    // So that answers to the sender find their way back.
    m_owner.GetEndpointRegistry()->Register(connection, source, EndpointKind::EndpointLearned);
    if (packet->IsType(T::NONE))
        return SwitchboardResult::InvalidPacket;
    // Has to come before the SeqId test: upstream packets can carry that header too and would
    // otherwise be offered to a receiving end.
    if (IsUpstreamSequenceControl(packet->Type()))
        return ToSequenceSource(packet, connection);
    SwitchboardResult result = SwitchboardResult::NoError;
    // False from ToSequenceSink means that no sequence took the packet, and it goes on to the
    // handler like an unsequenced one.
    if (packet->HasHeader(H::SeqId) && ToSequenceSink(packet, connection, result))
        return result;
    RefPtr<ISwitchboardEventHandler> handler;
    if (m_owner.GetEventHandler(handler) != SwitchboardResult::NoError)
        return SwitchboardResult::NotRegistered;
    // The handler's number is taken as a SwitchboardResult as it stands, so it must use that
    // enum's values. Anything but NoError lets ProcessPacket try routing.
    return static_cast<SwitchboardResult>(handler->OnPacket(packet, destination, packet->HeaderOrEmpty(H::Type), 0));
}

// True means the packet's fate is settled and `result` holds the answer; false leaves `result`
// untouched.
bool SwitchboardRouter::ToSequenceSink(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection,
                                       SwitchboardResult& result)
{
    SequenceRegistry* sequences = m_owner.GetSequenceRegistry();
    const std::string source = packet->HeaderOrEmpty(H::SrcClient);
    const std::string destination = packet->HeaderOrEmpty(H::DstClient);
    const std::string sequenceId = packet->HeaderOrEmpty(H::SeqId);
    RefPtr<SequenceSink> sink;
    // Every SEQI starts the sequence afresh; the old receiving end goes
    // without telling the sender.
    if (packet->IsType(T::SEQI) &&
        sequences->GetSink(source, destination, sequenceId, false, &sink) == SwitchboardResult::NoError) {
        sink->SuppressCloseNotice();
        sequences->RemoveSink(source, destination, sequenceId);
        sink = nullptr;
    }
    // Only SEQI and SDTA may create a sink; other types have to find an existing one. For a known
    // sequence, SEQI has just removed the old sink, so this call makes a new one, while SDTA goes
    // on with the one that is there.
    const bool create = packet->IsType(T::SEQI) || packet->IsType(T::SDTA);
    const SwitchboardResult found = sequences->GetSink(source, destination, sequenceId, create, &sink);
    // Settled as a failure instead of answering false, so that the handler is not given a
    // sequenced packet for which no sink was available.
    if (found == SwitchboardResult::NoneAvailable) {
        result = found;
        return true;
    }
    if (found != SwitchboardResult::NoError)
        return false;
    result = sink->OnPacket(packet, connection);
    return true;
}

// If A sends to B, B's answer names B as source and A as destination, and the lookup is
// GetSource(A, B, id). Nothing is created: an answer for an unknown sequence gives NoEndpoint,
// which lets ProcessPacket forward it towards the hop that holds the sending end.
SwitchboardResult SwitchboardRouter::ToSequenceSource(const SwitchboardPacketPtr& packet, SwitchboardConnection*)
{
    const std::string source = packet->HeaderOrEmpty(H::SrcClient);
    const std::string destination = packet->HeaderOrEmpty(H::DstClient);
    if (source.empty() || destination.empty())
        return SwitchboardResult::NotRegistered;
    // Upstream packets travel from the receiver back to the sender, whose
    // sending end is keyed the other way round.
    RefPtr<SequenceSource> sequence;
    if (m_owner.GetSequenceRegistry()->GetSource(destination, source, packet->HeaderOrEmpty(H::SeqId), false,
                                                 &sequence) != SwitchboardResult::NoError)
        return SwitchboardResult::NoEndpoint;
    return sequence->OnUpstreamPacket(packet);
}

// Looks up each DstClient by itself, so a destination without a route is logged and skipped while
// the others still get the packet.
SwitchboardResult SwitchboardRouter::RoutePacket(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection)
{
    if (packet->IsType(T::NONE))
        return SwitchboardResult::InvalidPacket;
    const std::vector<std::string> destinations = packet->GetHeaders(H::DstClient);
    bool anyRoute = false;
    for (const std::string& destination : destinations) {
        RefPtr<SwitchboardConnection> target;
        const SwitchboardResult found = m_owner.GetEndpointRegistry()->FindEndpoint(destination, target);
        if (found != SwitchboardResult::NoError) {
            PPL_LogPrint(1, "Not routing packet (%s, %s) from: %s (Reason: %s)",
                         GetPacketTypeName(packet->Type()).c_str(), TypeText(*packet).c_str(),
                         connection->GetName().c_str(), GetSwitchboardResultName(found).c_str());
            continue;
        }
        // Finding a route is what counts: a QueuePacket failure below is logged and leaves the
        // answer at NoError.
        anyRoute = true;
        // One line per forwarded packet: built only when the log keeps it.
        if (PPL_LogWants(1))
            PPL_LogPrint(1, "Routing packet (%s, %s, Size: %d) to: \n       (%s, %s)",
                         GetPacketTypeName(packet->Type()).c_str(), TypeText(*packet).c_str(),
                         static_cast<int>(packet->GetBodyLength()), destination.c_str(), target->GetName().c_str());
        // A packet for one destination goes on as it came, its frame as read.
        SwitchboardPacketPtr outgoing = packet;
        // Counts the destinations named, not those with a route, so a packet for A and B is copied
        // even when only A can be reached.
        if (destinations.size() >= 2) {
            // Every destination gets a packet that names only itself.
            outgoing = NewSwitchboardPacket();
            *outgoing = *packet;
            // Works on the copy because the original is still needed for the next destination. The
            // body's bytes stay shared, but the frame is dropped, so the new header list is what
            // gets written.
            outgoing->RemoveHeaders(H::DstClient);
            outgoing->AddHeader(H::DstClient, destination);
        }
        const SwitchboardResult queued = target->QueuePacket(outgoing);
        if (queued != SwitchboardResult::NoError)
            PPL_LogPrint(1, "Error routing packet (%s, %s) from: %s (Reason: %s)",
                         GetPacketTypeName(packet->Type()).c_str(), TypeText(*packet).c_str(),
                         connection->GetName().c_str(), GetSwitchboardResultName(queued).c_str());
    }
    // When no destination is reached at all the sender hears of it (PERR
    // and CUAN); a packet that reached some of its destinations has not failed.
    return anyRoute ? SwitchboardResult::NoError : SwitchboardResult::NotFound;
}

SwitchboardResult SwitchboardRouter::OnClientAnnounce(const SwitchboardPacketPtr& packet,
                                                      SwitchboardConnection* connection)
{
    const std::string client = packet->HeaderOrEmpty(H::Client);
    if (client.empty()) {
        connection->SendErrorAndClose(SwitchboardErrorCode::IHVL);
        return SwitchboardResult::GeneralError;
    }
    // Must come before Register, or it would remove the entry just made. Without
    // kKeepOtherEndpoints a client that announces itself on a new connection thus leaves its
    // earlier routes behind.
    if (!m_owner.HasOptionBits(Switchboard::kKeepOtherEndpoints))
        m_owner.GetEndpointRegistry()->UnregisterClient(client);
    m_owner.GetEndpointRegistry()->Register(connection, client, EndpointKind::EndpointAnnounced);
    return SwitchboardResult::NoError;
}

SwitchboardResult SwitchboardRouter::OnClientUnannounce(const SwitchboardPacketPtr& packet,
                                                        SwitchboardConnection* connection)
{
    const std::string client = packet->HeaderOrEmpty(H::Client);
    if (client.empty()) {
        connection->SendErrorAndClose(SwitchboardErrorCode::IHVL);
        return SwitchboardResult::GeneralError;
    }
    // Passes the connection as well as the name, unlike the UnregisterClient call in
    // OnClientAnnounce, which goes by name alone.
    m_owner.GetEndpointRegistry()->Unregister(connection, client);
    return SwitchboardResult::NoError;
}

// Answers for local clients only, not for those it could route to. A query without a name gets no
// answer at all.
SwitchboardResult SwitchboardRouter::OnClientQuery(const SwitchboardPacketPtr& packet,
                                                   SwitchboardConnection* connection)
{
    SwitchboardPacketPtr answer = NewSwitchboardPacket();
    BuildClientQueryResponsePacket(*answer);
    const std::string client = packet->HeaderOrEmpty(H::Client);
    if (client.empty())
        return SwitchboardResult::InvalidPacket;
    if (m_owner.IsLocalClient(client))
        answer->AddHeader(H::Client, client);
    return connection->QueuePacket(answer);
}

// The id passed on is the PktId that the acknowledging side copied into RecvPktId. As in
// DeliverLocally, the handler's number is used directly as the result.
SwitchboardResult SwitchboardRouter::OnReceiveAck(const SwitchboardPacketPtr& packet, SwitchboardConnection*)
{
    RefPtr<ISwitchboardEventHandler> handler;
    if (m_owner.GetEventHandler(handler) != SwitchboardResult::NoError)
        return SwitchboardResult::NotRegistered;
    return static_cast<SwitchboardResult>(handler->OnReceiveAck(packet->HeaderOrEmpty(H::RecvPktId)));
}

// Only logs and never replies, so two ends cannot keep answering each other's errors.
SwitchboardResult SwitchboardRouter::OnErrorPacket(const SwitchboardPacketPtr& packet,
                                                   SwitchboardConnection* connection)
{
    // The default stays when ErrId is absent, as GetIntHeader then leaves `code` alone; an ErrId
    // without digits gives 0 instead.
    int code = static_cast<int>(SwitchboardErrorCode::PERR);
    packet->GetIntHeader(H::ErrId, code);
    const std::string description = packet->HeaderOrEmpty(H::ErrDesc);
    PPL_LogPrint(1, "Received PERR on: %s - Code: %s (%s)", connection->GetName().c_str(),
                 GetErrorCodeName(static_cast<SwitchboardErrorCode>(code)).c_str(), description.c_str());
    return SwitchboardResult::NoError;
}
