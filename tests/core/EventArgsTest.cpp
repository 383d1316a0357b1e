/*
 * Checks three layers of one path: how values sit in an argument list's slots, how a collection
 * change is laid out in such a list, and how a fired event carries that list to its subscribers.
 * The last test joins them, firing a change once and unpacking it from a window's messages and
 * from a queue's delivery, each naming its source and cookie.
 */
#include "core/live/ArgList.h"
#include "core/live/ArgListQueue.h"
#include "core/live/CollectionChangeArgs.h"
#include "core/live/EventDelivery.h"
#include "core/live/LiveEvent.h"
#include "platform/QueueMessageTarget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Raw = std::vector<std::uintptr_t>;

// Copies the slots out, so that one comparison covers both their number and their values.
Raw RawOf(const ArgList& args)
{
    return Raw(args.begin(), args.end());
}

TEST(ArgListValues, TypedValuesKeepTheSlotLayout)
{
    ArgList args;
    args.AddValue(-1);
    args.AddValue(CollectionRemoved);
    args.AddValue(std::uint32_t{0xFFFFFFFF});
    int target = 0;
    args.AddValue(&target);
    const std::uintptr_t wide = UINTPTR_MAX - 1;  // an override may be a full pointer
    args.AddValue(wide);

    // Integers fill a 32-bit slot as a DWORD would, never sign-extended.
    EXPECT_EQ(RawOf(args), (Raw{0xFFFFFFFFu, 1u, 0xFFFFFFFFu, reinterpret_cast<std::uintptr_t>(&target), wide}));
    // The type asked for decides the reading: slots 0 and 2 both hold 0xFFFFFFFF, yet one reads as
    // -1 and the other as the unsigned maximum.
    EXPECT_EQ(args.Get<int>(0), -1);
    EXPECT_EQ(args.Get<CollectionChange>(1), CollectionRemoved);
    EXPECT_EQ(args.Get<std::uint32_t>(2), 0xFFFFFFFFu);
    EXPECT_EQ(args.Get<int*>(3), &target);
    EXPECT_EQ(args.Get<std::uintptr_t>(4), wide);
}

TEST(CollectionChangeArgs, ListsReadAsTheyAreFired)
{
    const ArgList removed = CollectionChangeArgs::Make(CollectionRemoved, {5, -2});
    // The kind comes first, then the count, then the ids; -2 is stored as 0xFFFFFFFE.
    EXPECT_EQ(RawOf(removed), (Raw{1, 2, 5, 0xFFFFFFFEu}));
    const CollectionChangeArgs change(removed);
    EXPECT_EQ(change.Kind(), CollectionRemoved);
    EXPECT_EQ(change.Count(), 2u);
    EXPECT_EQ(change.Id(1), -2);
    EXPECT_EQ(change.Ids(), (std::vector<int>{5, -2}));

    const ArgList loaded = CollectionChangeArgs::MakeLoaded();
    // This kind has no count slot at all, so reading its ids must cope with a list of one.
    EXPECT_EQ(RawOf(loaded), (Raw{3}));
    EXPECT_EQ(CollectionChangeArgs(loaded).Kind(), CollectionLoaded);
    EXPECT_TRUE(CollectionChangeArgs(loaded).Ids().empty());

    // A count larger than the list never reads past it.
    ArgList shortList;
    // The second slot claims five ids but only 42 follows, so one id comes back.
    for (const std::uintptr_t value : {0u, 5u, 42u})
        shortList.Add(value);
    EXPECT_EQ(CollectionChangeArgs(shortList).Ids(), (std::vector<int>{42}));
}

TEST(EventDelivery, WindowAndQueueDeliveriesNameTheEventAndCookie)
{
    RefCountImpl<CLiveEvent>* raw = nullptr;
    ASSERT_EQ(RefCountImpl<CLiveEvent>::CreateInstance(&raw), 1);
    const auto event = RefPtr<RefCountImpl<CLiveEvent>>::Adopt(raw);
    CLiveEvent* const source = event.get();
    auto window = std::make_shared<platform::QueueMessageTarget>();
    ArgListQueue queue;
    const std::uint32_t windowCookie = event->SubscribeWindow(window, 1);
    const std::uint32_t queueCookie = event->SubscribeQueue(&queue, 2);
    const std::uintptr_t wideOverride = UINTPTR_MAX - 7;
    // The same window and message as the first subscription, so one Fire posts two messages there,
    // in the order of subscribing.
    event->SubscribeWindow(window, 1, wideOverride);
    event->Fire(CollectionChangeArgs::Make(CollectionAdded, {9}));

    // A zero wait suffices because Fire has already posted when it returns.
    const auto first = window->Wait(std::chrono::milliseconds(0));
    ASSERT_TRUE(first);
    const EventDelivery byWindow(*first);
    EXPECT_EQ(byWindow.Source(), source);
    EXPECT_EQ(byWindow.Cookie(), windowCookie);
    ArgList* args = byWindow.PopArgs();
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(CollectionChangeArgs(*args).Ids(), (std::vector<int>{9}));
    args->Release();

    const auto overridden = window->Wait(std::chrono::milliseconds(0));
    ASSERT_TRUE(overridden);
    EXPECT_EQ(EventDelivery(*overridden).Tag(), wideOverride);

    std::uint32_t message = 0;
    ArgList delivery;
    ASSERT_EQ(queue.Wait(&message, &delivery, 0), 1);
    const EventDelivery byQueue(delivery);
    EXPECT_EQ(byQueue.Source(), source);
    EXPECT_EQ(byQueue.Cookie(), queueCookie);
    args = byQueue.PopArgs();
    ASSERT_NE(args, nullptr);
    args->Release();
    delivery.Release();
    // The queue is declared after the event and so is destroyed first; the subscription must end
    // before that.
    EXPECT_EQ(event->UnsubscribeQueue(&queue), 1);
}

} // namespace
