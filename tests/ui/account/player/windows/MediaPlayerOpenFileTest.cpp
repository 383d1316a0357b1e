/*
 * Checks that the player's open-file command plays what the picker hook returns and stays idle
 * when it returns nothing. The fixture writes a one-second movie into the test's home folder and
 * stores a folder row and a file row, so the GUID handed back by the picker can be resolved to a
 * path on disk. The test then changes the hook's answer between runs of the command and watches
 * whether the playback gets a graph.
 */
#include "core/threads/Clock.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/account/player/IScreenSaver.h"
#include "ui/account/player/PlayerCommands.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tulk::test {
namespace {

constexpr char kPath[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr char kMovie[] = "0123456789ABCDEF0123456789ABCDEF";

// Reports an active saver and drops every change, so showing and hiding the player leaves the
// machine's own setting alone.
class NoScreenSaver : public IScreenSaver {
public:
    bool IsActive() override { return true; }
    void SetActive(bool) override {}
};

// "Open File" over a profile whose folder holds a movie made at test time:
// the picker's choice is looked up and opened as a local file.
class MediaPlayerOpenFileTest : public DispatchFixture {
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
        // Must equal the GUID of the folder row added above, as this is what joins the file's name
        // to its folder.
        info.PathGUID.SetValue(kPath);
        AddLocalFile(info);
        player = std::make_unique<CMediaPlayerWnd>(Clock::Real(), std::make_unique<NoScreenSaver>(),
                                                   CMediaPlayerWnd::Options{});
    }

    std::unique_ptr<CMediaPlayerWnd> player;
};

TEST_F(MediaPlayerOpenFileTest, ThePickersChoiceOpensAsALocalFileAndNoChoiceOpensNothing)
{
    // Without a picker, and with nothing chosen, the command does nothing.
    EXPECT_TRUE(player->RunCommand(player::kCmdOpenFile));
    std::string chosen;
    int asked = 0;
    CMediaPlayerWnd::Hooks hooks;
    // Both locals are captured by reference, so assigning chosen later changes the next answer
    // without setting the hooks again.
    hooks.chooseMediaFile = [&] {
        ++asked;
        return chosen;
    };
    player->SetHooks(hooks);
    EXPECT_TRUE(player->RunCommand(player::kCmdOpenFile));
    EXPECT_EQ(asked, 1);
    // The command returns true even when nothing is picked, so only the absent graph shows that
    // nothing was opened.
    EXPECT_FALSE(player->Playback().HasGraph());

    chosen = kMovie;
    EXPECT_TRUE(player->RunCommand(player::kCmdOpenFile));
    // The graph may appear after the command has returned, so events are pumped until it does.
    ASSERT_TRUE(PumpUntil([&] { return player->Playback().HasGraph(); }));
    EXPECT_EQ(player->Playback().LocalPath(), (m_home.path() / "movie.mp4").string());
    EXPECT_TRUE(player->isVisible());
    EXPECT_FALSE(player->Playback().HasStreamSource());
    player->HidePlayer();
}

} // namespace
} // namespace tulk::test
