#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "tests/support/BmpFile.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/ScanAlbumBuilder.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/ScanAlbumDlg.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

using namespace tulk::test;
namespace fs = std::filesystem;

namespace {

// One number from the real main database.
std::string Count(const std::string& sql)
{
    return DB_Call([sql](CLiveDB& database) {
               const std::unique_ptr<CDBQuery> query = database.NewQuery();
               return query->OpenCursorWith(sql, {}) && query->NextRow(nullptr) ? query->CursorText(0)
                                                                                 : std::string("<none>");
           })
        .value_or("<no database>");
}

std::string ItemText(const QWidget& dialog, int id)
{
    const auto* label = qobject_cast<const QLabel*>(GetDlgItem(dialog, id));
    return label ? label->text().toStdString() : "<no label>";
}

// The profile's databases with the image cache and the picture worker that
// the previews come from, as a session has them.
class ScanAlbumDlgTest : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        GetUiTheme().Init(); // the program's colours, as the application sets them up
        OwnAlbumsFixture::SetUp();
        ASSERT_TRUE(StartImageDispatch());
        m_root = m_home.path() / "scan" / "Holiday";
        fs::create_directories(m_root);
    }
    void TearDown() override
    {
        DispatchStop(GetImageDispatch());
        OwnAlbumsFixture::TearDown();
    }

    // The rows of the thumbnail database's table.
    static int StoredThumbnails()
    {
        return DB_Call([] {
                   const CT_FileGUIDToThumbnail row;
                   return GetLiveThumbDB()->CountAll(row);
               })
            .value_or(-1);
    }

    ImageDispatch m_images;
    CurrentInstance<ImageDispatch>::Scope m_imagesCurrent{m_images};
    CLiveImageCache m_cache;
    CurrentInstance<IThumbnailImageCache>::Scope m_cacheCurrent{m_cache};
    fs::path m_root;
};

// Ten pictures of different widths: each preview, the file's thumbnail,
// is told by its width.
TEST_F(ScanAlbumDlgTest, AScanShowsItsProgressAndTheNinthFileReplacesTheFirstPreview)
{
    for (int k = 0; k < 10; ++k)
        ASSERT_TRUE(WriteBmp((m_root / ("p" + std::to_string(k) + ".bmp")).string(), 10 + k, 10));
    // The scan reports the files of a folder in the order it read them.
    std::vector<int> widths;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_root))
        widths.push_back(10 + std::stoi(entry.path().stem().string().substr(1)));

    ScanAlbumBuilder builder(m_root.string(), nullptr, true, false);
    CScanAlbumDlg dialog(builder, nullptr);
    dialog.show();
    ASSERT_TRUE(PumpUntil([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.FilesAdded(), 10);
    EXPECT_EQ(dialog.AlbumsCreated(), 1);
    EXPECT_EQ(ItemText(dialog, IDC_SCAN_FILES), "10");
    EXPECT_EQ(ItemText(dialog, IDC_SCAN_ALBUMS), "1");
    EXPECT_EQ(ItemText(dialog, IDC_SCAN_LAST_ALBUM), "Holiday");
    EXPECT_EQ(ItemText(dialog, IDC_SCAN_FOLDER), m_root.string() + "/");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AlbumToFiles t, AlbumInfo a WHERE t.AlbumGUID = a.AlbumGUID AND "
                    "a.AlbumName = 'Holiday'"),
              "10");
    // The previews come after the files, the last one into the second slot.
    ASSERT_TRUE(PumpUntil([&] { return dialog.Preview(1) && dialog.Preview(1)->width() == widths[9]; }));
    std::vector<int> shown;
    for (int slot = 0; slot < CScanAlbumDlg::kPreviewSlots; ++slot)
        shown.push_back(dialog.Preview(slot) ? dialog.Preview(slot)->width() : 0);
    EXPECT_EQ(shown, (std::vector<int>{widths[8], widths[9], widths[2], widths[3], widths[4], widths[5], widths[6],
                                       widths[7]}));
    EXPECT_TRUE(dialog.grab().save(QString::fromUtf8(BuildPath("BINARY_DIR")) +
                                   QStringLiteral("/scan-progress.png")));
}

// Every picture format the program reads gets its preview through the
// program's own decoders, and each thumbnail made is kept for the views.
TEST_F(ScanAlbumDlgTest, EveryFormatTheProgramReadsShowsItsPreviewAndIsStored)
{
    // The decoders' fuzz seeds: a selector byte, then the picture file.
    const fs::path samples = fs::path(BuildPath("FUZZ_CORPUS")) / "image_decoders";
    const std::vector<std::string> files = {"tiff.tif",         "psd-raw.psd", "tga-24.tga",     "pcx-24.pcx",
                                            "pict-direct.pict", "sgi.sgi",     "iff-planes.iff", "wmf.wmf"};
    for (const std::string& file : files) {
        std::ifstream seed(samples / file, std::ios::binary);
        ASSERT_TRUE(seed.ignore(1)) << file;
        std::ofstream(m_root / file, std::ios::binary) << seed.rdbuf();
    }
    ScanAlbumBuilder builder(m_root.string(), nullptr, true, false);
    CScanAlbumDlg dialog(builder, nullptr);
    dialog.show();
    ASSERT_TRUE(PumpUntil([&] { return !dialog.isVisible(); }));
    ASSERT_EQ(dialog.FilesAdded(), static_cast<int>(files.size()));
    EXPECT_TRUE(PumpUntil([&] { return dialog.Preview(CScanAlbumDlg::kPreviewSlots - 1) != nullptr; }));
    for (int slot = 0; slot < CScanAlbumDlg::kPreviewSlots; ++slot)
        EXPECT_NE(dialog.Preview(slot), nullptr) << "slot " << slot;
    ASSERT_TRUE(SyncImageDispatch());
    ASSERT_TRUE(WaitForDatabaseIdle()); // the thumbnails' storing, queued by the picture worker
    EXPECT_EQ(StoredThumbnails(), static_cast<int>(files.size()));
}

// Stands in for the member closing the window while the scan thread is at
// its third entry: the thread is held there until the window has detached.
class HeldScanDlg : public CScanAlbumDlg {
public:
    explicit HeldScanDlg(ScanAlbumBuilder& builder) : CScanAlbumDlg(builder, nullptr), m_held(builder) {}

    bool IsCancelled() override
    {
        if (++m_checks == 3) {
            reached = true;
            (void)m_release.get_future().wait_for(std::chrono::milliseconds(kWaitMs));
        }
        return false;
    }

    std::atomic<bool> reached{false};

protected:
    void done(int result) override
    {
        m_held.DetachCallback(this);
        m_release.set_value();
        CScanAlbumDlg::done(result);
    }

private:
    ScanAlbumBuilder& m_held;
    std::promise<void> m_release;
    int m_checks = 0; // on the scan thread only
};

TEST_F(ScanAlbumDlgTest, ClosingStopsAtTheNextEntryAndReturnsAfterTheThreadEnded)
{
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"})
        ASSERT_TRUE(WriteBmp((m_root / name).string(), 4, 3));
    ScanAlbumBuilder builder(m_root.string(), nullptr, true, false);
    HeldScanDlg dialog(builder);
    dialog.show();
    ASSERT_TRUE(PumpUntil([&] { return dialog.reached.load(); }));
    dialog.reject();

    // The third entry was finished and stored, no further one was handled,
    // and all of it before the close returned.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FileInfo"), "3");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AlbumToFiles"), "3");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Nothing reported after the close reaches the window.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.FilesAdded(), 0);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
