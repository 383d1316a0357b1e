#pragma once

#include "core/live/RefCounted.h"
#include "relay/ISequenceListener.h"
#include "relay/SwitchboardPacket.h"
#include "relay/SwitchboardTypes.h"

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <list>
#include <set>
#include <string>

class Switchboard;
class SwitchboardConnection;

// The sending end of a reliable sequence: numbers the data packets, keeps
// at most a window of them unacknowledged, retransmits on request, opens the
// sequence with SEQI and closes it with SCLS when destroyed. No lock of its
// own: every call runs under the Switchboard's lock. Made as
// RefCountImpl<SequenceSource>.
//
// The window is 30 packets, and at most kWindowBytes of them: a router
// drops what finds its queue to the receiver full, so one sequence keeps
// well below that queue's bound and large packets never meet a full queue
// in the normal flow.
class SequenceSource : public IRefCounted {
public:
    static constexpr int kWindow = 30;
    // Below a hop's data queue (Switchboard::kDataQueueLimit); a packet
    // larger than this goes alone.
    static constexpr std::uint32_t kWindowBytes = 768 * 1024;
    // What a writer may number ahead of the acknowledgements: the window and
    // as much again queued here, so that an acknowledgement finds the next
    // packets ready without waiting for the writer to wake.
    static constexpr std::uint64_t kNumberedBytes = 2 * std::uint64_t{kWindowBytes};
    static constexpr std::time_t kInitRepeatSeconds = 5;
    static constexpr std::time_t kAckWaitSeconds = 5;
    static constexpr std::time_t kGiveUpSeconds = 300;
    // Unacknowledged packets that nothing has been heard of for longer than
    // this are asked about with an AKWN from the timer, so that a lost tail
    // is found without waiting for the window to fill.
    static constexpr std::time_t kTailSilenceSeconds = 5;

    SequenceSource() = default;
    ~SequenceSource() override;
    SequenceSource(const SequenceSource&) = delete;
    SequenceSource& operator=(const SequenceSource&) = delete;

    void Init(const std::string& source, const std::string& destination, const std::string& sequenceId,
              Switchboard* owner);

    // Numbers an SDTA built by the caller and sends it when the window and
    // the way allow; else it waits. InvalidPacket for a packet no receiver
    // would accept (it would block the sequence for good).
    [[nodiscard]] SwitchboardResult Send(const SwitchboardPacketPtr& packet);
    [[nodiscard]] SwitchboardResult OnUpstreamPacket(const SwitchboardPacketPtr& packet);
    // The timer's pass: the 300-second give-up, the tail AKWN, then resume.
    void Tick();
    // Sends what waits, as far as the window and the way allow.
    SwitchboardResult Resume();
    // Asks the receiver to accept the sequence now, when there is a way to
    // it and it has not answered: a writer that registered to hear of room
    // waits for that answer before it sends anything, and would otherwise
    // wait for the next timer pass.
    void Open();

    int AddListener(ISequenceListener* listener);
    int RemoveListener(ISequenceListener* listener);
    // Room for the packet at the front of the queue: 0 when the window in
    // packets or bytes holds it back.
    int GetWindowRoom(int& room) const;
    // Packets a writer may add now: none before the sequence is established
    // or while the bytes numbered and not yet acknowledged (queued ones too,
    // so a writer never piles up packets behind a full connection) reach
    // kNumberedBytes, else the window less every such packet.
    //
    // Listeners hear of room once it comes back after either room was
    // found to be 0, not after every packet.
    int GetSendRoom(int& room) const;
    int RemoveFromRegistry();

private:
    struct Entry {
        SwitchboardPacketPtr packet;
        int number;
        std::uint32_t size;
    };
    struct ByAddress {
        bool operator()(const RefPtr<ISequenceListener>& a, const RefPtr<ISequenceListener>& b) const
        {
            return std::less<ISequenceListener*>()(a.get(), b.get());
        }
    };

    bool FindConnection(RefPtr<SwitchboardConnection>& connection) const;
    SwitchboardResult Pump(SwitchboardConnection& connection);
    SwitchboardResult SendInit();
    SwitchboardResult SendAckWait(SwitchboardConnection& connection);
    SwitchboardResult OnRetransmitRequest(const SwitchboardPacket& packet);
    int SendRoom() const;
    int WindowRoom() const;
    void NotifyWindowOpen();
    void NotifyIfRoomReturned();

    std::list<Entry> m_retransmitList;
    std::deque<Entry> m_sendQueue;
    std::set<RefPtr<ISequenceListener>, ByAddress> m_listeners;
    int m_lastAcked = -1;
    int m_lastAssigned = -1;
    int m_highestTransmitted = -1;
    std::string m_src;
    std::string m_dst;
    std::string m_seqId;
    Switchboard* m_owner = nullptr;
    bool m_established = false;
    bool m_closedBySink = false;
    std::time_t m_ackWaitTime = 0;
    std::time_t m_initTime = 0;
    std::time_t m_lastUpstreamTime = 0;
    std::time_t m_lastTransmitTime = 0;
    // Bytes handed to a connection and not yet acknowledged, and the same
    // with the queued ones.
    std::uint64_t m_sentBytes = 0;
    std::uint64_t m_numberedBytes = 0;
    // A writer found no room: the next room is told to the listeners.
    mutable bool m_roomSought = true;
};
