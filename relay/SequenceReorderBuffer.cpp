/*
 * Packets wait in an ordered map until the number before theirs is delivered, so the first entry
 * alone decides whether PopInOrder can go on.
 */
#include "relay/SequenceReorderBuffer.h"

std::vector<int> SequenceReorderBuffer::CollectGaps() const
{
    std::vector<int> gaps;
    std::int64_t expected = m_lastDelivered + 1;
    // With 4 delivered and 7 and 9 buffered, the gaps are 5, 6 and 8.
    for (const auto& [number, packet] : m_packets) {
        for (; expected < number; ++expected)
            gaps.push_back(static_cast<int>(expected));
        expected = std::int64_t{number} + 1;
    }
    return gaps;
}

bool SequenceReorderBuffer::Insert(const SwitchboardPacketPtr& packet, int number)
{
    if (number <= m_lastDelivered)
        return false;
    // emplace keeps the packet already stored under the number.
    return m_packets.emplace(number, packet).second;
}

bool SequenceReorderBuffer::PopInOrder(SwitchboardPacketPtr& packet)
{
    const auto front = m_packets.begin();
    if (front == m_packets.end() || front->first != m_lastDelivered + 1)
        return false;
    packet = std::move(front->second);
    m_lastDelivered = front->first;
    m_packets.erase(front);
    return true;
}
