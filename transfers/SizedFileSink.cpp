/*
 * Counts the bytes stored and refuses a write that would exceed the size.
 */
#include "transfers/SizedFileSink.h"

int SizedFileSink::WriteData(const std::uint8_t* bytes, int n)
{
    if (n < 0 || m_written + n > m_size)
        return 0;
    const int stored = CLiveFileSink::WriteData(bytes, n);
    m_written += stored;
    return stored;
}
