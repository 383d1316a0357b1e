#include "core/RateMeter.h"

#include <gtest/gtest.h>

namespace {

std::uint64_t g_now = 0;
std::uint64_t FakeTicks() { return g_now; }

class RateMeterTest : public ::testing::Test {
protected:
    void SetUp() override { g_now = 1'000'000; }
};

} // namespace

TEST_F(RateMeterTest, SteadyStreamGivesItsRate)
{
    PPL_RateMeter meter(&FakeTicks);
    EXPECT_EQ(meter.GetRate(), 0.0);
    for (int i = 0; i < 30; ++i) {
        g_now += 250;
        meter.AddBytes(100'000);
    }
    EXPECT_DOUBLE_EQ(meter.GetRate(), 400'000.0);
}

TEST_F(RateMeterTest, BytesWithin200msAreHeldForTheNextSample)
{
    PPL_RateMeter meter(&FakeTicks);
    g_now += 100;
    meter.AddBytes(500);
    EXPECT_EQ(meter.GetRate(), 0.0);
    g_now += 150;
    meter.AddBytes(500);
    // One sample of 1000 bytes over 250 ms.
    EXPECT_DOUBLE_EQ(meter.GetRate(), 4000.0);
}

TEST_F(RateMeterTest, StalledTransferDropsToZero)
{
    PPL_RateMeter meter(&FakeTicks);
    for (int i = 0; i < 12; ++i) {
        g_now += 250;
        meter.AddBytes(1000);
    }
    EXPECT_GT(meter.GetRate(), 0.0);
    g_now += 2001;
    EXPECT_EQ(meter.GetRate(), 0.0);
}

TEST_F(RateMeterTest, RateCoversOnlyTheNewestTwoSeconds)
{
    PPL_RateMeter meter(&FakeTicks);
    for (int i = 0; i < 10; ++i) {
        g_now += 250;
        meter.AddBytes(1'000'000);
    }
    // Nine slow samples push the fast ones out of the 2-second window.
    for (int i = 0; i < 9; ++i) {
        g_now += 250;
        meter.AddBytes(250);
    }
    EXPECT_DOUBLE_EQ(meter.GetRate(), 1000.0);
}
