/*
 * Tests two parts of the window message layer: the table that turns message names into ids, and
 * the queue that carries messages between threads. Senders post through a handle that does not
 * keep the target alive, so a post fails once the target is closed or gone. The receiver either
 * takes messages itself with Wait and WaitFor or has Pump hand them to a handler on the calling
 * thread.
 */
#include "platform/QueueMessageTarget.h"
#include "platform/WindowMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

constexpr auto kLongWait = 10s; // only reached when something is broken

TEST(WindowMessages, NamesGiveStableIdsFromC000)
{
    const std::uint32_t online = RegisterWindowMessage("UI_GO_ONLINE");
    const std::uint32_t status = RegisterWindowMessage("NS_STATUS_CHANGE");
    EXPECT_GE(online, 0xC000u);
    EXPECT_LE(online, 0xFFFFu);
    EXPECT_NE(online, status);
    EXPECT_EQ(RegisterWindowMessage("UI_GO_ONLINE"), online);
    // Names match without regard to case, so this is the id given above.
    EXPECT_EQ(RegisterWindowMessage("ui_go_online"), online);
    // Zero lies outside the C000 to FFFF range, so it cannot be mistaken for an id.
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST(WindowMessages, ThreadsAgreeOnIds)
{
    constexpr int kThreads = 6;
    constexpr int kNames = 50;
    // Sized in full beforehand: each thread writes only to its own row, so the rows need no lock.
    std::vector<std::vector<std::uint32_t>> seen(kThreads, std::vector<std::uint32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kNames; ++i) {
                // Thread 1 starts at name 7 and thread 2 at name 14, so different threads are the
                // first to ask for different names.
                const int n = (i + t * 7) % kNames; // each thread in its own order
                seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(n)] = RegisterWindowMessage("THREADED_" + std::to_string(n));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    const std::set<std::uint32_t> distinct(seen[0].begin(), seen[0].end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kNames));
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[static_cast<std::size_t>(t)], seen[0]);
}

TEST(QueueMessageTarget, WaitTakesMessagesInOrder)
{
    QueueMessageTarget target;
    EXPECT_TRUE(target.Post(1, 10, 100));
    EXPECT_TRUE(target.Post(2, 20, 200));
    EXPECT_TRUE(target.Post(1, 30, 300));
    // WaitFor reaches past the older message with id 1 and leaves it queued; the plain Wait that
    // follows then returns that oldest one.
    const auto second = target.WaitFor(2, kLongWait);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->wParam, 20u);
    const auto first = target.Wait(kLongWait);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->lParam, 100u);
    EXPECT_EQ(target.Pending(), 1u);
    EXPECT_FALSE(target.WaitFor(2, 1ms)); // times out, the other message stays
    EXPECT_EQ(target.Pending(), 1u);
}

TEST(QueueMessageTarget, PostsToAGoneTargetFail)
{
    auto target = std::make_shared<QueueMessageTarget>();
    const MessageTargetRef handle = target;
    EXPECT_TRUE(PostMessage(handle, 5, 0, 0));
    // Closing stops new posts but keeps what is already queued.
    target->Close();
    EXPECT_FALSE(PostMessage(handle, 5, 0, 0));
    ASSERT_TRUE(target->Wait(kLongWait)); // the queued one is still there
    EXPECT_FALSE(target->Wait(kLongWait)); // closed and empty: no wait
    target.reset();
    EXPECT_FALSE(PostMessage(handle, 5, 0, 0));
}

TEST(QueueMessageTarget, PumpDeliversWhatWasPendingOnTheCallingThread)
{
    std::vector<std::uint32_t> delivered;
    const auto pumpThread = std::this_thread::get_id();
    std::shared_ptr<QueueMessageTarget> target;
    target = std::make_shared<QueueMessageTarget>([&](const Message& message) {
        EXPECT_EQ(std::this_thread::get_id(), pumpThread);
        delivered.push_back(message.id);
        // Posting from inside the handler works only if Pump does not shut out Post while it calls
        // the handler. The new message is left out of this round, or a handler that always posts
        // would keep Pump from returning.
        if (message.id == 1)
            target->Post(3, 0, 0); // waits for the next pump
    });
    std::thread poster([&] {
        target->Post(1, 0, 0);
        target->Post(2, 0, 0);
    });
    // Joined before pumping, so both messages are surely pending and the count of 2 is certain.
    poster.join();
    EXPECT_EQ(target->Pump(), 2u);
    EXPECT_EQ(delivered, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(target->Pump(), 1u);
    EXPECT_EQ(delivered, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(target->Pump(), 0u);
}

TEST(QueueMessageTarget, HandlerMayDropTheLastReference)
{
    std::shared_ptr<QueueMessageTarget> owner;
    int delivered = 0;
    owner = std::make_shared<QueueMessageTarget>([&](const Message&) {
        ++delivered;
        // The first delivery drops the only owner; the second resets a pointer that is already
        // empty, which does nothing.
        owner.reset();
    });
    const MessageTargetRef handle = owner;
    owner->Post(1, 0, 0);
    owner->Post(2, 0, 0);
    QueueMessageTarget* raw = owner.get();
    // Called through the raw pointer because owner becomes null midway. Pump itself must keep the
    // target alive until both messages are delivered.
    EXPECT_EQ(raw->Pump(), 2u);
    EXPECT_EQ(delivered, 2);
    EXPECT_FALSE(PostMessage(handle, 1, 0, 0));
}

TEST(QueueMessageTarget, ManyThreadsPostOneTakes)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    auto target = std::make_shared<QueueMessageTarget>();
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        // The message id carries the sender's number and wParam its running count, which lets the
        // receiver check each sender separately.
        posters.emplace_back([handle = MessageTargetRef(target), t] {
            for (int i = 0; i < kEach; ++i)
                PostMessage(handle, static_cast<std::uint32_t>(t), static_cast<std::uintptr_t>(i), 0);
        });
    }
    // The next count expected from each sender. Messages of different senders may interleave
    // freely, but within one sender none may be lost, doubled or swapped.
    std::vector<std::uintptr_t> next(kThreads, 0);
    int taken = 0;
    while (taken < kThreads * kEach) {
        const auto message = target->Wait(kLongWait);
        ASSERT_TRUE(message) << "only " << taken << " messages arrived";
        EXPECT_EQ(message->wParam, next[message->id]++); // each sender's order holds
        ++taken;
    }
    for (auto& poster : posters)
        poster.join();
    EXPECT_EQ(target->Pending(), 0u);
}

} // namespace
