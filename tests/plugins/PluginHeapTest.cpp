#include "media/plugins/PluginHeap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

} // namespace

// Small blocks come from malloc, large ones are mapped; either kind is
// usable to its last byte and goes back to the right release exactly once.
TEST(PluginHeap, BlocksOfEverySizeAreUsableAndFreedOnce)
{
    const std::size_t before = PluginHeap::LiveBlocks();
    PluginHeap heap;
    for (const std::size_t bytes : {std::size_t{1}, 8 * kMiB - 1, 8 * kMiB, 8 * kMiB + 4097, 37 * kMiB + 3}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<std::uint8_t*>(heap.Alloc(bytes));
        ASSERT_NE(block, nullptr);
        block[bytes - 1] = 0x5A;
        EXPECT_EQ(block[bytes - 1], 0x5A);
        block[0] = 0xA5;
        EXPECT_EQ(block[0], 0xA5);
        EXPECT_EQ(PluginHeap::LiveBlocks(), before + 1);
        EXPECT_TRUE(heap.Free(block));
        EXPECT_FALSE(heap.Free(block));
        EXPECT_EQ(PluginHeap::LiveBlocks(), before);
    }
    EXPECT_EQ(heap.Alloc(0), nullptr);
    EXPECT_EQ(heap.Alloc(~std::size_t{0}), nullptr);
}

// A freed large block serves the next request of about its size, not a much
// smaller one nor a much larger one; blocks left to the heap go with it.
TEST(PluginHeap, FreedLargeBlocksServeTheNextOfTheirSize)
{
    const std::size_t before = PluginHeap::LiveBlocks();
    {
        PluginHeap heap;
        void* const file = heap.Alloc(48 * kMiB);
        void* const picture = heap.Alloc(96 * kMiB);
        ASSERT_TRUE(file && picture);
        ASSERT_TRUE(heap.Free(picture));
        ASSERT_TRUE(heap.Free(file));
        EXPECT_EQ(PluginHeap::LiveBlocks(), before);

        // The kept block is not handed out twice, nor for a quarter of its size.
        void* const small = heap.Alloc(20 * kMiB);
        EXPECT_NE(small, file);
        EXPECT_NE(small, picture);
        EXPECT_EQ(heap.Alloc(48 * kMiB - 5), file);
        EXPECT_EQ(heap.Alloc(96 * kMiB), picture);
        static_cast<std::uint8_t*>(picture)[96 * kMiB - 1] = 1;
        EXPECT_TRUE(heap.Free(file));
        EXPECT_TRUE(heap.Free(picture));
        EXPECT_TRUE(heap.Free(small));
        void* const another = heap.Alloc(48 * kMiB);
        EXPECT_NE(another, picture);
        EXPECT_NE(another, small);
        EXPECT_EQ(PluginHeap::LiveBlocks(), before + 1);
    }
    EXPECT_EQ(PluginHeap::LiveBlocks(), before);
}
