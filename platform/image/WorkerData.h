#pragma once

#include <cstddef>
#include <cstdint>

// The big part of a decode worker's answer (pixels, frames): the memory file
// it came in, read, or mapped where its seals keep the worker from changing
// or shrinking it (Bitmap32::MapSealedFile).
class WorkerData {
public:
    WorkerData() = default;
    ~WorkerData();
    WorkerData(const WorkerData&) = delete;
    WorkerData& operator=(const WorkerData&) = delete;

    // Takes the descriptor of a file holding `size` bytes.
    void Reset(int file = -1, std::uint64_t size = 0);
    std::uint64_t Size() const { return m_size; }
    int File() const { return m_file; }
    // False when the bytes asked for lie beyond the data or cannot be read.
    [[nodiscard]] bool Read(void* into, std::size_t size, std::uint64_t offset) const;

private:
    int m_file = -1;
    std::uint64_t m_size = 0;
};
