#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace spindle {

// A file opened read-only, read by copying out with pread: another program
// may cut or rewrite it while it plays, and then a read comes back short
// where a mapping's page would raise SIGBUS. Closed on destruction.
class FileReader {
public:
    enum class Result { Ok, NotFound, Empty };

    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    Result Open(const std::string& path);
    // The size when opened; the file may hold fewer bytes by now.
    std::uint64_t Size() const { return m_size; }
    bool IsOpen() const { return m_fd >= 0; }
    // Exactly `count` bytes from `offset` into `out`; false when the file
    // now ends before them or cannot be read. Safe from several threads.
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const;

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

} // namespace spindle
