/*
 * Checks that events and window messages stay paired by name and that arguments survive the way
 * from firing to reading. A queue stands in for the window: it is subscribed, an event is fired,
 * and Wait() hands out the message. The message carries only the event's address and the
 * subscription's cookie, and Pop() uses it to fetch the arguments, once. Subscriptions are removed
 * at the end because the events are shared by the tests.
 */
#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "platform/QueueMessageTarget.h"
#include "platform/WindowMessages.h"
#include "ui/controls/RegisteredMessages.h"
#include "ui/controls/UiEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>


// Registering a name again has to return the number already held for it. Registered messages start
// at 0xC000 on Windows, above the ranges for fixed numbers.
TEST(UiEventsTest, NamesGiveTheSameNumbersEverywhere)
{
    EXPECT_EQ(platform::RegisterWindowMessage("BitmapTabCtrlTabClicked"), WM_BITMAPTABCTRL_TABCLICKED);
    EXPECT_EQ(platform::RegisterWindowMessage("WM_WINMGR"), WM_WINMGR);
    EXPECT_NE(WM_WINMGR, WM_TASKBARCREATED);
    EXPECT_GE(WM_WINMGR, 0xC000u);
    // Each event is paired with the message of exactly its name.
    ASSERT_NE(EV_UI_GO_ONLINE.Event(), nullptr);
    EXPECT_EQ(EV_UI_GO_ONLINE.Event()->GetName(), "UI_GO_ONLINE");
    EXPECT_EQ(EV_UI_GO_ONLINE.Message(), platform::RegisterWindowMessage("UI_GO_ONLINE"));
    EXPECT_EQ(EV_CONTACT_ALBUM_TREE_CHANGE.Event()->GetName(), "CONTACT_ALBUM_TREE_CHANGE");
    EXPECT_NE(EV_UI_GO_ONLINE.Message(), EV_UI_GO_OFFLINE.Message());
}

TEST(UiEventsTest, WindowSubscriberGetsThePairedMessageAndTheArguments)
{
    auto window = std::make_shared<platform::QueueMessageTarget>();
    const std::uint32_t cookie = EV_UI_GO_ONLINE.SubscribeWindow(window);
    // A cookie of 0 would mean that the subscription failed.
    ASSERT_NE(cookie, 0u);
    EV_UI_GO_ONLINE.Fire(true);
    const auto message = window->Wait(std::chrono::milliseconds(1000));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->id, EV_UI_GO_ONLINE.Message());
    EXPECT_EQ(message->wParam, reinterpret_cast<std::uintptr_t>(EV_UI_GO_ONLINE.Event()));
    EXPECT_EQ(message->lParam, cookie);
    EXPECT_EQ(EV_UI_GO_ONLINE.Pop(*message), std::tuple<bool>(true));
    EXPECT_FALSE(EV_UI_GO_ONLINE.Pop(*message).has_value()) << "a firing is taken once";

    EXPECT_EQ(EV_UI_GO_ONLINE.UnsubscribeWindow(window), 1);
    EV_UI_GO_ONLINE.Fire(false);
    // The wait of 0 ms only looks into the queue; nothing may have come after the unsubscription.
    EXPECT_FALSE(window->Wait(std::chrono::milliseconds(0)).has_value());
}

// What a firer hands over is what every reader of the event reads, texts
// whole (a pane's album and owner GUIDs, a chat's, the inbox's) and values
// as values; a list that is too short reads as nothing.
TEST(UiEventsTest, ReadersGetTheDeclaredArgumentsOfEveryFirer)
{
    auto window = std::make_shared<platform::QueueMessageTarget>();
    // Both events go to one queue, so the messages below are read in the order of firing: album,
    // failure, short list.
    ASSERT_NE(EV_CP_BROWSE_TO_ALBUM.SubscribeWindow(window), 0u);
    ASSERT_NE(EV_CO_SERVER_MESSAGE_FAIL.SubscribeWindow(window), 0u);
    const std::string album = "A1B00000000000000000000000000021";
    const std::string owner = "0A11CE00000000000000000000000001";
    EV_CP_BROWSE_TO_ALBUM.Fire(album, owner);
    // The network core fires its events with its own declaration.
    ArgList failure;
    // Builds the list with the network side's declaration and fires the bare event, so the
    // reader's declaration has to agree with it in types and order.
    NetEventArgs<NetEvent::CoServerMessageFail>::Add(failure, 4003, "Signed in elsewhere");
    EV_CO_SERVER_MESSAGE_FAIL.Event()->Fire(failure);
    ArgList shortList;
    EV_CP_BROWSE_TO_ALBUM.Event()->Fire(shortList);

    const auto browse = window->Wait(std::chrono::milliseconds(1000));
    ASSERT_TRUE(browse.has_value());
    EXPECT_EQ(EV_CP_BROWSE_TO_ALBUM.Pop(*browse), std::make_tuple(album, owner));
    const auto fail = window->Wait(std::chrono::milliseconds(1000));
    ASSERT_TRUE(fail.has_value());
    EXPECT_FALSE(EV_CP_BROWSE_TO_ALBUM.Pop(*fail).has_value()) << "another event's message";
    // The mismatched Pop() above must not use up the arguments; they are still complete here.
    EXPECT_EQ(EV_CO_SERVER_MESSAGE_FAIL.Pop(*fail), std::make_tuple(std::int32_t {4003}, std::string("Signed in elsewhere")));
    const auto empty = window->Wait(std::chrono::milliseconds(1000));
    // A list without arguments still produces a message; only reading it fails.
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(EV_CP_BROWSE_TO_ALBUM.Pop(*empty).has_value());
    EXPECT_EQ(EV_CP_BROWSE_TO_ALBUM.UnsubscribeWindow(window), 1);
    EXPECT_EQ(EV_CO_SERVER_MESSAGE_FAIL.UnsubscribeWindow(window), 1);
}
