/*
 * Fills in a packet for each kind of relay message by setting its type and adding the headers that
 * kind carries. Builders only add: a packet used twice would hold its headers twice, and lookups
 * would still find the first values. The order of the calls does not set the wire order, because
 * AddHeader sorts by name; it matters only among headers of the same name. Nothing here checks the
 * receiver's limits or queues the packet, which is left to the caller.
 */
#include "relay/SwitchboardPacketBuilders.h"

#include "protocol/SwitchboardHeaders.h"
#include "relay/SwitchboardPacket.h"

namespace H = SwitchboardHeader;
using T = SwitchboardPacketType;

namespace {

// The three texts have the same type, so swapped arguments compile silently. For types that
// IsUpstreamSequenceControl accepts, `source` is the receiving end, and the router swaps the two
// to find the sender's sequence.
void AddRoute(SwitchboardPacket& packet, T type, const std::string& source, const std::string& destination,
              const std::string& sequenceId)
{
    packet.SetType(type);
    packet.AddHeader(H::SrcClient, source);
    packet.AddHeader(H::DstClient, destination);
    packet.AddHeader(H::SeqId, sequenceId);
}

} // namespace

// Adds neither a sequence number nor a body; a caller that needs them sets them on the packet
// afterwards.
int BuildSequencedDataPacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                             const std::string& sequenceId, const std::string& type)
{
    AddRoute(packet, T::SDTA, source, destination, sequenceId);
    packet.AddHeader(H::Type, type);
    return 0;
}

// Without a sequence id the router passes this to the event handler and not to a sequence sink. An
// empty set leaves no destination, and DeliverLocally then answers GeneralError.
int BuildUnsequencedDataPacket(SwitchboardPacket& packet, const std::string& source,
                               const std::set<std::string>& destinations, const std::string& type)
{
    packet.SetType(T::UDTA);
    packet.AddHeader(H::SrcClient, source);
    packet.AddHeader(H::Type, type);
    for (const std::string& destination : destinations)
        packet.AddHeader(H::DstClient, destination);
    return 0;
}

int BuildClosePacket(SwitchboardPacket& packet)
{
    packet.SetType(T::CLSE);
    return 0;
}

int BuildPingPacket(SwitchboardPacket& packet)
{
    packet.SetType(T::PING);
    return 0;
}

// On arrival the router replaces any sink it already has for this source, destination and id.
int BuildSequenceInitPacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                            const std::string& sequenceId, int maxOutstanding)
{
    AddRoute(packet, T::SEQI, source, destination, sequenceId);
    packet.AddIntHeader(H::MaxOutPkt, maxOutstanding);
    return 0;
}

int BuildSequenceInitAckPacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                               const std::string& sequenceId)
{
    AddRoute(packet, T::SQAK, source, destination, sequenceId);
    return 0;
}

// Carries no route because it answers only the neighbouring hop. The id is the PktId of the packet
// received, and the header is added even when that is empty.
int BuildReceiveAckPacket(SwitchboardPacket& packet, const std::string& receivedPacketId)
{
    packet.SetType(T::RVAK);
    packet.AddHeader(H::RecvPktId, receivedPacketId);
    return 0;
}

int BuildSequenceAckPacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                           const std::string& sequenceId, int lastReceived)
{
    AddRoute(packet, T::SACK, source, destination, sequenceId);
    packet.AddIntHeader(H::LastRecvSeqNum, lastReceived);
    return 0;
}

int BuildSequenceClosePacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                             const std::string& sequenceId)
{
    AddRoute(packet, T::SUCL, source, destination, sequenceId);
    return 0;
}

// The name must not be empty: OnClientUnannounce answers an empty one by closing the connection
// with an error. BuildClientAnnouncePacket has the same rule.
int BuildClientUnannouncePacket(SwitchboardPacket& packet, const std::string& client)
{
    packet.SetType(T::CUAN);
    packet.AddHeader(H::Client, client);
    return 0;
}

int BuildOpenPacket(SwitchboardPacket& packet)
{
    packet.SetType(T::OPEN);
    packet.AddHeader(H::ProtVer, H::ProtocolVersion);
    return 0;
}

int BuildClientAnnouncePacket(SwitchboardPacket& packet, const std::string& client)
{
    packet.SetType(T::CANN);
    packet.AddHeader(H::Client, client);
    return 0;
}

int BuildSequenceAckWaitPacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                               const std::string& sequenceId, int lastDispatched)
{
    AddRoute(packet, T::AKWN, source, destination, sequenceId);
    packet.AddIntHeader(H::LastDispSeqNum, lastDispatched);
    return 0;
}

int BuildSequenceRetransmitPacket(SwitchboardPacket& packet, const std::string& source,
                                  const std::string& destination, const std::string& sequenceId, int sequenceNumber)
{
    AddRoute(packet, T::SEQR, source, destination, sequenceId);
    packet.AddIntHeader(H::SeqNum, sequenceNumber);
    return 0;
}

// OnErrorPacket reads the code back as an int, so it has to fit that range. A reader using
// HeaderOrEmpty sees the same empty text whether a header is empty or left out.
int BuildErrorPacket(SwitchboardPacket& packet, const std::string& packetId, SwitchboardErrorCode code,
                     const std::string& description)
{
    packet.SetType(T::PERR);
    packet.AddHeader(H::ErrId, std::to_string(static_cast<std::uint32_t>(code)));
    if (!description.empty())
        packet.AddHeader(H::ErrDesc, description);
    if (!packetId.empty())
        packet.AddHeader(H::PktId, packetId);
    return 0;
}

// The Client header is added by OnClientQuery, and only for a client that is local; its absence is
// the negative answer.
int BuildClientQueryResponsePacket(SwitchboardPacket& packet)
{
    packet.SetType(T::CQYR);
    return 0;
}

// Differs from BuildSequenceClosePacket in also giving the last sequence number.
int BuildSequencedClosePacket(SwitchboardPacket& packet, const std::string& source, const std::string& destination,
                              const std::string& sequenceId, int lastSequenceNumber)
{
    AddRoute(packet, T::SCLS, source, destination, sequenceId);
    packet.AddIntHeader(H::LastSeqNum, lastSequenceNumber);
    return 0;
}

int BuildOpenResponsePacket(SwitchboardPacket& packet)
{
    packet.SetType(T::OPRS);
    packet.AddHeader(H::ProtVer, H::ProtocolVersion);
    return 0;
}
