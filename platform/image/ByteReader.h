#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Bounds-checked reading of a picture's bytes for our own format readers: a
// read past the end yields zeros and sets a flag the reader checks once,
// instead of a check at every field.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes, std::size_t at = 0) : m_bytes(bytes), m_at(at) {}

    std::uint8_t U8();
    std::uint16_t U16Le();
    std::uint32_t U32Le();
    std::uint16_t U16Be();
    std::uint32_t U32Be();
    void Skip(std::size_t count);
    void Seek(std::size_t at);
    // The next count bytes, or an empty span (and the flag set) past the end.
    std::span<const std::uint8_t> Take(std::size_t count);

    std::size_t Position() const { return m_at; }
    std::size_t Remaining() const { return m_at < m_bytes.size() ? m_bytes.size() - m_at : 0; }
    bool Overran() const { return m_overran; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at;
    bool m_overran = false;
};
