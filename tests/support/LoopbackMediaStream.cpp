/*
 * Joins a writer and a reader in one process through a counted window of bytes. Write waits for
 * room, feeds the bytes to the assembler and stores the packets that come out; Read only gives
 * room back and returns a count, not data. The stream's state sits under m_mutex, and m_changed
 * wakes both blocked writers and waiting tests. The listener has a mutex of its own, and no method
 * here takes one of the two while holding the other.
 */
#include "tests/support/LoopbackMediaStream.h"

#include "media/streaming/StreamPackets.h"

#include <algorithm>
#include <chrono>

namespace tulk::test {

namespace {
constexpr auto kWaitLimit = std::chrono::seconds(10);
}

LoopbackMediaStream::LoopbackMediaStream(std::size_t window) : m_window(window) {}

// Takes the bytes in slices as room appears. With a window of 10, 4 bytes unread and 9 to write,
// the first pass takes 6, then waits for a read before taking the other 3. A close in between
// returns false, with the earlier slices already counted and appended.
bool LoopbackMediaStream::Write(const void* bytes, std::size_t length)
{
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    std::unique_lock lock(m_mutex);
    while (length > 0) {
        if (m_closed)
            return false;
        const std::size_t room = m_window == 0 ? length : (m_window > m_unread ? m_window - m_unread : 0);
        if (room == 0) {
            // Set and signalled before the wait releases the lock, so WaitForBlockedWriter wakes
            // and finds it true.
            m_writerBlocked = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_closed || m_unread < m_window; });
            m_writerBlocked = false;
            continue;
        }
        const std::size_t take = std::min(room, length);
        m_assembler.Append(next, take);
        next += take;
        length -= take;
        m_written += take;
        // With no window nothing counts as unread, so Read and Unread give 0.
        if (m_window != 0)
            m_unread += take;
    }
    media_packets::PacketHeader header;
    std::vector<std::uint8_t> payload;
    // One write may complete several packets or none, so this asks until the assembler has no
    // further packet. Once set, m_spoilt stays set.
    for (;;) {
        const auto result = m_assembler.Next(header, payload);
        if (result == PacketAssembler::Spoilt)
            m_spoilt = true;
        if (result != PacketAssembler::Packet)
            break;
        ++m_packetCount;
        if (!m_keepPayloads)
            continue;
        Packet packet;
        packet.type = header.type;
        packet.payload = std::move(payload);
        // The stamp function runs under m_mutex, so it must not call a method that takes that
        // lock.
        packet.stamp = m_stamp ? m_stamp() : 0;
        std::uint16_t pin = 0;
        if (header.type == media_packets::SamplePacket &&
            media_packets::PeekSamplePin(packet.payload.data(), packet.payload.size(), pin)) {
            packet.pin = pin;
            packet.hasStart =
                media_packets::PeekSampleStartTime(packet.payload.data(), packet.payload.size(), packet.start);
        } else if ((header.type == media_packets::EndOfStreamPacket || header.type == media_packets::NewSegmentPacket) &&
                   packet.payload.size() >= 2) {
            // The pin is stored low byte first: bytes 01 02 give 513.
            packet.pin = packet.payload[0] | packet.payload[1] << 8;
        }
        m_packets.push_back(std::move(packet));
        payload = {};
    }
    m_changed.notify_all();
    return true;
}

void LoopbackMediaStream::SetChunkSize(std::size_t bytes)
{
    const std::lock_guard lock(m_mutex);
    m_chunkSize = bytes;
}

std::size_t LoopbackMediaStream::ChunkSize()
{
    const std::lock_guard lock(m_mutex);
    return m_chunkSize;
}

void LoopbackMediaStream::Flush()
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_flushes;
    }
    m_changed.notify_all();
}

void LoopbackMediaStream::Close()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

void LoopbackMediaStream::CloseFromPeer()
{
    // Closing first wakes a blocked writer before the listener is told, and m_mutex is free again
    // by then.
    Close();
    const std::lock_guard lock(m_listenerMutex);
    if (m_listener)
        m_listener->OnStreamClosed();
}

void LoopbackMediaStream::SetUpstreamListener(IUpstreamListener* listener)
{
    const std::lock_guard lock(m_listenerMutex);
    m_listener = listener;
}

bool LoopbackMediaStream::SendUpstream(const std::string& text)
{
    const std::lock_guard lock(m_listenerMutex);
    if (!m_listener)
        return false;
    // Called with m_listenerMutex held: a listener cannot be replaced in the middle of a call, and
    // must not call SetUpstreamListener from inside one.
    m_listener->OnUpstreamMessage(text);
    return true;
}

void LoopbackMediaStream::KeepPayloads(bool keep)
{
    const std::lock_guard lock(m_mutex);
    m_keepPayloads = keep;
}

std::size_t LoopbackMediaStream::PacketCount()
{
    const std::lock_guard lock(m_mutex);
    return m_packetCount;
}

void LoopbackMediaStream::SetStamp(std::function<std::int64_t()> stamp)
{
    const std::lock_guard lock(m_mutex);
    m_stamp = std::move(stamp);
}

std::size_t LoopbackMediaStream::Read(std::size_t length)
{
    std::size_t taken = 0;
    {
        const std::lock_guard lock(m_mutex);
        taken = length == 0 ? m_unread : std::min(length, m_unread);
        m_unread -= taken;
        // A writer waiting for room is about to take it.
        if (taken > 0)
            m_writerBlocked = false;
    }
    m_changed.notify_all();
    return taken;
}

std::vector<LoopbackMediaStream::Packet> LoopbackMediaStream::Packets()
{
    const std::lock_guard lock(m_mutex);
    return m_packets;
}

bool LoopbackMediaStream::Spoilt()
{
    const std::lock_guard lock(m_mutex);
    return m_spoilt;
}

int LoopbackMediaStream::Flushes()
{
    const std::lock_guard lock(m_mutex);
    return m_flushes;
}

bool LoopbackMediaStream::Closed()
{
    const std::lock_guard lock(m_mutex);
    return m_closed;
}

std::size_t LoopbackMediaStream::Unread()
{
    const std::lock_guard lock(m_mutex);
    return m_unread;
}

std::size_t LoopbackMediaStream::Written()
{
    const std::lock_guard lock(m_mutex);
    return m_written;
}

bool LoopbackMediaStream::WaitForPackets(const std::function<bool(const std::vector<Packet>&)>& condition)
{
    std::unique_lock lock(m_mutex);
    // The condition runs under m_mutex, so it must look only at the list it is given and not call
    // back into the stream. If it already holds there is no wait; at the time limit its last
    // result is returned.
    return m_changed.wait_for(lock, kWaitLimit, [&] { return condition(m_packets); });
}

bool LoopbackMediaStream::WaitForBlockedWriter()
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kWaitLimit, [&] { return m_writerBlocked; });
}

bool LoopbackMediaStream::WaitForFlushes(int count, int limitSeconds)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(limitSeconds), [&] { return m_flushes >= count; });
}

} // namespace tulk::test
