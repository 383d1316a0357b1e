#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/live/LiveCollectionManager.h"
#include "database/dispatch/DBDispatch.h"
#include "database/albums/MassAlbumUpdateFrontEnd.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace mass_album_update_kill_test {

// The test program runs itself again in the child's part when these are set:
// the profile folder, and the descriptor it reports its progress on.
constexpr const char* kChildFolderVariable = "TULK_MASS_UPDATE_KILL_FOLDER";
constexpr const char* kChildReportVariable = "TULK_MASS_UPDATE_KILL_REPORT_FD";

const std::string kAlbum = "A0000000000000000000000000000001";
constexpr int kFilesPerListing = 300;
constexpr int kMaxListings = 100000;
constexpr int kListingsBeforeKill = 2;

// What the child tells before and after each listing.
struct Report {
    int listing;
    int done; // 0: about to apply it; 1: it is in the file
};

// 32 hex digits; digits 9 to 16 name the listing.
std::string FileGuid(int listing, int index)
{
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%016X", 0xF11Eu, static_cast<unsigned>(listing),
                  static_cast<unsigned>(index));
    return text;
}

void Tell(int fd, int listing, int done)
{
    const Report report{listing, done};
    if (write(fd, &report, sizeof report) != sizeof report)
        _exit(5);
}

// The child: applies one remote listing after another (each new files for the
// album) until it is killed, telling the parent before and after each.
[[noreturn]] void RunChild(const std::string& folder, int reportFd)
{
    {
        const CProfileDatabases databases;
        if (!OpenDatabases(folder) || !StartDatabaseDispatch())
            _exit(2);
        CLiveCollectionManager collections;
        const CurrentInstance<CLiveCollectionManager>::Scope current(collections);
        const std::unique_ptr<CSelfManagedCollection> view(CSelfManagedCollection::Create("view"));
        for (int listing = 0; listing < kMaxListings; ++listing) {
            std::vector<std::unique_ptr<CT_FileInfo>> records;
            std::vector<MassAlbumItem> items;
            for (int index = 0; index < kFilesPerListing; ++index) {
                auto record = std::make_unique<CT_FileInfo>();
                record->FileGUID.SetValue(FileGuid(listing, index));
                record->Name.SetValue("IMG_" + std::to_string(index) + ".jpg");
                record->Date.SetValue("20261212 21:00:00");
                items.emplace_back(record.get(), "T" + FileGuid(listing, index).substr(1));
                records.push_back(std::move(record));
            }
            Tell(reportFd, listing, 0);
            DB_MassAlbumUpdate(items, kAlbum, view.get());
            if (!WaitForDatabaseIdle())
                _exit(3);
            Tell(reportFd, listing, 1);
        }
    }
    _exit(4);
}

// Starts this test program again in the child's part, its output dropped.
pid_t SpawnChild(const std::string& folder, int reportFd)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry)
        variables.emplace_back(*entry);
    variables.push_back(std::string(kChildFolderVariable) + "=" + folder);
    variables.push_back(std::string(kChildReportVariable) + "=" + std::to_string(reportFd));
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const testing::TestInfo* const test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = "--gtest_filter=" + std::string(test->test_suite_name()) + "." + test->name();
    std::string program = "/proc/self/exe";
    std::vector<char*> argv{program.data(), const_cast<char*>(filter.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

// The next report; false on a time-out or the end of the pipe.
bool NextReport(int fd, Report& report, int timeoutMs)
{
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, timeoutMs) == 1 && read(fd, &report, sizeof report) == sizeof report;
}

// Kills the child for sure and reaps it within a bounded time.
bool KillAndReap(pid_t child, int& status)
{
    kill(child, SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(tulk::test::kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The number of rows per listing of a table's FileGUID column.
std::map<int, int> RowsPerListing(sqlite3* db, const std::string& table)
{
    std::map<int, int> rows;
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT substr(FileGUID, 9, 8), COUNT(*) FROM " + table + " GROUP BY 1";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
        return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const std::string listing = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        rows[static_cast<int>(std::stoul(listing, nullptr, 16))] = sqlite3_column_int(statement, 1);
    }
    sqlite3_finalize(statement);
    return rows;
}

std::string IntegrityCheck(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return result;
}

// A process killed while it applies remote album listings leaves each listing
// wholly in the file or not at all: never file rows without their links or
// TransGUIDs, never part of a listing's files. Killed at several moments
// after a listing began, in a fresh profile each time.
TEST(MassAlbumUpdateKillTest, EachListingIsWholeOrAbsentAfterSigkill)
{
    if (const char* folder = std::getenv(kChildFolderVariable)) {
        const char* fd = std::getenv(kChildReportVariable);
        RunChild(folder, fd ? std::atoi(fd) : -1);
    }
    for (const int percent : {10, 30, 50, 70, 90}) {
        SCOPED_TRACE("killed " + std::to_string(percent) + "% into a listing");
        const tulk::test::TempHome home(false);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const pid_t child = SpawnChild(home.path().string(), fds[1]);
        close(fds[1]);
        ASSERT_GT(child, 0);

        // Let some listings land, timing them, then kill the child that far
        // into the next one.
        Report report{};
        int lastDone = -1;
        int lastStarted = -1;
        bool reporting = true;
        auto began = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration longest{}; // from a listing's start to its commit
        while (lastDone < kListingsBeforeKill - 1 || lastStarted <= lastDone) {
            reporting = NextReport(fds[0], report, tulk::test::kWaitMs);
            if (!reporting)
                break;
            (report.done ? lastDone : lastStarted) = report.listing;
            if (report.done)
                longest = std::max(longest, std::chrono::steady_clock::now() - began);
            else
                began = std::chrono::steady_clock::now();
        }
        if (reporting)
            std::this_thread::sleep_until(began + longest * percent / 100);
        int status = 0;
        ASSERT_TRUE(KillAndReap(child, status));
        // What it told before it died.
        while (NextReport(fds[0], report, 0))
            (report.done ? lastDone : lastStarted) = report.listing;
        close(fds[0]);
        ASSERT_TRUE(reporting) << "the child stopped reporting";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        sqlite3* db = nullptr;
        const std::string path = (home.path() / "QORV_20.DB").string();
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK); // rolls a hot journal back
        EXPECT_EQ(IntegrityCheck(db), "ok");
        const std::map<int, int> files = RowsPerListing(db, "FileInfo");
        const std::map<int, int> links = RowsPerListing(db, "AlbumToFiles");
        const std::map<int, int> transfers = RowsPerListing(db, "AlbumFileTrans");
        sqlite3_close(db);

        EXPECT_EQ(links, files) << "every file that landed has its link";
        EXPECT_EQ(transfers, files) << "every file that landed has its TransGUID";
        int listing = 0;
        for (const auto& [number, rows] : files) {
            EXPECT_EQ(number, listing++) << "listings land in order";
            EXPECT_EQ(rows, kFilesPerListing) << "listing " << number << " landed in part";
        }
        EXPECT_GE(listing, lastDone + 1) << "a listing the child saw committed is missing";
        EXPECT_LE(listing, lastStarted + 1);
    }
}

} // namespace mass_album_update_kill_test
