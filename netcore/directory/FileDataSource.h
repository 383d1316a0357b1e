#pragma once

#include "netcore/directory/VNCDataInterfaces.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Reads a file for an upload. The owner closes it: the destructor does not.
class FileDataSource : public IVNCDataSource {
public:
    FileDataSource() = default;
    FileDataSource(const FileDataSource&) = delete;
    FileDataSource& operator=(const FileDataSource&) = delete;

    // 0, or -1 when the file cannot be opened for reading.
    [[nodiscard]] int Open(const std::string& path);
    // 0.
    int Close();

    int Read(void* buffer, int length) override;
    std::int64_t GetSize() override;

private:
    std::FILE* m_file = nullptr;
};
