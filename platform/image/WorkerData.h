#pragma once

#include <cstddef>
#include <cstdint>

// The big part of a decode worker's answer (pixels, frames): the memory file
// it came in, read, never mapped, since the worker's end could shrink it
// under a mapping.
class WorkerData {
public:
    WorkerData() = default;
    ~WorkerData();
    WorkerData(const WorkerData&) = delete;
    WorkerData& operator=(const WorkerData&) = delete;

    // Takes the descriptor of a file holding `size` bytes.
    void Reset(int file = -1, std::uint64_t size = 0);
    std::uint64_t Size() const { return m_size; }
    // False when the bytes asked for lie beyond the data or cannot be read.
    [[nodiscard]] bool Read(void* into, std::size_t size, std::uint64_t offset) const;

private:
    int m_file = -1;
    std::uint64_t m_size = 0;
};
