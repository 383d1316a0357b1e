/*
 * Keeps arriving bytes in one buffer that Append extends at the back and Next consumes from the
 * front by advancing m_read. One Append may complete several packets, so a caller repeats Next
 * until it returns something other than Packet.
 */
#include "media/streaming/PacketAssembler.h"

void PacketAssembler::Append(const std::uint8_t* bytes, std::size_t length)
{
    if (m_spoilt || length == 0)
        return;
    // Drop what packets took before the buffer grows again.
    if (m_read > 0 && m_read * 2 >= m_bytes.size()) {
        // Moving the rest down waits until at least half is consumed: of 100 bytes, at 50 read but
        // not at 49. This keeps repeated copying small.
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_read));
        m_read = 0;
    }
    m_bytes.insert(m_bytes.end(), bytes, bytes + length);
}

PacketAssembler::Result PacketAssembler::Next(media_packets::PacketHeader& header, std::vector<std::uint8_t>& payload)
{
    if (m_spoilt)
        return Spoilt;
    if (Pending() < media_packets::kHeaderSize)
        return NeedMore;
    media_packets::PacketHeader frame;
    if (!media_packets::ReadPacketHeader(m_bytes.data() + m_read, frame) || frame.length > kMaxPacketLength) {
        m_spoilt = true;
        m_bytes.clear();
        m_read = 0;
        return Spoilt;
    }
    // The frame's length includes its header. Nothing is consumed here, so the next call reads the
    // same header again.
    if (Pending() < frame.length)
        return NeedMore;
    const auto* begin = m_bytes.data() + m_read + media_packets::kHeaderSize;
    payload.assign(begin, begin + (frame.length - media_packets::kHeaderSize));
    m_read += frame.length;
    header = frame;
    return Packet;
}
