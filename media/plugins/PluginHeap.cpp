#include "media/plugins/PluginHeap.h"

#include <cstdlib>

std::atomic<std::size_t> PluginHeap::s_liveBlocks{0};

PluginHeap::~PluginHeap()
{
    for (const auto& block : m_blocks)
        std::free(block.first);
    s_liveBlocks -= m_blocks.size();
}

void* PluginHeap::Alloc(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* block = std::malloc(bytes);
    if (!block)
        return nullptr;
    const std::lock_guard guard(m_lock);
    m_blocks.emplace(block, bytes);
    ++s_liveBlocks;
    return block;
}

bool PluginHeap::Free(void* block)
{
    {
        const std::lock_guard guard(m_lock);
        if (m_blocks.erase(block) == 0)
            return false;
    }
    std::free(block);
    --s_liveBlocks;
    return true;
}

std::size_t PluginHeap::LiveBlocks()
{
    return s_liveBlocks.load();
}
