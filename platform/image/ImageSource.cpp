#include "platform/image/ImageSource.h"

#include <algorithm>
#include <fstream>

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

void ImageSource::UseMemory(std::span<const std::uint8_t> bytes)
{
    m_owned.clear();
    m_bytes = bytes;
}
