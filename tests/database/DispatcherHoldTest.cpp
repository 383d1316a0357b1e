#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DispatcherHold.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"

#include <gtest/gtest.h>

#include <atomic>

using tulk::test::FunctionCmd;

class DispatcherHoldTest : public tulk::test::DispatchFixture {};

// While held, posted work waits in the queue; it runs once the hold ends.
TEST_F(DispatcherHoldTest, PostedWorkWaitsUntilTheHoldEnds)
{
    std::atomic<int> ran{0};
    auto command = std::make_unique<FunctionCmd>([&] { return ++ran; });
    {
        const DispatcherHold hold(GetDBDispatch());
        ASSERT_TRUE(hold.IsHeld());
        ASSERT_EQ(GetDBDispatch()->PostTail(std::move(command)), nullptr);
        EXPECT_EQ(ran, 0);
    }
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(ran, 1);
}

// A hold made on the worker itself would wait for itself: it holds nothing.
TEST_F(DispatcherHoldTest, TheWorkerCannotHoldItself)
{
    FunctionCmd nested([] { return DispatcherHold(GetDBDispatch()).IsHeld() ? 2 : 1; });
    EXPECT_EQ(RunDbCommandNowResult(nested), 1);
}

TEST_F(DispatcherHoldTest, NothingIsHeldWithoutARunningDispatcher)
{
    EXPECT_FALSE(DispatcherHold(nullptr).IsHeld());
    DispatchStop(GetDBDispatch());
    EXPECT_FALSE(DispatcherHold(GetDBDispatch()).IsHeld());
}
