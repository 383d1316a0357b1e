/*
 * Exercises the item viewer dialog: which toolbar buttons it enables, how it moves through a list,
 * when it shows a picture or the audio panel, and what it leaves in the media cache. The fixture
 * writes files into a profile folder, registers them and works with the guids it gets back. Open
 * prepares a dialog without running it modally, so a test can send commands and read the state
 * directly. Two callbacks replace the player and the media reader: one collects the paths to play,
 * the other answers from a map that must be filled before Open.
 */
#include "app/services/windows/NavToolBar.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "media/plugins/MediaFileInfo.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/account/search/SearchProfile.h"
#include "ui/account/viewers/windows/ViewDlg.h"
#include "ui/controls/FileInfoPanel.h"
#include "ui/controls/PLBmpWnd.h"
#include "ui/controls/UiTheme.h"

#include <QAction>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

constexpr const char* kDate = "20261201 10:00:00";
constexpr const char* kNoWatermark = "00000000000000000000000000000000";

class ViewDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)TestApp();
        GetUiTheme().Init(); // the program's colours, as the application sets them up
    }

    // Returns the guid under which the file was registered, which is what the dialog takes as an
    // item. The flag alone marks the content type: the bytes are a JPEG whatever it says, so
    // "clip.jpg" with "0003" passes for a video.
    std::string Picture(const std::string& name, int width, int height, const std::string& flag = "0001")
    {
        const std::filesystem::path path = m_profile.Folder() / name;
        WritePatternJpeg(path, 7, width, height);
        return m_profile.AddFile("", name, flag, 0, kDate, path);
    }

    // The media information each path reports (type -1 for one not listed).
    CViewDlg::ReadMediaInfo MediaInfo() const
    {
        return [this](const std::string& path, MediaFileInfo* info) {
            // The lookup uses the file name without its folder, and it happens when the dialog
            // asks, not when the callback is made. A name that is not in the map returns 0 as well
            // as type -1.
            const auto found = m_mediaTypes.find(std::filesystem::path(path).filename().string());
            info->mediaType = found == m_mediaTypes.end() ? -1 : found->second;
            info->duration = 185000;
            info->bitrate = 128000;
            return found == m_mediaTypes.end() ? 0 : 1;
        };
    }

    // The item is set before InitDialog, which then has something to load. Both callbacks capture
    // the fixture, and the dialog gets a pointer to the list, so the fixture and the list have to
    // outlive the dialog.
    std::unique_ptr<CViewDlg> Open(const std::vector<std::string>* items, const std::string& first)
    {
        auto dialog = std::make_unique<CViewDlg>(nullptr, QStringLiteral("..."), items,
                                                 [this](const std::string& path) { played.push_back(path); },
                                                 MediaInfo());
        dialog->SetItem(first);
        dialog->InitDialog();
        return dialog;
    }

    // Which of First, Previous, Next, Last and Play are enabled.
    static std::vector<bool> Buttons(const CViewDlg& dialog)
    {
        // Actions are found by the command id in their data, so their order on the toolbar does
        // not matter. A command with no action reads as false, the same as a disabled one, because
        // operator[] inserts false.
        std::map<int, bool> enabled;
        for (QAction* action : dialog.GetNavToolBar()->GetToolBar()->actions())
            if (!action->isSeparator())
                enabled[action->data().toInt()] = action->isEnabled();
        return {enabled[CViewDlg::kFirst], enabled[CViewDlg::kPrevious], enabled[CViewDlg::kNext],
                enabled[CViewDlg::kLast], enabled[CViewDlg::kPlay]};
    }

    SearchProfile m_profile;
    std::map<std::string, int> m_mediaTypes;
    std::vector<std::string> played;
};

TEST_F(ViewDlgTest, OneItemDisablesNavigationAndPlaysOnlyAudioAndVideo)
{
    const std::string picture = Picture("one.jpg", 320, 240);
    const std::string video = Picture("clip.jpg", 320, 240, "0003");
    auto dialog = Open(nullptr, picture);
    EXPECT_EQ(Buttons(*dialog), (std::vector<bool>{false, false, false, false, false}));
    // The dialog is never shown, so isVisible() would be false for its children; isVisibleTo()
    // tells whether the child would appear along with the dialog.
    EXPECT_TRUE(dialog->GetPictureWnd()->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->GetBannerText(), QStringLiteral("one"));

    dialog = Open(nullptr, video);
    EXPECT_EQ(Buttons(*dialog), (std::vector<bool>{false, false, false, false, true}));
    EXPECT_TRUE(dialog->OnCommand(CViewDlg::kPlay));
    // The player callback receives the local path of the file, not its guid.
    EXPECT_EQ(played, (std::vector<std::string>{(m_profile.Folder() / "clip.jpg").string()}));
    // Navigation without a list does nothing.
    EXPECT_TRUE(dialog->OnCommand(CViewDlg::kLast));
    EXPECT_EQ(dialog->GetIndex(), 0);
}

TEST_F(ViewDlgTest, ListOfThreeEnablesTheButtonsTowardsItsOtherEnd)
{
    const std::vector<std::string> items{Picture("a.jpg", 200, 150), Picture("b.jpg", 200, 150),
                                         Picture("c.jpg", 200, 150)};
    auto dialog = Open(&items, items[0]);
    // At index 0 of 3 only the two forward buttons work; at index 1 all four do, and at index 2
    // only the two backward ones. Play stays off because the items are pictures.
    EXPECT_EQ(Buttons(*dialog), (std::vector<bool>{false, false, true, true, false}));
    EXPECT_TRUE(dialog->OnCommand(CViewDlg::kNext));
    EXPECT_EQ(dialog->GetFileGuid(), items[1]);
    EXPECT_EQ(Buttons(*dialog), (std::vector<bool>{true, true, true, true, false}));
    dialog->OnToolBarCommand(CViewDlg::kLast);
    EXPECT_EQ(dialog->GetIndex(), 2);
    EXPECT_EQ(dialog->GetFileGuid(), items[2]);
    EXPECT_EQ(Buttons(*dialog), (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(dialog->GetBannerText(), QStringLiteral("c"));
    // Past the end nothing moves.
    EXPECT_TRUE(dialog->OnCommand(CViewDlg::kNext));
    EXPECT_EQ(dialog->GetIndex(), 2);
    EXPECT_TRUE(dialog->OnCommand(CViewDlg::kFirst));
    EXPECT_EQ(dialog->GetFileGuid(), items[0]);
}

TEST_F(ViewDlgTest, AudioFileThatMediaInfoReportsShowsTheAudioPanel)
{
    const std::filesystem::path path = m_profile.Folder() / "song.mp3";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // file is registered.
    std::ofstream(path) << "ID3";
    // Marked a picture; the media information knows better.
    const std::string guid = m_profile.AddFile("", "song.mp3", "0001", 0, kDate, path);
    m_mediaTypes["song.mp3"] = 2;
    // Its picture, cached at the viewer's size.
    const std::string jpeg = PatternJpegBytes(8, 300, 300);
    ASSERT_TRUE(MediaFileCache_AddImage(guid, kDate, static_cast<std::int64_t>(jpeg.size()), jpeg.data(), 640, 480, 0,
                                        kNoWatermark, true));
    auto dialog = Open(nullptr, guid);
    // The reported type 2 has replaced the registered "0001" with "0002" in the dialog's record,
    // and the panel follows the new value.
    EXPECT_EQ(dialog->GetRecord().ContentTypeFlag.GetValue(), "0002");
    EXPECT_TRUE(dialog->GetAudioPanel()->IsShown());
    EXPECT_TRUE(dialog->GetAudioPanel()->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->GetPictureWnd()->isVisibleTo(dialog.get()));
    EXPECT_EQ(Buttons(*dialog).back(), true);
    EXPECT_TRUE(dialog->grab().save(QString::fromUtf8(BuildPath("BINARY_DIR")) +
                                    QStringLiteral("/item-viewer-audio.png")));
}

TEST_F(ViewDlgTest, PictureLargerThanTheBoxIsShownAndCachedAtThatSize)
{
    const std::string guid = Picture("large.jpg", 1000, 750);
    auto dialog = Open(nullptr, guid);
    // The box is 640x480. A picture of 1000x750 has the same 4:3 shape, so scaling by 0.64 would
    // fill it exactly; the checks accept any smaller size that is not empty.
    const Bitmap32& shown = dialog->GetPictureWnd()->GetBitmap();
    EXPECT_LE(shown.Width(), 640);
    EXPECT_LE(shown.Height(), 480);
    EXPECT_GT(shown.Width(), 0);
    std::int64_t length = 0;
    char* data = nullptr;
    // The lookup repeats the guid, date and box size the dialog worked with. A failed EXPECT does
    // not leave the test, so the buffer is freed either way, and freeing a null pointer is
    // harmless.
    EXPECT_TRUE(MediaFileCache_GetImage(guid, kDate, 640, 480, 0, kNoWatermark, &length, &data));
    std::free(data);
}

TEST_F(ViewDlgTest, FileWithoutLocalPathOpensNothing)
{
    // A dialog would run modally here and never return.
    OpenItemViewer(nullptr, "E0000000000000000000000000000001", {});
    // Getting here is the whole check, since a modal dialog would have blocked the call above. The
    // guid is one this test never registers.
    SUCCEED();
}

} // namespace
