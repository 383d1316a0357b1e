#pragma once

#include "core/live/RefCounted.h"
#include "relay/SequenceReorderBuffer.h"
#include "relay/SequenceSource.h"
#include "relay/SwitchboardPacket.h"
#include "relay/SwitchboardTypes.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

class Switchboard;
class SwitchboardConnection;

// The receiving end of a reliable sequence: puts the data packets in order,
// hands each to the Switchboard's event handler once, acknowledges after
// every few, asks for the missing ones and ends on SCLS. Sends SUCL when
// removed before the sender closed. No lock of its own: every call runs
// under the Switchboard's lock. Made as RefCountImpl<SequenceSink>.
class SequenceSink : public IRefCounted {
public:
    static constexpr int kAckEvery = 7;
    // Also acknowledged after this many bytes delivered: a sender's byte
    // window may hold fewer than kAckEvery large packets, and it must hear
    // back before the window is spent.
    static constexpr std::uint64_t kAckBytes = SequenceSource::kWindowBytes / 4;
    // Data numbered further than this above the last delivered packet is
    // dropped: a sender keeps at most a window unacknowledged, so only a
    // broken or hostile one goes beyond, and gap lists, retransmit requests
    // and the buffer stay this small.
    static constexpr int kAcceptAhead = 60;

    SequenceSink() = default;
    ~SequenceSink() override;
    SequenceSink(const SequenceSink&) = delete;
    SequenceSink& operator=(const SequenceSink&) = delete;

    void Init(const std::string& source, const std::string& destination, const std::string& sequenceId,
              Switchboard* owner);
    [[nodiscard]] SwitchboardResult OnPacket(const SwitchboardPacketPtr& packet, SwitchboardConnection* connection);
    void SuppressCloseNotice() { m_closeNotice = false; }

    std::size_t GetBufferedCount() const { return m_reorderBuffer.Size(); }
    std::size_t GetRequestedCount() const { return m_requested.size(); }

private:
    SwitchboardResult OnData(const SwitchboardPacketPtr& packet, SwitchboardConnection& connection);
    SwitchboardResult OnAckWait(const SwitchboardPacket& packet, SwitchboardConnection& connection);
    SwitchboardResult SendInitAck(SwitchboardConnection& connection);
    void SendAck(std::int64_t number, SwitchboardConnection& connection);
    void RequestRetransmits(const std::vector<int>& numbers, SwitchboardConnection& connection);
    SwitchboardResult CommonTail(SwitchboardConnection& connection);
    SwitchboardResult Deliver();
    bool IsAcceptable(std::int64_t number) const;
    int RemoveFromRegistry();

    SequenceReorderBuffer m_reorderBuffer;
    bool m_established = false;
    std::set<int> m_requested;
    std::string m_src;
    std::string m_dst;
    std::string m_seqId;
    Switchboard* m_owner = nullptr;
    std::int64_t m_lastAcked = 0;
    std::uint64_t m_bytesSinceAck = 0;
    std::int64_t m_closeNumber = -1;
    bool m_closeNotice = true;
};
