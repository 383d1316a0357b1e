/*
 * Both methods write through Append, to the sink or the array, so they share one result and
 * failure rule.
 */
#include "relay/MemSinkWriter.h"

#include "core/runtime/BufferChain.h"

#include <new>

int MemSinkWriter::Append(const void* bytes, std::size_t n)
{
    if (m_sink)
        return m_sink->Append(bytes, n) ? static_cast<int>(n) : 0;
    const auto* begin = static_cast<const std::uint8_t*>(bytes);
    try {
        m_data.insert(m_data.end(), begin, begin + n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return static_cast<int>(n);
}

int MemSinkWriter::AppendU32(std::uint32_t value)
{
    // Shifting makes the order independent of the host's: 0x01020304 goes out as 01 02 03 04.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    return Append(bytes, sizeof bytes);
}
