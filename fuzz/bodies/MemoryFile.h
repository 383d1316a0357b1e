#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes as a file that has a path and no place on the disk, for the
// checks of readers that open files by name.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : m_fd(memfd_create("fuzz", MFD_CLOEXEC))
    {
        for (std::size_t at = 0; m_fd >= 0 && at < size;) {
            const ssize_t written = write(m_fd, data + at, size - at);
            if (written <= 0)
                break;
            at += static_cast<std::size_t>(written);
        }
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // A path without an extension: readers that choose by extension need a
    // named file instead.
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};
