/*
 * Moves packets from a send queue through a window to the connection that leads to the
 * destination, and keeps each in a retransmit list until it is acknowledged. Send, Resume and Open
 * all lead to Pump, which first gets the sequence accepted and then sends as far as the window
 * allows. Packets coming back through OnUpstreamPacket move the window on, ask for a packet again
 * or end the sequence. The connection is looked up anew for each use, so a sequence can outlive
 * one connection and go on over the next.
 */
#include "relay/SequenceSource.h"

#include "core/runtime/Log.h"
#include "protocol/SwitchboardHeaders.h"
#include "relay/EndpointRegistry.h"
#include "relay/SequenceRegistry.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardConnection.h"
#include "relay/SwitchboardPacketBuilders.h"

#include <algorithm>
#include <vector>

namespace H = SwitchboardHeader;
using T = SwitchboardPacketType;

void SequenceSource::Init(const std::string& source, const std::string& destination, const std::string& sequenceId,
                          Switchboard* owner)
{
    m_src = source;
    m_dst = destination;
    m_seqId = sequenceId;
    m_owner = owner;
    m_lastUpstreamTime = owner->Now();
}

SequenceSource::~SequenceSource()
{
    PPL_LogPrint(0, "Switchboard SequenceSource: (%s, %s, %s) destroyed.", m_src.c_str(), m_dst.c_str(),
                 m_seqId.c_str());
    // Without Init there is no registry to look in and nobody to tell.
    if (!m_owner)
        return;
    RefPtr<SwitchboardConnection> connection;
    // A receiver that sent SUCL has already dropped the sequence, so no SCLS is owed to it.
    if (!m_closedBySink && FindConnection(connection)) {
        SwitchboardPacketPtr close = NewSwitchboardPacket();
        BuildSequencedClosePacket(*close, m_src, m_dst, m_seqId, m_lastAssigned);
        (void)connection->QueuePacket(close);
    }
    // Posted to the worker rather than called, because this runs under the Switchboard's lock.
    if (!m_listeners.empty())
        m_owner->PostSequenceListeners({m_listeners.begin(), m_listeners.end()}, SequenceListenerCall::Closed);
}

bool SequenceSource::FindConnection(RefPtr<SwitchboardConnection>& connection) const
{
    return m_owner->GetEndpointRegistry()->FindEndpoint(m_dst, connection) == SwitchboardResult::NoError;
}

SwitchboardResult SequenceSource::Send(const SwitchboardPacketPtr& packet)
{
    // The header is added before the check because it counts towards the limits, but the number is
    // used up only when the packet passes. A refused packet thus leaves no gap. The first number
    // is 0, as m_lastAssigned starts at -1.
    packet->AddIntHeader(H::SeqNum, m_lastAssigned + 1);
    if (!packet->FitsReceiverLimits()) {
        packet->RemoveHeaders(H::SeqNum);
        return SwitchboardResult::InvalidPacket;
    }
    ++m_lastAssigned;
    const std::uint32_t size = packet->GetSerializedSize();
    m_sendQueue.push_back({packet, m_lastAssigned, size});
    m_numberedBytes += size;
    RefPtr<SwitchboardConnection> connection;
    if (FindConnection(connection))
        return Pump(*connection);
    // A missing way is no failure here: the packet stays queued until a later Resume finds a
    // connection.
    m_owner->NotifyRouteNeeded(m_dst);
    return SwitchboardResult::NoError;
}

SwitchboardResult SequenceSource::Pump(SwitchboardConnection& connection)
{
    const std::time_t now = m_owner->Now();
    if (!m_established) {
        // m_initTime starts at 0, so the first call sends the SEQI at once and later ones repeat
        // it only after the pause. Data stays queued until the SQAK arrives.
        if (now - m_initTime > kInitRepeatSeconds)
            (void)SendInit();
        return SwitchboardResult::NoError;
    }
    while (!m_sendQueue.empty()) {
        const Entry& front = m_sendQueue.front();
        // Before the first acknowledgement m_lastAcked is -1: packet 29 gives 30 and goes, packet
        // 30 gives 31 and waits. A full window is asked about with an AKWN, repeated no sooner
        // than kAckWaitSeconds after the last.
        if (front.number - m_lastAcked > kWindow) {
            if (now - m_ackWaitTime < kAckWaitSeconds)
                return SwitchboardResult::NoError;
            return SendAckWait(connection);
        }
        // Held back by the byte window, it goes with the next acknowledgement;
        // nothing is missing, so no AKWN is owed.
        if (m_sentBytes > 0 && m_sentBytes + front.size > kWindowBytes)
            break;
        if (connection.QueuePacket(front.packet) == SwitchboardResult::BufferFull) {
            // The packet stays at the front, so the order holds, and the note makes the
            // Switchboard resume the sequences after a later flush.
            m_owner->NoteSequenceRefused();
            return SwitchboardResult::BufferFull;
        }
        // Counted only once it went: an AKWN naming a packet still queued
        // here would make the receiver ask for a number that cannot be served.
        m_highestTransmitted = front.number;
        m_lastTransmitTime = now;
        m_sentBytes += front.size;
        // Copied before the pop, since front refers to the element that pop_front destroys.
        m_retransmitList.push_back(front);
        m_sendQueue.pop_front();
    }
    NotifyIfRoomReturned();
    return SwitchboardResult::NoError;
}

SwitchboardResult SequenceSource::SendInit()
{
    RefPtr<SwitchboardConnection> connection;
    if (!FindConnection(connection))
        return SwitchboardResult::NoEndpoint;
    SwitchboardPacketPtr init = NewSwitchboardPacket();
    BuildSequenceInitPacket(*init, m_src, m_dst, m_seqId, kWindow);
    // Set only once a connection was found, so a failed lookup does not delay the next attempt.
    m_initTime = m_owner->Now();
    return connection->QueueControlPacket(init);
}

SwitchboardResult SequenceSource::SendAckWait(SwitchboardConnection& connection)
{
    SwitchboardPacketPtr wait = NewSwitchboardPacket();
    BuildSequenceAckWaitPacket(*wait, m_src, m_dst, m_seqId, m_highestTransmitted);
    m_ackWaitTime = m_owner->Now();
    return connection.QueuePacket(wait);
}

int SequenceSource::WindowRoom() const
{
    if (m_sendQueue.empty())
        return kWindow;
    const Entry& front = m_sendQueue.front();
    if (m_sentBytes > 0 && m_sentBytes + front.size > kWindowBytes)
        return 0;
    return std::max(0, kWindow - (front.number - m_lastAcked));
}

int SequenceSource::SendRoom() const
{
    if (!m_established || m_numberedBytes >= kNumberedBytes)
        return 0;
    // Queued packets count as well as sent ones: with 4 acknowledged and 14 assigned, 10 are
    // outstanding and 20 more may be added.
    return std::max(0, kWindow - (m_lastAssigned - m_lastAcked));
}

int SequenceSource::GetWindowRoom(int& room) const
{
    room = WindowRoom();
    // Stays set until NotifyIfRoomReturned clears it, so a later answer above 0 does not cancel
    // the notice.
    m_roomSought = m_roomSought || room == 0;
    return 0;
}

int SequenceSource::GetSendRoom(int& room) const
{
    room = SendRoom();
    m_roomSought = m_roomSought || room == 0;
    return 0;
}

void SequenceSource::NotifyIfRoomReturned()
{
    // Only the turn from no room to room is told: a writer that found room
    // goes on by itself.
    if (m_roomSought && SendRoom() > 0) {
        m_roomSought = false;
        NotifyWindowOpen();
    }
}

SwitchboardResult SequenceSource::Resume()
{
    // An unestablished sequence goes on even with an empty queue, because Pump may have to repeat
    // the SEQI.
    if (m_established && m_sendQueue.empty())
        return SwitchboardResult::NoError;
    RefPtr<SwitchboardConnection> connection;
    if (FindConnection(connection))
        return Pump(*connection);
    m_owner->NotifyRouteNeeded(m_dst);
    return SwitchboardResult::NoEndpoint;
}

void SequenceSource::Open()
{
    RefPtr<SwitchboardConnection> connection;
    if (!m_established && FindConnection(connection))
        (void)Pump(*connection);
}

void SequenceSource::Tick()
{
    const std::time_t now = m_owner->Now();
    // A non-zero m_ackWaitTime means an AKWN has had no SACK since. An established sequence with
    // no such question open may stay idle without being given up.
    if ((!m_established || m_ackWaitTime != 0) && now - m_lastUpstreamTime > kGiveUpSeconds) {
        RemoveFromRegistry();
        return;
    }
    // Counting from the later of the two times keeps a packet sent just now after a long idle
    // spell from being asked about at once.
    const std::time_t lastHeard = std::max(m_lastUpstreamTime, m_lastTransmitTime);
    if (m_established && !m_retransmitList.empty() && now - lastHeard > kTailSilenceSeconds &&
        now - m_ackWaitTime >= kAckWaitSeconds) {
        RefPtr<SwitchboardConnection> connection;
        if (FindConnection(connection))
            (void)SendAckWait(*connection);
    }
    (void)Resume();
}

SwitchboardResult SequenceSource::OnUpstreamPacket(const SwitchboardPacketPtr& packet)
{
    m_lastUpstreamTime = m_owner->Now();
    switch (packet->Type()) {
    case T::SEQR:
        return OnRetransmitRequest(*packet);
    case T::SACK: {
        int value = 0;
        if (!packet->GetIntHeader(H::LastRecvSeqNum, value))
            return SwitchboardResult::NoError;
        // Nothing above what went out can have been received: a larger
        // number would open the window for packets nobody has seen.
        value = std::min(value, m_highestTransmitted);
        // A late SACK with a lower number must not pull the window back.
        m_lastAcked = std::max(m_lastAcked, value);
        m_ackWaitTime = 0;
        // With packets 4 to 9 listed, a SACK for 6 drops 4, 5 and 6 and gives back their bytes in
        // both counts.
        while (!m_retransmitList.empty() && m_retransmitList.front().number <= value) {
            m_sentBytes -= m_retransmitList.front().size;
            m_numberedBytes -= m_retransmitList.front().size;
            m_retransmitList.pop_front();
        }
        const SwitchboardResult resumed = Resume();
        // Resume skips Pump when the queue is empty, so the room this SACK made has to be checked
        // here too.
        NotifyIfRoomReturned();
        return resumed;
    }
    case T::SQAK: {
        PPL_LogPrint(0, "Switchboard SequenceSource: (%s, %s, %s) established.", m_src.c_str(), m_dst.c_str(),
                     m_seqId.c_str());
        m_established = true;
        const SwitchboardResult resumed = Resume();
        NotifyIfRoomReturned();
        return resumed;
    }
    case T::SUCL:
        // Set before the removal, which may run the destructor that reads it.
        m_closedBySink = true;
        RemoveFromRegistry();
        return SwitchboardResult::NoError;
    default:
        return SwitchboardResult::NoError;
    }
}

SwitchboardResult SequenceSource::OnRetransmitRequest(const SwitchboardPacket& packet)
{
    int number = -1;
    const bool present = packet.GetIntHeader(H::SeqNum, number);
    if (present) {
        const auto found = std::find_if(m_retransmitList.begin(), m_retransmitList.end(),
                                        [number](const Entry& entry) { return entry.number == number; });
        RefPtr<SwitchboardConnection> connection;
        // A packet that was acknowledged or never sent is not in the list. The receiver cannot get
        // past such a gap, so the sequence ends, as it does when no connection is found.
        if (found != m_retransmitList.end() && FindConnection(connection)) {
            PPL_LogPrint(1, "Retransmit requested - retransmitting packet # %d.", number);
            (void)connection->QueueControlPacket(found->packet);
            return SwitchboardResult::NoError;
        }
    }
    PPL_LogPrint(1, "Retransmit requested - unable to retransmit packet # %d.", present ? number : -1);
    RemoveFromRegistry();
    return SwitchboardResult::NoError;
}

int SequenceSource::AddListener(ISequenceListener* listener)
{
    if (listener)
        m_listeners.insert(RefPtr<ISequenceListener>(listener));
    return 0;
}

int SequenceSource::RemoveListener(ISequenceListener* listener)
{
    m_listeners.erase(RefPtr<ISequenceListener>(listener));
    return 0;
}

void SequenceSource::NotifyWindowOpen()
{
    if (!m_listeners.empty())
        m_owner->PostSequenceListeners({m_listeners.begin(), m_listeners.end()}, SequenceListenerCall::WindowOpen);
}

// May release the last reference to this object, so the callers here return without touching a
// member afterwards.
int SequenceSource::RemoveFromRegistry()
{
    return m_owner->GetSequenceRegistry()->RemoveSource(m_src, m_dst, m_seqId);
}
