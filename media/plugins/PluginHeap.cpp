#include "media/plugins/PluginHeap.h"

#include "platform/HugePageBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Blocks from this size on (a RAW file, a decoded picture) are mapped on
// their own for huge pages (platform::MapHugePageBlock).
constexpr std::size_t kMappedFrom = std::size_t{8} << 20;
constexpr std::size_t kKeptBlocks = 2;

std::size_t PageRounded(std::size_t bytes)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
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
            block = platform::MapHugePageBlock(mappedLength);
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
