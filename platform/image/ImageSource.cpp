#include "platform/image/ImageSource.h"

#include <cerrno>
#include <algorithm>
#include <fstream>
#include <unistd.h>

bool ImageSource::ReadFile(const std::string& path, std::size_t maxBytes, bool headOnly)
{
    m_owned.clear();
    m_bytes = {};
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    std::streamoff size = file.tellg();
    if (size < 0 || (static_cast<std::uint64_t>(size) > maxBytes && !headOnly))
        return false;
    size = std::min<std::streamoff>(size, static_cast<std::streamoff>(maxBytes));
    m_owned.resize(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(m_owned.data()), size))
        return false;
    m_bytes = m_owned;
    return true;
}

bool ImageSource::ReadPipe(int descriptor, std::size_t maxBytes)
{
    m_owned.clear();
    m_bytes = {};
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (m_owned.size() + static_cast<std::size_t>(got) > maxBytes)
            return false;
        m_owned.insert(m_owned.end(), chunk, chunk + got);
    }
    m_bytes = m_owned;
    return true;
}

void ImageSource::UseMemory(std::span<const std::uint8_t> bytes)
{
    m_owned.clear();
    m_bytes = bytes;
}
