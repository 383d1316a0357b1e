/*
 * Splits received bytes into packets by the magic and length in front, and parses a packet only
 * once all its bytes are there.
 */
#include "relay/SwitchboardFrame.h"

#include "relay/MemSourceReader.h"
#include "relay/SwitchboardPacket.h"

FrameResult PeekSwitchboardFrame(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return {FrameStatus::Incomplete, 0};
    MemSourceReader front(data, 8);
    const std::uint32_t magic = front.ReadU32();
    const std::uint32_t length = front.ReadU32();
    // Checked before completeness, so a bad length is refused at once instead of waited for. The
    // length includes these 8 bytes: 60 bytes held of 100 give Incomplete with 100.
    if (magic != SwitchboardPacket::kMagic || length == 0 || length > SwitchboardPacket::kMaxTotalLength)
        return {FrameStatus::BadFrame, 0};
    // A length below the 8 bytes just read still frames: it is a packet that
    // will not parse, answered as such.
    return {size < length ? FrameStatus::Incomplete : FrameStatus::Complete, length};
}

FrameResult ReadSwitchboardFrame(const std::uint8_t* data, std::size_t size, SwitchboardPacket& packet)
{
    const FrameResult frame = PeekSwitchboardFrame(data, size);
    if (frame.status != FrameStatus::Complete)
        return frame;
    // Bounded by the frame, not by size, since the next packet's bytes may follow. BadPacket still
    // carries the frame's length.
    MemSourceReader reader(data, frame.size);
    return {packet.Parse(reader) ? FrameStatus::Complete : FrameStatus::BadPacket, frame.size};
}

FrameResult ReadSwitchboardFrame(const RefPtr<ByteBlock>& block, std::size_t offset, std::size_t size,
                                 SwitchboardPacket& packet)
{
    // size counts from offset, not from the block's start.
    const FrameResult frame = PeekSwitchboardFrame(block->Data() + offset, size);
    if (frame.status != FrameStatus::Complete)
        return frame;
    return {packet.Parse(block, offset, frame.size) ? FrameStatus::Complete : FrameStatus::BadPacket, frame.size};
}
