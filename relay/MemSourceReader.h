#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

// Thrown by MemSourceReader when fewer bytes remain than a read needs.
class MemSourceReaderException : public std::exception {
public:
    const char* what() const noexcept override { return "read past the end of the packet"; }
};

// A view of bytes it does not own, read front to back. Every read first
// checks that its bytes remain; if not it throws and the position stays.
class MemSourceReader {
public:
    MemSourceReader(const void* data, std::size_t size)
        : m_data(static_cast<const std::uint8_t*>(data)), m_size(size)
    {
    }

    // The next 4 bytes as a big-endian value.
    std::uint32_t ReadU32();
    void ReadBytes(void* destination, std::size_t n);
    void ReadString(std::size_t n, std::string& out);

    std::size_t GetPosition() const { return m_position; }
    std::size_t GetRemaining() const { return m_size - m_position; }

private:
    void Require(std::size_t n) const;

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};
