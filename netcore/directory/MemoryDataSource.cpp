/*
 * Hands out a memory block piece by piece, through a read position that only moves forward.
 */
#include "netcore/directory/MemoryDataSource.h"

#include <algorithm>
#include <cstring>

MemoryDataSource::MemoryDataSource(const void* bytes, int length, bool copy)
    : m_data(static_cast<const std::uint8_t*>(bytes)), m_length(std::max(length, 0))
{
    if (copy && m_length > 0) {
        m_copy = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(m_length));
        std::memcpy(m_copy.get(), bytes, static_cast<std::size_t>(m_length));
        m_data = m_copy.get();
    }
}

int MemoryDataSource::Read(void* buffer, int length)
{
    // With 10 bytes held, 8 already read and 4 asked for, n is 2 and the next call gives 0.
    const int n = std::clamp(m_length - m_position, 0, std::max(length, 0));
    if (n > 0)
        std::memcpy(buffer, m_data + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}
