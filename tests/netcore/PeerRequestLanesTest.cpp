/*
 * Blocks the first task of sender X on a promise and uses that stalled state to test
 * PeerRequestLanes on a real pool. Y's task has to finish while X is held, and X's twenty queued
 * numbers may appear only after the gate opens, as 0 to 19.
 */
#include "netcore/peers/PeerRequestLanes.h"

#include "core/threads/PPL_ThreadPool.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

namespace {

using tulk::test::WaitFor;

// One sender's requests run in arrival order; a sender whose request is held
// holds no other sender's; a closed set of lanes refuses work without running it.
TEST(PeerRequestLanes, EachSenderInOrderAndNoSenderBehindAnother)
{
    PPL_ThreadPool pool(1, 3, "ClientWorkPoolThread");
    PeerRequestLanes lanes;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> holding{false};
    std::mutex mutex;
    std::vector<int> ranForX;

    ASSERT_TRUE(lanes.Submit(pool, "X", [&, opened] {
        holding = true;
        opened.wait();
    }));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(lanes.Submit(pool, "X", [&, i] {
            const std::lock_guard lock(mutex);
            ranForX.push_back(i);
        }));
    std::atomic<bool> ranForY{false};
    ASSERT_TRUE(lanes.Submit(pool, "Y", [&] { ranForY = true; }));

    // Both flags must be set while the gate is still shut, otherwise the empty list checked next
    // would prove nothing.
    ASSERT_TRUE(WaitFor([&] { return holding && ranForY; })) << "Y waited behind X's held request";
    {
        const std::lock_guard lock(mutex);
        EXPECT_TRUE(ranForX.empty());
    }
    gate.set_value();
    ASSERT_TRUE(WaitFor([&] {
        const std::lock_guard lock(mutex);
        return ranForX.size() == 20;
    }));
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i)
        expected[static_cast<std::size_t>(i)] = i;
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(ranForX, expected);
    }

    lanes.Close();
    std::atomic<bool> ranAfterClose{false};
    EXPECT_FALSE(lanes.Submit(pool, "X", [&] { ranAfterClose = true; }));
    // Shutting the pool down before reading the flag leaves a wrongly accepted task no later
    // chance to run unnoticed.
    EXPECT_TRUE(pool.Shutdown());
    EXPECT_FALSE(ranAfterClose);
}

} // namespace
