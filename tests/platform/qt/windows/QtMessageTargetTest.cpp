/*
 * Checks that messages posted to a QtMessageTarget from several threads reach its handler in order
 * on the GUI thread, and that waiting ones are freed when the target or its window ends.
 * PostCounted sends a heap payload whose address travels in lParam, and ValueOf reads it back in
 * the handler. CountedPayload::alive is the shared measure: the fixture zeroes it before a test
 * and expects zero after flushing the event queue.
 */
#include "platform/qt/QtMessageTarget.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

using platform::Message;
using platform::MessageTargetRef;
using platform::PostMessage;
using platform::QtMessageTarget;

namespace {

// Counts the payloads alive, so that a test sees each one freed.
struct CountedPayload {
    // Atomic because payloads are made on posting threads while others are freed on the GUI
    // thread.
    static inline std::atomic<int> alive{0};
    explicit CountedPayload(std::size_t v) : value(v) { ++alive; }
    ~CountedPayload() { --alive; }
    CountedPayload(const CountedPayload&) = delete;
    CountedPayload& operator=(const CountedPayload&) = delete;
    std::size_t value;
};

bool PostCounted(const MessageTargetRef& target, std::uintptr_t wParam, std::size_t value)
{
    // Ownership goes in with the unique_ptr, so a refused post must free the payload as well, or
    // the count in TearDown stays above zero.
    return PostMessage(target, 9, wParam, std::make_unique<CountedPayload>(value));
}

std::size_t ValueOf(const Message& message)
{
    return reinterpret_cast<const CountedPayload*>(message.lParam)->value;
}

// Deletes what waits for a later delete, and drops or delivers whatever
// else is posted to the GUI thread.
void FlushEvents()
{
    QCoreApplication::sendPostedEvents();
    // The plain call above can leave deferred deletes queued when no event loop is running; naming
    // the event type forces them through.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class QtMessageTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        CountedPayload::alive = 0;
    }
    void TearDown() override
    {
        // Flushing comes first so that pending deletes can free their payloads before they are
        // counted.
        FlushEvents();
        EXPECT_EQ(CountedPayload::alive, 0);
    }
};

TEST_F(QtMessageTargetTest, WorkersPostsArriveInOrderOnTheGuiThread)
{
    constexpr std::size_t kThreads = 4;
    constexpr std::size_t kEach = 400;
    QWidget window;
    // Holds the value due next from each poster, so order is checked per thread while the threads
    // may interleave freely.
    std::vector<std::size_t> next(kThreads, 0);
    std::size_t arrived = 0;
    bool offThread = false;
    const auto target = std::make_shared<QtMessageTarget>(&window, [&](const Message& message) {
        offThread |= QThread::currentThread() != window.thread();
        EXPECT_EQ(ValueOf(message), next.at(message.wParam)++) << "from poster " << message.wParam;
        ++arrived;
    });

    std::atomic<std::size_t> running{kThreads};
    std::vector<std::thread> posters;
    for (std::size_t t = 0; t < kThreads; ++t) {
        posters.emplace_back([handle = MessageTargetRef(target), t, &running] {
            for (std::size_t i = 0; i < kEach; ++i)
                EXPECT_TRUE(PostCounted(handle, t, i));
            // Counted down after the last post, so zero means all 4 x 400 = 1600 messages have
            // been queued and one final sendPostedEvents can deliver the rest.
            --running;
        });
    }
    // Delivered while the posters still post, and what is left afterwards.
    while (running > 0)
        QCoreApplication::processEvents();
    for (auto& poster : posters)
        poster.join();
    QCoreApplication::sendPostedEvents();

    EXPECT_FALSE(offThread);
    EXPECT_EQ(arrived, kThreads * kEach);
    EXPECT_EQ(next, std::vector<std::size_t>(kThreads, kEach));
    EXPECT_EQ(CountedPayload::alive, 0);
}

TEST_F(QtMessageTargetTest, PumpDeliversOnlyItsOwnMessagesOnItsOwnThread)
{
    QWidget first;
    QWidget second;
    std::vector<std::size_t> gotFirst;
    std::vector<std::size_t> gotSecond;
    const auto a = std::make_shared<QtMessageTarget>(&first, [&](const Message& m) { gotFirst.push_back(ValueOf(m)); });
    const auto b =
        std::make_shared<QtMessageTarget>(&second, [&](const Message& m) { gotSecond.push_back(ValueOf(m)); });
    ASSERT_TRUE(PostCounted(a, 0, 1));
    ASSERT_TRUE(PostCounted(b, 0, 2));
    ASSERT_TRUE(PostCounted(a, 0, 3));

    std::thread stranger([&] {
        EXPECT_FALSE(a->IsOwnThread());
        // A call from a foreign thread delivers nothing and leaves the queue as it was; the two
        // messages are still there for the Pump below.
        EXPECT_EQ(a->Pump(), 0u);
    });
    stranger.join();
    EXPECT_TRUE(gotFirst.empty());

    EXPECT_TRUE(a->IsOwnThread());
    EXPECT_EQ(a->Pump(), 2u);
    EXPECT_EQ(gotFirst, (std::vector<std::size_t>{1, 3}));
    EXPECT_TRUE(gotSecond.empty());
    // Payload 2 was posted between the two for the first target and still waits for its own.
    EXPECT_EQ(CountedPayload::alive, 1);
    EXPECT_EQ(b->Pump(), 1u);
    EXPECT_EQ(gotSecond, (std::vector<std::size_t>{2}));
}

TEST_F(QtMessageTargetTest, WaitingMessagesGoWithTheTargetOrTheWindow)
{
    struct Case {
        const char* name;
        // Ends the target, or its window, with three messages waiting.
        void (*end)(std::shared_ptr<QtMessageTarget>& target, std::unique_ptr<QWidget>& window);
    };
    const Case cases[] = {
        {"target released on the GUI thread", [](auto& target, auto&) { target.reset(); }},
        {"target released last on a worker",
         [](auto& target, auto&) { std::thread([doomed = std::move(target)]() mutable { doomed.reset(); }).join(); }},
        {"window deleted", [](auto&, auto& window) { window.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_unique<QWidget>();
        int handled = 0;
        auto target = std::make_shared<QtMessageTarget>(window.get(), [&](const Message&) { ++handled; });
        // The handle must not keep the target alive, or resetting the shared_ptr would not end it
        // in the first two cases.
        const MessageTargetRef handle = target;
        for (std::size_t i = 0; i < 3; ++i)
            ASSERT_TRUE(PostCounted(handle, 0, i));
        c.end(target, window);
        EXPECT_FALSE(PostCounted(handle, 0, 9));
        // Still set in the window case alone, where the target outlives its widget and has nothing
        // left to pump.
        if (target) {
            EXPECT_EQ(target->Pump(), 0u);
        }
        FlushEvents();
        EXPECT_EQ(handled, 0);
        EXPECT_EQ(CountedPayload::alive, 0);
    }
}

TEST_F(QtMessageTargetTest, HandlerMayReleaseTheLastReference)
{
    QWidget window;
    std::shared_ptr<QtMessageTarget> owner;
    int handled = 0;
    owner = std::make_shared<QtMessageTarget>(&window, [&](const Message&) {
        ++handled;
        owner.reset();
    });
    const MessageTargetRef handle = owner;
    ASSERT_TRUE(PostCounted(handle, 0, 1));
    ASSERT_TRUE(PostCounted(handle, 0, 2));
    // A plain pointer adds no reference, so the handler's reset drops the last one while Pump is
    // still on the stack. It must not be used after that call.
    QtMessageTarget* raw = owner.get();
    EXPECT_EQ(raw->Pump(), 1u);  // the second is dropped with the target
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(PostCounted(handle, 0, 3));
}

} // namespace
