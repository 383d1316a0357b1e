/*
 * Copies as much of each block as still fits and reports that count.
 */
#include "netcore/directory/FixedBufferSink.h"

#include <algorithm>
#include <cstring>

FixedBufferSink::FixedBufferSink(void* buffer, int capacity)
    : m_buffer(static_cast<char*>(buffer)), m_capacity(std::max(capacity, 0))
{
}

int FixedBufferSink::Write(const void* bytes, int length)
{
    // With capacity 10 and 8 used, a block of 5 yields 2.
    const int n = std::clamp(m_capacity - m_used, 0, std::max(length, 0));
    if (n > 0)
        std::memcpy(m_buffer + m_used, bytes, static_cast<std::size_t>(n));
    m_used += n;
    return n;
}
