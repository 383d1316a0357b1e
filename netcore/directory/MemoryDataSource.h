#pragma once

#include "netcore/directory/VNCDataInterfaces.h"

#include <cstdint>
#include <memory>

// Reads a block of memory for an upload: a private copy of it, or the
// caller's block itself, which must then outlive the source.
class MemoryDataSource : public IVNCDataSource {
public:
    MemoryDataSource(const void* bytes, int length, bool copy);
    MemoryDataSource(const MemoryDataSource&) = delete;
    MemoryDataSource& operator=(const MemoryDataSource&) = delete;

    int Read(void* buffer, int length) override;
    std::int64_t GetSize() override { return m_length; }

private:
    std::unique_ptr<std::uint8_t[]> m_copy;
    const std::uint8_t* m_data;
    int m_length;
    int m_position = 0;
};
