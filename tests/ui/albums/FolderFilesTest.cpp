/*
 * Lists a folder of small pictures into the database and checks which files show and what is
 * recorded about them. The usual path is to write files, set their times, call List() and then
 * read the rows; a second List() shows what a changed or unchanged file causes. The two file lists
 * are members, so they carry over from one listing to the next within a test. Times are set by
 * hand because a changed file is told by them.
 */
#include "core/live/FilePtrList.h"
#include "core/threads/ThreadRole.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "imaging/LiveThumbObject.h"
#include "tests/support/BmpFile.h"
#include "tests/support/FunctionCmd.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/FolderFiles.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// A folder of pictures on disk, listed as the album file select browser
// lists it, into the member's real main database.
class FolderFilesTest : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        OwnAlbumsFixture::SetUp();
        // The slash at the end is needed, because file names are appended to this text directly.
        m_folder = (m_home.path() / "pictures").string() + "/";
        // A folder with a picture's extension, which a check of the name alone would take for a
        // file.
        std::filesystem::create_directories(m_folder + "sub.bmp");
        Write("a.bmp", BmpBytes(4, 3));
        Write("b.BMP", BmpBytes(2, 2));
        Write(".hidden.bmp", BmpBytes(1, 1));
        Write("notes.txt", {'h', 'i'});
    }

    void Write(const std::string& name, const std::vector<char>& bytes) const
    {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before its time is set or the folder is listed.
        std::ofstream(m_folder + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    void SetMtime(const std::string& name, std::time_t when) const
    {
        // Sets the times of last access and last write alike, in whole seconds.
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (m_folder + name).c_str(), times, 0), 0);
    }

    // The listing's objects by file name, with their FileGUIDs.
    std::map<std::string, std::string> List(int kinds = kFolderPictures,
                                            FolderBrowser browser = FolderBrowser::AlbumFileSelect)
    {
        const std::unique_ptr<CSelfManagedCollection> shown(CSelfManagedCollection::Create("Listing"));
        {
            // The browsers list on the UI thread, which never waits for the whole queue.
            const ThreadRoleScope ui(ThreadRole::Ui);
            EXPECT_TRUE(ListFolderFiles(m_folder, kinds, browser, m_disk, m_database, *shown));
        }
        std::vector<CLiveObject*> objects;
        // Each object comes with a reference of its own, which the loop gives back once the record
        // has been read.
        shown->GetObjects(objects);
        std::map<std::string, std::string> files;
        for (CLiveObject* object : objects) {
            if (const CT_FileInfo* file = dynamic_cast<CLiveThumbObject*>(object)->GetFileRecord())
                files[file->Name.GetValue()] = file->FileGUID.GetValue();
            object->Release();
        }
        return files;
    }

    static std::unique_ptr<CT_FileInfo> File(const std::string& guid)
    {
        auto file = std::make_unique<CT_FileInfo>();
        EXPECT_TRUE(DB_GetFileInfo(guid, file.get()));
        return file;
    }

    static int FileRows()
    {
        // An empty record is enough here; it only names the table to count.
        const CT_FileInfo files;
        return DB_CountAllRows(&files);
    }

    // Counts the rows inserted, updated or deleted since the connection was opened. It waits for
    // the queue first, as a write still pending would otherwise be missed and show up in a later
    // count.
    static int TotalChanges()
    {
        EXPECT_TRUE(WaitForDatabaseIdle());
        return sqlite3_total_changes(GetLiveDB()->GetConnection().Handle());
    }

    static int ThumbnailRows(const std::string& guid)
    {
        // Starts at -1, so a command that did not run cannot be mistaken for a file without
        // thumbnails.
        int count = -1;
        FunctionCmd countThem([&] {
            const CT_FileGUIDToThumbnail thumbnail;
            count = GetLiveThumbDB()->Count(thumbnail, &thumbnail.FileGUID, guid);
            return 1;
        });
        EXPECT_TRUE(RunDbCommandNow(countThem));
        return count;
    }

    std::string m_folder;
    CFilePtrList m_disk;
    CFilePtrList m_database;
};

TEST_F(FolderFilesTest, AFolderListedTwiceWithoutChangesWritesNothingTheSecondTime)
{
    const std::map<std::string, std::string> first = List();
    ASSERT_EQ(first.size(), 2U) << "no hidden file, folder or other kind";
    ASSERT_TRUE(first.count("a.bmp") && first.count("b.BMP"));
    EXPECT_EQ(FileRows(), 2);
    const auto a = File(first.at("a.bmp"));
    EXPECT_EQ(a->StatusMark.GetValue(), 3) << "first recorded by a listing";
    // A header of 54 bytes and three rows of 12, as four pixels take three bytes each: 90 bytes in
    // all.
    EXPECT_EQ(a->Size.GetValue(), 54 + 12 * 3);
    EXPECT_EQ(a->ContentTypeFlag.GetValue(), "0001");
    EXPECT_EQ(a->OwnerClientGUID.GetValue(), kClient);
    EXPECT_EQ(a->ResX.GetValue(), -1) << "sizes wait for the decoder";

    // Taken after the first listing has been written, so an equal number later means that the
    // second one changed no row.
    const int changes = TotalChanges();
    EXPECT_EQ(List(), first) << "the same FileGUIDs";
    EXPECT_EQ(TotalChanges(), changes);
    EXPECT_EQ(FileRows(), 2);
}

TEST_F(FolderFilesTest, AChangedFileKeepsItsGuidAndLosesItsThumbnails)
{
    // A fixed time in the past, so that the later one surely differs, however fast the test runs.
    SetMtime("a.bmp", 1600000000);
    const std::string guid = List().at("a.bmp");
    CT_FileGUIDToThumbnail thumbnail;
    thumbnail.FileGUID.SetValue(guid);
    ASSERT_EQ(DB_AddRecordToDB(GetLiveThumbDB(), &thumbnail), 1);
    // Puts the file into an album, so that the change has an album to touch.
    CT_AlbumToFiles link;
    link.AlbumGUID.SetValue(kSubSub);
    link.FileGUID.SetValue(guid);
    ASSERT_EQ(DB_AddRecord(&link), 1);

    Write("a.bmp", BmpBytes(8, 5));
    // Has to follow the write, which sets the time of the file to the present.
    SetMtime("a.bmp", 1700000000);
    EXPECT_EQ(List().at("a.bmp"), guid);

    const auto a = File(guid);
    // 1700000000 seconds after the start of 1970 are 14 November 2023, 22:13:20 UTC.
    EXPECT_EQ(a->Date.GetValue(), "20231114 22:13:20");
    // Eight pixels make a row of 24 bytes; five rows and the header give 174.
    EXPECT_EQ(a->Size.GetValue(), 54 + 24 * 5);
    // A new file is recorded with -1 here, while a changed one has its size read during the
    // listing.
    EXPECT_EQ(a->ResX.GetValue(), 8);
    EXPECT_EQ(a->ResY.GetValue(), 5);
    EXPECT_EQ(a->StatusMark.GetValue(), 2);
    EXPECT_EQ(ThumbnailRows(guid), 0);
    EXPECT_NE(Row(kSubSub)->AlbumLastUpdateDate.GetValue(), "20200101 00:00:00") << "its album is touched";
    CLiveAlbumObject* const album = GetLocalAlbumManager()->FindAlbum(kSubSub);
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->GetTableRecord()->AlbumLastUpdateDate.GetValue(), Row(kSubSub)->AlbumLastUpdateDate.GetValue())
        << "the own album's object follows its row";
    album->Release();
    EXPECT_EQ(FileRows(), 2);
}

TEST_F(FolderFilesTest, AChangedFileThatNoLongerDecodesStillShowsWithItsSizesUnknown)
{
    SetMtime("a.bmp", 1600000000);
    const std::string guid = List().at("a.bmp");
    // Forty bytes are fewer than the 54 of a bitmap's header, so nothing can be decoded.
    Write("a.bmp", std::vector<char>(40, 'x'));
    SetMtime("a.bmp", 1700000000);
    EXPECT_EQ(List().at("a.bmp"), guid) << "still shown, under its GUID";
    const auto a = File(guid);
    EXPECT_EQ(a->StatusMark.GetValue(), 2);
    EXPECT_EQ(a->ResX.GetValue(), -1) << "found when it is decoded";
    EXPECT_EQ(a->ResY.GetValue(), -1);
}

TEST_F(FolderFilesTest, TheDateIsTheUtcTextOfTheLastWriteWhateverTheZone)
{
    const char* const old = std::getenv("TZ");
    // Copied at once, because the text behind getenv's pointer may not survive the setenv below.
    const std::optional<std::string> previous = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1); // summer time, without a zone database
    ::tzset();
    // The zone set above is two hours ahead in July, so a date in local time would read 14:00.
    SetMtime("b.BMP", 1625140800); // 1 July 2021, 12:00 UTC
    const std::string guid = List().at("b.BMP");
    // The zone belongs to the whole process. It is put back as it was, or removed if there was
    // none, so that later tests do not run in this one.
    if (previous)
        ::setenv("TZ", previous->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(File(guid)->Date.GetValue(), "20210701 12:00:00");
}

TEST_F(FolderFilesTest, WithNoKindWantedNothingShowsButTheFolderIsKnown)
{
    // With no kind wanted neither the result nor the file table gets an entry, yet the folder
    // itself is stored as a path.
    EXPECT_TRUE(List(0).empty());
    EXPECT_EQ(FileRows(), 0);
    const CT_LocalPaths paths;
    EXPECT_EQ(DB_CountAllRows(&paths), 1);
    EXPECT_EQ(List(kFolderPictures, FolderBrowser::DiskFilePicker).size(), 2U);
}

} // namespace
