/*
 * Runs the application with CNetworkServices and checks what exists at each stage: after the
 * process services start, during a user session, after its stop and after the shut-down. The first
 * test walks through the stages once and asks the process-wide getters, many of which give an
 * object during the session and null after it. The second holds up the database dispatcher so that
 * a pass over the public files is stuck while the session stops, and reads the order of the stop's
 * steps from the log. Both work in a temporary home and reset the registry before and after.
 */
#include "app/LiveCollections.h"
#include "app/MediaPlayerInstance.h"
#include "app/NetworkServices.h"
#include "app/services/SearchResultLookup.h"
#include "app/VadroApp.h"
#include "core/runtime/CurrentInstance.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/Tables.h"
#include "database/albums/PeerAccessPolicy.h"
#include "database/dispatch/DBDispatch.h"
#include "media/MediaEngineCache.h"
#include "media/MediaStreamMgr.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "netcore/VadroNetCore.h"
#include "platform/Registry.h"
#include "tests/app/FakeAppPrompt.h"
#include "tests/relay/LogCapture.h"
#include "tests/support/HoldCmd.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"
#include "ui/controls/menus/MenuXP.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr const char* kVideo = "00112233445566778899AABBCCDDEEFF";

// The network side follows the process and the session: the core runs from
// the process services to the shut-down and learns the profile's identity,
// the reply handlers run for the session, and the peer side answers from
// the session's settings and album collections.
TEST(NetworkServicesTest, TheCoreFollowsTheProcessAndTheSession)
{
    // QApplication refers to argc and argv for its whole life, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    const tulk::test::TempHome home;
    platform::RegistryReset();
    {
        // The block destroys the application first, then the network services and the prompt it
        // was given. The check after the block needs this end, as it expects the process-wide
        // network application to be null again.
        FakeAppPrompt prompt;
        CNetworkServices network;
        CVadroApp app(prompt, network);
        // Holds from construction on, before any service has been started.
        EXPECT_EQ(GetNetworkApplication(), &network.Application());
        app.LoadRegistryPaths();
        ASSERT_TRUE(app.InitProcessServices());
        ASSERT_NE(network.Core(), nullptr);
        EXPECT_TRUE(CMenuXP::IsHookInstalled()) << "the menus' pop-ups are framed from the start";
        // The process services are up but no session runs, so there is no reply handler yet; the
        // same getter is asked again after the session start and after its stop.
        EXPECT_EQ(GetServerResponseHandler(), nullptr);

        const std::string user = "0123456789ABCDEF0123456789ABCDEF";
        ASSERT_TRUE(app.StartUserSession(user));
        const std::filesystem::path engineFolder = std::filesystem::path(app.GetUserDataFolder(user)) / "mediaCache";
        // The comparison is by the folder the paths lead to and not by their text, so another
        // spelling of the same path passes.
        EXPECT_TRUE(std::filesystem::equivalent(MediaEngineWorkFolder(), engineFolder))
            << "the media engine works in the session's folder";
        CT_AlbumInfo builtIn;
        EXPECT_TRUE(DB_FindAlbumByGuid(kPublicFilesAlbumGuid, &builtIn));
        EXPECT_TRUE(DB_FindAlbumByGuid(kPrivateFilesAlbumGuid, &builtIn));
        // The key is read once from the profile's settings and once from the core; that they are
        // equal shows that the session start handed the identity over.
        std::string publicKey;
        std::string corePublicKey;
        ASSERT_TRUE(app.UserSettings().GetString("PublicKey", publicKey));
        ASSERT_TRUE(network.Core()->GetRequiredProperty("PublicKey", corePublicKey, false));
        EXPECT_EQ(corePublicKey, publicKey);
        EXPECT_NE(GetServerResponseHandler(), nullptr);
        EXPECT_EQ(GetUserSettings(), &app.UserSettings());
        EXPECT_NE(GetClientResponseEvent(), nullptr) << "peer replies are applied";
        // Pointers are compared, not contents: each manager has to work on the live collection
        // itself, not on a copy of it.
        EXPECT_EQ(GetLocalAlbumManager()->GetCollection(), GetLiveCollection(LiveCollectionSlot::MyAlbums));
        EXPECT_EQ(GetRemoteAlbumManager()->GetCollection(), GetLiveCollection(LiveCollectionSlot::ContactAlbums));
        EXPECT_EQ(GetMediaStreamMgr()->GetTotalSlots(), 1u) << "the profile's slots";
        EXPECT_NE(CurrentInstance<ISearchResultLookup>::Get(), nullptr) << "the player finds the search hits";
        CMediaPlayerWnd* player = FindMediaPlayerWnd();
        ASSERT_NE(player, nullptr) << "the session start makes the media player";
        EXPECT_EQ(player->Playback().Volume(), -1500) << "from the global settings";
        // Differs from the starting -1500, so the check after the session's end can tell a saved
        // volume from an untouched one.
        player->Playback().SetVolume(-2000);

        // A contact's stream that arrived whole is kept as the file's
        // untranscoded copy.
        CT_FileInfo video;
        video.FileGUID.SetValue(kVideo);
        video.Name.SetValue("clip.mp4");
        video.ContentTypeFlag.SetValue("0003");
        // The cache lookup further down is given this same date; keep the two alike.
        video.Date.SetValue("2026-01-02 03:04:05");
        ASSERT_EQ(DB_AddRecord(&video), 1);
        const std::string received = (home.path() / "received.mp4").string();
        // The unnamed stream is destroyed at the end of the statement, so the text is written out
        // and the file closed before the player is handed its path.
        std::ofstream(received) << "the whole stream";
        player->KeepReceivedCopy(kVideo, received);
        const std::string stray = (home.path() / "stray.mp4").string();
        std::ofstream(stray) << "a stream of no known file";
        player->KeepReceivedCopy("", stray); // no streamed file: nothing kept
        const std::string peer = "FEDCBA9876543210FEDCBA9876543210";
        EXPECT_TRUE(GetPeerAccessPolicy().CanChat(peer, 0));
        // The same question about the same peer gets another answer once the setting changes, with
        // no call to the policy in between.
        app.UserSettings().SetString("OnlineStatus", "0004", false);
        EXPECT_FALSE(GetPeerAccessPolicy().CanChat(peer, 0)) << "the policy reads the profile's status";

        // Has to come before the checks of the cache and of the two files, which would otherwise
        // race with the keepers.
        DestroyMediaPlayerWnd(app.GlobalSettings()); // its keepers are done
        std::string key;
        std::string cached;
        EXPECT_EQ(MediaFileCache_FindCachedFile(kVideo, "2026-01-02 03:04:05",
                                                MediaFileCache_MakeStreamKey(key, "ORIG", -1), cached), 1);
        EXPECT_FALSE(std::filesystem::exists(received)) << "moved into the cache";
        EXPECT_FALSE(std::filesystem::exists(stray)) << "not left behind";
        // The first player is gone by now; a new one is made so that the session stop has a player
        // to destroy.
        ASSERT_NE(GetMediaPlayerWnd(app.GlobalSettings()), nullptr);

        EXPECT_TRUE(app.StopUserSession());
        EXPECT_FALSE(std::filesystem::equivalent(MediaEngineWorkFolder(), engineFolder));
        EXPECT_EQ(GetServerResponseHandler(), nullptr);
        EXPECT_EQ(GetUserSettings(), nullptr);
        EXPECT_EQ(GetClientResponseEvent(), nullptr);
        EXPECT_EQ(GetLocalAlbumManager()->GetCollection(), nullptr);
        EXPECT_EQ(GetRemoteAlbumManager()->GetCollection(), nullptr);
        EXPECT_EQ(GetMediaStreamMgr()->GetTotalSlots(), 0u);
        EXPECT_EQ(CurrentInstance<ISearchResultLookup>::Get(), nullptr);
        EXPECT_TRUE(GetPeerAccessPolicy().CanChat(peer, 0)) << "no store: the defaults";
        EXPECT_NE(network.Core(), nullptr) << "the core outlives the session";
        // The session's end destroys the player, whose options go back to
        // the settings.
        EXPECT_EQ(FindMediaPlayerWnd(), nullptr);
        // The setting is an unsigned 32-bit number, so -2000 is held as 4294965296 and becomes
        // negative again through the cast. SetVolume was called on the first player only, so the
        // value has come through the settings.
        std::uint32_t volume = 0;
        ASSERT_TRUE(app.GlobalSettings().GetDWORD("MediaPlayerVolume", volume));
        EXPECT_EQ(static_cast<int>(volume), -2000);
        app.ShutdownApplication();
        EXPECT_EQ(network.Core(), nullptr);
        EXPECT_EQ(VadroNetCore::Shutdown(), VNC_NotRunning) << "the application shut its core down";
        EXPECT_FALSE(CMenuXP::IsHookInstalled());
    }
    EXPECT_EQ(GetNetworkApplication(), nullptr);
    platform::RegistryReset();
}

// The announcement of public files that a sign-in started reads the
// session's databases and pictures: a session stop while it runs waits for
// its end before the steps after the wait (the idle tracker, the picture
// plug-ins, the transfers, the databases) go.
TEST(NetworkServicesTest, TheSessionStopWaitsForThePublicAlbumPassUnderWay)
{
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    const tulk::test::TempHome home;
    platform::RegistryReset();
    const auto log = MakeRefCounted<tulk::test::LogCapture>();
    {
        // Declared first in the block and so destroyed last, which keeps the capture in place
        // while the application and the network services are taken down.
        const tulk::test::LogCapture::Installed logged(log.get());
        FakeAppPrompt prompt;
        CNetworkServices network;
        CVadroApp app(prompt, network);
        app.LoadRegistryPaths();
        ASSERT_TRUE(app.InitProcessServices());
        ASSERT_TRUE(app.StartUserSession("0123456789ABCDEF0123456789ABCDEF"));
        app.UserSettings().SetString("OnlineStatus", "0001", false); // signed in

        // The pass's read of the public albums waits behind this command.
        tulk::test::HoldCmd hold;
        ASSERT_TRUE(GetDBDispatch()->PostTail(hold));
        // Waits until the command is running, so that what Queued() counts afterwards is a command
        // behind it and not this one.
        ASSERT_EQ(hold.started->Wait(tulk::test::kWaitMs), PPL_OK);
        network.Application().AnnouncePublicFiles(); // as the status worker does after a sign-in
        // The call above returns although the dispatcher is held, so the pass goes on by itself.
        // Stopping the session before its read is queued could miss the case under test.
        ASSERT_TRUE(tulk::test::WaitFor([] { return GetDBDispatch()->Queued() >= 1; }))
            << "the pass reads the database";

        std::atomic<bool> wentOnDuringThePass{false};
        // StopUserSession blocks this thread while the pass is stuck, so a second thread has to
        // watch the log and let the command go. Without it the stop would be waiting for a pass
        // that cannot end.
        std::thread passEnd([&] {
            (void)tulk::test::WaitFor([&] { return log->Contains("Session stop: WaitForPublicAlbumPass"); });
            // Long enough for the next step to begin when nothing holds the
            // stop; a slow machine can only make this miss an early step.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            // Ends early when the next step shows up, which is the failure, and otherwise after
            // the 500 ms.
            while (!log->Contains("Session stop: StopIdleTracking") && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Has to be read before the release: once the pass can end, the next step is expected
            // and its line in the log proves nothing.
            wentOnDuringThePass = log->Contains("Session stop: StopIdleTracking");
            // Done even when the first wait ran out, so that a failing test comes to its end and
            // does not leave the dispatcher held.
            hold.release->Set();
        });
        EXPECT_TRUE(app.StopUserSession());
        // The thread uses log, hold and the flag by reference, so it is joined before the flag is
        // judged and before any of them goes out of scope.
        passEnd.join();
        EXPECT_FALSE(wentOnDuringThePass) << "the session went on closing while the pass ran";
        // The stop has to get past the wait to its later steps, and the absent message below shows
        // that the wait ended with the pass and not by giving up.
        EXPECT_TRUE(log->Contains("Session stop: CloseUserDatabases"));
        EXPECT_FALSE(log->Contains("The announcement of public files did not stop in time."));
        app.ShutdownApplication();
    }
    platform::RegistryReset();
}

} // namespace
