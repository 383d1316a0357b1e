/*
 * Reads and writes single fields of the encoder's settings record at given byte offsets. Numbers
 * are put together and taken apart byte by byte, lowest byte first, so the record's layout depends
 * neither on the host's byte order nor on alignment. The number accessors take the offset as it
 * is, so the caller must leave 4 or 8 bytes of the record behind it; the two text accessors test
 * their `end` against the record size instead.
 */
#include "platform/dshow/ZepaSettingsRecord.h"

#include <bit>
#include <cstring>

namespace platform {

std::int32_t GetRecordInt(const VideoEncoderRecord& record, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(record[offset + i]) << (8 * i);
    return static_cast<std::int32_t>(value);
}

void SetRecordInt(VideoEncoderRecord& record, std::size_t offset, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        record[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double GetRecordDouble(const VideoEncoderRecord& record, std::size_t offset)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(record[offset + i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

void SetRecordDouble(VideoEncoderRecord& record, std::size_t offset, double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < 8; ++i)
        record[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

bool SetRecordText(VideoEncoderRecord& record, std::size_t offset, std::string_view text, std::size_t end)
{
    // The extra 1 is the zero: between kLogPath (460) and kLogPathEnd (1228) a text of 767
    // characters just fits and one of 768 is refused.
    if (offset + text.size() + 1 > end || end > record.size())
        return false;
    std::memcpy(record.data() + offset, text.data(), text.size());
    record[offset + text.size()] = 0;
    return true;
}

std::string GetRecordText(const VideoEncoderRecord& record, std::size_t offset, std::size_t end)
{
    if (offset >= end || end > record.size())
        return std::string();
    const auto* first = reinterpret_cast<const char*>(record.data() + offset);
    const auto* last = reinterpret_cast<const char*>(record.data() + end);
    const auto* zero = static_cast<const char*>(std::memchr(first, 0, static_cast<std::size_t>(last - first)));
    return std::string(first, zero ? zero : last);
}

} // namespace platform
