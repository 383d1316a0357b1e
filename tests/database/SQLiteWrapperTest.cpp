#include "database/sqlite/SQLiteWrapper.h"
#include "tests/support/StatementTrace.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Debugger output goes to standard error only when this is set before the
// first output of the process.
const bool debugOutputOn = [] {
    // Runs while the namespace's constants are set up, before main and so before any test can
    // cause output. SetUp reads the result.
    setenv("PROJECTTULK_DEBUG", "1", 1);
    return true;
}();

class SQLiteWrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(debugOutputOn);
        m_path = (m_home.path() / "test.db").string();
        ASSERT_TRUE(m_db.Open(m_path));
        ASSERT_TRUE(m_db.DirectStatement("CREATE TABLE T (V VARCHAR (10))"));
    }

    // Counts over a separate connection, which sees committed rows only; asking m_db would include
    // its own open transaction. The result is -1 when the count cannot be read, for example
    // because of a lock, so a failure is not taken for an empty table.
    int RowsOnOwnConnection()
    {
        sqlite3* other = nullptr;
        sqlite3_open(m_path.c_str(), &other);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(other, "SELECT COUNT(*) FROM T", -1, &statement, nullptr);
        const int rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        sqlite3_close(other);
        return rows;
    }

    tulk::test::TempHome m_home{false};
    std::string m_path;
    // Declared after m_home and so destroyed before it: the connection object goes while the
    // folder's object still exists.
    SQLiteWrapper m_db;
};

} // namespace

TEST_F(SQLiteWrapperTest, OpenSetsThePragmas)
{
    auto statement = m_db.Prepare("PRAGMA synchronous").statement;
    ASSERT_TRUE(m_db.NextRow(*statement));
    // SQLite reports synchronous as 0 for OFF, and temp_store below as 2 for MEMORY. These are
    // settings of the connection, so they have to be read through m_db itself.
    EXPECT_EQ(m_db.ColumnInt(*statement, 0), 0);
    m_db.Finalize(*statement);
    statement = m_db.Prepare("PRAGMA temp_store").statement;
    ASSERT_TRUE(m_db.NextRow(*statement));
    EXPECT_EQ(m_db.ColumnInt(*statement, 0), 2);
    m_db.Finalize(*statement);
    statement = m_db.Prepare("PRAGMA default_cache_size").statement;
    ASSERT_TRUE(m_db.NextRow(*statement));
    EXPECT_EQ(m_db.ColumnInt(*statement, 0), 10000);
}

TEST_F(SQLiteWrapperTest, NestedTransactionsWriteOnlyTheOutermostPair)
{
    // The trace tells which statements really reach SQLite, which the depth counter alone cannot
    // show.
    tulk::test::StatementTrace trace(m_db.Handle());
    EXPECT_TRUE(m_db.Begin());
    EXPECT_TRUE(m_db.Begin());
    EXPECT_EQ(m_db.GetDepth(), 2);
    // The inner commit succeeds but only lowers the depth from 2 to 1; nothing is durable until
    // the outer one. Code that needs its rows written at once cannot rely on a nested Commit.
    EXPECT_TRUE(m_db.Commit());
    EXPECT_EQ(m_db.GetDepth(), 1);
    EXPECT_EQ(trace.Count("commit"), 0);
    EXPECT_TRUE(m_db.Commit());
    EXPECT_EQ(m_db.GetDepth(), 0);
    EXPECT_EQ(trace.Count("begin"), 1);
    EXPECT_EQ(trace.Count("commit"), 1);

    trace.Clear();
    // At depth 0 a surplus commit answers true and sends nothing, and the depth does not go
    // negative.
    EXPECT_TRUE(m_db.Commit());
    EXPECT_EQ(trace.Count("commit"), 0);

    m_db.Begin();
    m_db.Begin();
    m_db.Begin();
    // One call ends all three levels with a single "commit". The trace was cleared above, so the
    // count of 1 is this one.
    EXPECT_TRUE(m_db.CommitAll());
    EXPECT_EQ(m_db.GetDepth(), 0);
    EXPECT_EQ(trace.Count("commit"), 1);
}

TEST_F(SQLiteWrapperTest, FailedBeginStillCountsAndItsCommitEndsAtZero)
{
    // A transaction opened behind the counter's back makes "begin" fail.
    sqlite3_exec(m_db.Handle(), "BEGIN", nullptr, nullptr, nullptr);
    testing::internal::CaptureStderr();
    // The begin fails but still raises the depth to 1, so a caller that pairs each Begin with a
    // Commit stays balanced whatever Begin answered.
    EXPECT_FALSE(m_db.Begin());
    EXPECT_EQ(m_db.GetDepth(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SQLiteWrapper::DirectStatement begin FAILED\n");
    // This commit is really sent, and it ends the transaction that the raw BEGIN opened.
    EXPECT_TRUE(m_db.Commit());
    EXPECT_EQ(m_db.GetDepth(), 0);

    // With nothing open, the commit of the failed begin fails and depth is 0.
    sqlite3_exec(m_db.Handle(), "BEGIN", nullptr, nullptr, nullptr);
    testing::internal::CaptureStderr();
    m_db.Begin();
    // Ends the transaction behind the wrapper, so the wrapper's own "commit" finds none open and
    // SQLite refuses it. The depth must still return to 0.
    sqlite3_exec(m_db.Handle(), "COMMIT", nullptr, nullptr, nullptr);
    EXPECT_FALSE(m_db.Commit());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_db.GetDepth(), 0);
}

TEST_F(SQLiteWrapperTest, FailedCommitRollsBackAndFollowsTheConnection)
{
    ASSERT_TRUE(m_db.Begin());
    ASSERT_TRUE(m_db.DirectStatement("INSERT INTO T VALUES ('x')"));

    // A reader in the middle of a result set keeps the writer from committing.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &reader), SQLITE_OK);
    sqlite3_stmt* reading = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT * FROM sqlite_master", -1, &reading, nullptr), SQLITE_OK);
    // Stopping on a row without reading to the end keeps the statement active, and with it the
    // reader's shared lock. A commit in rollback-journal mode needs the file to itself.
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);

    // Not waiting for the reader, which never lets go here.
    sqlite3_busy_timeout(m_db.Handle(), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_db.Commit());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SQLiteWrapper::DirectStatement commit FAILED\n");
    EXPECT_EQ(m_db.GetDepth(), 0);
    // Non-zero means no transaction is open in SQLite. Depth and connection agree again, so the
    // failed work was rolled back and not left pending.
    EXPECT_NE(sqlite3_get_autocommit(m_db.Handle()), 0);

    // The statement has to be finalized first: sqlite3_close refuses to close a connection that
    // still has one, and the shared lock would stay.
    sqlite3_finalize(reading);
    sqlite3_close(reader);

    // The connection is usable again, and later work commits as usual.
    EXPECT_TRUE(m_db.Begin());
    EXPECT_TRUE(m_db.DirectStatement("INSERT INTO T VALUES ('y')"));
    EXPECT_TRUE(m_db.Commit());
    // Only 'y' is there; 'x' went with the rollback.
    EXPECT_EQ(RowsOnOwnConnection(), 1);
}

TEST_F(SQLiteWrapperTest, WriteWaitsForAnotherConnectionsReadTransaction)
{
    ASSERT_TRUE(m_db.DirectStatement("INSERT INTO T VALUES ('a')"));
    // A second connection (a backup, the sqlite3 shell) in the middle of a
    // read transaction: its shared lock keeps any writer from committing.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &reader), SQLITE_OK);
    const auto beginReading = [&] {
        // BEGIN alone takes no lock. The SELECT takes the shared lock, and the open transaction
        // keeps it after the rows are read.
        return sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM T", nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    ASSERT_TRUE(beginReading());
    // It lets go a little later; the write waits for it and succeeds.
    std::thread finisher([reader] {
        // The delay makes it likely that the insert below meets the lock first. It must stay well
        // under the wrapper's busy time-out, or the write would fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    });
    EXPECT_TRUE(m_db.DirectStatement("INSERT INTO T VALUES ('b')"));
    // The reader handle belongs to the thread until this join; the second half of the test uses it
    // again.
    finisher.join();
    EXPECT_EQ(RowsOnOwnConnection(), 2);

    // Without the time-out the same write fails at once.
    ASSERT_TRUE(beginReading());
    // Zero switches off waiting, so SQLite answers busy on the first try, and the count below
    // stays at the two rows 'a' and 'b'.
    sqlite3_busy_timeout(m_db.Handle(), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_db.DirectStatement("INSERT INTO T VALUES ('c')"));
    testing::internal::GetCapturedStderr();
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_EQ(RowsOnOwnConnection(), 2);
}

TEST_F(SQLiteWrapperTest, CloseCommitsWhatIsOpen)
{
    m_db.Begin();
    m_db.Begin();
    ASSERT_TRUE(m_db.DirectStatement("INSERT INTO T VALUES ('kept')"));
    // Two levels are open, yet one Close commits the work, resets the depth to 0 and closes the
    // connection.
    EXPECT_EQ(m_db.Close(), SQLITE_OK);
    EXPECT_FALSE(m_db.IsOpen());
    EXPECT_EQ(m_db.GetDepth(), 0);
    EXPECT_EQ(RowsOnOwnConnection(), 1);
}

TEST_F(SQLiteWrapperTest, OpenFailsForMissingFolderAndForNonDatabase)
{
    SQLiteWrapper other;
    // Opening creates a missing file but not a missing folder.
    EXPECT_FALSE(other.Open((m_home.path() / "missing" / "x.db").string()));
    EXPECT_FALSE(other.IsOpen());

    const std::string garbage = (m_home.path() / "garbage.db").string();
    FILE* file = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("this is not a database file, but long enough to have a header of sorts....", file);
    std::fclose(file);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(other.Open(garbage));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SQLiteWrapper::DirectStatement PRAGMA default_cache_size=10000 FAILED\n");
    EXPECT_FALSE(other.IsOpen());
}

TEST_F(SQLiteWrapperTest, PrepareReportsTheErrorInsteadOfThrowing)
{
    SQLiteWrapper closed;
    // For an empty text or a lone comment SQLite reports success without giving a statement. The
    // wrapper turns that into SQLITE_MISUSE, so a result that tests true can be stepped without a
    // check for null.
    const struct {
        SQLiteWrapper* connection;
        const char* sql;
        int code;
        const char* error;
    } cases[] = {
        {&m_db, "SELECT * FROM Missing", SQLITE_ERROR, "no such table: Missing"},
        {&m_db, "SELEC 1", SQLITE_ERROR, "near \"SELEC\": syntax error"},
        {&m_db, "", SQLITE_MISUSE, "stmt_ is 0"},
        {&m_db, "  -- nothing", SQLITE_MISUSE, "stmt_ is 0"},
        {&closed, "SELECT 1", SQLITE_MISUSE, "database is not open"},
    };
    for (const auto& c : cases) {
        // Both ways of preparing must report the same errors, so callers can change from one to
        // the other.
        for (const bool cached : {false, true}) {
            const SQLiteWrapper::PrepareResult result =
                cached ? c.connection->PrepareCached(c.sql) : c.connection->Prepare(c.sql);
            EXPECT_FALSE(result) << c.sql;
            EXPECT_EQ(result.statement, nullptr) << c.sql;
            EXPECT_EQ(result.code, c.code) << c.sql;
            EXPECT_EQ(result.error, c.error) << c.sql;
        }
    }

    // A failed text leaves the connection and its cache working.
    const SQLiteWrapper::PrepareResult good = m_db.PrepareCached("SELECT COUNT(*) FROM T");
    ASSERT_TRUE(good);
    EXPECT_EQ(good.code, SQLITE_OK);
    EXPECT_EQ(good.error, "");
    EXPECT_TRUE(m_db.NextRow(*good.statement));
}

TEST_F(SQLiteWrapperTest, SteppingRowsDoneAndFailures)
{
    ASSERT_TRUE(m_db.DirectStatement("INSERT INTO T VALUES ('a')"));
    auto statement = m_db.Prepare("SELECT V FROM T").statement;
    EXPECT_FALSE(m_db.Step(*statement)); // a row is no success for Step
    m_db.Finalize(*statement);

    statement = m_db.Prepare("SELECT V FROM T").statement;
    // Unlike Step, StepAndReset counts a row as success. It also rewinds the statement, so the row
    // it stepped over is not lost to the next reader.
    EXPECT_TRUE(m_db.StepAndReset(*statement));
    EXPECT_TRUE(m_db.NextRow(*statement)); // rewound: the first row again
    EXPECT_EQ(m_db.ColumnText(*statement, 0), "a");
    EXPECT_FALSE(m_db.NextRow(*statement));
    m_db.Finalize(*statement);

    // Another connection's exclusive lock makes the step fail, which is not
    // the end of the rows.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(m_db.Handle(), 0);
    statement = m_db.Prepare("SELECT V FROM T").statement;
    testing::internal::CaptureStderr();
    // NextRow answers only true or false, so a lock and the end of the rows would look alike.
    // StepRow tells them apart, which matters to code that would otherwise take a partial result
    // for a whole one.
    EXPECT_EQ(m_db.StepRow(*statement), SQLiteWrapper::StepResult::Failed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SQLiteWrapper::NextRow FAILED - SQLITE_MISUSE/SQLITE_BUSY/SQLITE_ERROR\n");
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // A failed step does not spoil the statement: once the lock is gone, the same one delivers its
    // row.
    EXPECT_EQ(m_db.StepRow(*statement), SQLiteWrapper::StepResult::Row);
}

TEST_F(SQLiteWrapperTest, CachedStatementsComeBackResetAndCleared)
{
    ASSERT_TRUE(m_db.DirectStatement("INSERT INTO T VALUES ('a')"));
    auto first = m_db.PrepareCached("SELECT V FROM T WHERE V = ?").statement;
    // Kept to recognise the statement later: the same handle coming back means that it was reused
    // and not prepared anew.
    sqlite3_stmt* const handle = first->Handle();
    // Parameters are counted from 0 here, as columns are, while SQLite's own bind calls count from
    // 1.
    ASSERT_TRUE(m_db.BindText(*first, 0, "a", false));
    ASSERT_TRUE(m_db.NextRow(*first)); // left in the middle of its rows

    // While the first is taken out, the same text gets a statement of its own.
    auto second = m_db.PrepareCached("SELECT V FROM T WHERE V = ?").statement;
    EXPECT_NE(second->Handle(), handle);
    // For a cached statement this hands it back to the cache and does not destroy it. Letting the
    // pointer go, as with second below, gives the statement back as well.
    m_db.Finalize(*first);
    second.reset();

    // The first came back: reset (it holds no read lock, so another
    // connection can write) and with its parameter cleared.
    EXPECT_EQ(sqlite3_stmt_busy(handle), 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO T VALUES ('b')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    auto again = m_db.PrepareCached("SELECT V FROM T WHERE V = ?").statement;
    EXPECT_EQ(again->Handle(), handle);
    EXPECT_FALSE(m_db.NextRow(*again)) << "a cleared parameter is NULL and matches nothing";
    // The length 9 is b, the zero byte and the seven letters of "ignored"; without it the string
    // would already end at the zero and the test would show nothing.
    const std::string withZero("b\0ignored", 9);
    ASSERT_TRUE(m_db.BindText(*again, 0, withZero, false));
    ASSERT_TRUE(m_db.NextRow(*again));
    EXPECT_EQ(m_db.ColumnText(*again, 0), "b") << "the text ends at a zero byte, as a literal does";
    again.reset();

    // Only one statement of the text stays with the connection.
    int statements = 0;
    // Walks the connection's live statements. The second statement found its place in the cache
    // taken when it came back, so it was finalized and only the first is left.
    for (sqlite3_stmt* s = sqlite3_next_stmt(m_db.Handle(), nullptr); s; s = sqlite3_next_stmt(m_db.Handle(), s))
        ++statements;
    EXPECT_EQ(statements, 1);

    // A statement taken out across a close and a new opening is finalized
    // when it comes back, not handed to the new connection.
    auto stale = m_db.PrepareCached("SELECT V FROM T").statement;
    // Close succeeds even though a cached statement is still out with the caller.
    ASSERT_EQ(m_db.Close(), SQLITE_OK);
    ASSERT_TRUE(m_db.Open(m_path));
    stale.reset();
    EXPECT_EQ(sqlite3_next_stmt(m_db.Handle(), nullptr), nullptr);
    auto fresh = m_db.PrepareCached("SELECT V FROM T").statement;
    EXPECT_TRUE(m_db.NextRow(*fresh));
}

TEST_F(SQLiteWrapperTest, BindAllBindsARowInOrderAsTheSingleBindsDo)
{
    ASSERT_TRUE(m_db.DirectStatement("CREATE TABLE R (A VARCHAR (10), B INTEGER, C VARCHAR (10))"));
    auto insert = m_db.PrepareCached("INSERT INTO R (A, B, C) VALUES (?, ?, ?)").statement;
    const std::string withZero("z\0ignored", 9);
    // A text with a zero byte inside, a number and an empty view cover the cases where BindAll
    // could differ from the single binds.
    const SQLiteWrapper::BindValue row[] = {std::string_view(withZero), 7, std::string_view()};
    ASSERT_TRUE(m_db.BindAll(*insert, row, false));
    ASSERT_TRUE(m_db.Step(*insert));
    auto read = m_db.PrepareCached("SELECT A, B, C IS NULL FROM R").statement;
    ASSERT_TRUE(m_db.NextRow(*read));
    EXPECT_EQ(m_db.ColumnText(*read, 0), "z") << "the text ends at a zero byte";
    EXPECT_EQ(m_db.ColumnInt(*read, 1), 7);
    EXPECT_EQ(m_db.ColumnInt(*read, 2), 0) << "an empty text is bound as a text, not as NULL";
    read.reset();

    const SQLiteWrapper::BindValue tooMany[] = {1, 2, 3, 4};
    // Four values for three parameters: BindAll reports the surplus value and does not drop it
    // silently.
    EXPECT_FALSE(m_db.BindAll(*insert, tooMany, false)) << "a value without its parameter";
}

TEST_F(SQLiteWrapperTest, CachedStatementRunsAgainAfterAFailedStep)
{
    ASSERT_TRUE(m_db.DirectStatement("CREATE UNIQUE INDEX TV ON T (V)"));
    // The second "x" breaks the unique index. The "y" after it uses the same SQL text, so it
    // succeeds only if the cached statement was reset after the failure.
    const struct {
        const char* value;
        bool inserted;
    } steps[] = {{"x", true}, {"x", false}, {"y", true}};
    for (const auto& step : steps) {
        auto insert = m_db.PrepareCached("INSERT INTO T (V) VALUES (?)").statement;
        ASSERT_TRUE(m_db.BindText(*insert, 0, step.value, false));
        EXPECT_EQ(m_db.Step(*insert), step.inserted) << step.value;
    }
    EXPECT_EQ(RowsOnOwnConnection(), 2);
}

TEST_F(SQLiteWrapperTest, StatementCacheStaysBoundedAndKeepsTakenStatementsWorking)
{
    ASSERT_TRUE(m_db.DirectStatement("INSERT INTO T VALUES ('a')"));
    auto held = m_db.PrepareCached("SELECT V FROM T").statement;
    // Three hundred different texts, each prepared once, would leave 300 statements behind if the
    // cache had no limit. Each is given back at the end of its round.
    for (int i = 0; i < 300; ++i) {
        auto statement = m_db.PrepareCached("SELECT " + std::to_string(i)).statement;
        ASSERT_TRUE(m_db.NextRow(*statement));
        EXPECT_EQ(m_db.ColumnInt(*statement, 0), i);
    }
    int statements = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(m_db.Handle(), nullptr); s; s = sqlite3_next_stmt(m_db.Handle(), s))
        ++statements;
    // The count includes held, which is still taken out and therefore alive.
    EXPECT_LE(statements, 129);

    // The statement taken out before the cache was emptied still runs, and
    // coming back after that it is finalized, not kept in a dropped place.
    ASSERT_TRUE(m_db.NextRow(*held));
    EXPECT_EQ(m_db.ColumnText(*held, 0), "a");
    // The handle is only compared after this, never used, because the statement behind it is gone
    // once held is reset.
    sqlite3_stmt* const handle = held->Handle();
    held.reset();
    for (sqlite3_stmt* s = sqlite3_next_stmt(m_db.Handle(), nullptr); s; s = sqlite3_next_stmt(m_db.Handle(), s))
        EXPECT_NE(s, handle);
}

namespace {

// Gives the nine permission bits alone, as the mask drops the file type. A file that cannot be
// examined gives 0, so a missing side file fails the comparison with 0600.
mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

} // namespace

TEST(SQLiteWrapperFiles, DatabaseAndJournalFilesAreOwnerOnlyWhateverTheUmask)
{
    const tulk::test::TempHome home(false);
    // With no umask SQLite alone would make every file readable by all.
    const mode_t previous = umask(0);
    // SQLite keeps different side files for each journal mode: a -journal file by default, -wal
    // and -shm in WAL mode. Both sets hold database content or its index and need the same
    // protection.
    const struct {
        const char* name;
        const char* journalMode;
        std::vector<std::string> sideFiles;
    } cases[] = {
        {"rollback.db", nullptr, {"-journal"}},
        {"wal.db", "PRAGMA journal_mode=WAL", {"-wal", "-shm"}},
    };
    for (const auto& c : cases) {
        const std::string path = (home.path() / c.name).string();
        SQLiteWrapper db;
        ASSERT_TRUE(db.Open(path)) << c.name;
        // Checked straight after opening, before anything is written, so there is no time at which
        // the file has content and wider permissions.
        EXPECT_EQ(ModeOf(path), 0600u) << c.name;
        if (c.journalMode) {
            ASSERT_TRUE(db.DirectStatement(c.journalMode));
        }
        ASSERT_TRUE(db.DirectStatement("CREATE TABLE T (V VARCHAR (10))"));
        ASSERT_TRUE(db.DirectStatement("INSERT INTO T VALUES ('a')"));
        // The side files exist while a write transaction is open.
        ASSERT_TRUE(db.Begin());
        // The update makes SQLite write, and that is what brings the rollback journal into being;
        // Begin alone would not.
        ASSERT_TRUE(db.DirectStatement("UPDATE T SET V = 'b'"));
        for (const std::string& suffix : c.sideFiles)
            EXPECT_EQ(ModeOf(path + suffix), 0600u) << c.name << suffix;
        EXPECT_TRUE(db.Commit());
    }
    umask(previous);

    // A file made before (by an earlier build, say) is tightened too.
    const std::string existing = (home.path() / "existing.db").string();
    FILE* file = std::fopen(existing.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The file is left empty, which SQLite accepts as a new database, so Open can succeed on it.
    std::fclose(file);
    ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
    SQLiteWrapper db;
    ASSERT_TRUE(db.Open(existing));
    EXPECT_EQ(ModeOf(existing), 0600u);
}
