/*
 * Checks the services packages get from their host: the client's id as text, and the notice that a
 * search found nothing. The notice is watched by subscribing a signal to the collection message
 * event and popping its arguments by cookie. Without a session it has arrived when the call
 * returns; with one it goes through the database queue, which the fixture can hold and release.
 */
#include "app/packages/PackageHostServices.h"
#include "app/services/ServiceSettings.h"
#include "core/live/ArgList.h"
#include "core/text/Guid.h"
#include "core/live/LiveEvent.h"
#include "core/settings/LiveOption.h"
#include "core/threads/PPL_Event.h"
#include "platform/Registry.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/WaitFor.h"
#include "tests/support/TempHome.h"
#include "ui/controls/UiEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace {

TEST(PackageHostServicesTest, ClientGuidTextIsOneBufferOfTheProfilesId)
{
    tulk::test::TempHome home;
    platform::RegistryReset();
    EXPECT_STREQ(GetClientGuidText(), "");
    {
        CLiveOption user;
        ASSERT_TRUE(user.Open("Software\\Test\\User", nullptr));
        user.RegisterString("ClientGUID", "Application", "", true);
        // The value has 35 characters; the text must stop after the 32 of the id and drop XYZ.
        user.SetString("ClientGUID", "0123456789ABCDEF0123456789ABCDEFXYZ", true);
        SetServiceSettings(nullptr, &user);
        const char* first = GetClientGuidText();
        EXPECT_STREQ(first, "0123456789ABCDEF0123456789ABCDEF");
        // Compares pointers, not text: a second call must hand out the same buffer.
        EXPECT_EQ(GetClientGuidText(), first);
        // The settings were given the address of a local object, so they must let go of it before
        // it is closed and destroyed.
        SetServiceSettings(nullptr, nullptr);
        user.Close();
    }
    platform::RegistryReset();
    WaitForPublicAlbumPass(); // returns at once: no session, so no pass
}

TEST(PackageHostServicesTest, NoSearchResultsTellsTheCollectionsView)
{
    RefCountImpl<CLiveEvent>* event = EV_UI_SET_COLLECTION_MESSAGE.Event();
    ASSERT_NE(event, nullptr);
    const std::unique_ptr<PPL_Event> signal(PPL_CreateEvent(true, false));
    const std::uint32_t cookie = event->SubscribeEvent(signal.get());
    ReportNoSearchResults("00112233445566778899AABBCCDDEEFF");
    // Popped without waiting on the signal, so the notice must already be there.
    ArgList* args = event->PopArgs(cookie);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(EV_UI_SET_COLLECTION_MESSAGE.Read(*args),
              std::make_tuple(std::string("00112233445566778899AABBCCDDEEFF"),
                              std::string("Search complete.  No results were found.")));
    args->Release();
    // Unsubscribed while signal still exists, since the subscription was made with its raw
    // pointer.
    event->Unsubscribe(cookie);
}

// With a session, the notice waits in the database queue behind the search's
// own work while the search's thread goes on at once.
class NoSearchResultsQueuedTest : public tulk::test::DispatchFixture {};

TEST_F(NoSearchResultsQueuedTest, TheNoticeFollowsQueuedWorkWithoutWaitingForIt)
{
    RefCountImpl<CLiveEvent>* event = EV_UI_SET_COLLECTION_MESSAGE.Event();
    ASSERT_NE(event, nullptr);
    const std::unique_ptr<PPL_Event> signal(PPL_CreateEvent(true, false));
    const std::uint32_t cookie = event->SubscribeEvent(signal.get());
    Hold(); // the search's own work, still running
    auto report = std::async(std::launch::async, [] { ReportNoSearchResults("00112233445566778899AABBCCDDEEFF"); });
    // EXPECT and not ASSERT: leaving here would destroy the future, whose destructor waits for the
    // thread, while the queue is still held.
    EXPECT_EQ(report.wait_for(std::chrono::milliseconds(tulk::test::kWaitMs)), std::future_status::ready)
        << "the search's thread waited for the database";
    // Nothing may arrive while the held work is unfinished; this shows the notice keeps its place
    // in the queue.
    EXPECT_EQ(event->PopArgs(cookie), nullptr) << "told before the work queued ahead of it ran";
    Release();
    // Here the notice comes from another thread, so the test must wait for the signal before
    // popping.
    ASSERT_EQ(signal->Wait(tulk::test::kWaitMs), PPL_OK);
    ArgList* args = event->PopArgs(cookie);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(EV_UI_SET_COLLECTION_MESSAGE.Read(*args),
              std::make_tuple(std::string("00112233445566778899AABBCCDDEEFF"),
                              std::string("Search complete.  No results were found.")));
    args->Release();
    event->Unsubscribe(cookie);
}

} // namespace
