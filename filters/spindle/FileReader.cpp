/*
 * Opens a regular, non-empty file for positional reads and keeps its descriptor and opening size
 * for the calls that follow.
 */
#include "filters/spindle/FileReader.h"

#include "platform/PositionalRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace spindle {

FileReader::~FileReader()
{
    if (m_fd >= 0)
        close(m_fd);
}

FileReader::Result FileReader::Open(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Result::NotFound;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        close(fd);
        return Result::Empty;
    }
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The members are set only after the checks have passed, so a failed open leaves the object as
    // it was.
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(info.st_size);
    return Result::Ok;
}

bool FileReader::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const
{
    return m_fd >= 0 && platform::ReadAllAt(m_fd, out, count, offset);
}

} // namespace spindle
