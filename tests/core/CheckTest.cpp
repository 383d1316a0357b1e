/*
 * Checks that TULK_CHECK aborts with the condition's text and the message when the condition
 * fails, and does nothing when it holds.
 */
#include "core/runtime/Check.h"

#include <gtest/gtest.h>

TEST(CheckDeathTest, BrokenInvariantAbortsNamingConditionAndMessage)
{
    if (!TULK_CHECKS)
        GTEST_SKIP() << "checks are compiled out";
    const int held = 2;
    EXPECT_DEATH(TULK_CHECK(held == 1, "one lock expected"), "check failed: held == 1: one lock expected");
}

TEST(CheckTest, KeptInvariantDoesNothing)
{
    // With checks compiled out the condition is not evaluated, so it must have no effect the
    // program needs.
    int evaluated = 0;
    TULK_CHECK(++evaluated == 1, "evaluated once");
    EXPECT_EQ(evaluated, TULK_CHECKS ? 1 : 0);
}
