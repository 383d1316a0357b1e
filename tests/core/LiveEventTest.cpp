/*
 * Tests how an event delivers argument lists to windows, queues and event handles. Fire makes one
 * shared copy of the list and notes a share for each subscriber it reaches; the subscriber is then
 * told and takes its share with PopArgs, using its cookie. Each taken share must be released, and
 * the last one runs the list's cleanup entries. The lists carry heap integers whose cleanup raises
 * a global counter, so a test can tell exactly when a copy was freed. Other tests cover pending
 * shares when a subscriber, queue or event goes away, and many threads doing all this at once.
 */
#include "PPLTestSupport.h"

#include "core/live/ArgListQueue.h"
#include "core/runtime/CurrentInstance.h"
#include "core/live/EventDelivery.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveEvent.h"
#include "core/threads/PPL_Event.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using platform::Message;
using platform::QueueMessageTarget;

namespace {

using EventImpl = RefCountImpl<CLiveEvent>;

// Atomic because the last share can be released on any thread taking part. The fixture sets it to
// zero before each test.
std::atomic<int> g_freed{0};

void FreeCounted(void* p)
{
    delete static_cast<int*>(p);
    ++g_freed;
}

// A new event with its first reference, released by the holder.
RefPtr<EventImpl> NewEvent(const char* name = "Test")
{
    // CreateInstance returns the event with one reference and Adopt takes it over without adding
    // another. Tests can therefore expect a RefCount of 1 when no delivery is waiting.
    EventImpl* raw = nullptr;
    EXPECT_EQ(EventImpl::CreateInstance(&raw), 1);
    raw->SetName(name);
    return RefPtr<EventImpl>::Adopt(raw);
}

// A list that owns one heap integer. Once it is fired, the cleanup belongs to the fired copy: the
// temporary list going away frees nothing, so g_freed goes up once per firing.
ArgList OwnedList(int value)
{
    ArgList args;
    args.AddOwned(reinterpret_cast<std::uintptr_t>(new int(value)), &FreeCounted);
    return args;
}

// Reads through the pointer stored in the list, so it may be called only while the caller still
// holds its share.
int ValueAt(const ArgList& args, std::size_t index)
{
    return *args.Get<const int*>(index);
}

class LiveEventTest : public ::testing::Test {
protected:
    void SetUp() override { g_freed = 0; }
};

} // namespace

TEST_F(LiveEventTest, CookiesStartAt111AndDeliveryFollowsThem)
{
    auto event = NewEvent("NS_STATUS_CHANGE");
    auto window = std::make_shared<QueueMessageTarget>();
    const std::uint32_t message = 0xC123;
    EXPECT_EQ(event->SubscribeWindow(window, message), 111u);
    // The third argument replaces the cookie in the message's lParam. The subscription still has
    // its own cookie, 112, and PopArgs goes by that.
    EXPECT_EQ(event->SubscribeWindow(window, message, 0x5000), 112u);
    EXPECT_EQ(event->SubscribeWindow(window, message + 1), 113u);

    event->Fire(OwnedList(7));
    std::vector<std::uintptr_t> lParams;
    while (auto m = window->Wait(std::chrono::milliseconds(0))) {
        // The event is cast to its base class before its address is compared, since wParam carries
        // the base pointer and the two addresses need not be equal.
        EXPECT_EQ(m->wParam, reinterpret_cast<std::uintptr_t>(static_cast<CLiveEvent*>(event.get())));
        lParams.push_back(m->lParam);
    }
    EXPECT_EQ(lParams, (std::vector<std::uintptr_t>{111, 0x5000, 113}));

    // Each subscriber takes its share once; the copy is shared, named after
    // the event, and freed with the last share.
    ArgList* first = event->PopArgs(111);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(event->PopArgs(111), nullptr);
    EXPECT_EQ(first->GetName(), "NS_STATUS_CHANGE");
    EXPECT_TRUE(first->IsFiredCopy());
    EXPECT_EQ(ValueAt(*first, 0), 7);
    // The first subscription of that window and id (111) has nothing left.
    EXPECT_EQ(event->PopArgsForWindow(window, message), nullptr);
    // Subscription 112 has the same window and message id as 111 and still has its share, but the
    // lookup by window stopped at 111. Cookies tell them apart.
    ArgList* third = event->PopArgs(113);
    EXPECT_EQ(third, first);
    ArgList* overridden = event->PopArgs(112);
    EXPECT_EQ(overridden, first);
    // Three subscribers were given the same list, so it takes three releases: after two the value
    // is still there, and the third frees it.
    first->Release();
    third->Release();
    EXPECT_EQ(g_freed, 0);
    overridden->Release();
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(event->PopArgs(999), nullptr);
}

TEST_F(LiveEventTest, FiringThatReachesNobodyFreesTheCopyAtOnce)
{
    auto event = NewEvent();
    event->Fire(OwnedList(1));
    EXPECT_EQ(g_freed, 1);

    auto window = std::make_shared<QueueMessageTarget>();
    const std::uint32_t cookie = event->SubscribeWindow(window, 5);
    // A cookie given to Fire limits delivery to that subscription. Nobody has this one, so nothing
    // is posted and the copy is freed before Fire returns.
    event->Fire(OwnedList(2), cookie + 40);  // a filter nobody has
    EXPECT_EQ(g_freed, 2);
    EXPECT_EQ(window->Pending(), 0u);
    EXPECT_EQ(event->PopArgs(cookie), nullptr);

    // A filter that matches delivers to that subscriber only.
    const std::uint32_t other = event->SubscribeWindow(window, 6);
    event->Fire(OwnedList(3), other);
    EXPECT_EQ(event->PopArgs(cookie), nullptr);
    ArgList* args = event->PopArgs(other);
    ASSERT_NE(args, nullptr);
    // Still 2: the third value is in the share just taken and goes with the release below.
    EXPECT_EQ(g_freed, 2);
    args->Release();
    EXPECT_EQ(g_freed, 3);
}

// The cleanup entries are the caller's code: they run with the event's lock
// let go, so they may take locks that rank below it (here the collection
// manager's).
TEST_F(LiveEventTest, CleanupOfAnUntakenCopyRunsWithTheEventsLockLetGo)
{
    CLiveCollectionManager manager;
    const CurrentInstance<CLiveCollectionManager>::Scope current(manager);
    // Static, so the lambda below can name it without capturing it. It looks up a collection in
    // order to take the manager's lock, then frees the value.
    static const auto lookUpAndFree = [](void* p) {
        EXPECT_EQ(CLiveCollectionManager::GetInstance()->FindCollection("NoSuchCollection"), nullptr);
        FreeCounted(p);
    };
    const auto ownedList = [] {
        ArgList args;
        args.AddOwned(reinterpret_cast<std::uintptr_t>(new int(0)), lookUpAndFree);
        return args;
    };
    auto event = NewEvent();
    event->Fire(ownedList());
    auto window = std::make_shared<QueueMessageTarget>();
    const std::uint32_t cookie = event->SubscribeWindow(window, 5);
    // The second way to leave a copy untaken: a subscriber exists, but the filter names a cookie
    // it does not have. Together with the firing before any subscription, that makes two cleanups.
    event->Fire(ownedList(), cookie + 1);
    EXPECT_EQ(g_freed, 2);
}

TEST_F(LiveEventTest, UnsubscribeWindowRemovesTheOlderOfTwoEqualSubscriptions)
{
    auto event = NewEvent();
    auto window = std::make_shared<QueueMessageTarget>();
    const std::uint32_t older = event->SubscribeWindow(window, 9);
    const std::uint32_t newer = event->SubscribeWindow(window, 9);
    ArgList fortyTwo;
    fortyTwo.Add(42);
    // One firing posts two messages, as each subscription counts by itself even with the same
    // window and id.
    event->Fire(fortyTwo);
    EXPECT_EQ(window->Pending(), 2u);

    // Removes one subscription per call and returns 1 if there was one. The older one loses its
    // pending share with it, while the newer one can still take its own.
    EXPECT_EQ(event->UnsubscribeWindow(window, 9), 1);
    EXPECT_EQ(event->PopArgs(older), nullptr);
    ArgList* args = event->PopArgs(newer);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(args->at(0), 42u);
    args->Release();
    EXPECT_EQ(event->UnsubscribeWindow(window, 9), 1);
    EXPECT_EQ(event->UnsubscribeWindow(window, 9), 0);
    EXPECT_EQ(event->Unsubscribe(older), 0);
}

TEST_F(LiveEventTest, AGoneWindowCostsOnlyItsOwnShare)
{
    auto event = NewEvent();
    auto gone = std::make_shared<QueueMessageTarget>();
    auto alive = std::make_shared<QueueMessageTarget>();
    const std::uint32_t goneCookie = event->SubscribeWindow(gone, 1);
    const std::uint32_t aliveCookie = event->SubscribeWindow(alive, 1);
    // The event does not keep a window alive, so this destroys it while its subscription stays.
    gone.reset();

    event->Fire(OwnedList(5));
    EXPECT_EQ(alive->Pending(), 1u);
    EXPECT_EQ(event->PopArgs(goneCookie), nullptr);
    ArgList* args = event->PopArgs(aliveCookie);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(g_freed, 0);
    args->Release();  // the failed post already gave its share back
    EXPECT_EQ(g_freed, 1);

    // A refused post counts the same as a gone window.
    alive->Close();
    // One window is gone and the other refuses the post, so no share is left and the copy is freed
    // within Fire.
    event->Fire(OwnedList(6));
    EXPECT_EQ(g_freed, 2);
    // A subscription outlives its window until somebody cancels it, so both calls still find one
    // to remove.
    EXPECT_EQ(event->Unsubscribe(goneCookie), 1);
    EXPECT_EQ(event->Unsubscribe(aliveCookie), 1);
}

TEST_F(LiveEventTest, UnsubscribingAWindowHandlesItsWaitingMessagesOutsideTheLock)
{
    auto event = NewEvent();
    std::vector<int> handled;
    bool otherThreadGotIn = false;
    std::shared_ptr<QueueMessageTarget> window;
    // Runs inside UnsubscribeWindow, on this thread, for the messages still waiting in the window.
    window = std::make_shared<QueueMessageTarget>([&](const Message& m) {
        ArgList* args = EventDelivery(m).PopArgs();
        ASSERT_NE(args, nullptr) << "the subscription must still exist while pumping";
        handled.push_back(ValueAt(*args, 0));
        args->Release();
        // Another thread must be able to use the event now.
        std::thread other([&] { otherThreadGotIn = event->GetSubscriberCount() == 1; });
        // If the event's lock were held here, the other thread could not finish and this join
        // would hang.
        other.join();
    });
    event->SubscribeWindow(window, 77);
    event->Fire(OwnedList(1));
    event->Fire(OwnedList(2));

    // Through the nested form, which holds the lock once more around it.
    EXPECT_EQ(event->UnsubscribeWindow(window, 77), 1);
    EXPECT_EQ(handled, (std::vector<int>{1, 2}));
    EXPECT_TRUE(otherThreadGotIn);
    EXPECT_EQ(g_freed, 2);
    EXPECT_EQ(event->GetSubscriberCount(), 0u);
}

TEST_F(LiveEventTest, OnlyTheWindowsOwnThreadHandlesItsMessages)
{
    auto event = NewEvent();
    std::vector<int> handled;
    auto window = std::make_shared<QueueMessageTarget>([&](const Message& m) {
        ArgList* args = EventDelivery(m).PopArgs();
        ASSERT_NE(args, nullptr);
        handled.push_back(ValueAt(*args, 0));
        args->Release();
    });
    const std::uint32_t cookie = event->SubscribeWindow(window, 5);
    event->Fire(OwnedList(1));
    event->Fire(OwnedList(2));

    // The worker gets 1 back although nothing was handled, so the result does not say whether
    // messages ran.
    std::thread worker([&] { EXPECT_EQ(PumpWindowMessages(window), 1); });
    worker.join();
    EXPECT_TRUE(handled.empty());

    EXPECT_EQ(PumpWindowMessages(window), 1);
    EXPECT_EQ(handled, (std::vector<int>{1, 2}));
    EXPECT_EQ(g_freed, 2);

    // Unsubscribed from a worker, the window's waiting messages are not
    // handled there; their lists are released all the same.
    event->Fire(OwnedList(3));
    // The value 3 does not reach the handler, but its share is dropped with the subscription,
    // which raises g_freed to 3.
    std::thread unsubscriber([&] { EXPECT_EQ(event->Unsubscribe(cookie), 1); });
    unsubscriber.join();
    EXPECT_EQ(handled, (std::vector<int>{1, 2}));
    EXPECT_EQ(g_freed, 3);
}

TEST_F(LiveEventTest, UnsubscribeReleasesWhatIsStillPending)
{
    auto event = NewEvent();
    auto window = std::make_shared<QueueMessageTarget>();  // never pumped: no handler
    const std::uint32_t cookie = event->SubscribeWindow(window, 3);
    event->Fire(OwnedList(1));
    event->Fire(OwnedList(2));
    // Nobody took either list, so cancelling the subscription has to release both.
    EXPECT_EQ(event->Unsubscribe(cookie), 1);
    EXPECT_EQ(g_freed, 2);
}

TEST_F(LiveEventTest, QueueSubscriberGetsADeliveryMessageHoldingTheEvent)
{
    auto event = NewEvent();
    ArgListQueue queue;
    const std::uint32_t cookie = event->SubscribeQueue(&queue, 1);
    event->Fire(OwnedList(10));
    // A delivery waiting in a queue holds a reference to the event, so the event cannot go away
    // before the delivery is read: one for the test, one for the delivery.
    EXPECT_EQ(event->RefCount(), 2);

    std::uint32_t message = 0;
    ArgList delivery;
    ASSERT_EQ(queue.Wait(&message, &delivery, kTestWaitMs), 1);
    EXPECT_EQ(message, 1u);
    // The delivery carries two values, the event and the cookie. The fired list is not in it and
    // is fetched with PopArgs.
    ASSERT_EQ(delivery.size(), 2u);
    const EventDelivery delivered(delivery);
    EXPECT_EQ(delivered.Source(), static_cast<CLiveEvent*>(event.get()));
    EXPECT_EQ(delivered.Cookie(), cookie);
    ArgList* args = delivered.PopArgs();
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(ValueAt(*args, 0), 10);
    args->Release();
    // This release is separate from that of the fired list: it gives back the delivery's reference
    // to the event, bringing the count from 2 to 1.
    delivery.Release();
    EXPECT_EQ(event->RefCount(), 1);
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(event->Unsubscribe(cookie), 1);
}

TEST_F(LiveEventTest, UnsubscribingAQueuePurgesOnlyThatEventsDeliveriesAndGivesTheirReferencesBack)
{
    auto event = NewEvent();
    auto other = NewEvent();
    ArgListQueue queue;
    const std::uint32_t cookie = event->SubscribeQueue(&queue, 1);
    other->SubscribeQueue(&queue, 1);
    event->SubscribeQueue(&queue, 4);  // same event, another message id
    // Goes to both subscriptions of this event, so it queues two deliveries, with message ids 1
    // and 4.
    event->Fire(OwnedList(1));
    other->FireEmpty();
    queue.PostEmpty(2);  // the owner's stop request
    event->FireEmpty();
    // Two deliveries from each of this event's two firings, one from the other event and the stop
    // request make six. Four of them refer to this event, so its count is 1 + 4 = 5.
    EXPECT_EQ(queue.GetCount(), 6u);
    EXPECT_EQ(event->RefCount(), 5);

    // Purges the two deliveries of message id 1 from this event. The other event's delivery has
    // the same id and stays, as do the two with id 4.
    EXPECT_EQ(event->Unsubscribe(cookie), 1);
    EXPECT_EQ(event->RefCount(), 3) << "purged deliveries give their references back";
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> left;
    std::uint32_t message = 0;
    ArgList entry;
    while (queue.Wait(&message, &entry, 0)) {
        // The stop request has no arguments, so 0 stands in for its event.
        left.emplace_back(message, entry.empty() ? 0 : entry[0]);
        if (message == 4) {
            ArgList* args = EventDelivery(entry).PopArgs();
            ASSERT_NE(args, nullptr);
            args->Release();
        }
        entry.Release();
    }
    const auto e = reinterpret_cast<std::uintptr_t>(static_cast<CLiveEvent*>(event.get()));
    const auto o = reinterpret_cast<std::uintptr_t>(static_cast<CLiveEvent*>(other.get()));
    EXPECT_EQ(left, (std::vector<std::pair<std::uint32_t, std::uintptr_t>>{
                        {4, e}, {1, o}, {2, 0}, {4, e}}));
    EXPECT_EQ(event->RefCount(), 1);
    EXPECT_EQ(other->RefCount(), 1);
    // The value 1 had two shares: one went with the purge, the other with the release in the loop.
    EXPECT_EQ(g_freed, 1);
    // This finds the remaining subscription, the one for message id 4; after that there is none
    // left for the queue.
    EXPECT_EQ(event->UnsubscribeQueue(&queue), 1);
    EXPECT_EQ(event->UnsubscribeQueue(&queue), 0);
    EXPECT_EQ(other->UnsubscribeQueue(&queue), 1);
}

TEST_F(LiveEventTest, ADestroyedQueueGivesBackTheReferencesItHeld)
{
    auto event = NewEvent();
    {
        ArgListQueue queue;
        event->SubscribeQueue(&queue, 1);
        event->FireEmpty();
        event->FireEmpty();
        // One reference of the test's own and one for each delivery still in the queue.
        EXPECT_EQ(event->RefCount(), 3);
        // A list posted directly, without an event. The queue frees it as well when it is
        // destroyed.
        queue.Post(7, OwnedList(1));
    }
    EXPECT_EQ(event->RefCount(), 1);
    EXPECT_EQ(g_freed, 1);
}

TEST_F(LiveEventTest, EventHandleSubscriberIsSignalledAndTakesItsList)
{
    auto event = NewEvent();
    const std::unique_ptr<PPL_Event> handle(PPL_CreateEvent(false, false));
    const std::uint32_t cookie = event->SubscribeEvent(handle.get());
    std::thread firer([&] {
        ArgList value;
        value.Add(99);
        event->Fire(value);
    });
    // The signal carries no data, so the subscriber fetches its list by cookie once it wakes.
    ASSERT_EQ(handle->Wait(kTestWaitMs), PPL_OK);
    firer.join();
    ArgList* args = event->PopArgs(cookie);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(args->at(0), 99u);
    args->Release();
    EXPECT_EQ(event->Unsubscribe(cookie), 1);
}

TEST_F(LiveEventTest, DestroyedEventReleasesListsNobodyTook)
{
    // Declared outside the block so that the handle outlives the event that may still signal it.
    const std::unique_ptr<PPL_Event> handle(PPL_CreateEvent(false, false));
    {
        auto event = NewEvent();
        event->SubscribeEvent(handle.get());
        event->Fire(OwnedList(1));
    }
    EXPECT_EQ(g_freed, 1);
}

TEST_F(LiveEventTest, QueueWaitPeekAndTimeOut)
{
    tulk::test::FakeClock clock;
    ArgListQueue queue(clock);
    // The 55 here and the single entry below are marks: a wait or peek that finds nothing must
    // leave both untouched.
    std::uint32_t message = 55;
    ArgList args;
    args.Add(3);
    EXPECT_EQ(queue.Wait(&message, &args, 0), 0);
    int timed = -1;
    std::thread waiter([&] { timed = queue.Wait(&message, &args, 20); });
    // The clock may move only once the waiter is waiting on it; advanced too early, the 20
    // milliseconds could pass before the wait begins.
    ASSERT_TRUE(clock.AwaitWaiters(1));
    clock.Advance(std::chrono::milliseconds(20));
    waiter.join();
    EXPECT_EQ(timed, 0);
    EXPECT_EQ(queue.Peek(&message, &args), 0);
    EXPECT_EQ(message, 55u);
    EXPECT_EQ(args.size(), 1u) << "outputs stay as they were";

    ArgList posted;
    posted.Add(8);
    queue.Post(1, posted);
    queue.PostEmpty(2);
    // Peek reports the first entry without removing it, so two remain.
    EXPECT_EQ(queue.Peek(&message, &args), 1);
    EXPECT_EQ(message, 1u);
    EXPECT_EQ(queue.GetCount(), 2u);

    std::thread late([&] { queue.PostEmpty(3); });
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 3; ++i) {
        // The third entry may not have been posted yet, so the wait has no time limit. The two
        // posted earlier must come out first.
        ASSERT_EQ(queue.Wait(&message, &args, PPL_INFINITE), 1);
        ids.push_back(message);
    }
    late.join();
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 2u);
    EXPECT_EQ(ids[2], 3u);
}

// Firing from many threads while windows, queues and handles subscribe and
// unsubscribe: every owned value is freed exactly once and every event
// reference comes back.
TEST_F(LiveEventTest, ConcurrentFiringWhileSubscribersComeAndGo)
{
    auto event = NewEvent();
    constexpr int kFirers = 3;
    constexpr int kFirings = 300;
    constexpr int kRounds = 25;
    std::atomic<int> firersLeft{kFirers};
    // Subscribers keep coming and going until the last firing is done.
    const auto more = [&](int round) { return round < kRounds || firersLeft > 0; };

    std::vector<std::thread> threads;
    for (int f = 0; f < kFirers; ++f) {
        threads.emplace_back([&] {
            for (int i = 0; i < kFirings; ++i)
                event->Fire(OwnedList(i));
            --firersLeft;
        });
    }
    const auto takeAndRelease = [&](CLiveEvent* source, std::uint32_t cookie) {
        // Null when there is no share to take, for example when an earlier delivery already led to
        // it. A share taken is read before its release, while the value still exists.
        if (ArgList* args = source->PopArgs(cookie)) {
            EXPECT_GE(ValueAt(*args, 0), 0);
            args->Release();
        }
    };
    // Window subscribers, each on its own thread.
    threads.emplace_back([&] {
        for (int r = 0; more(r); ++r) {
            // Created on the thread that pumps it, because a window's messages are handled by its
            // own thread alone.
            auto window = std::make_shared<QueueMessageTarget>([&](const Message& m) {
                const EventDelivery delivered(m);
                takeAndRelease(delivered.Source(), delivered.Cookie());
            });
            const std::uint32_t cookie = event->SubscribeWindow(window, 10);
            // Pumps 0 to 3 times depending on the round, so some rounds unsubscribe with messages
            // still waiting.
            for (int i = 0; i < r % 4; ++i) {
                window->Pump();
                std::this_thread::yield();
            }
            if (r % 3 == 0)
                window.reset();  // gone before it unsubscribes
            // The subscription must still be there to remove, even in the rounds whose window has
            // already been destroyed.
            EXPECT_EQ(event->Unsubscribe(cookie), 1);
        }
    });
    // Queue subscribers.
    threads.emplace_back([&] {
        for (int r = 0; more(r); ++r) {
            auto queue = std::make_unique<ArgListQueue>();
            event->SubscribeQueue(queue.get(), 1);
            std::uint32_t message = 0;
            ArgList delivery;
            // Reads at most four deliveries and gives up after a millisecond without one, so that
            // UnsubscribeQueue often has some left to purge.
            for (int i = 0; i < r % 5 && queue->Wait(&message, &delivery, 1); ++i) {
                const EventDelivery delivered(delivery);
                takeAndRelease(delivered.Source(), delivered.Cookie());
                delivery.Release();
            }
            EXPECT_EQ(event->UnsubscribeQueue(queue.get()), 1);
            // Every other round leaves an entry behind for the queue's destructor to clear.
            if (r % 2 == 0)
                queue->PostEmpty(2);
        }
    });
    // Event-handle subscribers.
    threads.emplace_back([&] {
        const std::unique_ptr<PPL_Event> handle(PPL_CreateEvent(false, false));
        for (int r = 0; more(r); ++r) {
            const std::uint32_t cookie = event->SubscribeEvent(handle.get());
            // In every third round the loop does not run at all, so whatever was fired is released
            // by Unsubscribe.
            for (int i = 0; i < r % 3 && handle->Wait(1) == PPL_OK; ++i)
                takeAndRelease(event.get(), cookie);
            EXPECT_EQ(event->Unsubscribe(cookie), 1);
        }
    });
    for (auto& t : threads)
        t.join();

    // Three firers with 300 firings each make 900 values. A lower number would mean a leaked list,
    // a higher one a value freed twice.
    EXPECT_EQ(g_freed, kFirers * kFirings);
    // Each delivery gave its event reference back, whether it was read, purged or dropped with its
    // queue.
    EXPECT_EQ(event->RefCount(), 1);
    EXPECT_EQ(event->GetSubscriberCount(), 0u);
}
