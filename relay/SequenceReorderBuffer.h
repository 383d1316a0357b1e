#pragma once

#include "relay/SwitchboardPacket.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// The packets a sequence's receiver holds above the last delivered number,
// ascending. Numbers are compared as 64-bit so that none overflows near the
// top of the int range.
class SequenceReorderBuffer {
public:
    std::int64_t GetLastDelivered() const { return m_lastDelivered; }
    void SetLastDelivered(std::int64_t number) { m_lastDelivered = number; }
    bool IsEmpty() const { return m_packets.empty(); }
    std::size_t Size() const { return m_packets.size(); }

    // Every number above the last delivered one and below a buffered packet
    // that is itself not buffered, ascending.
    std::vector<int> CollectGaps() const;
    // False (dropped) when the number is delivered or buffered already.
    bool Insert(const SwitchboardPacketPtr& packet, int number);
    // Takes out the packet that follows the last delivered one, which it
    // becomes; false when that packet is not here.
    bool PopInOrder(SwitchboardPacketPtr& packet);
    void Clear() { m_packets.clear(); }

private:
    std::map<int, SwitchboardPacketPtr> m_packets;
    std::int64_t m_lastDelivered = -1;
};
