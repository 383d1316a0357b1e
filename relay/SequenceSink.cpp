/*
 * This is the receiving end of one sequence. OnPacket sorts packets by type, OnData puts data into
 * the reorder buffer, and Deliver hands the unbroken run at its front to the event handler.
 * Accepted data, ack-waits and closes still pending end in CommonTail, which delivers first and
 * acknowledges second, so that an ack covers what has just gone out. Acks and retransmit requests
 * go back on the connection passed in with the packet.
 */
#include "relay/SequenceSink.h"

#include "core/runtime/Log.h"
#include "protocol/SwitchboardHeaders.h"
#include "relay/EndpointRegistry.h"
#include "relay/ISwitchboardEventHandler.h"
#include "relay/SequenceRegistry.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardConnection.h"
#include "relay/SwitchboardPacketBuilders.h"

#include <algorithm>

namespace H = SwitchboardHeader;
using T = SwitchboardPacketType;

void SequenceSink::Init(const std::string& source, const std::string& destination, const std::string& sequenceId,
                        Switchboard* owner)
{
    m_src = source;
    m_dst = destination;
    m_seqId = sequenceId;
    m_owner = owner;
}

SequenceSink::~SequenceSink()
{
    PPL_LogPrint(0, "Switchboard SequenceSink: (%s, %s, %s) destroyed.", m_src.c_str(), m_dst.c_str(),
                 m_seqId.c_str());
    // The source is told that this end is gone, unless its own SCLS packet has cleared
    // m_closeNotice. The owner is called from here, so it must outlive the sink.
    if (!m_owner || !m_closeNotice)
        return;
    RefPtr<SwitchboardConnection> connection;
    if (m_owner->GetEndpointRegistry()->FindEndpoint(m_src, connection) != SwitchboardResult::NoError)
        return;
    SwitchboardPacketPtr close = NewSwitchboardPacket();
    BuildSequenceClosePacket(*close, m_dst, m_src, m_seqId);
    (void)connection->QueuePacket(close);
}

SwitchboardResult SequenceSink::OnPacket(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection)
{
    switch (packet->Type()) {
    case T::SEQI:
        // Data is then measured from where the buffer stands, which for a new one is -1, so 0 is
        // expected first. A repeated SEQI is answered again and resets nothing.
        m_established = true;
        return SendInitAck(*connection);
    case T::SDTA:
        return OnData(packet, *connection);
    case T::AKWN:
        return OnAckWait(*packet, *connection);
    case T::SCLS: {
        // The sender closed the sequence itself, so the destructor need not send a close packet
        // back.
        m_closeNotice = false;
        int last = 0;
        if (packet->GetIntHeader(H::LastSeqNum, last)) {
            m_closeNumber = last;
            // With 4 delivered and a close number of 6 the sink stays, and Deliver removes it once
            // 5 and 6 have gone out.
            if (m_closeNumber == m_reorderBuffer.GetLastDelivered())
                return static_cast<SwitchboardResult>(RemoveFromRegistry());
        }
        return CommonTail(*connection);
    }
    default:
        return SwitchboardResult::InvalidPacket;
    }
}

bool SequenceSink::IsAcceptable(std::int64_t number) const
{
    // Numbers already delivered pass here and are dropped by Insert. Only those too far ahead are
    // refused, which bounds both the buffer and the list of gaps.
    return number >= 0 && number - m_reorderBuffer.GetLastDelivered() <= kAcceptAhead;
}

SwitchboardResult SequenceSink::OnData(const SwitchboardPacketPtr& packet, SwitchboardConnection& connection)
{
    int number = 0;
    if (!packet->GetIntHeader(H::SeqNum, number) || number < 0)
        return SwitchboardResult::InvalidPacket;
    // Without a SEQI the sequence starts at whichever number arrives first: 7 sets the last
    // delivered number to 6, so that 7 itself is next in order.
    if (!m_established) {
        PPL_LogPrint(0, "Switchboard SequenceSink: (%s, %s, %s) established (init at: %d).", m_src.c_str(),
                     m_dst.c_str(), m_seqId.c_str(), number);
        m_established = true;
        if (m_reorderBuffer.IsEmpty())
            m_reorderBuffer.SetLastDelivered(std::int64_t{number} - 1);
        SendAck(number, connection);
    }
    if (!IsAcceptable(number))
        return SwitchboardResult::NoError;
    const std::vector<int> gaps = m_reorderBuffer.CollectGaps();
    // A packet that has to wait for a gap keeps no more than its own bytes.
    if (number > m_reorderBuffer.GetLastDelivered() + 1)
        packet->CompactBody();
    (void)m_reorderBuffer.Insert(packet, number);
    if (!gaps.empty())
        RequestRetransmits(gaps, connection);
    return CommonTail(connection);
}

SwitchboardResult SequenceSink::OnAckWait(const SwitchboardPacket& packet, SwitchboardConnection& connection)
{
    // Forgetting earlier requests lets the same numbers be asked for again, in case a request or
    // its answer was lost.
    m_requested.clear();
    int value = -1;
    if (packet.GetIntHeader(H::LastDispSeqNum, value)) {
        const std::int64_t lastDelivered = m_reorderBuffer.GetLastDelivered();
        // Never more than the sender can have in flight.
        const std::int64_t last = std::min<std::int64_t>(value, lastDelivered + kAcceptAhead);
        std::vector<int> numbers;
        for (std::int64_t number = lastDelivered + 1; number <= last; ++number)
            numbers.push_back(static_cast<int>(number));
        SendAck(lastDelivered, connection);
        if (!numbers.empty())
            RequestRetransmits(numbers, connection);
    }
    return CommonTail(connection);
}

SwitchboardResult SequenceSink::SendInitAck(SwitchboardConnection& connection)
{
    PPL_LogPrint(0, "Switchboard SequenceSink: (%s, %s, %s) established.", m_src.c_str(), m_dst.c_str(),
                 m_seqId.c_str());
    SwitchboardPacketPtr ack = NewSwitchboardPacket();
    BuildSequenceInitAckPacket(*ack, m_dst, m_src, m_seqId);
    return connection.QueueControlPacket(ack);
}

void SequenceSink::SendAck(std::int64_t number, SwitchboardConnection& connection)
{
    SwitchboardPacketPtr ack = NewSwitchboardPacket();
    BuildSequenceAckPacket(*ack, m_dst, m_src, m_seqId, static_cast<int>(number));
    (void)connection.QueueControlPacket(ack);
    // Both measures that CommonTail tests start afresh here, whichever path sent the ack.
    m_lastAcked = number;
    m_bytesSinceAck = 0;
}

void SequenceSink::RequestRetransmits(const std::vector<int>& numbers, SwitchboardConnection& connection)
{
    for (const int number : numbers) {
        // A number stays in the set until it is delivered or an AKWN packet clears the set, so a
        // gap that shows up again with later data is not asked for each time.
        if (!m_requested.insert(number).second)
            continue;
        SwitchboardPacketPtr request = NewSwitchboardPacket();
        BuildSequenceRetransmitPacket(*request, m_dst, m_src, m_seqId, number);
        (void)connection.QueueControlPacket(request);
        PPL_LogPrint(1, "SequenceSink: Requesting retransmit of pkt %d.", number);
    }
}

SwitchboardResult SequenceSink::CommonTail(SwitchboardConnection& connection)
{
    // Deliver may remove this sink from the registry; the caller's reference
    // keeps it alive until the call ends.
    (void)Deliver();
    // The count catches many small packets and the byte total a few large ones; short of both
    // limits, no ack is sent here.
    if (m_reorderBuffer.GetLastDelivered() - m_lastAcked >= kAckEvery || m_bytesSinceAck >= kAckBytes)
        SendAck(m_reorderBuffer.GetLastDelivered(), connection);
    return SwitchboardResult::NoError;
}

SwitchboardResult SequenceSink::Deliver()
{
    RefPtr<ISwitchboardEventHandler> handler;
    // Without a handler the packets stay buffered and the delivered number stands still; the next
    // call of CommonTail tries again.
    if (m_owner->GetEventHandler(handler) != SwitchboardResult::NoError)
        return SwitchboardResult::NotRegistered;
    SwitchboardPacketPtr packet;
    // PopInOrder moves the delivered number on before the handler runs, and the handler's answer
    // is not used, so a packet it turns down is not offered again.
    while (m_reorderBuffer.PopInOrder(packet)) {
        m_bytesSinceAck += packet->GetSerializedSize();
        handler->OnPacket(packet, m_dst, packet->HeaderOrEmpty(H::Type), 1);
    }
    // Numbers at or below the delivered one are never asked for again.
    m_requested.erase(m_requested.begin(),
                      m_requested.upper_bound(static_cast<int>(m_reorderBuffer.GetLastDelivered())));
    if (m_closeNumber != -1 && m_closeNumber == m_reorderBuffer.GetLastDelivered())
        RemoveFromRegistry();
    return SwitchboardResult::NoError;
}

int SequenceSink::RemoveFromRegistry()
{
    // The registry answers 0 whether or not the entry was still there.
    return m_owner->GetSequenceRegistry()->RemoveSink(m_src, m_dst, m_seqId);
}
