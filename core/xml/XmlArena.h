#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The memory of one parsed document tree: blocks filled front to back and
// freed all at once with the arena, so no element is freed on its own. A
// thread keeps the blocks of its last trees for its next ones (up to
// kKeptBlocks), so that a parse writes into memory that is already mapped.
class XmlArena {
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    static constexpr std::size_t kKeptBlocks = 16;

    XmlArena() = default;
    ~XmlArena();
    XmlArena(const XmlArena&) = delete;
    XmlArena& operator=(const XmlArena&) = delete;

    // Throws std::bad_alloc as new does.
    void* Allocate(std::size_t size, std::size_t alignment);
    // The bytes copied in, not terminated.
    char* Copy(std::string_view bytes);

private:
    std::vector<void*> m_blocks;
    // Allocations too large for a block, each of its own.
    std::vector<void*> m_large;
    char* m_next = nullptr;
    char* m_end = nullptr;
};
