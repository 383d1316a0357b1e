/*
 * Forks a child process that writes file rows through the database dispatcher, and kills it with
 * SIGKILL while it may still be posting more. After each barrier the child sends its row count
 * down a pipe. The parent reads three counts, kills and reaps the child, then opens the database
 * file directly through SQLite to check that it is intact and holds every row that was counted.
 */
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/ProfileDatabases.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/Tables.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRowsPerRound = 50;
constexpr int kConfirmedRounds = 3;
constexpr int kReadTimeoutMs = 30000;

// Zero padding makes text order equal number order: "00000149" sorts before "00000150", so the
// parent can pick the confirmed rows with a comparison on Name.
std::string RowName(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "%08d", index);
    return name;
}

// The child: writes rounds of rows through the dispatcher and, after each
// round's barrier returned, reports the rows written so far. It goes on
// posting until it is killed, so the kill finds work in flight.
[[noreturn]] void RunChild(const std::string& folder, int reportFd)
{
    const CProfileDatabases databases;
    if (!OpenDatabases(folder) || !StartDatabaseDispatch())
        _exit(2);
    // The commands get raw pointers to these records, so the vector keeps each one alive while its
    // command may still be queued.
    std::vector<std::unique_ptr<CT_FileInfo>> records;
    for (int round = 0; round < 1000; ++round) {
        for (int i = 0; i < kRowsPerRound; ++i) {
            const int index = round * kRowsPerRound + i;
            auto record = std::make_unique<CT_FileInfo>();
            record->FileGUID.SetValue(RowName(index));
            record->Name.SetValue(RowName(index));
            if (!DB_PostCommand(new CSimpleAddCmd(GetLiveDB(), record.get())))
                _exit(3);
            records.push_back(std::move(record));
        }
        // The barrier has to return before the count goes out, or the count could include rows
        // that are still waiting in the queue.
        if (!WaitForDatabaseIdle())
            _exit(4);
        const int confirmed = (round + 1) * kRowsPerRound;
        if (write(reportFd, &confirmed, sizeof confirmed) != sizeof confirmed)
            _exit(5);
    }
    _exit(6);
}

bool ReadReport(int fd, int* confirmed)
{
    // If the child has exited, poll wakes for the closed pipe and read returns 0 bytes, so the
    // result is false without waiting for the time-out.
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, kReadTimeoutMs) == 1 && read(fd, confirmed, sizeof *confirmed) == sizeof *confirmed;
}

} // namespace

// What a barrier confirmed is in the file, whatever the process was doing
// when it was killed.
TEST(DBKillTest, WorkConfirmedByABarrierSurvivesSigkill)
{
    tulk::test::TempHome home(false);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        RunChild(home.path().string(), pipeFds[1]);
    }
    // With the parent's copy of the write end closed, the child's death shows up as end of file on
    // the pipe.
    close(pipeFds[1]);

    int confirmed = 0;
    bool reported = true;
    for (int round = 0; round < kConfirmedRounds && reported; ++round)
        reported = ReadReport(pipeFds[0], &confirmed);
    // Killing and reaping come before the checks on the reports, so a failed check leaves no child
    // running.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(pipeFds[0]);
    ASSERT_TRUE(reported) << "the child stopped reporting";
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(confirmed, kConfirmedRounds * kRowsPerRound);

    sqlite3* db = nullptr;
    const std::string path = (home.path() / "QORV_20.DB").string();
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    auto single = [db](const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    };
    EXPECT_EQ(single("PRAGMA integrity_check"), "ok");
    // The child may have got past row 00000149 before it died; those later rows were not confirmed
    // and are left out of the count.
    EXPECT_EQ(single("SELECT COUNT(*) FROM FileInfo WHERE Name < '" + RowName(confirmed) + "'"),
              std::to_string(confirmed));
    sqlite3_close(db);
}
