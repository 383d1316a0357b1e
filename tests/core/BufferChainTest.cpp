/*
 * Checks a byte queue kept in chunks: Append adds at the back, PeekFront shows the unread bytes of
 * the front chunk, Coalesce makes a number of bytes contiguous, CopyOut reads without removing and
 * Consume removes. Contents are compared with known bytes across chunk borders, as counts alone
 * would not show bytes out of order.
 */
#include "core/runtime/BufferChain.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

// Byte i is i * 7 + seed cut to 8 bits. The values repeat only after 256 bytes, so data shifted by
// less than that does not compare equal.
std::vector<char> Pattern(std::size_t n, int seed)
{
    std::vector<char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) & 0xff);
    return bytes;
}

} // namespace

TEST(BufferChain, ChunksFillUpBeforeNewOnesAreMade)
{
    PPL_BufferChain chain;
    EXPECT_TRUE(chain.IsEmpty());
    // Starts at 1 so that the 0 below must have been written by PeekFront.
    std::size_t length = 1;
    EXPECT_EQ(chain.PeekFront(length), nullptr);
    EXPECT_EQ(length, 0u);

    const auto a = Pattern(10, 1);
    const auto b = Pattern(5000, 2);
    ASSERT_TRUE(chain.Append(a.data(), a.size()));
    EXPECT_EQ(chain.GetChunkCount(), 1u);
    // 4086 of these bytes fill the first chunk up to 4096, and the other 914 go into a second one.
    ASSERT_TRUE(chain.Append(b.data(), b.size()));
    EXPECT_EQ(chain.GetChunkCount(), 2u);
    EXPECT_EQ(chain.GetUnreadCount(), 5010u);

    const char* front = chain.PeekFront(length);
    EXPECT_EQ(length, 4096u);

    // Already contiguous: nothing moves.
    ASSERT_TRUE(chain.Coalesce(100));
    EXPECT_EQ(chain.PeekFront(length), front);
    EXPECT_EQ(length, 4096u);

    // The front chunk holds 4096 bytes, so 104 more must join them. The data may move, which is
    // why the front pointer is fetched again.
    ASSERT_TRUE(chain.Coalesce(4200));
    front = chain.PeekFront(length);
    ASSERT_EQ(length, 4200u);
    std::vector<char> all(a);
    all.insert(all.end(), b.begin(), b.end());
    EXPECT_TRUE(std::equal(front, front + 4200, all.begin()));

    std::vector<char> copy(5010);
    ASSERT_TRUE(chain.CopyOut(copy.data(), copy.size()));
    EXPECT_EQ(copy, all);
}

TEST(BufferChain, ConsumeAcrossChunksKeepsOrder)
{
    PPL_BufferChain chain;
    const auto data = Pattern(20000, 3);
    // 777 does not divide 4096, so pieces straddle the chunk borders; the last piece has 575
    // bytes.
    for (std::size_t pos = 0; pos < data.size(); pos += 777)
        ASSERT_TRUE(chain.Append(data.data() + pos, std::min<std::size_t>(777, data.size() - pos)));

    std::size_t offset = 0;
    // The offsets reached are 1, 4096, 9096 and 9099, which covers a step ending exactly on a
    // 4096-byte border and one longer than a chunk.
    for (std::size_t step : {1u, 4095u, 5000u, 3u}) {
        EXPECT_TRUE(chain.Consume(step));
        offset += step;
        std::vector<char> head(100);
        ASSERT_TRUE(chain.CopyOut(head.data(), head.size()));
        EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin() + static_cast<std::ptrdiff_t>(offset)));
    }
    EXPECT_EQ(chain.GetUnreadCount(), data.size() - offset);

    std::vector<char> tooMuch(data.size());
    EXPECT_FALSE(chain.CopyOut(tooMuch.data(), tooMuch.size()));

    // The result tells whether unread data remains, not whether the call worked: taking the last
    // 10901 bytes gives false and an empty chain.
    EXPECT_FALSE(chain.Consume(data.size() - offset));
    EXPECT_TRUE(chain.IsEmpty());
    EXPECT_EQ(chain.GetChunkCount(), 0u);
}

TEST(BufferChain, FrontIsNeverAnEmptyChunkWhileDataRemains)
{
    PPL_BufferChain chain;
    const auto data = Pattern(4096 * 2 + 50, 4);
    ASSERT_TRUE(chain.Append(data.data(), 4096));
    ASSERT_TRUE(chain.Append(data.data() + 4096, 4096));
    ASSERT_TRUE(chain.Append(data.data() + 8192, 50));
    ASSERT_EQ(chain.GetChunkCount(), 3u);

    // Pulls all of the second chunk into the first, leaving it empty in the list.
    ASSERT_TRUE(chain.Coalesce(8192));
    ASSERT_TRUE(chain.Consume(8192));

    // The emptied second chunk must be passed over, so that the front is the third one with its 50
    // bytes.
    std::size_t length = 0;
    const char* front = chain.PeekFront(length);
    ASSERT_EQ(length, 50u);
    EXPECT_TRUE(std::equal(front, front + 50, data.begin() + 8192));
}

TEST(BufferChain, CoalesceBeyondHeldStopsAtUnreadCount)
{
    PPL_BufferChain chain;
    const std::string a(3000, 'a');
    const std::string b(3000, 'b');
    ASSERT_TRUE(chain.Append(a.data(), a.size()));
    ASSERT_TRUE(chain.Append(b.data(), b.size()));
    // Asking for more than is held is no failure; the request is cut to the 6000 bytes there are.
    ASSERT_TRUE(chain.Coalesce(1'000'000));
    std::size_t length = 0;
    const char* front = chain.PeekFront(length);
    ASSERT_EQ(length, 6000u);
    EXPECT_EQ(std::string(front, length), a + b);
}
