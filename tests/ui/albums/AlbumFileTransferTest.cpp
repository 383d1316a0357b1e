/*
 * Checks how album files travel: as links between albums, as copies into a folder, and as local
 * copies of files that lie on removable drives. The fixture puts five real files on the disk and
 * gives each a database row, so a test can compare both sides after a transfer. A transfer reports
 * what became of its files, and the tests hold it to that: a source may be given up only where its
 * copy stands, and a list of GUIDs may change only where a new row exists. CDriveKinds gets its
 * mount table as text, so no real drive is needed.
 */
#include "core/settings/Prompt.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/support/TempHome.h"
#include "tests/ui/albums/AlbumDialogFixture.h"
#include "ui/albums/AlbumFileTransfer.h"
#include "ui/albums/DriveKinds.h"
#include "ui/albums/OwnAlbum.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tulk::test;
namespace fs = std::filesystem;

namespace {

// Builds a 32-character GUID from 31 letters and one digit, so n must be 0 to 9. SetUp uses 1 to
// 5, which is why the tests start their own files at 6.
std::string Guid(int n)
{
    return std::string(31, 'F') + static_cast<char>('0' + n);
}

// Reads the first line only. A missing file gives an empty string, so a comparison fails with a
// readable message instead of an exception.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on the disk
    // before the next step copies or reads it.
    std::ofstream(path) << text;
}

// Five files in a source folder, real on the disk and in the database.
class AlbumFileTransferTest : public AlbumDialogFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be ready before the loop below adds its file rows.
        AlbumDialogFixture::SetUp();
        m_source = m_disk.path() / "source";
        m_target = m_disk.path() / "target";
        fs::create_directories(m_target);
        for (int n = 1; n <= 5; ++n) {
            const std::string name = "f" + std::to_string(n) + ".jpg";
            // The text starts with "new" so that a copy can be told from the "old" files some
            // tests place in the target.
            WriteText(m_source / name, "new " + name);
            // Folder paths are handed over with a trailing slash. m_files counts from 0, so
            // m_files[0] is f1.jpg with Guid(1).
            m_files.push_back(AddFile(Guid(n), m_source.string() + "/", name));
        }
    }

    std::vector<std::string> AlbumFiles(const std::string& album)
    {
        std::vector<std::string> files;
        // The check sits in the helper so that a failed query is reported and not mistaken for an
        // empty album.
        EXPECT_TRUE(DB_GetAlbumFileGuids(album, &files, true));
        return files;
    }

    TempHome m_disk{false};
    fs::path m_source;
    fs::path m_target;
    std::vector<std::string> m_files;
};

TEST_F(AlbumFileTransferTest, CopyAndMoveBetweenAlbumsLinkOnceAndLeaveTheSourceOnFailure)
{
    // Four entries with one repeat and one empty GUID come down to two links, and the call still
    // succeeds.
    EXPECT_TRUE(CopyFilesToAlbumAndUpdate({m_files[0], m_files[1], m_files[0], ""}, kPublicTop));
    EXPECT_EQ(AlbumFiles(kPublicTop).size(), 2U);
    EXPECT_EQ(m_notifier.notices, 1);
    EXPECT_FALSE(CopyFilesToAlbum({m_files[2]}, std::string(32, 'Z'))) << "not one of the member's albums";

    // Source and target are the same album here, and in the next call the target is unknown. Both
    // must be refused before anything is unlinked.
    EXPECT_FALSE(MoveFilesToAlbum({m_files[0]}, kPublicTop, kPublicTop));
    EXPECT_FALSE(MoveFilesToAlbum({m_files[0]}, std::string(32, 'Z'), kPublicTop));
    EXPECT_EQ(AlbumFiles(kPublicTop).size(), 2U) << "a failed move keeps the source";

    const std::string before = "20200101 00:00:00";
    // Winds the object in memory back to an old date. If the move saved the album without a fresh
    // stamp, that old date would show up in the row below.
    COwnAlbum(kPublicTop).record()->AlbumLastUpdateDate.SetValue(before);
    ASSERT_TRUE(MoveFilesToAlbum({m_files[0], m_files[1]}, kSub, kPublicTop));
    EXPECT_TRUE(AlbumFiles(kPublicTop).empty());
    EXPECT_EQ(AlbumFiles(kSub), (std::vector<std::string>{m_files[0], m_files[1]}));
    EXPECT_NE(Row(kPublicTop)->AlbumLastUpdateDate.GetValue(), before);
    EXPECT_NE(Row(kSub)->AlbumLastUpdateDate.GetValue(), before);
    // One notice came from the first copy and one from the move, although the move changed two
    // albums. The refused calls sent none.
    EXPECT_EQ(m_notifier.notices, 2);
}

TEST_F(AlbumFileTransferTest, CopiesToAFolderFollowTheOverwriteAnswer)
{
    WriteText(m_target / "f2.jpg", "old f2.jpg");
    WriteText(m_target / "f4.jpg", "old f4.jpg");
    struct Case {
        int answer;
        bool cancelled;
        std::size_t copied;
        int kept;
        const char* f2;
    };
    // The order matters, because the target folder is carried from one case to the next. Cancel
    // copies nothing, No copies f1, f3 and f5 and keeps f2 and f4, and Yes replaces all five. If
    // Yes ran first, "old f2.jpg" would be gone for the others.
    for (const Case& c : {Case{kPromptCancel, true, 0, 0, "old f2.jpg"}, Case{kPromptNo, false, 3, 2, "old f2.jpg"},
                          Case{kPromptYes, false, 5, 0, "new f2.jpg"}}) {
        SCOPED_TRACE(c.answer);
        // Without f1.jpg in the target beforehand, its presence afterwards shows whether this run
        // copied it. The Yes case leaves the earlier copy in place.
        if (c.answer != kPromptYes)
            fs::remove(m_target / "f1.jpg");
        // One scripted answer has to do for the whole run, even where several files are in the
        // way.
        m_view.Script({c.answer});
        const FolderCopyResult result = CopyFilesToFolder(m_files, m_target.string());
        EXPECT_EQ(result.cancelled, c.cancelled);
        EXPECT_EQ(result.copied.size(), c.copied);
        EXPECT_EQ(result.kept, c.kept);
        EXPECT_EQ(ReadText(m_target / "f2.jpg"), c.f2);
        EXPECT_EQ(fs::exists(m_target / "f1.jpg"), !c.cancelled);
    }
    EXPECT_EQ(m_view.shown.size(), 3U) << "asked once per copy";
    EXPECT_EQ(m_view.shown[0].kind, PromptKind::Overwrite);
}

TEST_F(AlbumFileTransferTest, AMoveMayDeleteOnlySourcesWhoseCopyStands)
{
    WriteText(m_target / "f2.jpg", "old f2.jpg");
    fs::remove(m_source / "f3.jpg");             // its copy fails
    fs::create_directories(m_target / "f5.jpg"); // a folder in the way: that copy fails too
    m_view.Script({kPromptYes});
    FolderCopyResult result = CopyFilesToFolder(m_files, m_target.string());
    // The result lists source GUIDs in the order they were given. f2 counts as copied because Yes
    // replaced it, while f3 and f5 are the two failures.
    EXPECT_EQ(result.copied, (std::vector<std::string>{m_files[0], m_files[1], m_files[3]}));
    EXPECT_EQ(result.failed, 2);

    // Into their own folder: nothing is copied over itself, nothing to delete.
    result = CopyFilesToFolder({m_files[0], m_files[1]}, m_source.string());
    EXPECT_TRUE(result.copied.empty());
    // Files already in the target folder have a count of their own, so a caller that deletes the
    // sources listed in copied leaves them alone.
    EXPECT_EQ(result.ownFolder, 2);
    EXPECT_EQ(ReadText(m_source / "f1.jpg"), "new f1.jpg");
    EXPECT_EQ(m_view.shown.size(), 1U) << "a file's own place is no overwrite";
}

TEST_F(AlbumFileTransferTest, DriveKindsFollowTheMountTable)
{
    // Each line gives device, mount point, file system type and options. A space in a mount point
    // is written as the octal escape \040. The callback says yes to /dev/sdb1 alone, so the
    // network mounts, the disc and the stick under /run/media have to be recognised without it.
    const CDriveKinds drives("/dev/sda1 / ext4 rw 0 0\n"
                             "server:/x /mnt/nfs nfs4 rw 0 0\n"
                             "//s/share /mnt/smb cifs rw 0 0\n"
                             "u@h:/ /mnt/ssh fuse.sshfs rw 0 0\n"
                             "/dev/sr0 /mnt/cd iso9660 ro 0 0\n"
                             "/dev/sdb1 /mnt/card vfat rw 0 0\n"
                             "/dev/sdc1 /run/media/me/STICK vfat rw 0 0\n"
                             "/dev/sda2 /mnt/my\\040disk ext4 rw 0 0\n",
                             [](const std::string& device) { return device == "/dev/sdb1"; });
    struct Case {
        const char* path;
        bool removable;
    };
    // A path belongs to a mount only at a folder boundary: /mnt/nfsother/a starts with the letters
    // of /mnt/nfs but lies on the root file system. A relative path counts as not removable.
    for (const Case& c : {Case{"/home/me/a.jpg", false}, Case{"/mnt/nfs/a.jpg", true}, Case{"/mnt/smb/a", true},
                          Case{"/mnt/ssh/a", true}, Case{"/mnt/cd/a.jpg", true}, Case{"/mnt/cd/sub/b.jpg", true},
                          Case{"/mnt/card/DCIM/a.jpg", true}, Case{"/run/media/me/STICK/a", true},
                          Case{"/mnt/nfsother/a", false}, Case{"/mnt/my disk/a", false}, Case{"relative", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(drives.IsOnRemovableDrive(c.path), c.removable);
    }
}

TEST_F(AlbumFileTransferTest, RemovableCopiesGetFreeNamesNewRowsAndTheFailuresKeepTheirGuids)
{
    // Two photo.jpg of a card's folders, one file whose copy fails, one local file.
    const fs::path card = m_disk.path() / "card";
    WriteText(card / "DCIM" / "photo.jpg", "one");
    WriteText(card / "MORE" / "photo.jpg", "two");
    // The GONE folder is never created, so lost.jpg has a row but nothing to copy. m_files[0] lies
    // in the source folder, outside the card's mount point.
    std::vector<std::string> files = {AddFile(Guid(6), (card / "DCIM").string() + "/", "photo.jpg"),
                                      AddFile(Guid(7), (card / "MORE").string() + "/", "photo.jpg"),
                                      AddFile(Guid(8), (card / "GONE").string() + "/", "lost.jpg"), m_files[0]};
    // The callback says yes to any device, so a file outside the card is told apart by the mount
    // table alone.
    const CDriveKinds drives("/dev/sdb1 " + card.string() + " vfat rw 0 0\n", [](const std::string&) { return true; });
    // One file on the card is enough for a yes, although the list also holds a local file.
    EXPECT_TRUE(HasFilesOnRemovableDrives(files, drives));
    EXPECT_FALSE(HasFilesOnRemovableDrives({m_files[1]}, drives));

    const fs::path root = m_disk.path() / "copies";
    std::vector<int> steps;
    // The call replaces GUIDs in files itself, so a copy of the list is needed to see which
    // entries changed.
    const std::vector<std::string> before = files;
    const LocalCopyResult result = CopyRemovableFilesToLocal(
        files, root.string(), drives, [] { return false; }, [&](int index, int) { steps.push_back(index); });
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.copied, 2);
    EXPECT_EQ(result.failed, 1);
    // Progress is reported once for each entry, counting from 0, including the one that failed and
    // the one that needed no copy.
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3}));
    // Copies go into a folder named after the UTC day, which is the first eight characters of the
    // timestamp: "20200101" out of "20200101 00:00:00".
    const fs::path day = root / GetUtcTimestampNow().substr(0, 8);
    EXPECT_EQ(ReadText(day / "photo.jpg"), "one");
    // The first photo.jpg has taken the name, so the second gets " (2)" before its extension and
    // does not overwrite it.
    EXPECT_EQ(ReadText(day / "photo (2).jpg"), "two");
    EXPECT_NE(files[0], before[0]);
    EXPECT_NE(files[1], before[1]);
    EXPECT_EQ(files[2], before[2]) << "a failed copy keeps its file";
    EXPECT_EQ(files[3], before[3]) << "a local file is not copied";
    std::string path;
    // The new GUID has to lead to the local copy, not back to the card.
    ASSERT_TRUE(DB_GetFilenameFromGuid(files[1], path));
    EXPECT_EQ(path, (day / "photo (2).jpg").string());
    CT_FileInfo copy;
    ASSERT_TRUE(DB_GetFileInfo(files[1], &copy));
    EXPECT_EQ(copy.Description.GetValue(), "kept by copies") << "the other columns are the source's";
}

// A copy whose row cannot be stored (here a stale row already holds its
// name in the day's folder) would leave the list naming no file: the copy
// goes and the file keeps its own GUID.
TEST_F(AlbumFileTransferTest, ACopyWhoseRowFailsIsUndoneAndKeepsTheFile)
{
    const fs::path card = m_disk.path() / "card";
    WriteText(card / "photo.jpg", "one");
    WriteText(card / "other.jpg", "two");
    std::vector<std::string> files = {AddFile(Guid(6), card.string() + "/", "photo.jpg"),
                                      AddFile(Guid(7), card.string() + "/", "other.jpg")};
    const std::vector<std::string> before = files;
    const fs::path root = m_disk.path() / "copies";
    const fs::path day = root / GetUtcTimestampNow().substr(0, 8);
    std::string dayGuid;
    // The stale row needs the same path GUID that the copy's row will get, or the two would not
    // clash.
    ASSERT_TRUE(DB_GetFolderPathGuidAsIs(day.string() + "/", dayGuid));
    CT_LocalFiles stale;
    stale.PathGUID.SetValue(dayGuid);
    stale.Filename.SetValue("photo.jpg");
    // A GUID that neither of the two files uses, so the row belongs to some other file.
    stale.FileGUID.SetValue(Guid(9));
    ASSERT_EQ(DB_AddRecord(&stale), 1);

    const CDriveKinds drives("/dev/sdb1 " + card.string() + " vfat rw 0 0\n", [](const std::string&) { return true; });
    // Both callbacks may be null: the run then cannot be stopped and reports no progress.
    const LocalCopyResult result = CopyRemovableFilesToLocal(files, root.string(), drives, nullptr, nullptr);
    EXPECT_FALSE(result.cancelled);
    // The failure of photo.jpg does not end the run, and other.jpg is still copied.
    EXPECT_EQ(result.copied, 1);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(files[0], before[0]) << "no new GUID without its row";
    EXPECT_FALSE(fs::exists(day / "photo.jpg"));
    EXPECT_NE(files[1], before[1]);
    std::string path;
    ASSERT_TRUE(DB_GetFilenameFromGuid(files[1], path));
    EXPECT_EQ(path, (day / "other.jpg").string());
}

TEST_F(AlbumFileTransferTest, AStoppedLocalCopyDeletesItsCopiesAndKeepsTheList)
{
    const fs::path card = m_disk.path() / "card";
    WriteText(card / "a.jpg", "a");
    WriteText(card / "b.jpg", "b");
    std::vector<std::string> files = {AddFile(Guid(6), card.string() + "/", "a.jpg"),
                                      AddFile(Guid(7), card.string() + "/", "b.jpg")};
    const std::vector<std::string> before = files;
    // With no callback to ask, the mount line alone has to mark the disc as removable.
    const CDriveKinds drives("/dev/sr0 " + card.string() + " udf ro 0 0\n", nullptr);
    int asked = 0;
    const LocalCopyResult result = CopyRemovableFilesToLocal(
        files, (m_disk.path() / "copies").string(), drives, [&] { return ++asked > 1; }, nullptr);
    EXPECT_TRUE(result.cancelled);
    // The first entry must have its old GUID back, because the copy made for it is deleted.
    EXPECT_EQ(files, before);
    const fs::path day = m_disk.path() / "copies" / GetUtcTimestampNow().substr(0, 8);
    // The day's folder itself stays behind. is_empty would throw if it were missing.
    EXPECT_TRUE(fs::is_empty(day)) << "the copy made before the stop is gone";
}

TEST_F(AlbumFileTransferTest, ImageCopyQuestionNamesAndFolders)
{
    m_view.Script({kPromptCancel});
    EXPECT_EQ(AskImageCopy(m_settings), kPromptCancel);
    ASSERT_EQ(m_view.shown.size(), 1U);
    EXPECT_EQ(m_view.shown[0].stringId, IDS_ASK_IMAGE_COPY);
    // With the question turned off, DoImageCopy gives the answer: 0 means No and 1 means Yes. The
    // prompt count below stays at 1.
    m_settings.SetDWORD("ConfirmImageCopy", 0, false);
    EXPECT_EQ(AskImageCopy(m_settings), kPromptNo) << "not asked: DoImageCopy 0 copies nothing";
    m_settings.SetDWORD("DoImageCopy", 1, false);
    EXPECT_EQ(AskImageCopy(m_settings), kPromptYes);
    EXPECT_EQ(m_view.shown.size(), 1U);

    std::string name = "a\"b*c/d:e<f>g?h\\i|j";
    // The cleaned name is returned and also written back to the argument, as the next check shows.
    // Each of the nine special characters becomes one underscore, so the length stays the same.
    EXPECT_EQ(SanitizeFileName(name), "a_b_c_d_e_f_g_h_i_j");
    EXPECT_EQ(name, "a_b_c_d_e_f_g_h_i_j");
    std::string folder;
    // Without a base folder there is nowhere to create the album's folder, so the call is refused.
    EXPECT_FALSE(MakeCopiesFolder("x", "", folder));
    ASSERT_TRUE(MakeCopiesFolder("Trip: 1/2", m_disk.path().string(), folder));
    // Only the album's name is cleaned, not the base path. Left as it was, the slash in "1/2"
    // would have made a folder inside a folder.
    EXPECT_EQ(folder, (m_disk.path() / "Trip_ 1_2").string());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(MakeCopiesFolder("Trip: 1/2", m_disk.path().string(), folder)) << "an existing folder is fine";
}

} // namespace
