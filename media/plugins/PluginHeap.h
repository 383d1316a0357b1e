#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <unordered_map>

// The private heap of one native plug-in: the blocks it asks the host for.
// It knows its own blocks, so freeing a foreign pointer is refused instead
// of corrupting memory, and destroying the heap frees whatever the plug-in
// left behind. Safe from any thread.
class PluginHeap {
public:
    PluginHeap() = default;
    ~PluginHeap();
    PluginHeap(const PluginHeap&) = delete;
    PluginHeap& operator=(const PluginHeap&) = delete;

    // Null when the count is 0 or memory is short.
    void* Alloc(std::size_t bytes);
    // False when the block is not one of this heap's.
    [[nodiscard]] bool Free(void* block);

    // Blocks alive in all heaps of the process (for tests of unloading).
    static std::size_t LiveBlocks();

private:
    std::mutex m_lock;
    std::unordered_map<void*, std::size_t> m_blocks;
    static std::atomic<std::size_t> s_liveBlocks;
};
