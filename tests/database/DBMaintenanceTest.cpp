/*
 * Runs the maintenance pass against a real profile and checks what it removes, what it keeps, what
 * it tells its host and how it treats work posted meanwhile. A recording host stands in for the
 * user interface: it notes steps, counts and messages, and can post work or refuse to reopen the
 * files at chosen moments. The fixture starts the dispatchers, sets up the media folders and
 * offers helpers that add file rows and read them back. In each test Run does the pass and Finish
 * follows it before the results are examined.
 */
#include "core/text/StringIds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/conversion/DBMaintHost.h"
#include "database/conversion/DBMaintenance.h"
#include "database/tables/LiveDB.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/Tables.h"
#include "database/dispatch/WFDispatch.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using tulk::test::FunctionCmd;

namespace {

std::string Guid(char c)
{
    return std::string(32, c);
}

// Records what the pass shows; reopens the profile's files unless told to fail.
class RecordingHost : public IDBMaintHost {
public:

    // The lock covers just the list and is released before whileHeld runs, so posting work from
    // the callback does not happen under it.
    void ShowStep(int controlId) override
    {
        {
            const std::lock_guard lock(m_mutex);
            steps.push_back(controlId);
        }
        if (controlId == CDBMaintenance::kRepackStep && whileHeld)
            whileHeld();
    }
    void ShowFileCount(int count) override { fileCount = count; }
    void ShowFileNumber(int number) override { fileNumber = number; }
    void ShowMessage(unsigned stringId) override
    {
        const std::lock_guard lock(m_mutex);
        messages.push_back(stringId);
    }
    bool SyncImageDispatch() override { return true; }
    // This is the GUID that the orphan test gives to its avatar row.
    std::string AvatarFileGuid() override { return Guid('A'); }
    // whileHeld runs before the real reopening, so what it posts arrives while the files are still
    // closed. With failReopen set, the global function is not called at all.
    bool ReopenUserDatabases() override
    {
        if (whileHeld)
            whileHeld();
        return !failReopen && ::ReopenUserDatabases();
    }

    std::mutex m_mutex;
    std::vector<int> steps;
    std::vector<unsigned> messages;
    std::atomic<int> fileCount{0};
    std::atomic<int> fileNumber{0};
    bool failReopen = false;
    // Called while the files are closed and while they are compacted.
    std::function<void()> whileHeld;
};

class DBMaintenanceTest : public tulk::test::DispatchFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the lines below build paths from m_home. TearDown
        // goes the other way round and stops the watched-folder dispatcher before the base is
        // taken down.
        DispatchFixture::SetUp();
        ASSERT_TRUE(StartWatchedFolderDispatch());
        MediaFileCache_SetRoot((m_home.path() / "PCache").string());
        ASSERT_TRUE(MediaFileCache_CreateFolders());
        std::filesystem::create_directories(Media());
        ASSERT_TRUE(DB_GetPathGuid(Media().string() + "/", m_media));
        // This folder gets a path GUID but is not created on disk here, which makes it play the
        // disk that is not mounted.
        ASSERT_TRUE(DB_GetPathGuid((m_home.path() / "unmounted").string() + "/", m_unmounted));
    }
    void TearDown() override
    {
        DispatchStop(GetWFDispatch());
        DispatchFixture::TearDown();
        MediaFileCache_SetRoot("");
    }

    std::filesystem::path Media() const { return m_home.path() / "media"; }

    // A file row (local unless told), its file on disk when asked, and an
    // album link when inAlbum.
    void AddFile(char guid, const std::string& pathGuid, const std::string& name, bool onDisk, bool inAlbum,
                 int decodeState = 1, bool local = true)
    {
        if (onDisk)
            std::ofstream(Media() / name) << "bytes";
        CT_FileInfo file;
        file.FileGUID.SetValue(Guid(guid));
        file.PathGUID.SetValue(pathGuid);
        file.Name.SetValue(name);
        file.IsLocalFile.SetValue(local ? 1 : 0);
        file.DecodeState.SetValue(decodeState);
        ASSERT_EQ(DB_AddRecord(&file), 1);
        // The link alone puts the file in an album; no album record is added for it.
        if (inAlbum) {
            CT_AlbumToFiles link;
            link.AlbumGUID.SetValue(Guid('9'));
            link.FileGUID.SetValue(Guid(guid));
            ASSERT_EQ(DB_AddRecord(&link), 1);
        }
    }

    // Returns -1 unless exactly one row has the GUID. Counting first keeps a missing row from
    // being mistaken for the decode state of an empty record. The read itself is wrapped in a
    // command and run through the dispatcher.
    static int DecodeState(char guid)
    {
        CT_FileInfo file;
        return DB_CountDBMatches(&file, &file.FileGUID, Guid(guid)) == 1 ? [&] {
            FunctionCmd read([&] { return GetLiveDB()->SelectOne(file, &file.FileGUID, Guid(guid)) ? 1 : 0; });
            EXPECT_TRUE(RunDbCommandNow(read));
            return file.DecodeState.GetValue();
        }()
                                                                          : -1;
    }

    std::string m_media;
    std::string m_unmounted;
};

} // namespace

// Orphans go; the avatar, the logos, files in albums, files on a disk that is
// not mounted and other people's files stay; VACUUM shrinks the file.
TEST_F(DBMaintenanceTest, RemovesOrphansKeepsTheRestAndShrinksTheFile)
{
    // Its file is on disk, but no album, logo or avatar refers to it, so the row goes.
    AddFile('1', m_media, "orphan.jpg", true, false);
    AddFile('A', m_media, "avatar.jpg", true, false);
    AddFile('B', m_media, "logo.png", true, false);
    // Starts with decode state 4 and is expected to end with 1: the pass resets the state of a
    // file it keeps.
    AddFile('2', m_media, "kept.jpg", true, true, 4);
    // Being in an album is not enough: the folder exists but the file does not, so the row goes.
    // The next row also lacks its file, but its whole folder is absent, so it stays.
    AddFile('3', m_media, "gone.jpg", false, true);
    AddFile('4', m_unmounted, "away.jpg", false, true);
    AddFile('5', m_media, "remote.jpg", false, false, 1, false);
    AddFile('6', "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "nowhere.jpg", false, false);
    CT_Watermark watermark;
    watermark.WatermarkGUID.SetValue(Guid('W'));
    watermark.LeftLogoGUID.SetValue(Guid('B'));
    ASSERT_EQ(DB_AddRecord(&watermark), 1);
    // Free pages for VACUUM to give back.
    FunctionCmd fill([] {
        // 2000 rows of 4000 bytes make about 8 MB. Dropping the table normally leaves those pages
        // in the file as free ones, so the size falls when the file is compacted.
        return GetLiveDB()->ExecSQL("CREATE TABLE Filler (Data BLOB)") &&
                       GetLiveDB()->ExecSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                            "WHERE i < 2000) INSERT INTO Filler SELECT zeroblob(4000) FROM n") &&
                       GetLiveDB()->ExecSQL("DROP TABLE Filler")
                   ? 1
                   : 0;
    });
    ASSERT_EQ(RunDbCommandNowResult(fill), 1);
    ASSERT_TRUE(WaitForDatabaseIdle());
    // Measured after the barrier, so that writes still in the queue cannot change the size later.
    const auto sizeBefore = std::filesystem::file_size(MainPath());

    RecordingHost host;
    CDBMaintenance pass(host);
    std::thread worker([&] { pass.Run(); });
    worker.join();
    pass.Finish();

    EXPECT_TRUE(pass.IsCompleted());
    EXPECT_TRUE(host.messages.empty());
    // The vector fixes the order as well as the set of steps: 12093 is shown between 12090 and
    // 12091.
    EXPECT_EQ(host.steps, (std::vector<int>{12088, 12089, 12090, 12093, 12091, 12092}));
    // All eight file rows are counted, including the remote one and those that stay.
    EXPECT_EQ(host.fileCount, 8);
    EXPECT_EQ(host.fileNumber, 8);
    EXPECT_LT(std::filesystem::file_size(MainPath()), sizeBefore / 2);

    struct Expected {
        char guid;
        int decodeState; // -1: the row is gone
    };
    for (const Expected& e : {Expected{'1', -1}, Expected{'A', 1}, Expected{'B', 1}, Expected{'2', 1},
                              Expected{'3', -1}, Expected{'4', 1}, Expected{'5', 1}, Expected{'6', -1}}) {
        EXPECT_EQ(DecodeState(e.guid), e.decodeState) << e.guid;
    }
}

// Work posted while the files are closed, compacted and reindexed waits in
// the queue and runs afterwards: nothing is lost, whether it was posted by
// another thread at any moment or right while the files were closed.
TEST_F(DBMaintenanceTest, InsertsPostedDuringThePassAreKept)
{
    constexpr int kInserts = 3000;
    std::vector<std::unique_ptr<CT_Email>> records;
    for (int i = 0; i < kInserts; ++i) {
        auto record = std::make_unique<CT_Email>();
        char guid[40];
        // Each number padded to 32 digits gives a different GUID, so the row count at the end
        // shows any lost insert.
        std::snprintf(guid, sizeof guid, "%032d", i);
        record->Guid.SetValue(guid);
        records.push_back(std::move(record));
    }
    std::atomic<int> next{0};
    auto post = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // The atomic counter gives each index to one caller, so two threads cannot post the
            // same record. With the counter at 2999, one caller gets 2999 and posts it; the next
            // gets 3000 and returns.
            const int index = next++;
            if (index >= kInserts)
                return;
            EXPECT_TRUE(DB_PostCommand(new CSimpleAddCmd(GetLiveDB(), records[static_cast<size_t>(index)].get())));
        }
    };
    RecordingHost host;
    host.whileHeld = [&] { post(500); };
    CDBMaintenance pass(host);
    std::atomic<bool> done{false};
    std::thread poster([&] {
        // Posts one record at a time and yields in between, which spreads the inserts over the
        // whole pass.
        while (!done && next < kInserts) {
            post(1);
            std::this_thread::yield();
        }
    });
    pass.Run();
    pass.Finish();
    done = true;
    poster.join();
    // Posts whatever is left over; the counter stops it at the last record, so the total is 3000
    // however the threads shared the work.
    post(kInserts);
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_TRUE(pass.IsCompleted());
    EXPECT_EQ(CommittedRows("Email"), kInserts);
}

// When the files cannot be reopened, the host gets the open failure first and then the message
// that maintenance was not completed. The empty step list shows that the reopening is tried before
// the first step is shown.
TEST_F(DBMaintenanceTest, AFailedReopenIsToldAndThePassIsNotCompleted)
{
    AddFile('1', m_media, "orphan.jpg", true, false);
    RecordingHost host;
    host.failReopen = true;
    CDBMaintenance pass(host);
    std::thread worker([&] { pass.Run(); });
    worker.join();
    pass.Finish();
    EXPECT_FALSE(pass.IsCompleted());
    EXPECT_EQ(host.messages, (std::vector<unsigned>{IDS_DATABASE_OPEN_FAILED, IDS_MAINTENANCE_NOT_COMPLETED}));
    EXPECT_TRUE(host.steps.empty());
}
