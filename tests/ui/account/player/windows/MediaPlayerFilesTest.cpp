#include "core/threads/Clock.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "media/plugins/ShippedModules.h"
#include "platform/Registry.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/account/player/IScreenSaver.h"
#include "ui/account/player/PlayerCommands.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"
#include "ui/controls/UiTheme.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tulk::test {
namespace {

constexpr char kPath[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr char kMovie[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kContactsMovie[] = "FEDCBA9876543210FEDCBA9876543210";
constexpr char kContact[] = "B0B00000000000000000000000000002";
constexpr char kDate[] = "20260102 03:04:05";

class NoScreenSaver : public IScreenSaver {
public:
    bool IsActive() override { return true; }
    void SetActive(bool) override {}
};

// The player over a profile whose folder holds a movie made at test time,
// with a media file cache: "Open File" and a contact's file of which a
// received copy is kept.
class MediaPlayerFilesTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        TestApp();
        CT_LocalPaths path;
        path.PathGUID.SetValue(kPath);
        path.PathName.SetValue(m_home.path().string() + "/");
        ASSERT_EQ(DB_AddRecord(&path), 1);
        MediaFixtureSpec spec;
        spec.seconds = 1;
        std::string error;
        ASSERT_TRUE(WriteMediaFixture((m_home.path() / "movie.mp4").string(), spec, &error)) << error;
        CT_FileInfo info;
        info.FileGUID.SetValue(kMovie);
        info.Name.SetValue("movie.mp4");
        info.PathGUID.SetValue(kPath);
        AddLocalFile(info);
        player = std::make_unique<CMediaPlayerWnd>(GetUiTheme(), Clock::Real(), std::make_unique<NoScreenSaver>(),
                                                   CMediaPlayerWnd::Options{});
    }

    std::unique_ptr<CMediaPlayerWnd> player;
};

TEST_F(MediaPlayerFilesTest, ThePickersChoiceOpensAsALocalFileAndNoChoiceOpensNothing)
{
    // Without a picker, and with nothing chosen, the command does nothing.
    EXPECT_TRUE(player->RunCommand(player::kCmdOpenFile));
    std::string chosen;
    int asked = 0;
    CMediaPlayerWnd::Hooks hooks;
    hooks.chooseMediaFile = [&] {
        ++asked;
        return chosen;
    };
    player->SetHooks(hooks);
    EXPECT_TRUE(player->RunCommand(player::kCmdOpenFile));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(player->Playback().HasGraph());

    chosen = kMovie;
    EXPECT_TRUE(player->RunCommand(player::kCmdOpenFile));
    ASSERT_TRUE(PumpUntil([&] { return player->Playback().HasGraph(); }));
    EXPECT_EQ(player->Playback().LocalPath(), (m_home.path() / "movie.mp4").string());
    EXPECT_TRUE(player->isVisible());
    EXPECT_FALSE(player->Playback().HasStreamSource());
    player->HidePlayer();
}

// A contact's file whose stream once arrived whole plays from the kept
// copy, without asking the contact: the copy holds the stream as it came
// (the maker's video code and MP3 sound), so its own graph needs the
// program's registered codec, and it is titled by the file's name, not
// the copy's.
TEST_F(MediaPlayerFilesTest, AContactsFileWithAReceivedCopyPlaysTheCopy)
{
    // The registration goes to a home of the test's own.
    const TempHome registryHome;
    RegistryReset();
    ASSERT_TRUE(RegisterShippedModules(BuildPath("APP_MODULES")));
    (void)UseMediaCache();
    CT_FileInfo info;
    info.FileGUID.SetValue(kContactsMovie);
    info.Name.SetValue("film.avi");
    info.OwnerClientGUID.SetValue(kContact);
    info.ContentTypeFlag.SetValue("0003");
    info.Date.SetValue(kDate);
    ASSERT_EQ(DB_AddRecord(&info), 1);
    const std::string received = (m_home.path() / "4D3C2B1A4D3C2B1A4D3C2B1A4D3C2B1A.AVI").string();
    MediaFixtureSpec spec;
    spec.seconds = 1;
    spec.videoCodec = "zepa";
    spec.audioCodec = "libmp3lame";
    std::string error;
    ASSERT_TRUE(WriteMediaFixture(received, spec, &error)) << error;
    ASSERT_EQ(MediaFileCache_AddVideo(kContactsMovie, kDate, received, "ORIG", -1, false), 1);
    std::string key;
    std::string copy;
    ASSERT_EQ(MediaFileCache_FindCachedFile(kContactsMovie, kDate, MediaFileCache_MakeStreamKey(key, "ORIG", -1), copy),
              1);

    player->PlayMediaItem(false, "", kContactsMovie);
    ASSERT_TRUE(PumpUntil([&] { return player->Playback().HasGraph(); }));
    EXPECT_EQ(player->Playback().LocalPath(), copy);
    EXPECT_FALSE(player->Playback().HasStreamSource());
    EXPECT_EQ(player->Playback().Title(), "film");
    LONG width = 0;
    LONG height = 0;
    ASSERT_TRUE(player->Playback().BasicVideo());
    EXPECT_EQ(player->Playback().BasicVideo()->GetVideoSize(&width, &height), S_OK);
    EXPECT_EQ(width, 320);
    player->HidePlayer();
    RegistryReset();
}

} // namespace
} // namespace tulk::test
