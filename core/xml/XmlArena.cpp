#include "core/xml/XmlArena.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Blocks of finished trees, kept by each thread for its next tree and freed
// when the thread ends.
struct SpareBlocks {
    std::vector<void*> blocks;
    ~SpareBlocks()
    {
        for (void* block : blocks)
            ::operator delete(block);
    }
};

thread_local SpareBlocks t_spare;

} // namespace

XmlArena::~XmlArena()
{
    for (void* block : m_blocks) {
        if (t_spare.blocks.size() < kKeptBlocks)
            t_spare.blocks.push_back(block);
        else
            ::operator delete(block);
    }
    for (void* block : m_large)
        ::operator delete(block);
}

void* XmlArena::Allocate(std::size_t size, std::size_t alignment)
{
    const auto at = reinterpret_cast<std::uintptr_t>(m_next);
    const std::uintptr_t aligned = (at + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    if (m_next && aligned + size <= reinterpret_cast<std::uintptr_t>(m_end)) {
        m_next = reinterpret_cast<char*>(aligned + size);
        return reinterpret_cast<void*>(aligned);
    }
    // Large pieces get memory of their own, so that a block is never left
    // mostly empty for them.
    if (size > kBlockSize / 4) {
        m_large.reserve(m_large.size() + 1);
        void* large = ::operator new(size);
        m_large.push_back(large);
        return large;
    }
    m_blocks.reserve(m_blocks.size() + 1);
    void* block = nullptr;
    if (!t_spare.blocks.empty()) {
        block = t_spare.blocks.back();
        t_spare.blocks.pop_back();
    } else {
        block = ::operator new(kBlockSize);
    }
    m_blocks.push_back(block);
    // Blocks come from operator new, aligned for anything a tree holds.
    m_next = static_cast<char*>(block) + size;
    m_end = static_cast<char*>(block) + kBlockSize;
    return block;
}

char* XmlArena::Copy(std::string_view bytes)
{
    char* copy = static_cast<char*>(Allocate(bytes.size(), 1));
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}
