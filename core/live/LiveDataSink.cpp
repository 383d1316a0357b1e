/*
 * Stores incoming bytes in a file or in a growing memory buffer behind one Write call. Write hands
 * the bytes to the sink's WriteData, then passes the stored and offered amounts to Count, and
 * calls Notify last. A file may take part of a block, while memory takes all of it or nothing.
 */
#include "core/live/LiveDataSink.h"

#include "core/runtime/Log.h"

#include <cstring>
#include <limits>

int CLiveDataSink::Write(const std::uint8_t* bytes, int n)
{
    const int stored = WriteData(bytes, n);
    // A negative n counts as 0 offered bytes.
    Count(stored, n > 0 ? n : 0);
    Notify();
    return stored;
}

CLiveFileSink::~CLiveFileSink()
{
    CloseOrLog();
}

void CLiveFileSink::CloseOrLog()
{
    if (Close() != 0)
        PPL_LogPrint(3, "CLiveFileSink: closing \"%s\" failed; the file may be incomplete", m_path.c_str());
}

int CLiveFileSink::Open(const std::string& path)
{
    // Closes the previous file while m_path still holds its name, so a failure is logged under the
    // right path.
    CloseOrLog();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return 0;
    m_path = path;
    return 1;
}

int CLiveFileSink::WriteData(const std::uint8_t* bytes, int n)
{
    if (!m_file || !bytes || n <= 0)
        return 0;
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(n), m_file));
}

int CLiveFileSink::Close()
{
    if (!m_file)
        return 0;
    const int result = std::fclose(m_file);
    // Cleared even when fclose fails, since the stream must not be used again; a second Close then
    // answers 0.
    m_file = nullptr;
    return result;
}

int CLiveMemSink::Reserve(std::size_t capacity)
{
    if (capacity <= m_capacity)
        return 1;
    // The old buffer is replaced only after this succeeds, so a failed allocation keeps the stored
    // bytes.
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[capacity]);
    if (!buffer)
        return 0;
    if (m_length > 0)
        std::memcpy(buffer.get(), m_buffer.get(), m_length);
    m_buffer = std::move(buffer);
    m_capacity = capacity;
    return 1;
}

int CLiveMemSink::WriteData(const std::uint8_t* bytes, int n)
{
    if (!bytes || n <= 0)
        return 0;
    const auto count = static_cast<std::size_t>(n);
    // Grows even on an exact fit. With capacity 100, length 90 and 20 new bytes, 110 reaches the
    // limit and 240 are reserved.
    if (m_length + count >= m_capacity) {
        // Doubling what is needed keeps the copies few for a long download.
        if (m_capacity + count > std::numeric_limits<std::size_t>::max() / 2 ||
            !Reserve(2 * (m_capacity + count)))
            return 0;
    }
    std::memcpy(m_buffer.get() + m_length, bytes, count);
    m_length += count;
    return n;
}

std::size_t CLiveMemSink::CopyOut(std::uint8_t* destination) const
{
    if (m_length > 0)
        std::memcpy(destination, m_buffer.get(), m_length);
    return m_length;
}
