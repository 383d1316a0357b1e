#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PPL_BufferChain;

// Where a packet is serialised: straight onto the end of a connection's send
// chain when given one, else into a growing array of its own.
class MemSinkWriter {
public:
    explicit MemSinkWriter(PPL_BufferChain* sink = nullptr) : m_sink(sink) {}
    MemSinkWriter(const MemSinkWriter&) = delete;
    MemSinkWriter& operator=(const MemSinkWriter&) = delete;

    // n, or 0 (nothing appended) when memory runs out.
    int Append(const void* bytes, std::size_t n);
    // A big-endian u32.
    int AppendU32(std::uint32_t value);

    // The array's bytes (empty with a sink).
    const std::vector<std::uint8_t>& Data() const { return m_data; }

private:
    std::vector<std::uint8_t> m_data;
    PPL_BufferChain* m_sink;
};
