/*
 * Feeds PPL_RateMeter byte counts while a FakeClock is advanced by hand, so the expected rates can
 * be worked out exactly.
 */
#include "core/runtime/RateMeter.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class RateMeterTest : public ::testing::Test {
protected:
    // Declared before meter, which is built from it.
    tulk::test::FakeClock clock;
    PPL_RateMeter meter{clock};
};

} // namespace

TEST_F(RateMeterTest, SteadyStreamGivesItsRate)
{
    EXPECT_EQ(meter.GetRate(), 0.0);
    // 100,000 bytes every quarter of a second make 400,000 a second.
    for (int i = 0; i < 30; ++i) {
        clock.Advance(250ms);
        meter.AddBytes(100'000);
    }
    EXPECT_DOUBLE_EQ(meter.GetRate(), 400'000.0);
}

TEST_F(RateMeterTest, BytesWithin200msAreHeldForTheNextSample)
{
    clock.Advance(100ms);
    meter.AddBytes(500);
    EXPECT_EQ(meter.GetRate(), 0.0);
    clock.Advance(150ms);
    meter.AddBytes(500);
    // One sample of 1000 bytes over 250 ms.
    EXPECT_DOUBLE_EQ(meter.GetRate(), 4000.0);
}

TEST_F(RateMeterTest, StalledTransferDropsToZero)
{
    for (int i = 0; i < 12; ++i) {
        clock.Advance(250ms);
        meter.AddBytes(1000);
    }
    EXPECT_GT(meter.GetRate(), 0.0);
    // No bytes arrive here, so GetRate itself must notice that the newest sample has passed out of
    // the 2-second window.
    clock.Advance(2001ms);
    EXPECT_EQ(meter.GetRate(), 0.0);
}

TEST_F(RateMeterTest, RateCoversOnlyTheNewestTwoSeconds)
{
    for (int i = 0; i < 10; ++i) {
        clock.Advance(250ms);
        meter.AddBytes(1'000'000);
    }
    // Nine slow samples push the fast ones out of the 2-second window.
    for (int i = 0; i < 9; ++i) {
        clock.Advance(250ms);
        meter.AddBytes(250);
    }
    // 250 bytes in 0.25 s give 1000 a second; one fast sample left in the window would raise it
    // far above.
    EXPECT_DOUBLE_EQ(meter.GetRate(), 1000.0);
}
