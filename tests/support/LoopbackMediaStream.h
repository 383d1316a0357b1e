#pragma once

#include "media/streaming/IMediaStreamChannel.h"
#include "media/streaming/PacketAssembler.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tulk::test {

// Both ends of a media stream in one process. The sending end is the
// channel a network sink writes to; a write takes bytes only while the
// window (bytes sent, not yet read by the receiving end) has room, and waits
// otherwise, as a peer stream's does. The receiving end reads bytes, or a
// test lets it drain everything. A tap parses what was written into
// packets, each stamped by the `stamp` function when its last byte was
// written (for example the graph's stream time). Either end may close: a
// close wakes a waiting write, which then fails.
class LoopbackMediaStream : public IMediaStreamChannel {
public:
    struct Packet {
        std::uint16_t type = 0;
        std::vector<std::uint8_t> payload;
        std::int64_t stamp = 0;
        // For samples: the pin and start time when the payload has them.
        int pin = -1;
        bool hasStart = false;
        std::int64_t start = 0;
    };

    // A window of 0 takes every write at once (nothing waits).
    explicit LoopbackMediaStream(std::size_t window = 0);

    bool Write(const void* bytes, std::size_t length) override;
    // Recorded only: the loopback sends every write whole.
    void SetChunkSize(std::size_t bytes) override;
    void Flush() override;
    void Close() override;
    void SetUpstreamListener(IUpstreamListener* listener) override;

    void SetStamp(std::function<std::int64_t()> stamp);
    // Off: packets are counted and checked, their payloads not kept.
    void KeepPayloads(bool keep);
    std::size_t PacketCount();
    // The receiving end takes up to `length` bytes of what waits in the
    // window (or all with 0): room for the writer.
    std::size_t Read(std::size_t length = 0);
    // The receiving end closes: the sender's writes fail and its upstream
    // listener hears of it.
    void CloseFromPeer();
    // The receiving end sends a text back (a playback command); false when
    // no listener heard it.
    bool SendUpstream(const std::string& text);

    std::vector<Packet> Packets();
    bool Spoilt();
    int Flushes();
    std::size_t ChunkSize();
    bool Closed();
    std::size_t Unread();
    std::size_t Written();
    // Bounded waits (10 s) for a condition over the packets, or for a writer
    // to wait on a full window.
    bool WaitForPackets(const std::function<bool(const std::vector<Packet>&)>& condition);
    bool WaitForBlockedWriter();
    // Waits (up to `limitSeconds`) for the sender's `count`-th flush: a sink
    // flushes after each end of stream.
    bool WaitForFlushes(int count, int limitSeconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::size_t m_window;
    std::size_t m_unread = 0;
    std::size_t m_written = 0;
    bool m_closed = false;
    bool m_writerBlocked = false;
    int m_flushes = 0;
    std::size_t m_chunkSize = 0;
    std::function<std::int64_t()> m_stamp;
    PacketAssembler m_assembler;
    // Apart from m_mutex: a listener's call may take the sink's lock, whose
    // holder may be writing here.
    std::mutex m_listenerMutex;
    IUpstreamListener* m_listener = nullptr;
    bool m_spoilt = false;
    bool m_keepPayloads = true;
    std::size_t m_packetCount = 0;
    std::vector<Packet> m_packets;
};

} // namespace tulk::test
