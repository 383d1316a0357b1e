#include "transfers/SizedMemSink.h"

#include <cstddef>

int SizedMemSink::OpenWithSize(std::int64_t size)
{
    // One byte over: the base grows a buffer that a write would fill exactly.
    if (size < 0 || Reserve(static_cast<std::size_t>(size) + 1) == 0)
        return 0;
    m_size = size;
    return 1;
}

int SizedMemSink::WriteData(const std::uint8_t* bytes, int n)
{
    if (n < 0 || static_cast<std::int64_t>(GetLength()) + n > m_size)
        return 0;
    return CLiveMemSink::WriteData(bytes, n);
}
