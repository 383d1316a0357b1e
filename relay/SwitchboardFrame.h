#pragma once

#include "relay/ByteBlock.h"

#include <cstddef>
#include <cstdint>

class SwitchboardPacket;

// What the front of a received relay byte stream holds.
enum class FrameStatus {
    // More bytes are needed; size is the frame's length once its first 8
    // bytes are in, else 0.
    Incomplete,
    // A whole packet of `size` bytes, parsed into the packet.
    Complete,
    // The stream cannot be framed: wrong magic, or a total length of 0 or
    // over the 1 MiB limit. Nothing after it can be trusted.
    BadFrame,
    // A frame of `size` bytes that does not parse; the stream goes on after it.
    BadPacket,
};

struct FrameResult {
    FrameStatus status = FrameStatus::Incomplete;
    std::uint32_t size = 0;
};

// Reads the first frame of `size` received bytes. Pure: the same bytes give
// the same answer however they arrived; nothing is allocated before the
// declared lengths have passed their limits.
FrameResult ReadSwitchboardFrame(const std::uint8_t* data, std::size_t size, SwitchboardPacket& packet);
// The same over the `size` bytes at `offset` in a shared block; the packet
// then refers to its frame there instead of copying it.
FrameResult ReadSwitchboardFrame(const RefPtr<ByteBlock>& block, std::size_t offset, std::size_t size,
                                 SwitchboardPacket& packet);
// Only the framing: Complete (nothing parsed) once all `size` bytes of the
// first frame are in, else as above.
FrameResult PeekSwitchboardFrame(const std::uint8_t* data, std::size_t size);
