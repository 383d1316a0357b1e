/*
 * Runs the disk picker and the album picker without a modal loop: a test initialises the dialog,
 * waits for its thumbnail list to reach a count, selects, and sends IDOK or calls reject(). The
 * disk tests work on two bitmaps in a folder below the test's home and get their picks back as
 * file GUIDs, with scripted answers where the copy question may come up. The album tests build on
 * the same folder, add rows of different media kinds to one album and check which of them are
 * listed.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "database/albums/AlbumContents.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LocalPathFrontEnd.h"
#include "imaging/AlbumFileObjectMaker.h"
#include "imaging/windows/ThumbCtrl.h"
#include "tests/support/BmpFile.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/albums/AlbumDialogFixture.h"
#include "ui/albums/DriveKinds.h"
#include "ui/albums/windows/AlbumFilePickerDlg.h"
#include "ui/albums/windows/AlbumTreeCtrl.h"
#include "ui/albums/windows/FilePickerDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ShellTreeCtrl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

class FilePickersTest : public AlbumDialogFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        AlbumDialogFixture::SetUp();
        m_settings.RegisterDWORD("SortBy", "Application", 1, true);
        m_folder = (m_home.path() / "pictures").string();
        std::filesystem::create_directories(m_folder);
        // The counts of 2 in the disk tests rest on these two bitmaps; another picture in this
        // folder would change them.
        ASSERT_TRUE(WriteBmp(m_folder + "/a.bmp", 4, 3));
        ASSERT_TRUE(WriteBmp(m_folder + "/b.bmp", 5, 2));
        std::ofstream(m_folder + "/notes.txt") << "no picture";
    }

    static bool OkEnabled(CVadroDlg& dialog)
    {
        // Updates the controls first, so that the state read is that of the current selection and
        // not of an earlier update.
        dialog.UpdateDialogControls(false);
        return GetDlgItem(dialog, IDOK)->isEnabled();
    }

    // The dialog's list once it shows the count of items.
    static bool Shows(CThumbCtrl& list, int count)
    {
        return PumpUntil([&] { return list.GetItemCount() == count; });
    }

    static std::string GuidOf(const std::string& path)
    {
        std::string pathGuid;
        std::string fileGuid;
        // Finds a row only once something has added the file to the database, so call it after a
        // picker has listed the folder. EXPECT is used because ASSERT cannot return from a
        // function that has a result.
        EXPECT_TRUE(DB_GetFileGuidForPathStd(path, pathGuid, fileGuid));
        return fileGuid;
    }

    // A multiple-selection picker with the copy check on, open on the folder
    // mounted as the mount line says, with both pictures selected.
    std::unique_ptr<CFilePickerDlg> PickBothOnMount(const std::string& fileSystem, bool removableFlag)
    {
        // The third argument is the copy check, which the other disk tests leave at 0.
        auto dialog = std::make_unique<CFilePickerDlg>(1, true, 1, nullptr, &m_settings);
        // The text has the form of a Linux mount table line: device, mount point, file system,
        // options. With m_folder itself as the mount point, the pictures lie directly on the
        // pretended drive, and the callback answers the removable question without any hardware.
        dialog->SetDriveKinds(std::make_shared<CDriveKinds>(
            "/dev/sdz1 " + m_folder + " " + fileSystem + " rw 0 0\n",
            [removableFlag](const std::string&) { return removableFlag; }));
        dialog->SetInitialFolder(m_folder);
        dialog->InitDialog();
        // SelectAll reaches only the items already listed, so the list has to be full first.
        EXPECT_TRUE(Shows(*dialog->FileList(), 2));
        dialog->FileList()->SelectAll();
        return dialog;
    }

    std::string m_folder;
};

TEST_F(FilePickersTest, DiskPickerListsTheFolderAndHandsBackTheSelection)
{
    // One round for single and one for multiple selection, each with its own dialog. The single
    // round picks just the item at index 1.
    for (const bool multiple : {false, true}) {
        CFilePickerDlg dialog(1, multiple, 0, nullptr, &m_settings);
        dialog.SetInitialFolder(m_folder);
        dialog.InitDialog();
        EXPECT_EQ(dialog.GetBannerText(), multiple ? QStringLiteral("Select files") : QStringLiteral("Select file"));
        ASSERT_TRUE(Shows(*dialog.FileList(), 2)) << "the two pictures, not the text file";
        std::string shown;
        dialog.GetCurrentFolder(shown);
        EXPECT_EQ(shown, m_folder);
        EXPECT_FALSE(OkEnabled(dialog)) << "OK only with a selection";
        if (multiple)
            dialog.FileList()->SelectAll();
        else
            dialog.FileList()->SelectById(dialog.FileList()->GetItemParam(1));
        EXPECT_TRUE(OkEnabled(dialog));
        EXPECT_TRUE(dialog.OnCommand(IDOK));
        EXPECT_EQ(dialog.result(), IDOK);
        std::vector<std::string> files;
        dialog.GetSelectedFiles(files);
        // Listing gave each shown file its row; the picks come back by GUID.
        const std::set<std::string> rows{GuidOf(m_folder + "/a.bmp"), GuidOf(m_folder + "/b.bmp")};
        // Two picks are expected in multiple mode and one in single mode. Each is looked up in the
        // set, so the test does not depend on which picture is sorted first.
        ASSERT_EQ(files.size(), multiple ? 2U : 1U);
        for (const std::string& file : files)
            EXPECT_TRUE(rows.contains(file)) << file;
    }
}

TEST_F(FilePickersTest, DiskPickerShowsNothingForAFolderItCannotList)
{
    CFilePickerDlg dialog(1, false, 0, nullptr, &m_settings);
    dialog.SetInitialFolder(m_folder);
    dialog.InitDialog();
    ASSERT_TRUE(Shows(*dialog.FileList(), 2));
    // The subfolder is made after the dialog has opened, so SelectPath has to reach a folder that
    // was not there at the start.
    std::filesystem::create_directories(m_folder + "/empty");
    ASSERT_TRUE(dialog.Tree()->SelectPath(QString::fromStdString(m_folder + "/empty")));
    // The count has to fall from 2 to 0, so thumbnails left over from the parent folder would fail
    // here.
    EXPECT_TRUE(Shows(*dialog.FileList(), 0));
    EXPECT_FALSE(OkEnabled(dialog));
    dialog.reject();
    // Closing detaches the list from its collection, although the dialog and the list still exist
    // at this point.
    EXPECT_EQ(dialog.FileList()->GetCollection(), nullptr);
}

TEST_F(FilePickersTest, DiskPickerAsksBeforeHandingOnFilesOfARemovableDrive)
{
    const std::string copies = (m_home.path() / "copies").string();
    m_settings.SetString("CopiesRootDirectory", copies, true);
    const std::unique_ptr<CFilePickerDlg> picker = PickBothOnMount("vfat", true);
    CFilePickerDlg& dialog = *picker;

    // Cancel at the question keeps the dialog open.
    m_view.Script({IDCANCEL});
    // Cleared first, so that the 0 checked below shows that OK did not end the dialog.
    dialog.setResult(0);
    // True means that the command was handled, not that the dialog closed.
    EXPECT_TRUE(dialog.OnCommand(IDOK));
    EXPECT_EQ(dialog.result(), 0);
    // One question covers both selected files; it is not asked per file.
    ASSERT_EQ(m_view.shown.size(), 1U);

    // Yes copies them into the day's folder below the copies root; the picks
    // are the copies.
    m_view.Script({IDYES});
    EXPECT_TRUE(dialog.OnCommand(IDOK));
    EXPECT_EQ(dialog.result(), IDOK);
    std::vector<std::string> files;
    dialog.GetSelectedFiles(files);
    ASSERT_EQ(files.size(), 2U);
    for (const std::string& file : files) {
        std::string path;
        // Each copy must have a row of its own, since its path is looked up from the GUID handed
        // back.
        ASSERT_TRUE(DB_GetFilenameFromGuid(file, path)) << file;
        // With start position 0, rfind can match only at the very beginning, so a result of 0
        // means that the path starts with the copies root.
        EXPECT_EQ(path.rfind(copies + "/", 0), 0U) << path;
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
}

TEST_F(FilePickersTest, DiskPickerNoAnswerHandsOnTheFilesAsTheyAre)
{
    // The removable callback says no here, which leaves the file system type as the only sign of a
    // removable medium.
    const std::unique_ptr<CFilePickerDlg> picker = PickBothOnMount("iso9660", false);
    CFilePickerDlg& dialog = *picker;
    m_view.Script({IDNO});
    EXPECT_TRUE(dialog.OnCommand(IDOK));
    EXPECT_EQ(dialog.result(), IDOK);
    std::vector<std::string> files;
    dialog.GetSelectedFiles(files);
    // Compared as sets because the order of the picks does not matter. Equal GUIDs show that the
    // original rows were handed on and not copies.
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()),
              (std::set<std::string>{GuidOf(m_folder + "/a.bmp"), GuidOf(m_folder + "/b.bmp")}));
}

// Adds four local file rows to the picture folder, one for each of three media kinds and one
// without a kind, and puts them all into kPublicTop. The expected list counts are subsets of these
// four.
class AlbumFilePickerTest : public FilePickersTest {
protected:
    void SetUp() override
    {
        FilePickersTest::SetUp();
        const std::string folder = m_folder + "/";
        std::string pathGuid;
        ASSERT_TRUE(DB_GetPathGuid(folder, pathGuid));
        int n = 0;
        for (const auto& [name, kind] : {std::pair{"a.bmp", "0001"}, {"song.mp3", "0002"}, {"clip.avi", "0003"},
                                         {"other.dat", ""}}) {
            // a.bmp already exists as a real bitmap and must not be overwritten; the other three
            // names get a few bytes so that a file stands behind each row.
            if (!std::filesystem::exists(folder + name))
                std::ofstream(folder + name) << "media";
            CT_FileInfo file;
            // 31 letters and one digit make 32 characters, so a.bmp gets the GUID ending in F1 and
            // other.dat the one ending in F4. From a tenth file on, the number would have two
            // digits and the GUID would be too long.
            file.FileGUID.SetValue(std::string(31, 'F') + std::to_string(++n));
            file.PathGUID.SetValue(pathGuid);
            file.Name.SetValue(name);
            file.IsLocalFile.Set(true);
            file.ContentTypeFlag.SetValue(kind);
            ASSERT_TRUE(DB_AddFileNow(&file, true));
            // The file without a kind is stored under the empty key. Kinds must differ, as a
            // second file of the same kind would replace the first in the map and never reach the
            // album.
            m_guids[kind] = file.FileGUID.GetValue();
        }
        std::vector<std::string> all;
        for (const auto& [kind, guid] : m_guids)
            all.push_back(guid);
        ASSERT_TRUE(DB_AddFileGuidsToAlbum(kPublicTop, &all));
    }

    std::map<std::string, std::string> m_guids; // by ContentTypeFlag
    CAlbumFileObjectMaker m_maker;
    // Must stay below m_maker: members are destroyed in reverse order, so the scope ends before
    // the maker it was given.
    CurrentInstance<IFileObjectMaker>::Scope m_makerScope{m_maker};
    // The dialogs get only the raw pointer, so the fixture keeps ownership and the collection
    // outlives them. Being declared last, it is also destroyed while the maker scope is still in
    // place.
    const std::unique_ptr<CSelfManagedCollection> m_files{CSelfManagedCollection::Create("PickerFiles")};
};

TEST_F(AlbumFilePickerTest, MediaKindFiltersTheAlbumAndOkHandsBackTheFile)
{
    CAlbumFilePickerDlg dialog(nullptr, 1, 0, m_files.get(), &m_settings);
    dialog.SetShowPrivateAlbums(1);
    dialog.SetAlbumGuid(kPublicTop);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetBannerText(), QStringLiteral("Select file from album"));
    // Pictures, and the file without a kind, which only kind 6 hides.
    ASSERT_TRUE(Shows(*dialog.FileList(), 2));
    EXPECT_FALSE(m_files->ContainsKey(m_guids.at("0002").c_str()));
    EXPECT_FALSE(m_files->ContainsKey(m_guids.at("0003").c_str()));
    EXPECT_EQ(dialog.GetAlbumGuid(), kPublicTop);
    EXPECT_FALSE(OkEnabled(dialog));
    // List items are selected by the collection's ids, so the GUID is translated first.
    dialog.FileList()->SelectById(m_files->FindId(m_guids.at("0001").c_str()));
    EXPECT_TRUE(OkEnabled(dialog));
    // Enter on the thumbnail ends the dialog as OK does.
    dialog.setResult(0);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog.FileList(), &enter);
    // The key event has been delivered by now, but the dialog may act on it later, so the result
    // is polled.
    ASSERT_TRUE(PumpUntil([&] { return dialog.result() == IDOK; }));
    // The dialog has to keep the GUID itself, because the collection is already empty after OK.
    EXPECT_EQ(dialog.GetFileGuid(), m_guids.at("0001"));
    EXPECT_EQ(m_files->GetCount(), 0) << "OK empties the picker's collection";
}

TEST_F(AlbumFilePickerTest, RootsPlaceholdersAndCancelLeaveNoFile)
{
    for (const int kind : {6, -1}) {
        CAlbumFilePickerDlg dialog(nullptr, kind, 0, m_files.get(), &m_settings);
        // Private albums are switched on so that kPrivateTop has a row to select further down.
        dialog.SetShowPrivateAlbums(1);
        dialog.SetAlbumGuid(kPublicTop);
        dialog.InitDialog();
        // 6: audio and video; any other kind: all but the file without a kind.
        ASSERT_TRUE(Shows(*dialog.FileList(), kind == 6 ? 2 : 3)) << kind;
        // A group row selects no album and empties the list.
        QTreeWidgetItem* const group = dialog.Tree()->topLevelItem(0);
        ASSERT_NE(group, nullptr);
        dialog.Tree()->setCurrentItem(group);
        EXPECT_TRUE(dialog.GetAlbumGuid().empty());
        EXPECT_TRUE(Shows(*dialog.FileList(), 0));
        EXPECT_FALSE(OkEnabled(dialog));
        ASSERT_EQ(dialog.Tree()->SelectAlbum(kPrivateTop), 1);
        dialog.reject();
        EXPECT_EQ(dialog.GetAlbumGuid(), kPrivateTop) << "the album last selected, also after Cancel";
        // No thumbnail was selected in this round, so there is no file to report even though an
        // album is.
        EXPECT_TRUE(dialog.GetFileGuid().empty());
    }
    // An album that is not in the tree (offline albums are not shown) selects nothing.
    CAlbumFilePickerDlg hidden(nullptr, 1, 0, m_files.get(), &m_settings);
    hidden.SetAlbumGuid(std::string(32, 'E'));
    hidden.InitDialog();
    // The GUID passed to SetAlbumGuid is not simply handed back; without a row in the tree the
    // answer is empty.
    EXPECT_TRUE(hidden.GetAlbumGuid().empty());
    EXPECT_EQ(hidden.FileList()->GetItemCount(), 0);
}

} // namespace
