#include "platform/QueueMessageTarget.h"
#include "platform/WindowMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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
    EXPECT_EQ(RegisterWindowMessage("ui_go_online"), online);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST(WindowMessages, ThreadsAgreeOnIds)
{
    constexpr std::size_t kThreads = 6;
    constexpr std::size_t kNames = 50;
    std::vector<std::vector<std::uint32_t>> seen(kThreads, std::vector<std::uint32_t>(kNames));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < kNames; ++i) {
                const std::size_t n = (i + t * 7) % kNames; // each thread in its own order
                seen[t][n] = RegisterWindowMessage("THREADED_" + std::to_string(n));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    const std::set<std::uint32_t> distinct(seen[0].begin(), seen[0].end());
    EXPECT_EQ(distinct.size(), kNames);
    for (std::size_t t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
}

TEST(QueueMessageTarget, WaitTakesMessagesInOrder)
{
    QueueMessageTarget target;
    EXPECT_TRUE(target.Post(1, 10, 100));
    EXPECT_TRUE(target.Post(2, 20, 200));
    EXPECT_TRUE(target.Post(1, 30, 300));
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
        if (message.id == 1) {
            EXPECT_TRUE(target->Post(3, 0, 0)); // waits for the next pump
        }
    });
    std::thread poster([&] {
        EXPECT_TRUE(target->Post(1, 0, 0));
        EXPECT_TRUE(target->Post(2, 0, 0));
    });
    poster.join();
    EXPECT_EQ(target->Pump(), 2u);
    EXPECT_EQ(delivered, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(target->Pump(), 1u);
    EXPECT_EQ(delivered, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(target->Pump(), 0u);
}

TEST(QueueMessageTarget, OnlyTheOwningThreadRunsTheHandler)
{
    std::vector<std::thread::id> ranOn;
    auto target = std::make_shared<QueueMessageTarget>(
        [&](const Message&) { ranOn.push_back(std::this_thread::get_id()); });
    EXPECT_TRUE(target->Post(1, 0, 0));
    EXPECT_TRUE(target->Post(2, 0, 0));
    std::thread stranger([&] {
        EXPECT_FALSE(target->IsOwnThread());
        EXPECT_EQ(target->Pump(), 0u);
    });
    stranger.join();
    EXPECT_TRUE(ranOn.empty());
    EXPECT_EQ(target->Pending(), 2u); // still waiting for their owner
    EXPECT_TRUE(target->IsOwnThread());
    EXPECT_EQ(target->Pump(), 2u);
    EXPECT_EQ(ranOn, (std::vector<std::thread::id>(2, std::this_thread::get_id())));

    // A target made on a worker belongs to that worker.
    std::thread worker([] {
        int handled = 0;
        QueueMessageTarget own([&](const Message&) { ++handled; });
        EXPECT_TRUE(own.Post(1, 0, 0));
        EXPECT_EQ(own.Pump(), 1u);
        EXPECT_EQ(handled, 1);
    });
    worker.join();
}

// Counts the payloads alive, so that a test sees each one freed.
struct CountedPayload {
    static inline std::atomic<int> alive{0};
    explicit CountedPayload(int v) : value(v) { ++alive; }
    ~CountedPayload() { --alive; }
    CountedPayload(const CountedPayload&) = delete;
    CountedPayload& operator=(const CountedPayload&) = delete;
    int value;
};

bool PostCounted(const MessageTargetRef& target, int value)
{
    return PostMessage(target, 7, 0, std::make_unique<CountedPayload>(value));
}

TEST(QueueMessageTarget, PayloadLivesAsLongAsItsMessage)
{
    std::vector<int> seen;
    auto target = std::make_shared<QueueMessageTarget>([&](const Message& message) {
        seen.push_back(reinterpret_cast<const CountedPayload*>(message.lParam)->value);
    });
    ASSERT_TRUE(PostCounted(target, 1));
    ASSERT_TRUE(PostCounted(target, 2));
    EXPECT_EQ(CountedPayload::alive, 2);
    EXPECT_EQ(target->Pump(), 2u);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(CountedPayload::alive, 0); // handled: freed

    ASSERT_TRUE(PostCounted(target, 3));
    {
        const auto taken = target->Wait(kLongWait);
        ASSERT_TRUE(taken);
        EXPECT_EQ(reinterpret_cast<const CountedPayload*>(taken->lParam)->value, 3);
        EXPECT_EQ(CountedPayload::alive, 1); // the taker holds it
    }
    EXPECT_EQ(CountedPayload::alive, 0);
}

TEST(QueueMessageTarget, PayloadOfAMessageNobodyHandlesIsFreed)
{
    struct Case {
        const char* name;
        void (*before)(std::shared_ptr<QueueMessageTarget>& target);
        bool posted;
    };
    const Case cases[] = {
        {"destroyed with the message waiting", [](auto&) {}, true},
        {"closed before the post", [](auto& target) { target->Close(); }, false},
        {"gone before the post", [](auto& target) { target.reset(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = std::make_shared<QueueMessageTarget>(); // never pumped
        const MessageTargetRef handle = target;
        c.before(target);
        EXPECT_EQ(PostCounted(handle, 1), c.posted);
        target.reset();
        EXPECT_EQ(CountedPayload::alive, 0);
    }
}

TEST(QueueMessageTarget, HandlerMayDropTheLastReference)
{
    std::shared_ptr<QueueMessageTarget> owner;
    int delivered = 0;
    owner = std::make_shared<QueueMessageTarget>([&](const Message&) {
        ++delivered;
        owner.reset();
    });
    const MessageTargetRef handle = owner;
    EXPECT_TRUE(owner->Post(1, 0, 0));
    EXPECT_TRUE(owner->Post(2, 0, 0));
    QueueMessageTarget* raw = owner.get();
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
        posters.emplace_back([handle = MessageTargetRef(target), t] {
            for (int i = 0; i < kEach; ++i)
                EXPECT_TRUE(PostMessage(handle, static_cast<std::uint32_t>(t), static_cast<std::uintptr_t>(i), 0));
        });
    }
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
