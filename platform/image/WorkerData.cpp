/*
 * Owns one file descriptor, closed when replaced or destroyed, and bounds reads by the size given
 * with it.
 */
#include "platform/image/WorkerData.h"

#include "platform/PositionalRead.h"

#include <unistd.h>

WorkerData::~WorkerData()
{
    Reset();
}

void WorkerData::Reset(int file, std::uint64_t size)
{
    if (m_file >= 0)
        close(m_file);
    m_file = file;
    m_size = file >= 0 ? size : 0;
}

bool WorkerData::Read(void* into, std::size_t size, std::uint64_t offset) const
{
    if (size == 0)
        return true;
    // Subtracts after the offset test because offset + size could wrap.
    if (m_file < 0 || offset > m_size || size > m_size - offset)
        return false;
    return platform::ReadAllAt(m_file, static_cast<std::uint8_t*>(into), size, offset);
}
