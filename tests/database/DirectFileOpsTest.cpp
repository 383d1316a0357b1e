#include "core/runtime/CurrentInstance.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/LiveDB.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaCacheEntry.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tulk::test;

namespace {

constexpr char kFileGuid[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kAlbumGuid[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr char kOldDate[] = "20200101 00:00:00";

// Stands in for the picture side: records what was dropped, and reads any
// file as a picture of a set size when told to.
class FakePictures : public IThumbnailImageCache {
public:
    bool AddStoredThumbnail(const std::string&, void*, int, std::vector<std::uint8_t>&) override { return false; }
    bool RemoveFile(const std::string& fileGuid) override
    {
        removed.push_back(fileGuid);
        return true;
    }
    bool ProbeImageFile(const std::string&, int& width, int& height) const override
    {
        if (!readsAsPicture)
            return false;
        width = 800;
        height = 600;
        return true;
    }

    std::vector<std::string> removed;
    bool readsAsPicture = false;
};

// A profile with a cache root, a folder on disk registered in LocalPaths,
// and a file record of one file in it (the file itself is written by the
// tests that want it).
class DirectFileOpsTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        MediaFileCache_SetRoot((m_home.path() / "PCache").string());
        ASSERT_TRUE(MediaFileCache_CreateFolders());
        std::filesystem::create_directories(Folder());
        ASSERT_TRUE(DB_GetPathGuid(Folder().string() + "/", m_pathGuid));
        ASSERT_FALSE(m_pathGuid.empty());
        m_file.FileGUID.SetValue(kFileGuid);
        m_file.PathGUID.SetValue(m_pathGuid);
        m_file.Name.SetValue("clip.mp4");
        m_file.Date.SetValue(kOldDate);
        m_file.Size.SetValue(1);
        m_file.ResX.SetValue(320);
        m_file.ResY.SetValue(240);
        ASSERT_EQ(DB_AddRecord(&m_file), 1);
    }
    void TearDown() override
    {
        DispatchFixture::TearDown();
        MediaFileCache_SetRoot("");
    }

    std::filesystem::path Folder() const { return m_home.path() / "media"; }
    std::filesystem::path FilePath() const { return Folder() / "clip.mp4"; }
    void WriteFile(const std::string& bytes) const { std::ofstream(FilePath(), std::ios::binary) << bytes; }
    std::string FileDate() const
    {
        struct stat attributes {};
        EXPECT_EQ(::stat(FilePath().c_str(), &attributes), 0);
        return FormatUtcTimestamp(static_cast<int64_t>(attributes.st_mtime));
    }

    // Every row that names the file, one of each kind the operations delete.
    void AddRowsOfFile() const
    {
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(kAlbumGuid);
        link.FileGUID.SetValue(kFileGuid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
        CT_VuvuRarevSignatures signature;
        signature.FileGUID.SetValue(kFileGuid);
        ASSERT_EQ(DB_AddRecord(&signature), 1);
        CT_LocalFiles local;
        local.FileGUID.SetValue(kFileGuid);
        local.PathGUID.SetValue(m_pathGuid);
        local.Filename.SetValue("clip.mp4");
        ASSERT_EQ(DB_AddRecord(&local), 1);
        CT_AlbumFileTrans trans;
        trans.AlbumGUID.SetValue(kAlbumGuid);
        trans.FileGUID.SetValue(kFileGuid);
        ASSERT_EQ(DB_AddRecord(&trans), 1);
    }
    // A stored thumbnail and a cached picture of the file; the path of the
    // cached picture's stored file.
    std::string AddDerivedCopies() const
    {
        CT_FileGUIDToThumbnail thumbnail;
        thumbnail.FileGUID.SetValue(kFileGuid);
        EXPECT_EQ(DB_AddRecordToDB(GetLiveThumbDB(), &thumbnail), 1);
        EXPECT_EQ(MediaFileCache_AddImage(kFileGuid, kOldDate, 3, "abc", 64, 48, 0, "", true), 1);
        std::vector<MediaCacheEntry> entries;
        EXPECT_EQ(MediaFileCache_EnumFileEntries(kFileGuid, &entries), 1);
        EXPECT_EQ(entries.size(), 1U);
        return entries.empty() ? std::string() : entries.front().path;
    }

    static int Rows(const CDBTable& table, const CDBField& column)
    {
        return DB_CountDBMatches(&table, &column, kFileGuid);
    }
    static int ThumbnailRows()
    {
        int count = -1;
        FunctionCmd countThem([&] {
            const CT_FileGUIDToThumbnail thumbnail;
            count = GetLiveThumbDB()->Count(thumbnail, &thumbnail.FileGUID, kFileGuid);
            return 1;
        });
        EXPECT_TRUE(RunDbCommandNow(countThem));
        return count;
    }
    static int CacheEntries()
    {
        std::vector<MediaCacheEntry> entries;
        EXPECT_EQ(MediaFileCache_EnumFileEntries(kFileGuid, &entries), 1);
        return static_cast<int>(entries.size());
    }
    static std::unique_ptr<CT_FileInfo> StoredRecord()
    {
        auto stored = std::make_unique<CT_FileInfo>();
        FunctionCmd read([&] { return GetLiveDB()->SelectOne(*stored, &stored->FileGUID, kFileGuid) ? 1 : 0; });
        EXPECT_TRUE(RunDbCommandNow(read));
        return stored;
    }
    // The counts of the main-database rows that name the file: FileInfo,
    // AlbumToFiles, TwinspotSignatures, LocalFiles, AlbumFileTrans.
    static std::vector<int> MainRows()
    {
        const CT_FileInfo file;
        const CT_AlbumToFiles link;
        const CT_VuvuRarevSignatures signature;
        const CT_LocalFiles local;
        const CT_AlbumFileTrans trans;
        return {Rows(file, file.FileGUID), Rows(link, link.FileGUID), Rows(signature, signature.FileGUID),
                Rows(local, local.FileGUID), Rows(trans, trans.FileGUID)};
    }

    std::string m_pathGuid;
    CT_FileInfo m_file;
    FakePictures m_pictures;
    CurrentInstance<IThumbnailImageCache>::Scope m_picturesCurrent{m_pictures};
};

TEST_F(DirectFileOpsTest, FolderOfAPathGuidIsCachedOnlyWhenItHasARow)
{
    std::string folder = "untouched";
    const int cached = GetLiveDB()->GetGuidCache().GetCount();
    EXPECT_FALSE(DB_GetFolderForPathGuid("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", folder));
    EXPECT_EQ(folder, "untouched");
    EXPECT_EQ(GetLiveDB()->GetGuidCache().GetCount(), cached);

    GetLiveDB()->GetGuidCache().Clear();
    ASSERT_TRUE(DB_GetFolderForPathGuid(m_pathGuid, folder));
    EXPECT_EQ(folder, Folder().string() + "/");
    EXPECT_EQ(GetLiveDB()->GetGuidCache().GetCount(), 1);

    std::string path;
    ASSERT_TRUE(DB_GetFilePathOfRecord(&m_file, path));
    EXPECT_EQ(path, FilePath().string());
    EXPECT_FALSE(DB_GetFilePathOfRecord(nullptr, path));
}

TEST_F(DirectFileOpsTest, UnchangedFileIsLeftAlone)
{
    WriteFile("video");
    m_file.Date.SetValue(FileDate());
    m_file.Size.SetValue(5);
    const std::string stored = AddDerivedCopies();
    int rewritten = -1;
    EXPECT_TRUE(DB_RefreshFileIfChanged(&m_file, &rewritten));
    EXPECT_EQ(rewritten, 0);
    EXPECT_TRUE(m_pictures.removed.empty());
    EXPECT_EQ(ThumbnailRows(), 1);
    EXPECT_EQ(CacheEntries(), 1);
    EXPECT_TRUE(std::filesystem::exists(stored));
    EXPECT_EQ(StoredRecord()->Date.GetValue(), kOldDate);
}

TEST_F(DirectFileOpsTest, ChangedFileDropsItsCopiesAndIsRewritten)
{
    WriteFile("a longer video");
    const std::string stored = AddDerivedCopies();
    m_file.DecodeState.SetValue(2); // its streaming copy was made
    int rewritten = -1;
    ASSERT_TRUE(DB_RefreshFileIfChanged(&m_file, &rewritten));
    EXPECT_EQ(rewritten, 1);
    EXPECT_EQ(m_pictures.removed, std::vector<std::string>{kFileGuid});
    EXPECT_EQ(ThumbnailRows(), 0);
    EXPECT_EQ(CacheEntries(), 0);
    EXPECT_FALSE(std::filesystem::exists(stored));

    const auto row = StoredRecord();
    EXPECT_EQ(row->Date.GetValue(), FileDate());
    EXPECT_EQ(row->Size.GetValue(), 14);
    EXPECT_EQ(row->DecodeState.GetValue(), 1) << "waits for a copy of the file as it is now";
    // Not a picture: the resolution stays.
    EXPECT_EQ(row->ResX.GetValue(), 320);
    EXPECT_EQ(row->ResY.GetValue(), 240);
}

// A picture recorded while it was still being saved, and finished within
// the same second: the stored date cannot tell, its size does.
TEST_F(DirectFileOpsTest, FileRewrittenWithinTheSecondItWasRecordedInIsRewritten)
{
    // Both writes in one second, however slow the machine.
    const auto second = std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now());
    WriteFile("half a pic");
    std::filesystem::last_write_time(FilePath(), second + std::chrono::milliseconds(100));
    m_file.Date.SetValue(FileDate());
    m_file.Size.SetValue(10);
    WriteFile("half a picture, now whole");
    std::filesystem::last_write_time(FilePath(), second + std::chrono::milliseconds(600));
    ASSERT_EQ(FileDate(), m_file.Date.GetValue());
    const std::string stored = AddDerivedCopies();
    m_file.DecodeState.SetValue(4); // the half-saved picture could not be decoded
    int rewritten = -1;
    ASSERT_TRUE(DB_RefreshFileIfChanged(&m_file, &rewritten));
    EXPECT_EQ(rewritten, 1);
    EXPECT_EQ(m_pictures.removed, std::vector<std::string>{kFileGuid});
    EXPECT_EQ(ThumbnailRows(), 0);
    EXPECT_FALSE(std::filesystem::exists(stored));
    EXPECT_EQ(StoredRecord()->Size.GetValue(), 25);
    EXPECT_EQ(StoredRecord()->DecodeState.GetValue(), 1) << "tried again as it is now";
}

TEST_F(DirectFileOpsTest, ChangedPictureTakesItsProbedSize)
{
    WriteFile("picture");
    m_pictures.readsAsPicture = true;
    int rewritten = 0;
    ASSERT_TRUE(DB_RefreshFileIfChanged(&m_file, &rewritten));
    EXPECT_EQ(rewritten, 1);
    const auto row = StoredRecord();
    EXPECT_EQ(row->ResX.GetValue(), 800);
    EXPECT_EQ(row->ResY.GetValue(), 600);
}

TEST_F(DirectFileOpsTest, RefreshAnswersFalseForAFileItCannotFind)
{
    int rewritten = -1;
    EXPECT_FALSE(DB_RefreshFileIfChanged(&m_file, &rewritten)); // no file on disk
    EXPECT_EQ(rewritten, 0);
    WriteFile("video");
    m_file.PathGUID.SetValue("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"); // no LocalPaths row
    EXPECT_FALSE(DB_RefreshFileIfChanged(&m_file, nullptr));
    EXPECT_EQ(StoredRecord()->Date.GetValue(), kOldDate);
}

TEST_F(DirectFileOpsTest, DeletingFileRecordsKeepsAlbumLinks)
{
    AddRowsOfFile();
    (void)AddDerivedCopies();
    DB_DeleteFileRecordsNow(*GetLiveDB(), "");
    EXPECT_EQ(MainRows(), (std::vector<int>{1, 1, 1, 1, 1}));
    DB_DeleteFileRecordsNow(*GetLiveDB(), kFileGuid);
    EXPECT_EQ(MainRows(), (std::vector<int>{0, 1, 0, 0, 0}));
    EXPECT_EQ(CacheEntries(), 0);
    DB_DeleteAlbumLinksOfFileNow(*GetLiveDB(), kFileGuid);
    EXPECT_EQ(MainRows(), (std::vector<int>{0, 0, 0, 0, 0}));

    EXPECT_EQ(ThumbnailRows(), 1);
    EXPECT_TRUE(DB_DeleteDBThumb(kFileGuid));
    EXPECT_EQ(ThumbnailRows(), 0);
    EXPECT_FALSE(DB_DeleteDBThumb(""));
}

// A record is purged only when its folder is there and its file is not: a
// path that cannot be built or a missing folder (a disk not mounted) proves
// nothing about the file.
TEST_F(DirectFileOpsTest, PurgeOnlyWhenTheFolderIsThereAndTheFileIsNot)
{
    struct Case {
        const char* what;
        bool writeFile;
        bool removeFolder;
        bool unknownPath;
        bool purged;
    };
    const Case cases[] = {
        {"file still there", true, false, false, false},
        {"folder missing", false, true, false, false},
        {"no LocalPaths row", false, false, true, false},
        {"file gone from its folder", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddRowsOfFile();
        (void)AddDerivedCopies();
        std::filesystem::create_directories(Folder());
        std::filesystem::remove(FilePath());
        if (c.writeFile)
            WriteFile("video");
        if (c.removeFolder)
            std::filesystem::remove_all(Folder());
        CT_FileInfo record;
        record.FileGUID.SetValue(kFileGuid);
        record.PathGUID.SetValue(c.unknownPath ? "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF" : m_pathGuid);
        record.Name.SetValue("clip.mp4");

        EXPECT_EQ(DB_PurgeFileNow(&record), c.purged);
        const int left = c.purged ? 0 : 1;
        EXPECT_EQ(MainRows(), (std::vector<int>{left, left, left, left, left}));
        EXPECT_EQ(CacheEntries(), left);

        // Back to one row of each kind for the next case.
        DB_DeleteFileRecordsNow(*GetLiveDB(), kFileGuid);
        DB_DeleteAlbumLinksOfFileNow(*GetLiveDB(), kFileGuid);
        ASSERT_EQ(DB_AddRecord(&m_file), 1);
    }
    EXPECT_FALSE(DB_PurgeFileNow(nullptr));
}

// A nested level opened on another thread must not swallow the commit of
// what the dispatcher ran meanwhile: a barrier that returns means that the
// commands before it are in the file.
TEST_F(DirectFileOpsTest, BarrierCommitsBesideANestedLevelOnAnotherThread)
{
    std::promise<void> opened;
    std::promise<void> finish;
    std::thread direct([&] {
        const MainNestedTransaction level(*GetLiveDB());
        DB_DeleteAlbumLinksOfFileNow(*GetLiveDB(), kFileGuid);
        opened.set_value();
        finish.get_future().wait();
    });
    opened.get_future().wait();

    CT_AlbumToFiles link;
    link.AlbumGUID.SetValue(kAlbumGuid);
    link.FileGUID.SetValue(kFileGuid);
    ASSERT_TRUE(DB_PostCommand(std::make_unique<FunctionCmd>([&] { return GetLiveDB()->Insert(link) ? 1 : 0; })));
    auto barrier = std::async(std::launch::async, [&] {
        const bool waited = WaitForDatabaseIdle();
        return waited ? CommittedRows("AlbumToFiles") : -1;
    });
    // Give a barrier that would not wait for the other thread's level the
    // time to come back early; the one that waits comes back after finish.
    (void)barrier.wait_for(std::chrono::milliseconds(300));
    finish.set_value();
    direct.join();
    EXPECT_EQ(barrier.get(), 1);
}

} // namespace
