/*
 * Maps a whole file for reading and holds the view and its descriptor until destruction.
 */
#include "filters/spindle/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace spindle {

MappedFile::~MappedFile()
{
    if (m_data)
        munmap(const_cast<std::uint8_t*>(m_data), static_cast<std::size_t>(m_size));
    if (m_fd >= 0)
        close(m_fd);
}

MappedFile::Result MappedFile::Open(const std::string& path)
{
    m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return Result::NotFound;
    struct stat info {};
    // mmap refuses a length of zero, so an empty file stops here. The descriptor stays in m_fd for
    // the destructor to close.
    if (fstat(m_fd, &info) != 0 || info.st_size <= 0)
        return Result::NotMapped;
    void* view = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, m_fd, 0);
    if (view == MAP_FAILED)
        return Result::NotMapped;
    (void)posix_madvise(view, static_cast<std::size_t>(info.st_size), POSIX_MADV_SEQUENTIAL);
    // Set only once the view exists, so the destructor does not unmap MAP_FAILED.
    m_data = static_cast<const std::uint8_t*>(view);
    m_size = static_cast<std::uint64_t>(info.st_size);
    return Result::Ok;
}

} // namespace spindle
