#include "media/plugins/PluginHeap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Blocks from this size on (a RAW file, a decoded picture) are mapped on
// their own, aligned to huge pages and marked for them. Filled through
// ordinary 4 KiB pages a 100 MB picture takes 25,000 page faults, and on a
// busy or virtual machine those faults cost more than the decode's own work.
constexpr std::size_t kMappedFrom = std::size_t{8} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kKeptBlocks = 2;

std::size_t PageRounded(std::size_t bytes)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// Null when the address space is short. The tail past the last whole huge
// page stays in ordinary pages, so no memory is spent beyond the block.
void* MapBlock(std::size_t length)
{
    void* const area = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    if (aligned > start)
        munmap(area, aligned - start);
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    // Only advice: where huge pages are off the block works with small ones.
    (void)madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// Whether a kept block of `kept` bytes serves a request of `length`: not one
// much larger, which would hold memory the request leaves unused.
bool Fits(std::size_t kept, std::size_t length)
{
    return kept >= length && kept - length <= length / 4;
}

void Release(void* block, std::size_t mappedLength)
{
    if (mappedLength)
        munmap(block, mappedLength);
    else
        std::free(block);
}

} // namespace

std::atomic<std::size_t> PluginHeap::s_liveBlocks{0};

PluginHeap::~PluginHeap()
{
    for (const auto& [block, mappedLength] : m_blocks)
        Release(block, mappedLength);
    for (const auto& [block, mappedLength] : m_kept)
        Release(block, mappedLength);
    s_liveBlocks -= m_blocks.size();
}

void* PluginHeap::Alloc(std::size_t bytes)
{
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() / 2)
        return nullptr;
    std::size_t mappedLength = 0;
    void* block = nullptr;
    if (bytes < kMappedFrom) {
        block = std::malloc(bytes);
    } else {
        mappedLength = PageRounded(bytes);
        block = TakeKept(mappedLength);
        if (!block)
            block = MapBlock(mappedLength);
    }
    if (!block)
        return nullptr;
    const std::lock_guard guard(m_lock);
    m_blocks.emplace(block, mappedLength);
    ++s_liveBlocks;
    return block;
}

void* PluginHeap::TakeKept(std::size_t& length)
{
    const std::lock_guard guard(m_lock);
    auto best = m_kept.end();
    for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept) {
        if (Fits(kept->second, length) && (best == m_kept.end() || kept->second < best->second))
            best = kept;
    }
    if (best == m_kept.end())
        return nullptr;
    void* const block = best->first;
    length = best->second;
    m_kept.erase(best);
    return block;
}

bool PluginHeap::Free(void* block)
{
    std::size_t mappedLength = 0;
    {
        const std::lock_guard guard(m_lock);
        const auto found = m_blocks.find(block);
        if (found == m_blocks.end())
            return false;
        mappedLength = found->second;
        m_blocks.erase(found);
        --s_liveBlocks;
    }
    if (!mappedLength) {
        std::free(block);
        return true;
    }
    // The content is not needed any more: under memory pressure the system
    // takes the pages without writing them anywhere; otherwise they are
    // reused as they are.
    (void)madvise(block, mappedLength, MADV_FREE);
    std::pair<void*, std::size_t> oldest{nullptr, 0};
    {
        const std::lock_guard guard(m_lock);
        m_kept.emplace_back(block, mappedLength);
        if (m_kept.size() > kKeptBlocks) {
            oldest = m_kept.front();
            m_kept.erase(m_kept.begin());
        }
    }
    if (oldest.first)
        Release(oldest.first, oldest.second);
    return true;
}

std::size_t PluginHeap::LiveBlocks()
{
    return s_liveBlocks.load();
}
