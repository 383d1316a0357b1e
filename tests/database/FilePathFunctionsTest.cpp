/*
 * Turns folder and file paths into GUIDs and back, and checks that file records are added,
 * updated, listed, verified and deleted as expected. The fixture points the media cache at a
 * folder below m_home and makes a media folder next to it, from which Folder() builds paths. Tests
 * judge a call by its return value, by its output strings and by row counts taken before and
 * after. DB_AddFile and DB_UpdateFile queue their work, so a test waits with WaitForDatabaseIdle
 * before it reads the rows.
 */
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/files/FilePathFunctions.h"
#include "database/watched/IgnoredFolderFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaCacheEntry.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tulk::test;

namespace file_path_functions_test {

constexpr char kFileGuid[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kAlbumGuid[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr char kClient[] = "CLIENT00000000000000000000000001";
constexpr char kMachine[] = "MACHINE0000000000000000000000001";

// A profile with a cache root and a real media folder on disk.
class FilePathFunctionsTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        // The base runs first because the lines below build their paths from the inherited m_home.
        DispatchFixture::SetUp();
        MediaFileCache_SetRoot((m_home.path() / "PCache").string());
        // This call takes no path and relies on the root set just above. If it fails, googletest
        // skips the test body.
        ASSERT_TRUE(MediaFileCache_CreateFolders());
        std::filesystem::create_directories(Folder());
    }
    void TearDown() override
    {
        DispatchFixture::TearDown();
        MediaFileCache_SetRoot("");
    }

    // The trailing slash lets a test append a bare file name. On its own the result is a path with
    // an empty name, which PathsWithoutAFileNameGetNothing uses.
    std::string Folder() const { return (m_home.path() / "media").string() + "/"; }

    // PathGUID, ContentTypeFlag and DecodeState stay unset here, so a test that depends on one of
    // them must set it itself.
    static void Fill(CT_FileInfo& record, const std::string& guid, const std::string& name)
    {
        record.FileGUID.SetValue(guid);
        record.OwnerClientGUID.SetValue(kClient);
        record.OwnerMachineGUID.SetValue(kMachine);
        record.Name.SetValue(name);
        record.Date.SetValue("20200101 00:00:00");
    }
    static int AllRows(const CDBTable& table) { return DB_CountAllRows(&table); }
    // LocalPaths and LocalFiles rows.
    static std::vector<int> PathRows()
    {
        const CT_LocalPaths paths;
        const CT_LocalFiles files;
        // Tests index this result: [0] counts folders, [1] counts files.
        return {AllRows(paths), AllRows(files)};
    }
};

TEST_F(FilePathFunctionsTest, FolderGuidIgnoresTheTrailingSlashUnlessAsIs)
{
    std::string bare;
    std::string slashed;
    ASSERT_TRUE(DB_GetFolderPathGuid("/photos/2020", bare));
    ASSERT_TRUE(DB_GetFolderPathGuid("/photos/2020/", slashed));
    EXPECT_FALSE(bare.empty());
    EXPECT_EQ(bare, slashed);
    std::string viaStd;
    ASSERT_TRUE(DB_GetFolderPathGuidStd("/photos/2020", viaStd));
    EXPECT_EQ(viaStd, bare);
    std::string pathName;
    ASSERT_TRUE(DB_GetPathnameFromGuid(bare, pathName));
    // The path comes back with its slash although it was asked for without one; both spellings
    // share this stored form.
    EXPECT_EQ(pathName, "/photos/2020/");

    std::string asIs;
    // Taken as it stands, the string differs from the stored "/photos/2020/", so it gets a GUID
    // and a row of its own.
    ASSERT_TRUE(DB_GetFolderPathGuidAsIs("/photos/2020", asIs));
    EXPECT_FALSE(asIs.empty());
    EXPECT_NE(asIs, bare);
    // Four lookups made two rows: one shared by bare, slashed and viaStd, one for the as-is
    // spelling.
    EXPECT_EQ(PathRows()[0], 2);

    // Case matters on Linux: two folders.
    std::string upper;
    ASSERT_TRUE(DB_GetFolderPathGuid("/Photos/2020", upper));
    EXPECT_NE(upper, bare);

    // An empty folder is the root for one form and nothing for the other.
    std::string root;
    std::string none = "stale";
    ASSERT_TRUE(DB_GetFolderPathGuid("", root));
    ASSERT_TRUE(DB_GetPathnameFromGuid(root, pathName));
    EXPECT_EQ(pathName, "/");
    // The call succeeds and clears the old text, so a caller has to test the string as well as the
    // return value.
    ASSERT_TRUE(DB_GetFolderPathGuidStd("", none));
    EXPECT_TRUE(none.empty());
}

// Names that quoting or encoding would break come back byte for byte, the
// second call finds the same GUIDs and makes no rows, and case tells names apart.
TEST_F(FilePathFunctionsTest, FilePathsRoundTripAndAreMadeOnce)
{
    // The order matters: the last check compares entries 0 and 4. The final name would end a
    // quoted SQL literal early if it were pasted into a statement.
    const std::vector<std::string> names = {"plain.jpg", "with space.jpg", "it's \"quoted\".jpg",
                                            "Ünïcødé 写真.jpg", "Plain.jpg", "x'; DROP TABLE LocalFiles; --.jpg"};
    std::vector<std::string> fileGuids;
    std::string firstPathGuid;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = Folder() + name;
        std::string pathGuid = "stale";
        std::string fileGuid = "stale";
        ASSERT_TRUE(DB_GetFileGuidForPathStd(path, pathGuid, fileGuid));
        EXPECT_EQ(fileGuid.size(), 32U);
        // All names lie in one folder, so the first path GUID is the one that every later name
        // must get too.
        if (firstPathGuid.empty())
            firstPathGuid = pathGuid;
        EXPECT_EQ(pathGuid, firstPathGuid);
        // Counted after the first call and before the second, so a row made by the repeated lookup
        // would show.
        const std::vector<int> rows = PathRows();

        std::string againPath;
        std::string againFile;
        ASSERT_TRUE(DB_GetFileGuidForPathStd(path, againPath, againFile));
        EXPECT_EQ(againPath, pathGuid);
        EXPECT_EQ(againFile, fileGuid);
        EXPECT_EQ(PathRows(), rows);

        std::string back;
        ASSERT_TRUE(DB_GetFilenameFromGuid(fileGuid, back));
        EXPECT_EQ(back, path);
        std::string pathOrName;
        ASSERT_TRUE(DB_GetFilePathOrNameStd(fileGuid, pathOrName));
        EXPECT_EQ(pathOrName, path);
        fileGuids.push_back(fileGuid);
    }
    // One folder row serves all six names, and each name has one LocalFiles row.
    EXPECT_EQ(PathRows(), (std::vector<int>{1, static_cast<int>(names.size())}));
    EXPECT_NE(fileGuids[0], fileGuids[4]); // "plain.jpg" and "Plain.jpg"
}

TEST_F(FilePathFunctionsTest, PathsWithoutAFileNameGetNothing)
{
    // The four cases are no text at all, a lone slash, a folder without a name, and a name without
    // a folder.
    for (const std::string& path : {std::string(), std::string("/"), Folder(), std::string("bare.jpg")}) {
        SCOPED_TRACE(path);
        std::string pathGuid = "stale";
        std::string fileGuid = "stale";
        EXPECT_FALSE(DB_GetFileGuidForPathStd(path, pathGuid, fileGuid));
        EXPECT_TRUE(fileGuid.empty());
    }
    // Only the LocalFiles count is checked; whether a refused path leaves a folder row behind is
    // not settled here.
    EXPECT_EQ(PathRows()[1], 0);
    std::string pathGuid;
    EXPECT_FALSE(DB_GetPathGuidForFile("bare.jpg", pathGuid));
    EXPECT_FALSE(DB_GetPathGuidForFile("/", pathGuid));
}

TEST_F(FilePathFunctionsTest, RemoteFilesAnswerWithTheirName)
{
    CT_FileInfo remote;
    Fill(remote, kFileGuid, "holiday.jpg");
    // The record has no PathGUID and is added with the flag off, so its Name is all there is to
    // answer with.
    ASSERT_TRUE(DB_AddFileNow(&remote, false));
    std::string text;
    ASSERT_TRUE(DB_GetFilePathOrNameStd(kFileGuid, text));
    EXPECT_EQ(text, "holiday.jpg");
    text = "stale";
    EXPECT_FALSE(DB_GetFilePathOrNameStd("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", text));
}

TEST_F(FilePathFunctionsTest, AddUpdateVerifyAndListUndecoded)
{
    EXPECT_FALSE(DB_AddFile(nullptr, true));
    EXPECT_FALSE(DB_AddFileNow(nullptr, true));
    EXPECT_FALSE(DB_UpdateFile(nullptr));
    EXPECT_FALSE(DB_VerifyOneFile(nullptr, nullptr, nullptr));
    std::string pathGuid;
    // The folder needs its GUID first: audio refers to it, and the full path read back below is
    // that folder plus the record's Name.
    ASSERT_TRUE(DB_GetFolderPathGuid(Folder(), pathGuid));

    // Queued: the records live until the barrier.
    CT_FileInfo audio;
    Fill(audio, kFileGuid, "song.mp3");
    audio.PathGUID.SetValue(pathGuid);
    audio.ContentTypeFlag.SetValue("0002");
    audio.DecodeState.SetValue(1);
    CT_FileInfo done;
    Fill(done, "11111111111111111111111111111111", "done.mp3");
    // Same type as audio but DecodeState is left unset, so the first listing must leave this
    // record out.
    done.ContentTypeFlag.SetValue("0002");
    ASSERT_TRUE(DB_AddFile(&audio, true));
    ASSERT_TRUE(DB_AddFile(&done, false));
    ASSERT_TRUE(WaitForDatabaseIdle());
    std::string path;
    ASSERT_TRUE(DB_GetFilenameFromGuid(kFileGuid, path));
    EXPECT_EQ(path, Folder() + "song.mp3");

    std::vector<std::string> undecoded;
    ASSERT_TRUE(DB_GetUndecodedFileGuids(kClient, kMachine, "0002", &undecoded));
    EXPECT_EQ(undecoded, std::vector<std::string>{kFileGuid});
    // The record may be changed only now, because the queued add used it until the wait above
    // ended.
    done.DecodeState.SetValue(1);
    ASSERT_TRUE(DB_UpdateFile(&done));
    ASSERT_TRUE(WaitForDatabaseIdle());
    // The listing appends to the vector, so without this the first result would be counted again.
    undecoded.clear();
    ASSERT_TRUE(DB_GetUndecodedFileGuids(kClient, kMachine, "0002", &undecoded));
    EXPECT_EQ(undecoded.size(), 2U);
    undecoded.clear();
    // A type with no files is a success with an empty list, while a missing list is a failure.
    ASSERT_TRUE(DB_GetUndecodedFileGuids(kClient, kMachine, "0003", &undecoded));
    EXPECT_TRUE(undecoded.empty());
    EXPECT_FALSE(DB_GetUndecodedFileGuids(kClient, kMachine, "0002", nullptr));

    // The file is not on disk: the check says so.
    int changed = -1;
    int result = -1;
    // True means the check was carried out. Whether the file was found is told by result, and the
    // -1 start values prove that both outputs were written.
    ASSERT_TRUE(DB_VerifyOneFile(&audio, &changed, &result));
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(result, 0);
}

TEST_F(FilePathFunctionsTest, DeletingFileRecordsKeepsAlbumRows)
{
    std::string pathGuid;
    std::string fileGuid;
    // This makes the LocalPaths and LocalFiles rows, so the FileInfo record below is added without
    // registering a name.
    ASSERT_TRUE(DB_GetFileGuidForPathStd(Folder() + "clip.mp4", pathGuid, fileGuid));
    CT_FileInfo file;
    Fill(file, fileGuid, "clip.mp4");
    ASSERT_TRUE(DB_AddFileNow(&file, false));
    CT_VuvuRarevSignatures signature;
    signature.FileGUID.SetValue(fileGuid);
    ASSERT_EQ(DB_AddRecord(&signature), 1);
    CT_AlbumToFiles link;
    link.AlbumGUID.SetValue(kAlbumGuid);
    link.FileGUID.SetValue(fileGuid);
    ASSERT_EQ(DB_AddRecord(&link), 1);
    CT_AlbumFileTrans trans;
    trans.AlbumGUID.SetValue(kAlbumGuid);
    trans.FileGUID.SetValue(fileGuid);
    trans.TransGUID.SetValue("TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT");
    ASSERT_EQ(DB_AddRecord(&trans), 1);
    ASSERT_EQ(MediaFileCache_AddImage(fileGuid, "20200101 00:00:00", 3, "abc", 64, 48, 0, "", true), 1);

    // Counts what is left for fileGuid, in the order FileInfo, signature, LocalFiles, album link,
    // album transaction, cache entries. The records only choose table and column.
    const auto rows = [&] {
        const CT_FileInfo info;
        const CT_LocalFiles local;
        std::vector<MediaCacheEntry> entries;
        EXPECT_EQ(MediaFileCache_EnumFileEntries(fileGuid, &entries), 1);
        return std::vector<int>{DB_CountDBMatches(&info, &info.FileGUID, fileGuid),
                                DB_CountDBMatches(&signature, &signature.FileGUID, fileGuid),
                                DB_CountDBMatches(&local, &local.FileGUID, fileGuid),
                                DB_CountDBMatches(&link, &link.FileGUID, fileGuid),
                                DB_CountDBMatches(&trans, &trans.FileGUID, fileGuid),
                                static_cast<int>(entries.size())};
    };
    // An empty GUID deletes nothing: all six counts stay at 1.
    DB_DeleteFileRecords("");
    EXPECT_EQ(rows(), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    DB_DeleteFileRecords(fileGuid);
    // The file's own rows and its cache entry are gone, while both album rows remain.
    EXPECT_EQ(rows(), (std::vector<int>{0, 0, 0, 1, 1, 0}));
    // The folder row stays, since other files can share it.
    EXPECT_EQ(PathRows()[0], 1);

    std::string transGuid;
    ASSERT_TRUE(DB_GetTransGuid(fileGuid, kAlbumGuid, transGuid));
    EXPECT_EQ(transGuid, "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT");
    // No row matches this file, yet the call returns true and clears the GUID left from the lookup
    // above.
    ASSERT_TRUE(DB_GetTransGuid(kFileGuid, kAlbumGuid, transGuid));
    EXPECT_TRUE(transGuid.empty());
}

TEST_F(FilePathFunctionsTest, ClearingIgnoredFoldersEmptiesTheList)
{
    CT_IgnoredLocaLFolderList ignored;
    ignored.FolderGUID.SetValue(kFileGuid);
    ASSERT_EQ(DB_AddRecord(&ignored), 1);
    // An empty list is a full replacement, not a request to leave things alone, so the one row
    // added above goes.
    EXPECT_TRUE(DB_ReplaceIgnoredFolders({})) << "the list is replaced by an empty one";
    EXPECT_EQ(AllRows(ignored), 0);
}

} // namespace file_path_functions_test
