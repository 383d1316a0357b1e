/*
 * Reads upload bytes from a file or from a private copy of memory. Read calls the ReadData of the
 * concrete source, adds the result to the total and the rate, then fires the notify event. Open or
 * SetData must succeed first; until then reads give 0 and Seek fails.
 */
#include "core/live/LiveDataSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

int CLiveDataSource::Read(std::uint8_t* buffer, int n)
{
    const int count = ReadData(buffer, n);
    Count(count, count);
    // Fires even when count is 0, at the end or on failure.
    Notify();
    return count;
}

CLiveFileSource::~CLiveFileSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int CLiveFileSource::Open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info {};
    // A folder opens for reading too, but is not a file to send.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return 0;
    }
    // The old descriptor goes only now, so a failed Open leaves the earlier file in use.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_size = info.st_size;
    return 1;
}

int CLiveFileSource::Seek(std::int64_t position)
{
    // With a size of 100, position 99 is accepted and 100 refused; an empty file refuses even 0.
    if (m_fd < 0 || position < 0 || position >= m_size)
        return 0;
    if (::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0)
        return 0;
    SetTotal(position);
    return 1;
}

int CLiveFileSource::ReadData(std::uint8_t* buffer, int n)
{
    if (m_fd < 0 || !buffer || n <= 0)
        return 0;
    ssize_t count;
    // A signal can interrupt read before any byte arrives; that is no failure, so it is tried
    // again.
    do {
        count = ::read(m_fd, buffer, static_cast<std::size_t>(n));
    } while (count < 0 && errno == EINTR);
    return count < 0 ? 0 : static_cast<int>(count);
}

int CLiveMemSource::SetData(const std::uint8_t* bytes, int n)
{
    if (n < 0 || (n > 0 && !bytes))
        return 0;
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[n > 0 ? n : 1]);
    if (!copy)
        return 0;
    if (n > 0)
        std::memcpy(copy.get(), bytes, static_cast<std::size_t>(n));
    m_data = std::move(copy);
    m_length = n;
    m_position = 0;
    return 1;
}

int CLiveMemSource::Seek(std::int64_t position)
{
    if (position < 0 || position >= m_length)
        return 0;
    m_position = static_cast<int>(position);
    SetTotal(position);
    return 1;
}

int CLiveMemSource::ReadData(std::uint8_t* buffer, int n)
{
    if (!buffer || n <= 0 || m_position >= m_length)
        return 0;
    // With length 10, position 8 and n 4 this gives 2; the next call answers 0.
    const int count = std::min(n, m_length - m_position);
    std::memcpy(buffer, m_data.get() + m_position, static_cast<std::size_t>(count));
    m_position += count;
    return count;
}
