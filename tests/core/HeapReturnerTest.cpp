#include "core/runtime/HeapReturner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The process's resident bytes now.
std::uint64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

using Blocks = std::vector<std::unique_ptr<std::uint8_t[]>>;

std::unique_ptr<std::uint8_t[]> Written(std::size_t size)
{
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size]);
    std::memset(block.get(), 1, size);
    return block;
}

// What showing pictures does to the heap: threads of their own make a
// picture (a whole video frame, or a bitmap of the viewer's size), keep a
// small thing made from it (a thumbnail, a record) and let the picture go,
// so that what stays sits above the freed pictures.
Blocks ShowPictures(int pictures)
{
    std::vector<Blocks> kept(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kept.size(); ++t) {
        threads.emplace_back([pictures, &mine = kept[t]] {
            for (int made = 0; made < pictures; ++made) {
                const std::unique_ptr<std::uint8_t[]> picture = Written(made % 2 == 0 ? 8 << 20 : 3 << 20);
                mine.push_back(Written(8 << 10));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    Blocks all;
    for (Blocks& blocks : kept)
        for (auto& block : blocks)
            all.push_back(std::move(block));
    return all;
}

// Pictures shown on several threads and let go: the memory they took goes
// back to the system, and does not stay with the allocator.
TEST(HeapReturner, GivesThePicturesMemoryBackOnceTheyAreLetGo)
{
    const CHeapReturner heap;
    const std::uint64_t start = ResidentBytes();
    const Blocks kept = ShowPictures(24);
    CHeapReturner::ReturnFreePages();
    const std::uint64_t end = ResidentBytes();
    EXPECT_LT(end, start + (16u << 20)) << (end - start) / (1 << 20) << " MiB more of the 528 MiB the pictures took";
}

} // namespace
