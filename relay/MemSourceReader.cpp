/*
 * Reads call Require before they touch anything, so a failed one leaves the caller's output
 * unchanged too.
 */
#include "relay/MemSourceReader.h"

#include <cstring>

void MemSourceReader::Require(std::size_t n) const
{
    // Compared with the remainder because m_position + n could wrap for a huge n; m_position never
    // passes m_size.
    if (n > m_size - m_position)
        throw MemSourceReaderException();
}

std::uint32_t MemSourceReader::ReadU32()
{
    Require(4);
    const std::uint8_t* p = m_data + m_position;
    m_position += 4;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

void MemSourceReader::ReadBytes(void* destination, std::size_t n)
{
    Require(n);
    if (n)
        std::memcpy(destination, m_data + m_position, n);
    m_position += n;
}

void MemSourceReader::ReadString(std::size_t n, std::string& out)
{
    Require(n);
    out.assign(reinterpret_cast<const char*>(m_data + m_position), n);
    m_position += n;
}
