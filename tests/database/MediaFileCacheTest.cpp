/*
 * Checks a disk cache for scaled pictures and transcoded sound and video. A row in the cache
 * database ties a source file's GUID, its date and a text key to a stored file, which lies in a
 * type folder under the cache root and is named by a GUID of its own. The tests go from the key
 * and path formats through adding, reading, listing, deleting and pruning to damaged rows and a
 * missing dispatcher. The root is shared by the whole process, so tests that set it clear it
 * again. Helpers of the fixture reach the database directly, to prepare or inspect rows behind the
 * cache's back.
 */
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDB.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FunctionCmd.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace media_file_cache_test {

namespace fs = std::filesystem;

// 32 characters, the full width of the last field of a picture key.
constexpr const char* kNoWatermark = "00000000000000000000000000000000";
constexpr const char* kSource = "0123456789ABCDEF0123456789ABCDEF";
// Dates in this form sort as text in the order of time, so the tests can compare them as strings.
constexpr const char* kDate = "20260101 10:00:00";
// 2026-01-01 00:00:00 UTC.
constexpr int64_t kBaseTime = 1767225600;

// Replaces what the file held before. The stream is a temporary and closes at the end of the
// statement, so the bytes are written when the function returns.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// For example, 640 by 480 with rotation 270 gives 0064000480270 followed by the 32 watermark
// characters.
std::string ImageKey(int width, int height, int rotation)
{
    std::string key;
    return MediaFileCache_MakeImageKey(key, width, height, rotation, kNoWatermark);
}

// A profile's databases with a running dispatcher and a cache root
// "PCache" with its type folders, in a fresh folder.
class MediaFileCacheTest : public ::testing::Test {
protected:
    // The order matters: the dispatcher works on the open databases, and the folders can only be
    // created once the root is known.
    void SetUp() override
    {
        ASSERT_TRUE(OpenDatabases(m_home.path().string()));
        ASSERT_TRUE(StartDatabaseDispatch());
        MediaFileCache_SetRoot(Root().string());
        ASSERT_TRUE(MediaFileCache_CreateFolders());
    }
    // The root would otherwise outlive the test and its folder, and the test of the stored paths
    // expects to start without one.
    void TearDown() override { MediaFileCache_SetRoot(""); }

    fs::path Root() const { return m_home.path() / "PCache"; }

    // The one row of the triple (FileGUID empty when there is none).
    static std::unique_ptr<CT_DBFileCache> Row(const std::string& fileGuid, const std::string& key)
    {
        // The date is fixed to kDate, so a row stored under another date is not found here.
        auto record = std::make_unique<CT_DBFileCache>();
        EXPECT_TRUE(GetLiveCacheDB()->SelectOne3(*record, &record->FileGUID, &record->FileDate,
                                                 &record->OpaqueKey, fileGuid, kDate, key));
        return record;
    }
    static int RowCount()
    {
        // An empty record serves only to name the table. The count takes in volatile and other
        // rows alike.
        const CT_DBFileCache table;
        return GetLiveCacheDB()->CountAll(table);
    }

    // A row written straight to the cache database, with a stored file of
    // one byte; answers the stored GUID.
    std::string PutEntry(const std::string& fileGuid, const std::string& type, int64_t lastUsed,
                         bool isVolatile = true)
    {
        CT_DBFileCache record;
        // The new GUID names the stored file and also takes the watermark's place in the key. Two
        // entries of one source therefore never share a key, even with the same size and type.
        const std::string stored = CreateGuidString();
        record.FileGUID.SetValue(fileGuid);
        record.FileDate.SetValue(kDate);
        std::string key;
        // Every type gets a picture key of 200 by 100, also sound and video, which lets a test
        // show that the size is read for pictures only.
        record.OpaqueKey.SetValue(MediaFileCache_MakeImageKey(key, 200, 100, 0, stored));
        record.ContentTypeFlag.SetValue(type);
        // Matches the single byte written below.
        record.DataLength.SetValue(1);
        record.StoredFileGUID.SetValue(stored);
        // lastUsed counts seconds from kBaseTime: 1 becomes 20260101 00:00:01, and -1 falls on the
        // last second of the day before.
        record.LastUsedDate.SetValue(FormatUtcTimestamp(kBaseTime + lastUsed));
        record.IsVolatile.Set(isVolatile);
        EXPECT_TRUE(GetLiveCacheDB()->Insert(record));
        WriteBytes(MediaFileCache_MakeStoredPath(stored, kDate, type), "x");
        return stored;
    }

    // Declared before the databases, so it is destroyed after them and the folder is still there
    // while they shut down.
    tulk::test::TempHome m_home{false};
    CProfileDatabases m_databases;
};

TEST(MediaFileCacheKeys, ImageAndStreamKeysHaveTheirFixedLayout)
{
    std::string key;
    // Width and height take five digits each, the rotation three and the watermark 32, which makes
    // 45 characters.
    EXPECT_EQ(MediaFileCache_MakeImageKey(key, 640, 480, 90, kNoWatermark),
              std::string("0064000480090") + kNoWatermark);
    EXPECT_EQ(key.size(), 45u);
    // The widths are minimums: 123456 keeps its six digits and the key grows by one. The short
    // watermark is filled up with 30 spaces on the left.
    EXPECT_EQ(MediaFileCache_MakeImageKey(key, 123456, 7, 0, "AB"), "12345600007000" + std::string(30, ' ') + "AB");

    // The text is set right in 32 characters and the number right in 10, together 42.
    EXPECT_EQ(MediaFileCache_MakeStreamKey(key, "3", -1), std::string(31, ' ') + "3" + std::string(8, ' ') + "-1");
    EXPECT_EQ(key.size(), 42u);
    // Only the low 32 bits of the number are formatted.
    EXPECT_EQ(MediaFileCache_MakeStreamKey(key, "12", (int64_t{1} << 32) + 5),
              std::string(30, ' ') + "12" + std::string(9, ' ') + "5");
    // The low 32 bits are all set and are read as a signed number, so this gives the same -1 as
    // the number -1 itself.
    EXPECT_EQ(MediaFileCache_MakeStreamKey(key, "7", int64_t{0xFFFFFFFF}), std::string(31, ' ') + "7" + "        -1");
}

TEST(MediaFileCacheKeys, ImageSizeIsReadFromPictureKeysOnly)
{
    struct Case {
        const char* type;
        std::string key;
        int width;
        int height;
    };
    // The second case has a well-formed picture key but another type, and the third ends after the
    // width. Neither yields a size, not even the width that could be read.
    const Case cases[] = {
        {"0001", ImageKey(640, 480, 270), 640, 480},
        {"0002", ImageKey(640, 480, 270), 0, 0},
        {"0001", "00640", 0, 0},
        {"0001", "garbage", 0, 0},
    };
    for (const Case& c : cases) {
        CT_DBFileCache record;
        record.ContentTypeFlag.SetValue(c.type);
        record.OpaqueKey.SetValue(c.key);
        // Starting from -1 shows that the function writes the zeros itself when it finds no size.
        int width = -1;
        int height = -1;
        MediaFileCache_ParseImageSize(record, &width, &height);
        EXPECT_EQ(width, c.width) << c.key;
        EXPECT_EQ(height, c.height) << c.key;
    }
}

TEST(MediaFileCachePaths, StoredPathsAreTypeFolderGuidAndExtensionOnly)
{
    const std::string guid = "89ABCDEF0123456789ABCDEF01234567";
    // Depends on the root being empty at this point, which is why the other tests clear it when
    // they are done.
    EXPECT_EQ(MediaFileCache_MakeStoredPath(guid, kDate, "0001"), "") << "no root set yet";
    MediaFileCache_SetRoot("/data/PCache");
    struct Case {
        const char* type;
        const char* folder;
        const char* extension;
    };
    // The type must match exactly: a trailing space is enough to land in unCache. An unknown type
    // never becomes part of the path, so "../x" can't lead to another folder.
    const Case cases[] = {{"0001", "imCache", ".JPG"},
                          {"0003", "viCache", ".AVI"},
                          {"0002", "auCache", ".MP3"},
                          {"0000", "unCache", ".UNK"},
                          {"0001 ", "unCache", ".UNK"},
                          {"../x", "unCache", ".UNK"}};
    for (const Case& c : cases) {
        EXPECT_EQ(MediaFileCache_FolderForType(c.type), std::string("/data/PCache/") + c.folder + "/") << c.type;
        // The date is passed in but leaves no trace in the path.
        EXPECT_EQ(MediaFileCache_MakeStoredPath(guid, kDate, c.type),
                  std::string("/data/PCache/") + c.folder + "/" + guid + c.extension)
            << c.type;
    }
    // Rows come from a file on disk: anything but a GUID text is refused.
    for (const char* stored : {"", "../../../etc/passwd", "89abcdef0123456789abcdef01234567",
                               "89ABCDEF0123456789ABCDEF0123456/", "89ABCDEF0123456789ABCDEF012345678"})
        EXPECT_EQ(MediaFileCache_MakeStoredPath(stored, kDate, "0001"), "") << stored;
    // A root that already ends in a slash doesn't get a second one.
    MediaFileCache_SetRoot("/data/PCache/");
    EXPECT_EQ(MediaFileCache_FolderForType("0002"), "/data/PCache/auCache/");
    MediaFileCache_SetRoot("");
}

TEST_F(MediaFileCacheTest, PictureIsStoredUnderItsGuidAndReadBack)
{
    // The length is given because the text holds a zero byte; without it the string would end
    // after JPEG.
    const std::string bytes = std::string("JPEG\0data", 9);
    ASSERT_EQ(MediaFileCache_AddImage(kSource, kDate, static_cast<int64_t>(bytes.size()), bytes.data(), 640, 480,
                                      -90, kNoWatermark, true),
              1);
    // A rotation of -90 is stored as 270.
    const auto row = Row(kSource, ImageKey(640, 480, 270));
    ASSERT_EQ(row->FileGUID.GetValue(), kSource);
    const std::string stored = row->StoredFileGUID.GetValue();
    EXPECT_TRUE(IsValidGuidString(stored));
    EXPECT_EQ(row->ContentTypeFlag.GetValue(), "0001");
    EXPECT_EQ(row->DataLength.GetValue(), static_cast<int64_t>(bytes.size()));
    EXPECT_TRUE(row->IsVolatile.IsSet());
    // A fresh entry counts as used at the moment it was stored.
    EXPECT_EQ(row->StoredFileDate.GetValue(), row->LastUsedDate.GetValue());
    const fs::path file = Root() / "imCache" / (stored + ".JPG");
    EXPECT_EQ(tulk::test::ReadFileBytes(file), bytes);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // Only the owner may read and write the stored picture.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Reading it back with a rotation of 270 finds the same entry and
    // refreshes its last use.
    row->LastUsedDate.SetValue("20000101 00:00:00");
    // Moves the last use far into the past. The refresh by the read below then shows up even if
    // everything happens within the same second.
    ASSERT_TRUE(GetLiveCacheDB()->Update(*row, &row->StoredFileGUID, stored));
    int64_t length = -1;
    char* data = nullptr;
    ASSERT_EQ(MediaFileCache_GetImage(kSource, kDate, 640, 480, 270, kNoWatermark, &length, &data), 1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, static_cast<size_t>(length)), bytes);
    // The caller owns the buffer and has to give it back with free, not with delete.
    std::free(data);
    EXPECT_GT(Row(kSource, ImageKey(640, 480, 270))->LastUsedDate.GetValue(), "20000101 00:00:00");

    // A rotation of 450 is a variant of its own (090), not cached.
    EXPECT_EQ(MediaFileCache_GetImage(kSource, kDate, 640, 480, 450, kNoWatermark, &length, &data), 0);
    // A miss also clears what the successful read before had left in both outputs.
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
    // Adds a second row beside the one for 270, because 450 less a full turn is 90 and the key
    // differs.
    ASSERT_EQ(MediaFileCache_AddImage(kSource, kDate, 1, "r", 640, 480, 450, kNoWatermark, true), 1);
    EXPECT_EQ(Row(kSource, std::string("0064000480090") + kNoWatermark)->FileGUID.GetValue(), kSource);
    // A changed source date no longer matches.
    EXPECT_EQ(MediaFileCache_GetImage(kSource, "20260102 10:00:00", 640, 480, 270, kNoWatermark, &length, &data), 0);
}

TEST_F(MediaFileCacheTest, AddingACachedPictureAgainWritesNothing)
{
    ASSERT_EQ(MediaFileCache_AddImage(kSource, kDate, 3, "abc", 200, 100, 0, kNoWatermark, true), 1);
    const auto row = Row(kSource, ImageKey(200, 100, 0));
    // The old date and the different bytes below make any write visible: a second row, a newer
    // date or the content xyz would each fail a check.
    row->LastUsedDate.SetValue("20000101 00:00:00");
    ASSERT_TRUE(GetLiveCacheDB()->Update(*row, &row->StoredFileGUID, row->StoredFileGUID.GetValue()));

    // Answers 1 although nothing is stored, since the picture is in the cache already.
    EXPECT_EQ(MediaFileCache_AddImage(kSource, kDate, 3, "xyz", 200, 100, 0, kNoWatermark, true), 1);
    EXPECT_EQ(RowCount(), 1);
    const auto after = Row(kSource, ImageKey(200, 100, 0));
    EXPECT_EQ(after->LastUsedDate.GetValue(), "20000101 00:00:00");
    EXPECT_EQ(tulk::test::ReadFileBytes(Root() / "imCache" / (after->StoredFileGUID.GetValue() + ".JPG")), "abc");
}

TEST_F(MediaFileCacheTest, ShortOrMissingStoredFileDropsTheRowOnRead)
{
    ASSERT_EQ(MediaFileCache_AddImage(kSource, kDate, 4, "abcd", 200, 100, 0, kNoWatermark, true), 1);
    const fs::path file = Root() / "imCache" / (Row(kSource, ImageKey(200, 100, 0))->StoredFileGUID.GetValue() + ".JPG");
    // The row still says four bytes while the file now has two, and this difference is what makes
    // the read fail.
    WriteBytes(file, "ab");
    int64_t length = -1;
    // Any pointer that isn't null will do here. It is there to show that a failed read sets it to
    // null.
    char* data = reinterpret_cast<char*>(&length);
    EXPECT_EQ(MediaFileCache_GetImage(kSource, kDate, 200, 100, 0, kNoWatermark, &length, &data), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_TRUE(fs::exists(file)) << "the stored file itself stays";

    // With the row gone the same picture can be added again, which creates a new stored file for
    // the second half of the test.
    ASSERT_EQ(MediaFileCache_AddImage(kSource, kDate, 4, "abcd", 200, 100, 0, kNoWatermark, true), 1);
    fs::remove(Root() / "imCache" / (Row(kSource, ImageKey(200, 100, 0))->StoredFileGUID.GetValue() + ".JPG"));
    EXPECT_EQ(MediaFileCache_GetImage(kSource, kDate, 200, 100, 0, kNoWatermark, &length, &data), 0);
    EXPECT_EQ(RowCount(), 0);
}

TEST_F(MediaFileCacheTest, TranscodedFilesAreMovedIn)
{
    struct Case {
        // Video and audio are added through functions with the same parameters, so one loop can
        // check both.
        int (*add)(const std::string&, const std::string&, const std::string&, const std::string&, int64_t, bool);
        const char* folder;
        const char* extension;
        const char* type;
    };
    const Case cases[] = {{MediaFileCache_AddVideo, "viCache", ".AVI", "0003"},
                          {MediaFileCache_AddAudio, "auCache", ".MP3", "0002"}};
    for (const Case& c : cases) {
        const fs::path source = m_home.path() / "transcoded.tmp";
        // The type text serves as content, which tells the two files apart when they are read
        // back.
        WriteBytes(source, c.type);
        ASSERT_EQ(c.add(kSource, kDate, source.string(), "3", -1, false), 1) << c.type;
        // The source is moved and not copied, so the caller has nothing left to delete after a
        // success.
        EXPECT_FALSE(fs::exists(source));
        std::string key;
        MediaFileCache_MakeStreamKey(key, "3", -1);
        std::string path;
        ASSERT_EQ(MediaFileCache_FindCachedFile(kSource, kDate, key, path), 1) << c.type;
        const auto row = Row(kSource, key);
        EXPECT_EQ(path, (Root() / c.folder / (row->StoredFileGUID.GetValue() + c.extension)).string());
        EXPECT_EQ(tulk::test::ReadFileBytes(path), c.type);
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        // Rows of moved files carry the length 0, unlike those of pictures, where it is the number
        // of bytes.
        EXPECT_EQ(row->DataLength.GetValue(), 0);
        EXPECT_FALSE(row->IsVolatile.IsSet());
        // Removes the row so that the count of zero at the end speaks only for the two failed
        // adds.
        ASSERT_TRUE(GetLiveCacheDB()->Delete(*row, &row->StoredFileGUID, row->StoredFileGUID.GetValue()));
    }

    // Nothing to move, or a folder in place of a file: no row is left.
    EXPECT_EQ(MediaFileCache_AddVideo(kSource, kDate, (m_home.path() / "missing").string(), "3", -1, true), 0);
    // A folder exists at the given path, so a mere check for existence would let it through.
    fs::create_directory(m_home.path() / "folder");
    EXPECT_EQ(MediaFileCache_AddAudio(kSource, kDate, (m_home.path() / "folder").string(), "3", -1, true), 0);
    EXPECT_EQ(RowCount(), 0);
}

TEST_F(MediaFileCacheTest, GetFilePathTouchesAndDropsEntriesWhoseFileVanished)
{
    const fs::path source = m_home.path() / "a.tmp";
    WriteBytes(source, "audio");
    ASSERT_EQ(MediaFileCache_AddAudio(kSource, kDate, source.string(), "5", 2, true), 1);
    std::string key;
    MediaFileCache_MakeStreamKey(key, "5", 2);
    const auto row = Row(kSource, key);
    row->LastUsedDate.SetValue("20000101 00:00:00");
    // Sets the last use back, so that the touch by GetFilePath can be seen.
    ASSERT_TRUE(GetLiveCacheDB()->Update(*row, &row->StoredFileGUID, row->StoredFileGUID.GetValue()));

    std::string path;
    ASSERT_EQ(MediaFileCache_GetFilePath(kSource, kDate, key, path), 1);
    EXPECT_EQ(tulk::test::ReadFileBytes(path), "audio");
    EXPECT_GT(Row(kSource, key)->LastUsedDate.GetValue(), "20000101 00:00:00");

    // Deleted by hand: FindCachedFile reports it absent and keeps the row;
    // GetFilePath fills the path and drops it; the next call finds nothing.
    const std::string stored = path;
    // Takes away only the file. The row stays and now points to nothing.
    fs::remove(stored);
    std::string found = "unchanged";
    EXPECT_EQ(MediaFileCache_FindCachedFile(kSource, kDate, key, found), 0);
    EXPECT_EQ(found, "");
    EXPECT_EQ(RowCount(), 1);
    // Emptied first, so that the path found afterwards must come from the failing call.
    path.clear();
    EXPECT_EQ(MediaFileCache_GetFilePath(kSource, kDate, key, path), 0);
    EXPECT_EQ(path, stored);
    EXPECT_EQ(RowCount(), 0);
    path = "unchanged";
    EXPECT_EQ(MediaFileCache_GetFilePath(kSource, kDate, key, path), 0);
    // Without a row GetFilePath leaves the caller's text as it was, whereas FindCachedFile above
    // cleared it.
    EXPECT_EQ(path, "unchanged");
}

TEST_F(MediaFileCacheTest, EnumerationsListVolatileEntriesOnly)
{
    // One source gets two volatile entries and one that isn't, a second source a single volatile
    // one, and a third only an entry that isn't volatile. That makes three volatile entries in
    // all.
    const std::string picture = PutEntry(kSource, "0001", 1);
    const std::string audio = PutEntry(kSource, "0002", 2);
    PutEntry(kSource, "0003", 3, false);
    PutEntry("FEDCBA9876543210FEDCBA9876543210", "0001", 4);
    PutEntry("FEDCBA9876543210FEDCBA9876543211", "0001", 5, false);

    std::vector<MediaCacheEntry> entries;
    ASSERT_EQ(MediaFileCache_EnumFileEntries(kSource, &entries), 1);
    ASSERT_EQ(entries.size(), 2u);
    for (const MediaCacheEntry& entry : entries) {
        EXPECT_EQ(entry.fileGuid, kSource);
        // The order of the list isn't relied on; the type decides which of the two entries this
        // is.
        const bool isPicture = entry.contentTypeFlag == "0001";
        EXPECT_EQ(entry.storedFileGuid, isPicture ? picture : audio);
        EXPECT_EQ(entry.path, MediaFileCache_MakeStoredPath(entry.storedFileGuid, kDate, entry.contentTypeFlag));
        // Both keys hold 200 by 100, but for the sound entry the size stays 0.
        EXPECT_EQ(entry.width, isPicture ? 200 : 0);
        EXPECT_EQ(entry.height, isPicture ? 100 : 0);
        EXPECT_EQ(entry.lastUsedDate, FormatUtcTimestamp(kBaseTime + (isPicture ? 1 : 2)));
    }

    entries.clear();
    // This source has only an entry that isn't volatile. The call still answers 1, as finding
    // nothing is no failure.
    EXPECT_EQ(MediaFileCache_EnumFileEntries("FEDCBA9876543210FEDCBA9876543211", &entries), 1);
    EXPECT_EQ(MediaFileCache_EnumFileEntries("", &entries), 1);
    EXPECT_EQ(MediaFileCache_EnumFileEntriesNow("", &entries), 1);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(MediaFileCache_EnumAllEntriesNow(&entries), 1);
    EXPECT_EQ(entries.size(), 3u);
}

TEST_F(MediaFileCacheTest, DeletingASourceFileRemovesAllItsRowsButNoFiles)
{
    const std::string picture = PutEntry(kSource, "0001", 1);
    // Not volatile, and yet it goes with the rest: deleting a source pays no heed to the flag,
    // while pruning does.
    PutEntry(kSource, "0002", 2, false);
    PutEntry("FEDCBA9876543210FEDCBA9876543210", "0001", 3);
    EXPECT_EQ(MediaFileCache_DeleteFileEntries(kSource), 1);
    EXPECT_EQ(RowCount(), 1);
    // Only the rows are deleted, and the stored file stays on disk.
    EXPECT_TRUE(fs::exists(MediaFileCache_MakeStoredPath(picture, kDate, "0001")));
    EXPECT_EQ(MediaFileCache_DeleteFileEntriesNow("FEDCBA9876543210FEDCBA9876543210"), 1);
    EXPECT_EQ(RowCount(), 0);
}

TEST_F(MediaFileCacheTest, PruneRemovesTheOlderHalfOfPicturesAboveFifty)
{
    struct Case {
        int entries;
        int removed;
    };
    // Up to 50 entries nothing happens. Above that half of them go, rounded up: 26 of 51 and 26 of
    // 52.
    const Case cases[] = {{1, 0}, {50, 0}, {51, 26}, {52, 26}};
    for (const Case& c : cases) {
        std::vector<std::string> stored;
        for (int i = 0; i < c.entries; ++i)
            stored.push_back(PutEntry(CreateGuidString(), "0001", i));
        // Non-volatile entries neither count nor go.
        const std::string kept = PutEntry(kSource, "0001", -1, false);

        // Entry i was last used at second i, so the ones to go are those with the lowest index.
        // The entry that isn't volatile is older than all of them at -1 and has to survive all the
        // same.
        EXPECT_EQ(MediaFileCache_Prune(), 1);
        // For 51 entries this is 51 + 1 - 26 = 26 rows.
        EXPECT_EQ(RowCount(), c.entries + 1 - c.removed) << c.entries;
        for (int i = 0; i < c.entries; ++i) {
            const bool gone = i < c.removed; // the least recently used
            EXPECT_EQ(fs::exists(MediaFileCache_MakeStoredPath(stored[static_cast<size_t>(i)], kDate, "0001")), !gone)
                << c.entries << " entry " << i;
        }
        EXPECT_TRUE(fs::exists(MediaFileCache_MakeStoredPath(kept, kDate, "0001")));
        const CT_DBFileCache table;
        // Empties the table so that the next case starts its count at zero. Files left on disk do
        // no harm, because later entries get new GUIDs.
        ASSERT_TRUE(GetLiveCacheDB()->DeleteAll(table));
    }
}

TEST_F(MediaFileCacheTest, PruningOnePictureKeepsTheOtherEntriesOfItsSource)
{
    // 51 volatile entries: times 0..50; the 26 oldest (0..25) are examined.
    const std::string oldPicture = PutEntry(kSource, "0001", 0);
    // Old enough to be among the 26 examined, but no picture. It shares its source with a picture
    // that goes, so a delete by source GUID would wrongly take it too.
    const std::string oldAudio = PutEntry(kSource, "0002", 1);
    const std::string newPicture = PutEntry(kSource, "0001", 50);
    // Even numbers become pictures and odd ones videos, which fills the times from 2 to 49.
    for (int i = 2; i < 50; ++i)
        PutEntry(CreateGuidString(), i % 2 ? "0003" : "0001", i);

    MediaFileCache_Prune();

    std::vector<MediaCacheEntry> left;
    MediaFileCache_EnumFileEntriesNow(kSource, &left);
    std::vector<std::string> leftGuids;
    for (const MediaCacheEntry& entry : left)
        leftGuids.push_back(entry.storedFileGuid);
    EXPECT_EQ(leftGuids.size(), 2u);
    // Looked up by count, since the order of the list plays no part here.
    EXPECT_EQ(std::count(leftGuids.begin(), leftGuids.end(), oldAudio), 1);
    EXPECT_EQ(std::count(leftGuids.begin(), leftGuids.end(), newPicture), 1);
    EXPECT_FALSE(fs::exists(MediaFileCache_MakeStoredPath(oldPicture, kDate, "0001")));
    EXPECT_TRUE(fs::exists(MediaFileCache_MakeStoredPath(oldAudio, kDate, "0002")));
    EXPECT_TRUE(fs::exists(MediaFileCache_MakeStoredPath(newPicture, kDate, "0001")));
    // Pictures among times 0..25: 0 and the even ones from 2 to 24 (13);
    // the videos among them stay.
    EXPECT_EQ(RowCount(), 51 - 13);
}

TEST_F(MediaFileCacheTest, HostileRowsAndKeysNeverReachOutsideTheCache)
{
    // A row whose stored GUID walks out of the cache, as a tampered file
    // could hold, next to a file it would name.
    const fs::path victim = m_home.path() / "victim.JPG";
    WriteBytes(victim, "keep");
    CT_DBFileCache record;
    record.FileGUID.SetValue(kSource);
    record.FileDate.SetValue(kDate);
    record.OpaqueKey.SetValue("k");
    record.ContentTypeFlag.SetValue("0001");
    // Joined to the picture folder and .JPG, this would climb from PCache/imCache to the home
    // folder and name victim.JPG.
    record.StoredFileGUID.SetValue("../../victim");
    record.IsVolatile.Set(true);
    ASSERT_TRUE(GetLiveCacheDB()->Insert(record));
    // With these the volatile entries number 61, so the Prune call below is over its limit and
    // really has work to do.
    for (int i = 0; i < 60; ++i)
        PutEntry(CreateGuidString(), "0001", 100 + i);

    std::string path = "unchanged";
    EXPECT_EQ(MediaFileCache_FindCachedFile(kSource, kDate, "k", path), 0);
    EXPECT_EQ(path, "");
    std::vector<MediaCacheEntry> entries;
    MediaFileCache_EnumFileEntriesNow(kSource, &entries);
    ASSERT_EQ(entries.size(), 1u);
    // The row is still listed, but without a path that a caller could open or delete.
    EXPECT_EQ(entries[0].path, "");
    MediaFileCache_Prune();
    EXPECT_EQ(tulk::test::ReadFileBytes(victim), "keep");
    EXPECT_EQ(MediaFileCache_EnumFileEntriesNow(kSource, &entries), 1);

    // Quotes in the texts are values, never SQL.
    const std::string hostile = "x' OR '1'='1";
    EXPECT_EQ(MediaFileCache_AddImage(hostile, hostile, 1, "z", 10, 10, 0, hostile, true), 1);
    // No row has this longer text as its GUID, so nothing should go. The count is taken only after
    // this call.
    MediaFileCache_DeleteFileEntries(hostile + "'--");
    const int before = RowCount();
    MediaFileCache_DeleteFileEntries(hostile);
    // Read as SQL, the text would hold a condition that is true for every row. Exactly one row
    // fewer shows that it was compared as a plain value.
    EXPECT_EQ(RowCount(), before - 1);
}

TEST_F(MediaFileCacheTest, ImmediateFormsAreRefusedOnTheDatabaseThread)
{
    ASSERT_EQ(MediaFileCache_AddImage(kSource, kDate, 1, "a", 200, 100, 0, kNoWatermark, true), 1);
    // Both results start at -1, a value that stays if the command is never run.
    int inside = -1;
    int insideNow = -1;
    std::vector<MediaCacheEntry> entries;
    tulk::test::FunctionCmd command([&] {
        std::string path;
        // The picture is cached, so the 0 expected below comes from the thread this runs on and
        // not from a miss.
        inside = MediaFileCache_GetFilePath(kSource, kDate, ImageKey(200, 100, 0), path);
        // This form does its work in place on the database thread and finds the entry.
        insideNow = MediaFileCache_EnumFileEntriesNow(kSource, &entries);
        return 1;
    });
    ASSERT_TRUE(GetDBDispatch()->RunNow(command));
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(insideNow, 1);
    EXPECT_EQ(entries.size(), 1u);
}

// Doesn't use the fixture, because its SetUp would start the dispatcher. The databases are open,
// so only the missing dispatcher can make the calls fail.
TEST(MediaFileCacheStandalone, WithoutARunningDispatcherAddsFailAndDeletesStillAnswerOne)
{
    tulk::test::TempHome home(false);
    const CProfileDatabases databases;
    ASSERT_TRUE(OpenDatabases(home.path().string()));
    MediaFileCache_SetRoot((home.path() / "PCache").string());
    ASSERT_TRUE(MediaFileCache_CreateFolders());
    EXPECT_EQ(MediaFileCache_AddImage(kSource, kDate, 1, "a", 200, 100, 0, kNoWatermark, true), 0);
    // Answers 1 even though no dispatcher can carry it out, whereas the listing below reports 0.
    EXPECT_EQ(MediaFileCache_DeleteFileEntries(kSource), 1);
    std::vector<MediaCacheEntry> entries;
    EXPECT_EQ(MediaFileCache_EnumFileEntries(kSource, &entries), 0);
    // The failed add must not leave a picture behind that no row refers to.
    EXPECT_TRUE(fs::is_empty(home.path() / "PCache" / "imCache"));
    MediaFileCache_SetRoot("");
}

TEST_F(MediaFileCacheTest, ATripleHoldsOneRowAndNoCopyIsOrphaned)
{
    // The stored file vanished: adding again replaces the stale row.
    ASSERT_EQ(MediaFileCache_AddImage(kSource, kDate, 3, "old", 200, 100, 0, kNoWatermark, true), 1);
    const std::string first = Row(kSource, ImageKey(200, 100, 0))->StoredFileGUID.GetValue();
    // Only the file is removed, so the row of this triple is still there when the next add begins.
    fs::remove(MediaFileCache_MakeStoredPath(first, kDate, "0001"));
    ASSERT_EQ(MediaFileCache_AddImage(kSource, kDate, 3, "new", 200, 100, 0, kNoWatermark, true), 1);
    EXPECT_EQ(RowCount(), 1);
    const std::string second = Row(kSource, ImageKey(200, 100, 0))->StoredFileGUID.GetValue();
    // The replacement gets a GUID of its own and doesn't reuse the old file name.
    EXPECT_NE(second, first);
    EXPECT_EQ(tulk::test::ReadFileBytes(MediaFileCache_MakeStoredPath(second, kDate, "0001")), "new");

    // A live entry of the triple refuses a second transcoded copy, which
    // then stays where it was instead of lying in the cache without a row.
    std::string key;
    MediaFileCache_MakeStreamKey(key, "1", -1);
    const fs::path source = m_home.path() / "v.tmp";
    WriteBytes(source, "one");
    ASSERT_EQ(MediaFileCache_AddVideo(kSource, kDate, source.string(), "1", -1, false), 1);
    // The first add moved the file away, so this creates it anew under the same name.
    WriteBytes(source, "two");
    // Answers 0 where a repeated AddImage answers 1: here the caller still has a file of its own
    // to deal with.
    EXPECT_EQ(MediaFileCache_AddVideo(kSource, kDate, source.string(), "1", -1, false), 0);
    EXPECT_EQ(tulk::test::ReadFileBytes(source), "two");
    // One row for the picture and one for the video.
    EXPECT_EQ(RowCount(), 2);
    std::error_code error;
    // With the error code a folder that can't be opened gives an end iterator instead of an
    // exception, so the distance is 0 and the check fails in the normal way.
    EXPECT_EQ(std::distance(fs::directory_iterator(Root() / "viCache", error), fs::directory_iterator()), 1);
}

} // namespace media_file_cache_test
