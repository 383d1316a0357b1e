/*
 * Checks a cache of enlarged pictures that is limited by bytes rather than by count. Keep stores
 * an image under a key of serial, size and turn, and Find returns it or null and also marks it as
 * recently used, so even a lookup in a test changes what is dropped next.
 */
#include "imaging/windows/EnlargementCache.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// A 16 x 16 picture of 1,024 bytes in one colour.
QImage Tile(Qt::GlobalColor colour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

EnlargementCache::Key KeyOf(std::uint64_t serial)
{
    return {serial, 16, 16, 0};
}

} // namespace

TEST(EnlargementCacheTest, KeysDifferBySerialSizeAndTurn)
{
    // Room for four tiles, so a missing key here is a real miss and not an eviction.
    EnlargementCache cache(4096);
    cache.Keep({1, 16, 16, 0}, Tile(Qt::red));
    ASSERT_NE(cache.Find({1, 16, 16, 0}), nullptr);
    EXPECT_EQ(cache.Find({1, 16, 16, 0})->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(cache.Find({2, 16, 16, 0}), nullptr);
    EXPECT_EQ(cache.Find({1, 16, 12, 0}), nullptr);
    EXPECT_EQ(cache.Find({1, 16, 16, 1}), nullptr);

    cache.Keep({1, 16, 16, 0}, Tile(Qt::blue)); // again: replaced, counted once
    EXPECT_EQ(cache.Find({1, 16, 16, 0})->pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(cache.Bytes(), 1024u);
}

TEST(EnlargementCacheTest, TheLeastRecentlyDrawnGoFirstWithinTheBudget)
{
    // Room for exactly three tiles of 16 x 16 x 4 = 1,024 bytes. After the lookup of 1 the order
    // from oldest is 2, 3, 1, so keeping 4 drops 2.
    EnlargementCache cache(3 * 1024);
    cache.Keep(KeyOf(1), Tile(Qt::red));
    cache.Keep(KeyOf(2), Tile(Qt::green));
    cache.Keep(KeyOf(3), Tile(Qt::blue));
    EXPECT_NE(cache.Find(KeyOf(1)), nullptr); // drawn again: now the newest
    cache.Keep(KeyOf(4), Tile(Qt::white));
    EXPECT_EQ(cache.Find(KeyOf(2)), nullptr);
    EXPECT_NE(cache.Find(KeyOf(1)), nullptr);
    EXPECT_NE(cache.Find(KeyOf(3)), nullptr);
    EXPECT_NE(cache.Find(KeyOf(4)), nullptr);
    EXPECT_EQ(cache.Bytes(), 3u * 1024u);

    // 64 x 64 x 4 is 16,384 bytes against a budget of 3,072: the image is not kept, and the three
    // already there stay.
    cache.Keep(KeyOf(5), QImage(64, 64, QImage::Format_RGB32)); // larger than the budget
    EXPECT_EQ(cache.Find(KeyOf(5)), nullptr);
    EXPECT_EQ(cache.Count(), 3u);
}
