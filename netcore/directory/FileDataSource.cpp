/*
 * Feeds an upload from a file opened in binary mode, so its bytes arrive unchanged.
 */
#include "netcore/directory/FileDataSource.h"

#include <sys/stat.h>

int FileDataSource::Open(const std::string& path)
{
    m_file = std::fopen(path.c_str(), "rb");
    return m_file ? 0 : -1;
}

int FileDataSource::Close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    return 0;
}

int FileDataSource::Read(void* buffer, int length)
{
    // Without an open file this reads as end of data.
    if (!m_file || length <= 0)
        return 0;
    return static_cast<int>(std::fread(buffer, 1, static_cast<std::size_t>(length), m_file));
}

std::int64_t FileDataSource::GetSize()
{
    struct stat info {};
    // -1 tells libcurl, through PutUpload, that the size is unknown.
    if (!m_file || fstat(fileno(m_file), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}
