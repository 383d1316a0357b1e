#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

// The private heap of one native plug-in: the blocks it asks the host for.
// It knows its own blocks, so freeing a foreign pointer is refused instead
// of corrupting memory, and destroying the heap frees whatever the plug-in
// left behind. Large blocks are mapped for huge pages, and the last two freed
// are kept (their pages left for the system to take back when it needs
// them) for the next blocks of about their size: a decoder that asks for a
// picture-sized file buffer and output at every picture then finds them
// ready instead of faulting in fresh memory each time. Safe from any thread.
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
    // A kept block that serves `length` bytes, taken from the kept ones, with
    // its own length in `length`; null when none does.
    void* TakeKept(std::size_t& length);

    std::mutex m_lock;
    // Each block with the length it was mapped with; 0 for one from malloc.
    std::unordered_map<void*, std::size_t> m_blocks;
    // Freed mapped blocks with their lengths, oldest first.
    std::vector<std::pair<void*, std::size_t>> m_kept;
    static std::atomic<std::size_t> s_liveBlocks;
};
