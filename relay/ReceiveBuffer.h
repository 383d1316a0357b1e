#pragma once

#include "relay/ByteBlock.h"

#include <cstddef>
#include <cstdint>

// The bytes a connection has read and not yet framed, in a shared block:
// packets framed from it refer to their bytes there instead of copying them,
// so a block is written over only once nothing else holds it. No lock: the
// owner serialises the calls.
class ReceiveBuffer {
public:
    static constexpr std::size_t kBlockSize = 256 * 1024;
    // Every read is offered at least this much room.
    static constexpr std::size_t kMinRead = 64 * 1024;

    // Room at the end for the next read: at least kMinRead bytes, and enough
    // that a frame of `frameSize` bytes (0: not known yet) starting at the
    // front fits whole.
    std::uint8_t* Prepare(std::size_t frameSize, std::size_t& room);
    // The read put n bytes at the room's start.
    void Commit(std::size_t n) { m_end += n; }

    const std::uint8_t* Data() const { return m_block ? m_block->Data() + m_start : nullptr; }
    std::size_t Size() const { return m_end - m_start; }
    const RefPtr<ByteBlock>& Block() const { return m_block; }
    std::size_t Offset() const { return m_start; }
    void Consume(std::size_t n) { m_start += n; }

private:
    RefPtr<ByteBlock> m_block;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
};
