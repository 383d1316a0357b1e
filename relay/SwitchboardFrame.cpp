#include "relay/SwitchboardFrame.h"

#include "relay/MemSourceReader.h"
#include "relay/SwitchboardPacket.h"

FrameResult ReadSwitchboardFrame(const std::uint8_t* data, std::size_t size, SwitchboardPacket& packet)
{
    if (size < 8)
        return {FrameStatus::Incomplete, 0};
    MemSourceReader front(data, 8);
    const std::uint32_t magic = front.ReadU32();
    const std::uint32_t length = front.ReadU32();
    if (magic != SwitchboardPacket::kMagic || length == 0 || length > SwitchboardPacket::kMaxTotalLength)
        return {FrameStatus::BadFrame, 0};
    if (size < length)
        return {FrameStatus::Incomplete, length};
    MemSourceReader reader(data, length);
    return {packet.Parse(reader) ? FrameStatus::Complete : FrameStatus::BadPacket, length};
}
