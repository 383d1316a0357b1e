/*
 * Checks the byte budget that decoding draws on. Take grants an amount whole or refuses it, and
 * Give hands bytes back. A Scope makes a budget current on its thread, a budget made inside a
 * scope also counts against the one outside, and a Charge holds bytes taken from the current
 * budget until they are released. The tests follow the same bytes through these layers by reading
 * InUse after each step.
 */
#include "platform/DecodeBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

using platform::DecodeBudget;

TEST(DecodeBudget, TakesUntilTheLimitAndRefusesWithoutTakingPart)
{
    DecodeBudget budget(1000);
    EXPECT_TRUE(budget.Take(600));
    EXPECT_FALSE(budget.Take(401)); // refused whole, not filled to the limit
    EXPECT_EQ(budget.InUse(), 600u);
    // One refusal is enough to set this, although 400 bytes are still free and the next Take gets
    // them.
    EXPECT_TRUE(budget.Exhausted());
    EXPECT_TRUE(budget.Take(400));
    budget.Give(900);
    EXPECT_EQ(budget.InUse(), 100u);
    EXPECT_EQ(budget.Peak(), 1000u);
    // A size near the type's end must not wrap around the check.
    EXPECT_FALSE(budget.Take(static_cast<std::size_t>(-1)));
    // Added to the 100 in use, the largest size would wrap to 99 and seem to fit under 1000.
    EXPECT_EQ(budget.InUse(), 100u);
}

TEST(DecodeBudget, NoBudgetIsLargerThanTheCeiling)
{
    EXPECT_EQ(DecodeBudget().Limit(), DecodeBudget::kDefaultLimit);
    // The default is no upper bound: a larger limit is kept as given until it passes the ceiling.
    EXPECT_EQ(DecodeBudget(DecodeBudget::kDefaultLimit * 4).Limit(), DecodeBudget::kDefaultLimit * 4);
    EXPECT_EQ(DecodeBudget(DecodeBudget::kCeiling * 2).Limit(), DecodeBudget::kCeiling);
    EXPECT_EQ(DecodeBudget(4096).Limit(), 4096u);
}

// What input justifies: its bytes times the ratio, between the default and
// the ceiling, also where the product would wrap.
TEST(DecodeBudget, InputJustifiesItsBytesTimesTheRatioBetweenTheDefaultAndTheCeiling)
{
    struct Case {
        std::uint64_t bytes;
        std::uint32_t ratio;
        std::size_t expected;
    };
    const std::size_t mib = std::size_t{1} << 20;
    // 4096 bytes times 256 is 1 MiB, which the default replaces; 4 MiB times 256 is 1024 MiB and
    // stands; 100 MiB times 256 is 25600 MiB and is cut to the ceiling.
    for (const Case& c : {Case{4096, 256, DecodeBudget::kDefaultLimit}, Case{0, 256, DecodeBudget::kDefaultLimit},
                          Case{40 * mib, 0, DecodeBudget::kDefaultLimit}, Case{4 * mib, 256, 1024 * mib},
                          Case{100 * mib, 256, DecodeBudget::kCeiling},
                          Case{UINT64_MAX / 2, 64, DecodeBudget::kCeiling}})
        EXPECT_EQ(DecodeBudget::Justified(c.bytes, c.ratio), c.expected) << c.bytes << " x " << c.ratio;
}

TEST(DecodeBudget, ScopesMakeABudgetCurrentOnTheirThreadOnly)
{
    EXPECT_EQ(DecodeBudget::Current(), nullptr);
    DecodeBudget outer(1000);
    {
        DecodeBudget::Scope outerScope(outer);
        EXPECT_EQ(DecodeBudget::Current(), &outer);
        // Preset to a non-null pointer, so that null afterwards must have come from the other
        // thread.
        DecodeBudget* seenElsewhere = &outer;
        std::thread([&] { seenElsewhere = DecodeBudget::Current(); }).join();
        EXPECT_EQ(seenElsewhere, nullptr);
        {
            DecodeBudget inner(500);
            DecodeBudget::Scope innerScope(inner);
            EXPECT_EQ(DecodeBudget::Current(), &inner);
        }
        EXPECT_EQ(DecodeBudget::Current(), &outer);
    }
    EXPECT_EQ(DecodeBudget::Current(), nullptr);
}

TEST(DecodeBudget, ANestedDecodeTakesFromTheOuterBudgetToo)
{
    DecodeBudget outer(1000);
    DecodeBudget::Scope outerScope(outer);
    ASSERT_TRUE(outer.Take(700));
    {
        DecodeBudget inner(500); // its own limit is looser than what is left outside
        // The smaller of the two remainders counts: 500 inside, but 1000 - 700 = 300 outside.
        EXPECT_EQ(inner.Available(), 300u);
        EXPECT_TRUE(inner.Take(200));
        EXPECT_EQ(outer.InUse(), 900u);
        // The inner budget alone would allow 400 of 500, but the outer one would reach 1100 of
        // 1000. The refusal must leave both counts as they were.
        EXPECT_FALSE(inner.Take(200));
        EXPECT_TRUE(inner.Exhausted());
        EXPECT_EQ(inner.InUse(), 200u);
        EXPECT_EQ(outer.InUse(), 900u);
        inner.Give(200);
    }
    EXPECT_EQ(outer.InUse(), 700u);
}

TEST(DecodeBudget, AChargeGivesBackWhenItEndsEvenAfterItsBudget)
{
    DecodeBudget::Charge unbudgeted;
    EXPECT_TRUE(unbudgeted.TakeFromCurrent(1u << 30)); // no decode current: nothing is counted
    EXPECT_EQ(unbudgeted.Bytes(), 0u);

    DecodeBudget outer(1000);
    DecodeBudget::Scope outerScope(outer);
    // Declared outside the block so that it outlives the inner budget it takes from.
    DecodeBudget::Charge kept;
    {
        DecodeBudget inner(800);
        DecodeBudget::Scope innerScope(inner);
        DecodeBudget::Charge refused;
        EXPECT_FALSE(refused.TakeFromCurrent(900));
        EXPECT_EQ(refused.Bytes(), 0u);
        ASSERT_TRUE(kept.TakeFromCurrent(300));
        DecodeBudget::Charge moved;
        ASSERT_TRUE(moved.TakeFromCurrent(100));
        kept = std::move(moved); // the 300 go back, the 100 stay held
        EXPECT_EQ(inner.InUse(), 100u);
        // Keep only shrinks a charge: 100 held stays 100 here, and the next call gives back 40.
        kept.Keep(200); // keeping more than it holds takes nothing
        kept.Keep(60);
        EXPECT_EQ(kept.Bytes(), 60u);
        EXPECT_EQ(inner.InUse(), 60u);
    }
    EXPECT_EQ(outer.InUse(), 60u);
    // The inner budget is already destroyed, so the release has to reach the outer one without
    // going through it.
    kept.Release();
    EXPECT_EQ(outer.InUse(), 0u);
}

TEST(DecodeBudget, ThreadsSharingABudgetNeverTakeMoreThanItsLimit)
{
    DecodeBudget budget(64 * 1000);
    std::atomic<int> granted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // 80000 attempts compete for 64000 / 64 = 1000 grants. Were the check and the addition
            // separate steps, two threads could both pass on the last free bytes.
            for (int i = 0; i < 10000; ++i)
                if (budget.Take(64))
                    granted.fetch_add(1);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(granted.load(), 1000);
    EXPECT_EQ(budget.InUse(), 64u * 1000);
}
