#pragma once

#include "media/streaming/StreamPackets.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Gathers the bytes of a media stream, in whatever pieces they arrive, into
// whole packets. A frame with a foreign magic, a length below the header or
// beyond kMaxPacketLength spoils the stream: it stays spoilt.
class PacketAssembler {
public:
    // Far above any sample a graph of ours sends (a raw 1080p frame is 3 MB).
    static constexpr std::uint32_t kMaxPacketLength = 64u << 20;

    enum Result { Packet, NeedMore, Spoilt };

    void Append(const std::uint8_t* bytes, std::size_t length);
    // The next whole packet's frame and payload, when one has arrived.
    Result Next(media_packets::PacketHeader& header, std::vector<std::uint8_t>& payload);
    // Bytes held that no packet has taken yet.
    std::size_t Pending() const { return m_bytes.size() - m_read; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_read = 0;
    bool m_spoilt = false;
};
