/*
 * Keeps one picture's bytes behind a single span, which points into an owned buffer or at the
 * caller's memory. UseMemory drops the buffer, its budget charge and the descriptor together.
 * ReadFile therefore calls it first, and again on each failure after the open, which leaves the
 * source empty.
 */
#include "platform/image/ImageSource.h"

#include "platform/PositionalRead.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ImageSource::~ImageSource()
{
    UseMemory({});
}

bool ImageSource::ReadFile(const std::string& path, std::size_t maxBytes, bool headOnly)
{
    UseMemory({});
    // Not waiting on a pipe or a device named like a picture.
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return false;
    // Stored before the checks, so that UseMemory closes it when one fails.
    m_file = file;
    struct stat held {};
    if (fstat(file, &held) != 0 || !S_ISREG(held.st_mode)
        || (static_cast<std::uint64_t>(held.st_size) > maxBytes && !headOnly)) {
        UseMemory({});
        return false;
    }
    // With headOnly, a 5000-byte file and a maxBytes of 4096 give 4096.
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(held.st_size), maxBytes));
    if (!m_charge.TakeFromCurrent(size)) {
        UseMemory({});
        return false;
    }
    // Not zeroed first: every byte is read over.
    m_owned = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    if (!platform::ReadAllAt(file, m_owned.get(), size, 0)) {
        UseMemory({});
        return false;
    }
    m_bytes = std::span<const std::uint8_t>(m_owned.get(), size);
    return true;
}

void ImageSource::UseMemory(std::span<const std::uint8_t> bytes)
{
    m_owned.reset();
    m_charge.Release();
    if (m_file >= 0)
        close(m_file);
    m_file = -1;
    m_bytes = bytes;
}
