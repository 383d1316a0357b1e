/*
 * Exercises the query class on a real SQLite file, from quoting and key binding to cursors, blobs
 * and use from several threads. The fixture creates its tables from the records' own CREATE TABLE
 * text and shares one connection between its query and the temporary ones some tests make. Records
 * carry values into Insert and Update, and their fields double as column names for the key
 * conditions. Many tests pair a call with a row count, because several calls report success even
 * when no row matched. The later tests check that statements kept on the connection survive
 * refused rows, schema changes and concurrent use.
 */
#include "database/sqlite/DBQuery.h"
#include "database/sqlite/SQLiteWrapper.h"
#include "database/tables/Tables.h"
#include "tests/support/StatementTrace.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Each quote in the value is doubled and the whole is wrapped in quotes; backslashes, percent
// signs and UTF-8 pass through as they are. The last case shows that the value ends at its first
// NUL character: what follows "cut" does not reach the result.
TEST(QuoteSQLValue, DoublesQuotesAndChangesNothingElse)
{
    const struct {
        std::string value;
        std::string quoted;
    } cases[] = {
        {"", "''"},
        {"'", "''''"},
        {"abc", "'abc'"},
        {"it's", "'it''s'"},
        {"100% \"x\" \\ _", "'100% \"x\" \\ _'"},
        {"Ä ö 漢字", "'Ä ö 漢字'"},
        {std::string("cut\0'; DROP TABLE T; --", 23), "'cut'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteSQLValue(c.value), c.quoted);

    // 50,000 quotes become 100,000, plus the two around them: 100,002.
    const std::string longValue(50'000, '\'');
    EXPECT_EQ(QuoteSQLValue(longValue).size(), 100'002u);
}

namespace {

class DBQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.Open((m_home.path() / "query.db").string()));
        const CDBTable* tables[] = {&m_files, &m_links, &m_albums, &m_messages, &m_watermarks, &m_thumbs};
        for (const CDBTable* table : tables)
            ASSERT_TRUE(m_db.DirectStatement(table->GetCreateTableSQL()));
        // Lets the tests provoke a refused insert: a second link with the same album and file
        // violates this index.
        ASSERT_TRUE(m_db.DirectStatement("CREATE UNIQUE INDEX AFT_AlFiGU ON AlbumToFiles (AlbumGUID, FileGUID)"));
    }

    // Returns what Insert returns, so a duplicate pair gives false while the unique index exists.
    bool Link(const std::string& album, const std::string& file)
    {
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(album);
        link.FileGUID.SetValue(file);
        return m_query.Insert(link);
    }

    // Members are built in this order and destroyed in reverse: the query needs the connection,
    // and the connection has to close before the temporary folder goes.
    tulk::test::TempHome m_home{false};
    SQLiteWrapper m_db;
    CDBQuery m_query{m_db};
    CT_FileInfo m_files;
    CT_AlbumToFiles m_links;
    CT_AlbumInfo m_albums;
    CT_Msg m_messages;
    CT_Watermark m_watermarks;
    CT_FileGUIDToThumbnail m_thumbs;
};

} // namespace

// Values from outside are bound, never written into the statement: a key
// that tries to widen the condition matches only itself, and a statement
// that lacks its key column is refused.
TEST_F(DBQueryTest, KeyValuesAreBoundAndMatchOnlyThemselves)
{
    for (const char* guid : {"F1", "F2"}) {
        CT_FileInfo file;
        file.FileGUID.SetValue(guid);
        file.ResX.SetValue(640);
        ASSERT_TRUE(m_query.Insert(file));
    }
    EXPECT_EQ(m_query.Count(m_files, &m_files.ResX, "640"), 2);
    // As a bound value the whole text is compared with 640 and does not match; written into the
    // statement, it would have matched both rows.
    EXPECT_EQ(m_query.Count(m_files, &m_files.ResX, "1 OR 1=1"), 0) << "a number key that is no number";
    EXPECT_EQ(m_query.Count(m_files, &m_files.FileGUID, "F1' OR '1'='1"), 0);
    CT_FileInfo read;
    // SelectOne also returns true when no row matches, so the empty GUID on the next line is what
    // shows the miss.
    EXPECT_TRUE(m_query.SelectOne(read, &read.ResX, "0 OR 1=1"));
    EXPECT_TRUE(read.FileGUID.GetValue().empty()) << "nothing matched";
    // Deleting nothing counts as success too; the row count that follows proves that both rows are
    // still there.
    EXPECT_TRUE(m_query.Delete(m_files, &m_files.FileGUID, "F1' OR '1'='1"));
    EXPECT_EQ(m_query.CountAll(m_files), 2);

    // The second column is missing. Leaving out its condition would widen the match to all rows of
    // F1, so the whole call is refused.
    const CDBField* missing[] = {&m_files.FileGUID, nullptr};
    const std::string_view values[] = {"F1", "F2"};
    EXPECT_FALSE(m_query.SelectWhere(m_files, missing, values, 2));
    EXPECT_FALSE(m_query.Delete(m_files, nullptr, "F1"));
    EXPECT_EQ(m_query.CountAll(m_files), 2);
}

// Stores texts with quotes, wildcards, multi-byte characters and 20,001 characters. Each text is
// also used as the search key, so it has to survive binding both as a value and as a condition.
TEST_F(DBQueryTest, TextsRoundTripUnchanged)
{
    const std::string texts[] = {
        "O'Brien's \"album\"", "100% _done_ \\n", "Grüße aus Köln — 東京 🎞", "'; DELETE FROM FileInfo; --",
        std::string(20'000, 'x') + "'",
    };
    int n = 0;
    for (const std::string& text : texts) {
        CT_FileInfo file;
        const std::string guid = "GUID" + std::to_string(n++);
        file.FileGUID.SetValue(guid);
        file.Name.SetValue(text);
        file.Description.SetValue(text);
        ASSERT_TRUE(m_query.Insert(file));

        CT_FileInfo read;
        ASSERT_TRUE(m_query.SelectOne(read, &read.Name, text));
        EXPECT_EQ(read.FileGUID.GetValue(), guid);
        EXPECT_EQ(read.Description.GetValue(), text);
    }
    EXPECT_EQ(m_query.CountAll(m_files), 5);
}

TEST_F(DBQueryTest, NumbersRoundTrip)
{
    CT_FileInfo file;
    file.FileGUID.SetValue("F");
    // Needs more than 32 bits, so a detour through an int would show.
    file.Size.SetValue(-9'000'000'000'123LL);
    // The smallest 32-bit int, written as a subtraction because 2147483648 itself does not fit an
    // int.
    file.ResX.SetValue(-2'147'483'647 - 1);
    file.IsLocalFile.Set(true);
    ASSERT_TRUE(m_query.Insert(file));
    // 64-bit numbers live in a text column, so comparing or sorting on Size in SQL follows text
    // rules: '10' comes before '9'.
    EXPECT_EQ(m_query.QueryInt("SELECT typeof(Size) = 'text' FROM FileInfo"), 1);

    CT_FileInfo read;
    ASSERT_TRUE(m_query.SelectOne(read, &read.FileGUID, "F"));
    EXPECT_EQ(read.Size.GetValue(), -9'000'000'000'123LL);
    EXPECT_EQ(read.ResX.GetValue(), -2'147'483'647 - 1);
    EXPECT_TRUE(read.IsLocalFile.IsSet());

    CT_Watermark mark;
    mark.WatermarkGUID.SetValue("W");
    // 0.25 has an exact binary form, so the search by the text "0.25" further down can match by
    // equality.
    mark.WatermarkXOffset.SetValue(0.25);
    ASSERT_TRUE(m_query.Insert(mark));
    CT_Watermark readMark;
    ASSERT_TRUE(m_query.SelectOne(readMark, &readMark.WatermarkGUID, "W"));
    EXPECT_DOUBLE_EQ(readMark.WatermarkXOffset.GetValue(), 0.25);
    EXPECT_EQ(m_query.Count(m_watermarks, &m_watermarks.WatermarkXOffset, "0.25"), 1);
}

TEST_F(DBQueryTest, UpdateAndSelectOne)
{
    ASSERT_TRUE(Link("A1", "F1"));
    CT_AlbumToFiles change;
    // The key column is left out of the SET list: the row is still found under A1 afterwards,
    // while its FileGUID has changed.
    change.AlbumGUID.SetValue("ignored");
    change.FileGUID.SetValue("F2");
    EXPECT_TRUE(m_query.Update(change, &change.AlbumGUID, "A1"));
    // Without a key column the update is refused; it does not fall back to changing every row.
    EXPECT_FALSE(m_query.Update(change, nullptr, "A1"));

    CT_AlbumToFiles read;
    ASSERT_TRUE(m_query.SelectOne(read, &read.AlbumGUID, "A1"));
    EXPECT_EQ(read.FileGUID.GetValue(), "F2");

    // No match: still true, and the record is left exactly as it was.
    CT_AlbumToFiles untouched;
    untouched.AlbumGUID.SetValue("keep");
    untouched.FileGUID.SetValue("these");
    {
        // A miss runs its statement once: stepping it past its end would run it again.
        const tulk::test::StatementTrace trace(m_db.Handle());
        // Callers cannot tell a miss from a hit by the return value; they have to look at the
        // record.
        EXPECT_TRUE(m_query.SelectOne(untouched, &untouched.AlbumGUID, "nothing"));
        EXPECT_EQ(trace.CountPrefix("SELECT"), 1);
    }
    EXPECT_EQ(untouched.AlbumGUID.GetValue(), "keep");
    EXPECT_EQ(untouched.FileGUID.GetValue(), "these");

    // After SelectOne the cursor starts again at the first row.
    bool end = true;
    // SelectOne2 has already filled the record from the matching row, yet the first ReadRecord
    // delivers that row again with end false. The second one finds no further row: it returns true
    // and sets end.
    ASSERT_TRUE(m_query.SelectOne2(read, &read.AlbumGUID, &read.FileGUID, "A1", "F2"));
    EXPECT_TRUE(m_query.ReadRecord(read, &end));
    EXPECT_FALSE(end);
    EXPECT_TRUE(m_query.ReadRecord(read, &end));
    EXPECT_TRUE(end);

    // A record whose only non-key columns are blobs has nothing to SET.
    CT_Msg message;
    EXPECT_FALSE(m_query.Update(message, &message.Sequence, "0001"));
}

// A null column makes every keyed call fail: false from the ones that select or delete, -1 from
// the ones that count. This keeps a forgotten key from turning into a statement on the whole
// table, which has its own call, DeleteAll.
TEST_F(DBQueryTest, MissingKeysAreRefusedAndOnlyDeleteAllEmptiesATable)
{
    ASSERT_TRUE(Link("A", "F1"));
    ASSERT_TRUE(Link("A", "F2"));
    ASSERT_TRUE(Link("B", "F1"));

    EXPECT_FALSE(m_query.Delete(m_links, nullptr, "A"));
    EXPECT_FALSE(m_query.Delete2(m_links, &m_links.AlbumGUID, nullptr, "A", "F1"));
    EXPECT_FALSE(m_query.Delete2(m_links, nullptr, &m_links.FileGUID, "A", "F1"));
    EXPECT_EQ(m_query.Count(m_links, nullptr, "A"), -1);
    // One missing column out of three is enough for the refusal, even though its value is empty.
    EXPECT_EQ(m_query.Count3(m_links, &m_links.AlbumGUID, &m_links.FileGUID, nullptr, "A", "F1", ""), -1);
    EXPECT_FALSE(m_query.Select(m_links, nullptr, "A"));
    EXPECT_FALSE(m_query.Select2(m_links, &m_links.AlbumGUID, nullptr, "A", ""));
    CT_AlbumToFiles record;
    EXPECT_FALSE(m_query.SelectOne(record, nullptr, "A"));
    // The three links are all still there, so the refused deletes did not touch the table.
    EXPECT_EQ(m_query.CountAll(m_links), 3);

    EXPECT_EQ(m_query.Count(m_links, &m_links.AlbumGUID, "A"), 2);
    // The same pair of conditions given twice selects the same single row.
    EXPECT_EQ(m_query.Count4(m_links, &m_links.AlbumGUID, &m_links.FileGUID, &m_links.AlbumGUID,
                             &m_links.FileGUID, "A", "F1", "A", "F1"),
              1);
    // Removes the one link of A and F1 and leaves two; the delete after it matches no row, so the
    // count stays at two.
    EXPECT_TRUE(m_query.Delete2(m_links, &m_links.AlbumGUID, &m_links.FileGUID, "A", "F1"));
    EXPECT_TRUE(m_query.Delete(m_links, &m_links.FileGUID, "F1' OR '1'='1"));
    EXPECT_EQ(m_query.CountAll(m_links), 2);
    EXPECT_TRUE(m_query.DeleteAll(m_links));
    EXPECT_EQ(m_query.CountAll(m_links), 0);
}

TEST_F(DBQueryTest, ExecuteCountAndDuplicates)
{
    ASSERT_TRUE(Link("A", "F"));
    EXPECT_FALSE(Link("A", "F")) << "the unique index refuses a second link";
    EXPECT_EQ(m_query.CountAll(m_links), 1);
    // Execute is for statements that return no rows: a SELECT that yields a row counts as failed.
    EXPECT_FALSE(m_query.Execute("SELECT * FROM AlbumToFiles")) << "a row is not done";
    EXPECT_FALSE(m_query.Execute("NOT SQL"));
    EXPECT_EQ(m_query.CountAll(m_albums), 0);
    CT_AlbumToFiles missing;
    missing.SetTableName("NoSuchTable");
    EXPECT_EQ(m_query.CountAll(missing), -1);
    EXPECT_EQ(m_query.QueryInt("SELECT 42"), 42);
    // No row gives 0, the same as a row holding 0, whereas a statement that cannot be prepared
    // gives -1.
    EXPECT_EQ(m_query.QueryInt("SELECT 1 WHERE 0"), 0);
    EXPECT_EQ(m_query.QueryInt("bogus"), -1);
}

// A query keeps its insert statement from row to row: rows of another
// table in between and a refused row leave the next row its own values.
TEST_F(DBQueryTest, RowAfterRowAcrossTablesAndRefusals)
{
    // Each round inserts a link, has the same link refused, and then inserts into another table.
    // If the refused insert left its statement or its values behind, the next round's link would
    // fail or store the wrong GUID.
    for (int i = 0; i < 3; ++i) {
        const std::string guid = "F" + std::to_string(i);
        ASSERT_TRUE(Link("A", guid));
        EXPECT_FALSE(Link("A", guid));
        CT_FileInfo file;
        file.FileGUID.SetValue(guid);
        file.Name.SetValue("name" + std::to_string(i));
        ASSERT_TRUE(m_query.Insert(file));
    }
    EXPECT_EQ(m_query.Count(m_links, &m_links.AlbumGUID, "A"), 3);
    // Checks the last row as a pair: a value left over from an earlier round would put name0 or
    // name1 beside F2.
    EXPECT_EQ(m_query.QueryInt("SELECT COUNT(*) FROM FileInfo WHERE FileGUID = 'F2' AND Name = 'name2'"), 1);
    EXPECT_EQ(m_query.QueryInt("SELECT COUNT(DISTINCT FileGUID) FROM AlbumToFiles"), 3);
}

TEST_F(DBQueryTest, ReadRowSpreadsAJoinOverTwoRecords)
{
    ASSERT_TRUE(Link("A", "F"));
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue("A");
    album.AlbumName.SetValue("Holiday");
    album.AlbumAccessCount.SetValue(7);
    ASSERT_TRUE(m_query.Insert(album));

    // The tables are joined without a condition, which gives exactly one row because each holds
    // one.
    ASSERT_TRUE(m_query.OpenCursor("SELECT * FROM AlbumToFiles, AlbumInfo"));
    CT_AlbumToFiles link;
    CT_AlbumInfo info;
    // The records have to stand in the order of the tables in the FROM clause, since SELECT *
    // returns the columns in that order.
    CDBTable* records[] = {&link, &info};
    bool end = true;
    ASSERT_TRUE(m_query.ReadRow(records, 2, &end));
    EXPECT_FALSE(end);
    EXPECT_EQ(link.FileGUID.GetValue(), "F");
    EXPECT_EQ(info.AlbumGUID.GetValue(), "A");
    EXPECT_EQ(info.AlbumName.GetValue(), "Holiday");
    EXPECT_EQ(info.AlbumAccessCount.GetValue(), 7);
    EXPECT_TRUE(m_query.ReadRow(records, 2, &end));
    // As with ReadRecord, running out of rows is a success with end set, not a failure.
    EXPECT_TRUE(end);
    EXPECT_FALSE(m_query.OpenCursor(""));
}

// A second connection locks the file, so that reading fails for a reason other than running out of
// rows. The test pins how a caller can tell the two apart.
TEST_F(DBQueryTest, AFailedStepIsNoEndOfRows)
{
    ASSERT_TRUE(Link("A", "F"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((m_home.path() / "query.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Failing at once instead of after the busy time-out.
    sqlite3_busy_timeout(m_db.Handle(), 0);

    // Selecting still succeeds under the lock; the refusal shows up when the first row is fetched.
    ASSERT_TRUE(m_query.SelectAll(m_links));
    CT_AlbumToFiles link;
    bool end = false;
    // The end flag is set here as well, so a loop that looks at the flag alone would take the
    // failure for an empty table. The return value makes the difference.
    EXPECT_FALSE(m_query.ReadRecord(link, &end));
    EXPECT_TRUE(end);
    EXPECT_EQ(m_query.CountAll(m_links), -1);
    EXPECT_FALSE(m_query.SelectOne(link, &link.AlbumGUID, "A"));

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the lock is gone the same query works again, so the failed attempts left nothing behind
    // that blocks it.
    EXPECT_EQ(m_query.CountAll(m_links), 1);
}

TEST_F(DBQueryTest, Blobs)
{
    CT_FileGUIDToThumbnail thumb;
    thumb.FileGUID.SetValue("F'1");
    ASSERT_TRUE(m_query.Insert(thumb));

    // Starts with a pointer and a length that are plainly wrong, so the checks below prove that a
    // failed GetBlob resets both.
    void* data = reinterpret_cast<void*>(1);
    int length = 99;
    EXPECT_FALSE(m_query.GetBlob(thumb, &thumb.Thumbnail, &thumb.FileGUID, "F'1", &data, &length))
        << "NULL column";
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);

    // The explicit length of 9 keeps the two NUL bytes; without it the string would end at the
    // first one, after two bytes.
    const std::string bytes("\xFF\xD8\0\x01jpeg\0", 9);
    ASSERT_TRUE(m_query.SetBlob(bytes.data(), static_cast<int>(bytes.size()), thumb, &thumb.Thumbnail,
                                &thumb.FileGUID, "F'1"));
    ASSERT_TRUE(m_query.GetBlob(thumb, &thumb.Thumbnail, &thumb.FileGUID, "F'1", &data, &length));
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(length)), bytes);
    // The buffer from GetBlob belongs to the caller and is released with free, not delete.
    std::free(data);

    // An empty blob is not the same as a NULL column: reading it succeeds with length 0, whereas
    // the NULL column above made GetBlob fail.
    ASSERT_TRUE(m_query.SetBlob("", 0, thumb, &thumb.Thumbnail, &thumb.FileGUID, "F'1"));
    ASSERT_TRUE(m_query.GetBlob(thumb, &thumb.Thumbnail, &thumb.FileGUID, "F'1", &data, &length));
    EXPECT_EQ(length, 0);
    std::free(data);

    EXPECT_FALSE(m_query.GetBlob(thumb, &thumb.Thumbnail, &thumb.FileGUID, "none", &data, &length));
    // A null pointer is refused even with length 0; an empty blob needs a pointer that is not
    // null.
    EXPECT_FALSE(m_query.SetBlob(nullptr, 0, thumb, &thumb.Thumbnail, &thumb.FileGUID, "F'1"));
    EXPECT_FALSE(m_query.GetBlob(thumb, &thumb.Thumbnail, nullptr, "F'1", &data, &length));
}

TEST_F(DBQueryTest, BoundNumbersMatchAsWrittenNumbers)
{
    CT_FileInfo file;
    file.FileGUID.SetValue("F");
    file.ResX.SetValue(640);
    ASSERT_TRUE(m_query.Insert(file));
    const struct {
        std::string_view key;
        // SQLite converts a bound text to a number before comparing it with an INTEGER column, if
        // it looks like one: "0640" and "640.0" both become 640. "640 OR 1=1" and the empty text
        // stay texts and match no number.
        int count;
    } cases[] = {{"640", 1}, {"+640", 1}, {"0640", 1}, {"640.0", 1}, {"641", 0}, {"640 OR 1=1", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(m_query.Count(m_files, &m_files.ResX, c.key), c.count) << c.key;

    // A double that is no number was never valid SQL: the row is refused.
    CT_Watermark mark;
    mark.WatermarkGUID.SetValue("W");
    // SQLite stores a bound NaN as NULL, so without the refusal the row would go in with its value
    // silently lost.
    mark.WatermarkOpacity.SetValue(std::nan(""));
    EXPECT_FALSE(m_query.Insert(mark));
    mark.WatermarkOpacity.SetValue(INFINITY);
    EXPECT_FALSE(m_query.Insert(mark));
    EXPECT_EQ(m_query.CountAll(m_watermarks), 0);
}

TEST_F(DBQueryTest, KeptStatementsFollowSchemaChangesAndLetVacuumRun)
{
    // This insert and the select after it leave both kinds of statement on the connection before
    // the table changes under them.
    ASSERT_TRUE(Link("A", "F"));
    CT_AlbumToFiles read;
    ASSERT_TRUE(m_query.SelectOne(read, &read.AlbumGUID, "A"));

    // The table goes away: the kept statements fail like fresh ones would.
    ASSERT_TRUE(m_db.DirectStatement("DROP TABLE AlbumToFiles"));
    EXPECT_FALSE(Link("A", "F"));
    EXPECT_EQ(m_query.CountAll(m_links), -1);

    // Made again with its columns the other way round: the statements are
    // prepared anew and the values land in the columns they name.
    ASSERT_TRUE(m_db.DirectStatement("CREATE TABLE AlbumToFiles (FileGUID VARCHAR (32), AlbumGUID VARCHAR (32))"));
    // Had the insert relied on column positions, the album would now land in FileGUID; the count
    // below looks for each value under its own column name.
    ASSERT_TRUE(Link("A2", "F2"));
    EXPECT_EQ(m_query.QueryInt("SELECT COUNT(*) FROM AlbumToFiles WHERE AlbumGUID = 'A2' AND FileGUID = 'F2'"), 1);
    EXPECT_EQ(m_query.Count(m_links, &m_links.AlbumGUID, "A2"), 1);

    // Nothing kept is left in the middle of its rows.
    ASSERT_TRUE(m_query.SelectOne(read, &read.AlbumGUID, "A2"));
    // SQLite refuses VACUUM while another statement on the connection is still running, so success
    // shows that SelectOne reset its statement after reading the row.
    EXPECT_TRUE(m_query.Execute("VACUUM"));
}

// Two threads insert and read back rows through one connection at the same time. Each works under
// its own album, so the pairs never collide in the unique index: A with 5 and B with 5 are
// different links.
TEST_F(DBQueryTest, ThreadsShareTheConnectionsKeptStatements)
{
    constexpr int kPerThread = 300;
    const auto work = [this](char album) {
        for (int i = 0; i < kPerThread; ++i) {
            // A new query for each row means that nothing can be kept in the query object itself;
            // what is reused has to come from the connection.
            CDBQuery query(m_db);
            CT_AlbumToFiles link;
            link.AlbumGUID.SetValue(std::string(1, album));
            link.FileGUID.SetValue(std::to_string(i));
            EXPECT_TRUE(query.Insert(link));
            CT_AlbumToFiles read;
            EXPECT_TRUE(query.SelectOne2(read, &read.AlbumGUID, &read.FileGUID, link.AlbumGUID.GetValue(),
                                         link.FileGUID.GetValue()));
            // Would fail if the other thread's values got into the shared statement between
            // binding and stepping.
            EXPECT_EQ(read.FileGUID.GetValue(), std::to_string(i));
        }
    };
    std::thread first(work, 'A');
    std::thread second(work, 'B');
    first.join();
    second.join();
    EXPECT_EQ(m_query.Count(m_links, &m_links.AlbumGUID, "A"), kPerThread);
    EXPECT_EQ(m_query.Count(m_links, &m_links.AlbumGUID, "B"), kPerThread);
}

TEST_F(DBQueryTest, TablesAndASharedRecordFromManyThreads)
{
    constexpr int kRows = 200;
    // The two flags end the threads in a chain: the file writer stops the reader of the table, and
    // that reader stops the thread that checks the shared record.
    std::atomic<bool> filesWritten{false};
    std::atomic<bool> readerDone{false};
    std::atomic<int> tornRows{0};
    std::vector<std::thread> threads;
    // Writers of three tables on the one connection, each with its own
    // queries and records.
    threads.emplace_back([&] {
        for (int i = 0; i < kRows; ++i) {
            CT_FileInfo file;
            const std::string text = "row " + std::to_string(i);
            file.FileGUID.SetValue(text);
            file.Name.SetValue(text);
            file.Description.SetValue(text);
            file.ResX.SetValue(i);
            EXPECT_TRUE(CDBQuery(m_db).Insert(file));
        }
        filesWritten = true;
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRows; ++i) {
            CT_AlbumInfo album;
            album.AlbumGUID.SetValue(std::to_string(i));
            EXPECT_TRUE(CDBQuery(m_db).Insert(album));
            // Each album is inserted without a name and renamed at once, so all 200 have to be
            // found under the new name at the end.
            album.AlbumName.SetValue("renamed");
            EXPECT_TRUE(CDBQuery(m_db).Update(album, &album.AlbumGUID, album.AlbumGUID.GetValue()));
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRows; ++i) {
            CT_Watermark watermark;
            watermark.WatermarkGUID.SetValue(std::to_string(i));
            watermark.WatermarkWidthScale.SetValue(i);
            EXPECT_TRUE(CDBQuery(m_db).Insert(watermark));
        }
    });
    // The database fills one record with file rows while a window reads it:
    // the window sees whole rows only.
    CT_FileInfo shown;
    threads.emplace_back([&] {
        // Reads the table at least once and goes on until the writer has finished, so that reading
        // and writing overlap.
        do {
            CDBQuery query(m_db);
            if (!query.SelectAll(m_files)) {
                ADD_FAILURE() << "select";
                break;
            }
            bool end = false;
            // The loop needs no body: each call overwrites the shared record with the next row,
            // which is the traffic the checking thread looks at.
            while (query.ReadRecord(shown, &end) && !end) {
            }
        } while (!filesWritten);
        // Set after a failed select too, because the checking thread would otherwise loop forever
        // and the join below would not return.
        readerDone = true;
    });
    threads.emplace_back([&] {
        while (!readerDone) {
            // Held over all the reads below. With a lock for each value alone, the name could come
            // from row 7 and the description from row 8.
            const ScopedObjectLock row(&shown);
            const std::string name = shown.Name.GetValue();
            // An empty name is allowed, since the record is blank until the first row has been
            // read into it.
            tornRows += name != shown.Description.GetValue() || name != shown.FileGUID.GetValue() ||
                        (!name.empty() && name != "row " + std::to_string(shown.ResX.GetValue()));
        }
    });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(tornRows.load(), 0);
    EXPECT_EQ(m_query.CountAll(m_files), kRows);
    EXPECT_EQ(m_query.Count(m_albums, &m_albums.AlbumName, "renamed"), kRows);
    EXPECT_EQ(m_query.CountAll(m_watermarks), kRows);
}
