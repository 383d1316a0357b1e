#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "platform/QueueMessageTarget.h"
#include "platform/WindowMessages.h"
#include "ui/controls/RegisteredMessages.h"
#include "ui/controls/UiEvents.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

int g_freed = 0;

void CountFree(void*)
{
    ++g_freed;
}

} // namespace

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
    ASSERT_NE(cookie, 0u);
    EV_UI_GO_ONLINE.FireValue(1);
    const auto message = window->Wait(std::chrono::milliseconds(1000));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->id, EV_UI_GO_ONLINE.Message());
    EXPECT_EQ(message->wParam, reinterpret_cast<std::uintptr_t>(EV_UI_GO_ONLINE.Event()));
    EXPECT_EQ(message->lParam, cookie);
    ArgList* args = EV_UI_GO_ONLINE.Event()->PopArgs(cookie);
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->size(), 1u);
    EXPECT_EQ((*args)[0], 1u);
    args->Release();

    EXPECT_EQ(EV_UI_GO_ONLINE.UnsubscribeWindow(window), 1);
    EV_UI_GO_ONLINE.FireEmpty();
    EXPECT_FALSE(window->Wait(std::chrono::milliseconds(0)).has_value());
}

TEST(UiEventsTest, FiringWithoutSubscribersFreesOwnedArgumentsAtOnce)
{
    g_freed = 0;
    {
        ArgList args;
        args.AddOwned(0x1234, CountFree);
        EV_UI_SHOW_ERROR.Fire(args);
    }
    EXPECT_EQ(g_freed, 1);
}
