/*
 * Tests the offer to copy pictures from a removable drive to the local disk before they join an
 * album. AddPicks runs the whole path: it lists each picture's folder so that the database knows
 * the file, passes the GUIDs to OfferLocalCopies, which swaps in the GUIDs of the copies, and
 * links the result. The question is answered by m_view's script, which has to be set before the
 * call that asks. The progress dialog goes to ProgressRunner, the current IModalRunner, which
 * pumps events until the worker reports and keeps what the dialog showed.
 */
#include "core/live/BaseCollection.h"
#include "core/live/FilePtrList.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/Prompt.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumContents.h"
#include "database/files/FilePathFunctions.h"
#include "imaging/windows/ModalRunner.h"
#include "tests/support/BmpFile.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/albums/AlbumDialogFixture.h"
#include "ui/albums/DriveKinds.h"
#include "ui/albums/AlbumFileTransfer.h"
#include "ui/albums/FolderFiles.h"
#include "ui/albums/windows/LocalCopyWork.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/GenericProgressDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Runs the copy's progress dialog as the member would see it: the work's
// thread really runs, the dialog's timer reads its record. `before` acts
// before the work starts; OK is pressed when the dialog asks for it.
class ProgressRunner : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        // The reference cast throws std::bad_cast for any other dialog, so an unexpected modal
        // window ends the test instead of being misread.
        auto& progress = dynamic_cast<CGenericProgressDlg&>(dialog);
        ++runs;
        if (before)
            before(progress);
        progress.SetTickInterval(1ms);
        progress.InitDialog();
        title = progress.windowTitle().toStdString();
        progress.show();
        // Either flag ends the wait: a run without failures reports done, while one with a failed
        // copy asks for OK and would not get past a wait for done alone.
        EXPECT_TRUE(PumpUntil([&] {
            return progress.State().done.load() != 0 || progress.State().showOk.load() != 0;
        }));
        // What the work left for the dialog to show; one more tick shows it
        // or, when the work is done, closes the dialog.
        status = progress.State().GetStatusText();
        maximum = progress.State().maximum.load();
        if (afterWork)
            afterWork(progress);
        // Ticking by hand makes the dialog act on the final record now, whatever the phase of its
        // own timer, so the OK button can be read on the next line.
        progress.OnTimerTick();
        // isVisibleTo ignores whether the dialog itself is on screen, so the answer also holds
        // when the tick has just closed it.
        okShown = GetDlgItem(progress, IDC_PROGRESS_OK)->isVisibleTo(&progress);
        if (okShown)
            (void)progress.OnCommand(IDC_PROGRESS_OK);
        EXPECT_TRUE(PumpUntil([&] { return !progress.isVisible(); }));
        // Anything but Accepted, a reject() from one of the hooks included, reaches the caller as
        // IDCANCEL.
        return progress.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    }

    // Both hooks stay set from one run to the next; a test that runs the dialog again has to clear
    // the one it no longer wants.
    std::function<void(CGenericProgressDlg&)> before;
    // Acts once the work has ended, before the dialog's last tick.
    std::function<void(CGenericProgressDlg&)> afterWork;
    // Adds up over the whole test, while the fields below hold the last run only.
    int runs = 0;
    std::string title;
    std::string status;
    std::int32_t maximum = 0;
    bool okShown = false;
};

// Pictures on a memory card (a removable mount) and one on the local disk.
class LocalCopyWorkTest : public AlbumDialogFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        AlbumDialogFixture::SetUp();
        m_card = m_disk.path() / "card";
        m_root = m_disk.path() / "copies";
        // Only the setting is made here, not the folder, so a test can tell from a missing day
        // folder that nothing was copied.
        m_settings.SetString("CopiesRootDirectory", m_root.string(), false);
        // Two pictures share a name in different folders, which forces a renamed copy, and the
        // last one lies outside the card's mount and must not be copied.
        m_picks = {Write(m_card / "DCIM", "photo.jpg.bmp", 4), Write(m_card / "MORE", "photo.jpg.bmp", 5),
                   Write(m_card / "MORE", "other.bmp", 6), Write(m_disk.path() / "local", "home.bmp", 7)};
    }

    static std::string Write(const fs::path& folder, const std::string& name, int width)
    {
        fs::create_directories(folder);
        const std::string path = (folder / name).string();
        EXPECT_TRUE(WriteBmp(path, width, 2));
        return path;
    }

    // A failed lookup marks the test as failed but does not stop it.
    static std::string PathOf(const std::string& fileGuid)
    {
        std::string path;
        EXPECT_TRUE(DB_GetFilenameFromGuid(fileGuid, path));
        return path;
    }

    // The copies go into a folder named by the first eight characters of the UTC timestamp, worked
    // out anew at each call.
    fs::path Day() const { return m_root / GetUtcTimestampNow().substr(0, 8); }

    // The picks listed as the file browser lists their folders, then copied
    // when asked and linked to the album.
    int AddPicks(const std::vector<std::string>& picks, const std::string& album)
    {
        // Returns the number of files linked, 0 when the question or the copy was cancelled, and
        // -1 when the linking failed.
        std::vector<std::string> files;
        for (const std::string& pick : picks) {
            CFilePtrList disk;
            CFilePtrList stored;
            const std::unique_ptr<CSelfManagedCollection> shown(CSelfManagedCollection::Create(nullptr));
            (void)ListFolderFiles(fs::path(pick).parent_path().string() + "/", kFolderPictures,
                                  FolderBrowser::AlbumFileSelect, disk, stored, *shown);
            std::string pathGuid;
            std::string fileGuid;
            EXPECT_TRUE(DB_GetFileGuidForPathStd(pick, pathGuid, fileGuid)) << pick;
            files.push_back(fileGuid);
        }
        // The vector is changed in place: copied files get new GUIDs, the others keep theirs at
        // the same index.
        if (!OfferLocalCopies(files, m_settings, m_drives, nullptr))
            return 0;
        return CopyFilesToAlbumAndUpdate(files, album) ? static_cast<int>(files.size()) : -1;
    }

    // Has to stay ahead of m_drives, whose initializer already reads its path.
    TempHome m_disk{false};
    fs::path m_card;
    fs::path m_root;
    std::vector<std::string> m_picks;
    // One mount table line puts the card folder on a device of its own, and the callback says yes
    // to every question, so only paths below that folder count as removable.
    const CDriveKinds m_drives{"/dev/sdb1 " + (m_disk.path() / "card").string() + " vfat rw 0 0\n",
                               [](const std::string&) { return true; }};
    ProgressRunner m_runner;
    CurrentInstance<IModalRunner>::Scope m_runnerScope{m_runner};
};

TEST_F(LocalCopyWorkTest, AnsweredYesTheCardsFilesAreCopiedUnderTheProgressDialogAndTheCopiesJoinTheAlbum)
{
    m_view.Script({kPromptYes});
    EXPECT_EQ(AddPicks(m_picks, kPublicTop), 4);
    ASSERT_EQ(m_view.shown.size(), 1U);
    EXPECT_EQ(m_view.shown[0].stringId, IDS_ASK_IMAGE_COPY);
    EXPECT_EQ(m_runner.runs, 1);
    EXPECT_EQ(m_runner.title, "Copying Files...");
    // The local file is fourth and needs no copy, so the last text is that of the third file
    // although the maximum counts all four.
    EXPECT_EQ(m_runner.status, "Copying File (3 of 4)");
    EXPECT_EQ(m_runner.maximum, 4);
    EXPECT_FALSE(m_runner.okShown) << "nothing failed: the dialog closes by itself";

    std::vector<std::string> paths;
    std::vector<std::string> linked;
    ASSERT_TRUE(DB_GetAlbumFileGuids(kPublicTop, &linked, false));
    for (const std::string& guid : linked)
        paths.push_back(PathOf(guid));
    // Sorted because the order of the links is not under test. The space in "photo.jpg (2).bmp"
    // sorts before the dot in "photo.jpg.bmp", and "copies" before "local", which gives the order
    // below.
    std::sort(paths.begin(), paths.end());
    const std::vector<std::string> expected = {(Day() / "other.bmp").string(), (Day() / "photo.jpg (2).bmp").string(),
                                               (Day() / "photo.jpg.bmp").string(),
                                               (m_disk.path() / "local" / "home.bmp").string()};
    EXPECT_EQ(paths, expected) << "the album holds the copies, the local file as it is";
    for (const std::string& path : expected)
        EXPECT_TRUE(fs::exists(path)) << path;
}

TEST_F(LocalCopyWorkTest, AFailedCopyIsCountedAndWaitsForOkWhileItsFileKeepsItsPlace)
{
    // The GONE folder is never created, so the first record points at a file that cannot be read,
    // while the second one exists.
    std::vector<std::string> files = {AddFile(std::string(32, 'C'), (m_card / "GONE").string() + "/", "lost.jpg"),
                                      AddFile(std::string(32, 'D'), (m_card / "DCIM").string() + "/", "photo.jpg.bmp")};
    const std::vector<std::string> before = files;
    m_view.Script({kPromptYes});
    // One failed copy does not count as a cancel: the caller is still told to go on.
    EXPECT_TRUE(OfferLocalCopies(files, m_settings, m_drives, nullptr));
    EXPECT_TRUE(m_runner.okShown);
    std::string text;
    ASSERT_TRUE(LoadFormatString(text, IDS_LOCAL_COPIES_FAILED, 1));
    EXPECT_EQ(m_runner.status, text);
    EXPECT_EQ(files[0], before[0]);
    EXPECT_NE(files[1], before[1]);
    EXPECT_EQ(PathOf(files[1]), (Day() / "photo.jpg.bmp").string());
}

TEST_F(LocalCopyWorkTest, AnsweredNoTheFilesJoinAsTheyAreAndACancelStopsTheCaller)
{
    m_view.Script({kPromptNo});
    EXPECT_EQ(AddPicks(m_picks, kPublicTop), 4);
    EXPECT_EQ(m_runner.runs, 0);
    EXPECT_FALSE(fs::exists(Day()));

    m_view.Script({kPromptCancel});
    EXPECT_EQ(AddPicks(m_picks, kPrivateTop), 0) << "the question cancelled";
    EXPECT_EQ(m_runner.runs, 0);

    m_view.Script({kPromptYes});
    m_runner.before = [](CGenericProgressDlg& dialog) { dialog.reject(); };
    EXPECT_EQ(AddPicks(m_picks, kPrivateTop), 0) << "the copy cancelled";
    EXPECT_EQ(m_runner.runs, 1);
    EXPECT_EQ(Links(kPrivateTop), 0);
    // is_empty throws for a missing path, so this also shows that the day folder had been made
    // before the cancel took effect.
    EXPECT_TRUE(fs::is_empty(Day())) << "no copy stays";

    // Cancel pressed once the copies were stored comes too late: the dialog
    // ends cancelled, yet the copies stand in for the files.
    m_view.Script({kPromptYes});
    // Without this the earlier hook would reject the dialog again before the work began.
    m_runner.before = nullptr;
    m_runner.afterWork = [](CGenericProgressDlg& dialog) { dialog.reject(); };
    EXPECT_EQ(AddPicks(m_picks, kPrivateTop), 4);
    EXPECT_EQ(Links(kPrivateTop), 4);
    EXPECT_EQ(std::distance(fs::directory_iterator(Day()), fs::directory_iterator()), 3) << "the card's three";
}

} // namespace
