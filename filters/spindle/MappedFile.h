/*
 * Offers a file's bytes as one pointer and length, usable from a successful Open until the object
 * is destroyed.
 */
#pragma once

#include <cstdint>
#include <string>

namespace spindle {

// A whole file mapped read-only; unmapped and closed on destruction.
class MappedFile {
public:
    enum class Result { Ok, NotFound, NotMapped };

    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    Result Open(const std::string& path);
    const std::uint8_t* Data() const { return m_data; }
    std::uint64_t Size() const { return m_size; }
    // Tests the view and not the descriptor, which is still held after a NotMapped result.
    bool IsOpen() const { return m_data != nullptr; }

private:
    int m_fd = -1;
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
};

} // namespace spindle
