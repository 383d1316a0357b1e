#include "platform/image/ImageSource.h"

#include <algorithm>
#include <fstream>

bool ImageSource::ReadFile(const std::string& path, std::size_t maxBytes, bool headOnly)
{
    UseMemory({});
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    std::streamoff size = file.tellg();
    if (size < 0 || (static_cast<std::uint64_t>(size) > maxBytes && !headOnly))
        return false;
    size = std::min<std::streamoff>(size, static_cast<std::streamoff>(maxBytes));
    if (!m_charge.TakeFromCurrent(static_cast<std::size_t>(size)))
        return false;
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
    m_owned.shrink_to_fit();
    m_charge.Release();
    m_bytes = bytes;
}
