// The network side first: its payload container has a parameter named
// "slots", which Qt's headers would take for their keyword.
#include "app/NetworkServices.h"

#include "app/VadroApp.h"
#include "core/live/ArgList.h"
#include "core/live/ArgListQueue.h"
#include "core/live/CacheStringToPtr.h"
#include "core/live/LiveEvent.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/inbox/InvitationFrontEnd.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/Tables.h"
#include "netcore/directory/EndpointTable.h"
#include "platform/Registry.h"
#include "tests/app/FakeAppPrompt.h"
#include "tests/support/CoreDirectory.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "transfers/hosted/HostedUploadThreadPool.h"
#include "ui/controls/UiEvents.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tulk::test {
namespace {

constexpr char kProfile[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kBatch[] = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
constexpr char kBatchDate[] = "20240301 10:11:12";

// The texts of every "INVITE_UPDATE_NOTIFICATION" delivered so far.
std::vector<std::vector<std::string>> InviteNotices(ArgListQueue& queue, std::uint32_t cookie)
{
    // A timeout of zero makes Wait take what is queued and return without blocking. Each wake-up
    // only says that something came; the arguments are then popped with the subscriber's cookie.
    std::vector<std::vector<std::string>> notices;
    std::uint32_t message = 0;
    ArgList delivery;
    while (queue.Wait(&message, &delivery, 0) == 1) {
        if (ArgList* const args = EV_INVITE_UPDATE_NOTIFICATION.Event()->PopArgs(cookie)) {
            if (const auto notice = EV_INVITE_UPDATE_NOTIFICATION.Read(*args))
                notices.push_back(std::get<0>(*notice));
            // The popped arguments belong to this function, so they are released whether or not
            // Read could make a notice of them.
            args->Release();
        }
        // The delivery is released and replaced by an empty one, so the next Wait does not write
        // over arguments still held.
        delivery.Release();
        delivery = ArgList();
    }
    return notices;
}

// A session ending with a hosted upload running: the upload ends cancelled
// and its batch is marked in the session's database before that closes, and
// the invitation windows hear of it.
TEST(HostedUploadWiringTest, AnUploadRunningAtSignOutEndsCancelledBeforeTheDatabaseCloses)
{
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    const TempHome home;
    platform::RegistryReset();
    LoopbackServer server;
    ASSERT_TRUE(server.IsRunning());
    // The server takes text commands and answers "ok". Faults, recorded requests and upload state
    // are cleared first, so nothing from an earlier test can answer for this one.
    for (const char* command : {"directory endpoints", "fault none", "clear", "hosted_reset"})
        ASSERT_EQ(server.Command(command), "ok") << command;
    GetEndpointTable().Clear();
    ArgListQueue notices;
    // The subscription is made outside the block below, so the notices can still be read after the
    // application has been shut down and destroyed.
    const std::uint32_t cookie = EV_INVITE_UPDATE_NOTIFICATION.Event()->SubscribeQueue(&notices, 1);
    {
        // Declared before the application, the prompt and the network services outlive it, since
        // it is built from both.
        FakeAppPrompt prompt;
        CNetworkServices network;
        CVadroApp app(prompt, network);
        app.LoadRegistryPaths();
        ASSERT_TRUE(app.InitProcessServices());
        ASSERT_EQ(server.Command("directory plain"), "ok");
        ASSERT_TRUE(FetchCoreDirectory(network.Core(), server.CaPath(), server.HttpsUrl("/directory")));

        ASSERT_TRUE(app.StartUserSession(kProfile));
        CT_InviteBatch batch;
        batch.BatchGUID.SetValue(kBatch);
        batch.BatchDate.SetValue(kBatchDate);
        // The batch starts as "1001" and its invitation with a sent mark of 1. Both differ from
        // the "1004" and -98 expected at the end, so those values must have been written during
        // the sign-out.
        batch.BatchStatus.SetValue("1001");
        ASSERT_EQ(DB_AddRecord(&batch), 1);
        CT_InviteRecord invite;
        invite.BatchGUID.SetValue(kBatch);
        invite.InviteGUID.SetValue("11111111111111111111111111111111");
        invite.InviteStatus_Sent.SetValue(1);
        ASSERT_EQ(DB_AddRecord(&invite), 1);

        // Every server answer takes long enough for the sign-out to come
        // while the upload waits for its first; the upload looks for a
        // cancel before each file it prepares.
        ASSERT_EQ(server.Command("fault delay 3"), "ok");
        // The recorded requests are cleared after the directory fetch, so the search below looks
        // through the upload's traffic.
        ASSERT_EQ(server.Command("clear"), "ok");
        HostedUploadRequest request;
        request.recipients = {{1, "ann@example.org", "c1"}};
        // The coupon is the batch's own GUID, which ties the upload to the rows stored above.
        request.inviteCoupon = kBatch;
        request.inviteType = "0001";
        request.albumGuid = "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD";
        request.albumName = "Trip";
        HostedUploadThreadPool& pool = HostedUploadThreadPool::GetInstance();
        const std::string job = pool.StartUpload({"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF1"}, request);
        // Once the server has recorded the capacity request, its answer is still held back by the
        // delay. That is the moment at which the sign-out has to find the upload.
        ASSERT_TRUE(WaitFor([&] {
            const int count = std::stoi(server.Command("count"));
            for (int i = 0; i < count; ++i)
                if (server.Recorded(i, "element") == "GetUploadCapacity")
                    return true;
            return false;
        }));
        HostedUploadJobStatus status;
        // If the job had already ended, stopping the session would cancel nothing and the checks
        // below would lose their meaning.
        ASSERT_TRUE(pool.GetActiveJob(job, status));

        EXPECT_TRUE(app.StopUserSession());
        // There is no wait here on purpose: when StopUserSession returns, the job must already be
        // among the finished ones.
        ASSERT_TRUE(pool.GetFinishedJob(job, status));
        EXPECT_EQ(status.state, 9);
        ASSERT_EQ(server.Command("fault none"), "ok");

        // The marks reached the file before it closed.
        ASSERT_TRUE(app.StartUserSession(kProfile));
        CT_InviteBatch stored;
        ASSERT_EQ(DB_GetBatchInvite(kBatch, &stored), 1);
        EXPECT_EQ(stored.BatchStatus.GetValue(), "1004");
        CCacheGroupGuidToListPtr invites;
        ASSERT_EQ(DB_FetchContainedInvites(kBatch, &invites), 1);
        // The count comes first, because the loop below would pass without comparing anything if
        // the map were empty.
        ASSERT_EQ(invites.Map().GetCount(), 1u);
        for (const auto& [key, value] : invites.Map())
            EXPECT_EQ(static_cast<const CT_InviteRecord*>(value)->InviteStatus_Sent.GetValue(), -98) << key;
        EXPECT_TRUE(app.StopUserSession());
        app.ShutdownApplication();
    }
    // Exactly one notice is expected, carrying the batch and the same status that was stored. A
    // second notice or a different order of texts would fail the comparison.
    EXPECT_EQ(InviteNotices(notices, cookie),
              (std::vector<std::vector<std::string>>{{"SCA_InviteUploadFailed", kBatch, "1004"}}));
    (void)EV_INVITE_UPDATE_NOTIFICATION.Event()->Unsubscribe(cookie);
    platform::RegistryReset();
}

} // namespace
} // namespace tulk::test
