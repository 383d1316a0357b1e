/*
 * Exercises the SQLite files of a profile and the helpers around them. The session tests start
 * with freshly opened databases and look at the schema, reopening, transaction depth, the folder
 * cache and use from several threads, often by counting the statements that reach SQLite. The
 * remaining tests need no open files: they cover file paths, the table list, the life of the GUID
 * cache, and how a file's type follows from its extension with and without plug-ins.
 */
#include "core/runtime/CurrentInstance.h"
#include "database/tables/ContentType.h"
#include "database/tables/GuidCache.h"
#include "database/tables/LiveDB.h"
#include "database/tables/PluginFileTypes.h"
#include "database/tables/ProfileDatabases.h"
#include "platform/NameFold.h"
#include "tests/database/DBTestUtil.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileBytes.h"
#include "tests/support/StatementTrace.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty list and no error, so callers must check for
// emptiness before they compare.
std::vector<std::string> ReadLines(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

const char* const FileNames[] = {"QORV_20.DB", "QORV_20_THM.DB", "QORV_20_CHE.DB"};

// Opens a profile's three databases in a fresh folder for one test and
// closes them at its end, as a user session does.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(OpenDatabases(Folder())); }
    // Also runs after tests that closed the databases themselves, so closing twice has to be
    // harmless.
    void TearDown() override { CloseDatabases(); }
    std::string Folder() const { return m_home.path().string(); }

    tulk::test::TempHome m_home{false};
    // Declared after m_home and so destroyed before it.
    CProfileDatabases m_databases;
};

} // namespace

TEST_F(SessionTest, FreshFilesHoldExactlyTheSchema)
{
    // Closing first ends the thumbnail file's long transaction, so the schemas are read from
    // finished files.
    CloseDatabases();
    for (const char* name : FileNames) {
        // The expected schema is named after the database file, for example QORV_20.DB.schema.
        const auto expected = ReadLines(fs::path(tulk::test::BuildPath("DATABASE_FIXTURES")) / (std::string(name) + ".schema"));
        ASSERT_FALSE(expected.empty()) << name;
        EXPECT_EQ(tulk::test::ReadSchema((m_home.path() / name).string()), expected) << name;
    }
}

TEST_F(SessionTest, OpeningAnExistingProfileAgainChangesNothing)
{
    // One row goes into each of the three files, so every one has content that reopening could
    // damage. The album name holds a quote, a character outside ASCII and a percent sign.
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue("0123456789ABCDEF0123456789ABCDEF");
    album.AlbumName.SetValue("Sommer '26 — 100%");
    ASSERT_TRUE(GetLiveDB()->Insert(album));
    CT_FileGUIDToThumbnail thumb;
    thumb.FileGUID.SetValue("F");
    ASSERT_TRUE(GetLiveThumbDB()->Insert(thumb));
    // The length 4 covers just the letters; the terminating zero of the literal is not stored.
    ASSERT_TRUE(GetLiveThumbDB()->SetBlob("jpeg", 4, thumb, &thumb.Thumbnail, &thumb.FileGUID, "F"));
    CT_DBFileCache entry;
    entry.FileGUID.SetValue("C");
    ASSERT_TRUE(GetLiveCacheDB()->Insert(entry));
    CloseDatabases();

    // Holds the files' bytes in the order of FileNames; the loop below pairs old and new contents
    // by index.
    std::vector<std::string> before;
    for (const char* name : FileNames)
        before.push_back(tulk::test::ReadFileBytes(m_home.path() / name));

    // Opens and closes with no write in between, so any difference comes from opening or closing
    // itself.
    ASSERT_TRUE(OpenDatabases(Folder()));
    CloseDatabases();
    for (size_t i = 0; i < std::size(FileNames); ++i) {
        const std::string after = tulk::test::ReadFileBytes(m_home.path() / FileNames[i]);
        // Equal sizes are required before the byte loop, which uses one index for both strings.
        ASSERT_EQ(after.size(), before[i].size()) << FileNames[i];
        // Only SQLite's own change counter in the file header may move
        // (bytes 24-27 and its copy at 92-95): the stored cache size is
        // written again on every open.
        for (size_t at = 0; at < after.size(); ++at) {
            const bool counter = (at >= 24 && at < 28) || (at >= 92 && at < 96);
            // ADD_FAILURE does not stop the test, so every differing byte gets reported and not
            // just the first.
            if (!counter && after[at] != before[i][at])
                ADD_FAILURE() << FileNames[i] << " byte " << at;
        }
    }

    ASSERT_TRUE(OpenDatabases(Folder()));
    CT_AlbumInfo read;
    ASSERT_TRUE(GetLiveDB()->SelectOne(read, &read.AlbumGUID, "0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(read.AlbumName.GetValue(), "Sommer '26 — 100%");
    void* data = nullptr;
    int length = 0;
    // The record only names the table and the columns here. The bytes come back in a buffer that
    // the caller releases with free, and they have no terminating zero, so the text must be built
    // with the length.
    ASSERT_TRUE(GetLiveThumbDB()->GetBlob(thumb, &thumb.Thumbnail, &thumb.FileGUID, "F", &data, &length));
    EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(length)), "jpeg");
    std::free(data);
    EXPECT_EQ(GetLiveCacheDB()->CountAll(entry), 1);
}

TEST_F(SessionTest, ReindexAndVacuumNeedNoOpenTransaction)
{
    // The main database keeps no transaction open between commands, so both calls work straight
    // after opening.
    EXPECT_TRUE(GetLiveDB()->Reindex());
    EXPECT_TRUE(GetLiveDB()->Vacuum());
    // The thumbnail file holds its long transaction, inside which SQLite
    // cannot vacuum: the maintenance commits it first.
    EXPECT_FALSE(GetLiveThumbDB()->Vacuum());
    // CommitAll leaves no transaction behind, unlike the commit at every hundredth write, which
    // begins a new one at once.
    ASSERT_TRUE(GetLiveThumbDB()->CommitAll());
    EXPECT_TRUE(GetLiveThumbDB()->Vacuum());
}

TEST(OpenDatabases, MainFileThatCannotOpenLeavesTheOthersAlone)
{
    const tulk::test::TempHome home(false);
    const CProfileDatabases databases;
    // SQLite can create a missing file but not missing folders, so the main file fails to open.
    // The other two must then stay closed, and no folder may appear as a side effect.
    const fs::path missing = home.path() / "no" / "such" / "folder";
    EXPECT_FALSE(OpenDatabases(missing.string()));
    EXPECT_FALSE(GetLiveDB()->IsOpen());
    EXPECT_FALSE(GetLiveThumbDB()->IsOpen());
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(SessionTest, ThumbnailDatabaseHoldsATransactionAndCommitsEveryHundredWrites)
{
    CLiveThumbDB& thumbs = *GetLiveThumbDB();
    SQLiteWrapper& connection = thumbs.GetConnection();
    // Level 1 is the long transaction that opening the thumbnail database begins. The other two
    // databases start at level 0.
    EXPECT_EQ(connection.GetDepth(), 1);
    EXPECT_EQ(GetLiveDB()->GetConnection().GetDepth(), 0);
    EXPECT_EQ(GetLiveCacheDB()->GetConnection().GetDepth(), 0);

    tulk::test::StatementTrace trace(connection.Handle());
    // With a transaction already open, begin and commit only move the depth from 1 to 2 and back;
    // no statement reaches SQLite.
    EXPECT_TRUE(thumbs.BeginTransaction());
    EXPECT_EQ(connection.GetDepth(), 2);
    EXPECT_TRUE(thumbs.CommitTransaction());
    EXPECT_EQ(connection.GetDepth(), 1);
    EXPECT_EQ(trace.Count("begin") + trace.Count("commit"), 0);

    // The counter lives as long as the program: go to just before a multiple.
    while (thumbs.GetWriteCount() % 100 != 98)
        thumbs.CountWrite();
    trace.Clear();
    CT_FileGUIDToThumbnail row;
    for (int i = 0; i < 3; ++i) {
        row.FileGUID.SetValue("F" + std::to_string(i));
        ASSERT_TRUE(thumbs.Insert(row));
        // Insert does not count itself; the caller reports each write. If both counted, the first
        // pass would already reach 100 and commit.
        ASSERT_TRUE(thumbs.CountWrite());
        // The 99th and 101st write nothing, the 100th one commit and one begin.
        EXPECT_EQ(trace.Count("commit"), i == 0 ? 0 : 1) << i;
        EXPECT_EQ(trace.Count("begin"), i == 0 ? 0 : 1) << i;
    }
    // Still 1, because the commit at the hundredth write was followed by a new begin.
    EXPECT_EQ(connection.GetDepth(), 1);

    // Session end: CommitAll writes the open transaction, Close nothing more.
    trace.Clear();
    EXPECT_TRUE(thumbs.CommitAll());
    EXPECT_EQ(trace.Count("commit"), 1);
    EXPECT_EQ(connection.GetDepth(), 0);
    thumbs.Close();
    // The trace was set up on the handle that Close has just ended, so it has to be told before it
    // is used or destroyed.
    trace.ConnectionClosed();
    EXPECT_EQ(trace.Count("commit"), 1);
}

TEST_F(SessionTest, CloseWithoutCommitAllKeepsTheThumbnails)
{
    CT_FileGUIDToThumbnail row;
    row.FileGUID.SetValue("kept");
    ASSERT_TRUE(GetLiveThumbDB()->Insert(row));
    // Close now meets depth 2, the long transaction plus this level, and must still write the
    // inserted row.
    GetLiveThumbDB()->BeginTransaction(); // a command left a level open
    GetLiveThumbDB()->Close();
    ASSERT_TRUE(GetLiveThumbDB()->OpenForUse());
    EXPECT_EQ(GetLiveThumbDB()->Count(row, &row.FileGUID, "kept"), 1);
}

TEST_F(SessionTest, FolderOfAPathGuidIsCachedAfterOneQuery)
{
    CLiveDB& db = *GetLiveDB();
    CT_LocalPaths path;
    path.PathGUID.SetValue("P1");
    path.PathName.SetValue("/home/user/Pictures/Urlaub 2026/");
    ASSERT_TRUE(db.Insert(path));

    tulk::test::StatementTrace trace(db.GetConnection().Handle());
    std::string folder;
    ASSERT_TRUE(db.GetFolderFromPathGuid("P1", folder));
    EXPECT_EQ(folder, "/home/user/Pictures/Urlaub 2026/");
    // Cleared so that the first answer cannot pass for the second.
    folder.clear();
    ASSERT_TRUE(db.GetFolderFromPathGuid("P1", folder));
    EXPECT_EQ(folder, "/home/user/Pictures/Urlaub 2026/");
    // Two look-ups but one query: the second answer came from the cache.
    EXPECT_EQ(trace.CountPrefix("SELECT * FROM LocalPaths"), 1);

    // The quotes belong to the value. If they became part of the statement, the condition would
    // match the row of P1.
    EXPECT_FALSE(db.GetFolderFromPathGuid("unknown' OR '1'='1", folder));
    // P2 has no row in LocalPaths, so the look-up that follows can only be answered from the
    // cache.
    EXPECT_TRUE(db.CachePathName("P2", "/direct/"));
    EXPECT_TRUE(db.GetFolderFromPathGuid("P2", folder));
    EXPECT_EQ(folder, "/direct/");
}

TEST_F(SessionTest, ConnectionAndCacheServeSeveralThreads)
{
    CLiveDB& db = *GetLiveDB();
    // Opening may have left entries in the cache, so the test checks the growth and not the total.
    const int cachedBefore = db.GetGuidCache().GetCount();
    constexpr int Threads = 4;
    constexpr int Rows = 50;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        // The thread number is copied, because the loop variable changes while the threads run;
        // the database is shared by reference.
        workers.emplace_back([&db, t] {
            for (int i = 0; i < Rows; ++i) {
                const std::string key = std::to_string(t) + "-" + std::to_string(i);
                // All threads share one connection and one depth. Their levels can overlap, so a
                // commit here may only lower the depth and leave the writing to another thread's
                // commit.
                db.BeginTransaction();
                CT_LocalPaths path;
                path.PathGUID.SetValue(key);
                path.PathName.SetValue("/folder/" + key + "/");
                db.Insert(path);
                db.CommitTransaction();
                std::string folder;
                db.GetFolderFromPathGuid(key, folder);
                // Each row adds two cache entries: the look-up above stores the key itself, and
                // this line stores a second key with the same folder.
                db.GetGuidCache().Set("other" + key, folder);
            }
        });
    }
    // The counts below are meaningful only after every worker has finished.
    for (auto& worker : workers)
        worker.join();

    EXPECT_EQ(db.GetConnection().GetDepth(), 0);
    CT_LocalPaths record;
    EXPECT_EQ(db.CountAll(record), Threads * Rows);
    // Four threads with 50 rows each make 200 rows and 400 new cache entries.
    EXPECT_EQ(db.GetGuidCache().GetCount(), cachedBefore + 2 * Threads * Rows);
    std::string folder;
    // The last row of the last thread, t = 3 and i = 49.
    ASSERT_TRUE(db.GetGuidCache().Lookup("other3-49", folder));
    EXPECT_EQ(folder, "/folder/3-49/");
}

TEST(LiveDB, FilePathAndTables)
{
    // A separator is added only where none stands at the end, and an empty text becomes the root.
    EXPECT_EQ(AppendBackslash(""), "/");
    EXPECT_EQ(AppendBackslash("/data"), "/data/");
    EXPECT_EQ(AppendBackslash("/data/"), "/data/");

    // Never opened: the path is put together from the folder and the file name alone, so both
    // spellings of the folder give the same result.
    CLiveCacheDB cache;
    cache.SetFolder("/data");
    EXPECT_EQ(cache.GetFilePath(), "/data/QORV_20_CHE.DB");
    cache.SetFolder("/data/");
    EXPECT_EQ(cache.GetFilePath(), "/data/QORV_20_CHE.DB");

    CLiveDB db;
    // A new object already lists its own tables, at indexes 0 to 24.
    EXPECT_EQ(db.GetTableCount(), 25);
    EXPECT_EQ(db.GetTable(0)->GetTableName(), "AlbumToFiles");
    EXPECT_EQ(db.GetTable(24)->GetTableName(), "Viewed");
    EXPECT_FALSE(db.AddTable(nullptr));
    // Fills every remaining place. The vector gets its full size up front because the addresses of
    // its elements are passed to AddTable, and growing it would move them.
    std::vector<CT_Editor> extra(CLiveDB_Base::MaxTables - 25);
    for (CT_Editor& table : extra)
        ASSERT_TRUE(db.AddTable(&table));
    CT_Editor oneTooMany;
    EXPECT_FALSE(db.AddTable(&oneTooMany));
    // Drops the added tables and leaves the 25 of its own.
    EXPECT_TRUE(db.Reset());
    EXPECT_EQ(db.GetTableCount(), 25);
}

TEST(GuidCache, ExistsOnlyBetweenInitAndFree)
{
    CGuidCache cache;
    std::string value;
    // Before Init nothing is stored: Set and Lookup answer false and the count is 0.
    EXPECT_FALSE(cache.Set("k", "v"));
    EXPECT_FALSE(cache.Lookup("k", value));
    EXPECT_EQ(cache.GetCount(), 0);
    ASSERT_TRUE(cache.Init());
    EXPECT_TRUE(cache.Set("k", "v"));
    // Setting an existing key replaces its value, so k and j make two entries and k reads back as
    // w.
    EXPECT_TRUE(cache.Set("k", "w"));
    EXPECT_TRUE(cache.Set("j", "x"));
    EXPECT_EQ(cache.GetCount(), 2);
    ASSERT_TRUE(cache.Lookup("k", value));
    EXPECT_EQ(value, "w");
    cache.Remove("k");
    EXPECT_FALSE(cache.Lookup("k", value));
    // Clear empties the cache but keeps it usable, as the next Set shows; after Free, Set fails
    // until another Init.
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_TRUE(cache.Set("k", "v"));
    cache.Free();
    EXPECT_FALSE(cache.Lookup("k", value));
    EXPECT_FALSE(cache.Set("k", "v"));
}

// Plug-ins that take camera RAW files (native) and music, movies and a
// kind of their own (media).
class FakePluginTypes : public IPluginFileTypes {
public:
    bool IsNativePluginExtension(std::string_view extension) const override
    {
        // Compared without a dot, so the callers must cut it off first, and after folding, so
        // letter case does not matter.
        return platform::FoldName(extension) == "DNG";
    }
    bool IsComPluginExtension(std::string_view extension) const override
    {
        const std::string folded = platform::FoldName(extension);
        // XYZ is claimed here, but MediaTypeCode answers "0000" for it. This covers a plug-in that
        // lists a kind without giving it a type.
        return folded == "MP3" || folded == "MOV" || folded == "XYZ";
    }
    std::string MediaTypeCode(const std::string& path) override
    {
        // Noted before the answer, so that the test can check which files were asked about and in
        // which order.
        asked.push_back(path);
        const std::string folded = platform::FoldName(path);
        return folded.ends_with(".MP3") ? "0002" : folded.ends_with(".MOV") ? "0003" : "0000";
    }
    bool ReadMediaFacts(const std::string&, PluginMediaFacts&) override { return false; }
    void BeginFileBatch() override {}
    void EndFileBatch() override {}

    std::vector<std::string> asked;
};

TEST(ContentType, FromTheExtensionAndThePlugIns)
{
    // The table runs twice, first without plug-ins and then with them. The README rows show that a
    // dot in a folder name starts no extension, and the trailing dot gives an empty one.
    const struct {
        const char* path;
        const char* alone;   // without plug-ins
        const char* plugins; // with them
    } cases[] = {
        {"", "0000", "0000"},
        {"/photos/README", "0000", "0000"},
        {"/photos.old/README", "0000", "0000"},
        {"/photos/trailing.", "0000", "0000"},
        {"/photos/IMG_0001.JPG", "0001", "0001"},
        {"/photos/scan.tiff", "0001", "0001"},
        {"/photos/render.Sgi", "0001", "0001"},
        {"/shared/album.zrp", "0001", "0001"},
        {"/photos/anim.gif", "0000", "0000"}, // no decoder of its own, and no plug-in claims it
        {"/photos/IMG_0002.dng", "0000", "0001"},
        {"/music/song.mp3", "0000", "0002"},
        {"/video/clip.MOV", "0000", "0003"},
        {"/other/thing.xyz", "0000", "0000"},
        {"/docs/letter.txt", "0000", "0000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetContentTypeFlag(c.path), c.alone) << c.path;
    FakePluginTypes plugins;
    // Makes the fake plug-ins current until the end of the test, so the run without them has to
    // come first.
    const CurrentInstance<IPluginFileTypes>::Scope current(plugins);
    for (const auto& c : cases)
        EXPECT_EQ(GetContentTypeFlag(c.path), c.plugins) << c.path;
    // Only the files a media plug-in lists are asked of it.
    EXPECT_EQ(plugins.asked, (std::vector<std::string>{"/music/song.mp3", "/video/clip.MOV", "/other/thing.xyz"}));
    // These functions expect the extension with its dot; the same text without it is refused.
    EXPECT_TRUE(IsBuiltInImageExtension(".jpeg"));
    EXPECT_FALSE(IsBuiltInImageExtension("jpeg"));
    EXPECT_TRUE(IsNativePluginExtension(".Dng"));
    EXPECT_FALSE(IsNativePluginExtension("dng"));
    EXPECT_FALSE(IsNativePluginExtension(".mp3"));
    EXPECT_TRUE(IsComPluginExtension(".MP3"));
    EXPECT_FALSE(IsComPluginExtension(".dng"));
}

TEST(ContentTypeTest, PictureTypeCodesOfPathsAndTheirTexts)
{
    // The row /photos/jpg has no dot and /photos.jpg/e has its dot in the folder, so neither
    // counts as a picture.
    const struct {
        const char* path;
        bool supported;
        int code;
        bool withPlugins; // supported when the plug-ins are loaded; their files have code 0
    } cases[] = {
        {"/photos/a.jpeg", true, 5, true}, {"/photos/a.JPEG", true, 5, true}, {"/shared/b.zrp", true, 1000, true},
        {"/photos/c.Png", true, 6, true},  {"/photos/d.gif", false, 0, false}, {"/photos/jpg", false, 0, false},
        {"/photos.jpg/e", false, 0, false}, {"/raw/f.DNG", false, 0, true},    {"/music/g.mp3", false, 0, true},
    };
    for (const auto& c : cases) {
        // Starts at -1, so a 0 afterwards proves that the function wrote the code even for a file
        // it does not support.
        int code = -1;
        EXPECT_EQ(IsSupportedImageFile(c.path, code), c.supported) << c.path;
        EXPECT_EQ(code, c.code) << c.path;
        EXPECT_EQ(IsImageFile(c.path), c.supported) << c.path;
    }
    FakePluginTypes plugins;
    const CurrentInstance<IPluginFileTypes>::Scope current(plugins);
    for (const auto& c : cases) {
        int code = -1;
        EXPECT_EQ(IsSupportedImageFile(c.path, code), c.withPlugins) << c.path;
        EXPECT_EQ(code, c.code) << c.path;
        // Only the .zrp row has code 1000, so a package is told apart by its code and not by being
        // supported.
        EXPECT_EQ(IsPackageFile(c.path), c.code == 1000) << c.path;
    }
    // Known codes are written with at least four digits; 7 and 12 have no text of their own and
    // give "0000".
    EXPECT_EQ(ImageTypeCodeText(5), "0005");
    EXPECT_EQ(ImageTypeCodeText(1000), "1000");
    EXPECT_EQ(ImageTypeCodeText(5000), "5000");
    EXPECT_EQ(ImageTypeCodeText(7), "0000");
    EXPECT_EQ(ImageTypeCodeText(12), "0000");
}
