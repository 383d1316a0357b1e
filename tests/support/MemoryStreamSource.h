#pragma once

#include "platform/image/LiveJpegStreamDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tulk::test {

// Bytes held in memory, read as a stream of the length they are. The bytes
// must outlive the source.
class MemoryStreamSource : public JpegStreamSource {
public:
    explicit MemoryStreamSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t Read(std::uint8_t* buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, m_bytes.size() - m_at);
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at), count, buffer);
        m_at += count;
        return count;
    }
    std::uint64_t Length() const override { return m_bytes.size(); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

} // namespace tulk::test
