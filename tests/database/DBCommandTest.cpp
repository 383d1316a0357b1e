/*
 * Runs the select, count, insert, update and delete commands against open databases, partly
 * through helpers that hand them to the dispatcher and partly by calling Execute directly. The
 * fixture inserts three FileInfo rows before each of its tests, so row counts start from 3.
 * Dispatcher helpers mostly report that a command ran, not that it succeeded, which is why many
 * checks read the rows back afterwards. The last test leaves the fixture out and opens the
 * databases with no dispatcher running.
 */
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/dispatch/GenericCmds.h"
#include "database/tables/LiveDB.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/StatementTrace.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tulk::test;

namespace {

class DBCommandTest : public DispatchFixture {
protected:
    // The base SetUp has to come first: AddFile inserts through DB_AddRecord, which returns 0
    // while no dispatcher runs. The flags are uneven on purpose: "0001" matches two rows, "0002"
    // one.
    void SetUp() override
    {
        DispatchFixture::SetUp();
        AddFile("A1", "alpha", "0001");
        AddFile("A2", "beta", "0001");
        AddFile("A3", "gamma", "0002");
    }

    // ResX is 640 in each row, so as a key it never tells two rows apart. A failed ASSERT_EQ
    // leaves only this function, not its caller.
    static void AddFile(const std::string& guid, const std::string& name, const std::string& flag)
    {
        CT_FileInfo record;
        record.FileGUID.SetValue(guid);
        record.Name.SetValue(name);
        record.ContentTypeFlag.SetValue(flag);
        record.ResX.SetValue(640);
        ASSERT_EQ(DB_AddRecord(&record), 1);
    }

    // Goes through the dispatcher, so 0 can also mean that the count was never run; -1 means that
    // it ran and failed.
    static int Files() { return DB_CountAllRows(&s_files); }

    // Holds no row data. It names the table, and the addresses of its members name the key
    // columns.
    static const CT_FileInfo s_files;
};

const CT_FileInfo DBCommandTest::s_files;

} // namespace

TEST_F(DBCommandTest, SelectFillsTheRecordOrLeavesItAsItWas)
{
    CT_FileInfo found;
    // RunDbCommandNow takes over the command and returns once it has run, so the local record can
    // be read right after.
    ASSERT_TRUE(RunDbCommandNow(new CSimpleSelectCmd(&found, &found.FileGUID, "A2")));
    EXPECT_EQ(found.FileGUID.GetValue(), "A2");
    EXPECT_EQ(found.Name.GetValue(), "beta");
    EXPECT_EQ(found.ResX.GetValue(), 640);

    CT_FileInfo missing;
    missing.Name.SetValue("untouched");
    // Execute is called directly because RunDbCommandNow returns true even for a command that ran
    // and answered 0.
    CSimpleSelectCmd select(&missing, &missing.FileGUID, "nope");
    EXPECT_EQ(select.Execute(*GetLiveDB()), 1); // no row is still a success
    // The key value "nope" is not copied into the record either.
    EXPECT_EQ(missing.FileGUID.GetValue(), "");
    EXPECT_EQ(missing.Name.GetValue(), "untouched");

    CT_FileInfo two;
    // "0001" alone matches A1 and A2; both keys must hold, so "alpha" leaves A1.
    ASSERT_TRUE(RunDbCommandNow(new CSimpleSelect2Cmd(&two, &two.ContentTypeFlag, "0001", &two.Name, "alpha")));
    EXPECT_EQ(two.FileGUID.GetValue(), "A1");

    CT_FileInfo three;
    ASSERT_TRUE(RunDbCommandNow(new CSimpleSelect3Cmd(GetLiveDB(), &three, &three.ContentTypeFlag, "0002",
                                                      &three.Name, "gamma", &three.ResX, "640")));
    EXPECT_EQ(three.FileGUID.GetValue(), "A3");
}

TEST_F(DBCommandTest, CountsMatchingRows)
{
    const CT_FileInfo& f = s_files;
    EXPECT_EQ(DB_CountDBMatches(&f, &f.ContentTypeFlag, "0001"), 2);
    EXPECT_EQ(DB_CountDBMatches(&f, &f.ContentTypeFlag, "0009"), 0);
    // Columns come first and their values follow in the same order, whereas the select commands
    // alternate column and value.
    EXPECT_EQ(DB_CountDBMatches3(&f, &f.ContentTypeFlag, &f.ResX, &f.Name, "0001", "640", "beta"), 1);
    EXPECT_EQ(DB_CountDBMatches4(&f, &f.ContentTypeFlag, &f.ResX, &f.Name, &f.FileGUID, "0001", "640", "beta",
                                 "A2"),
              1);
    // The first three keys fit A2 only, so asking for A1 as the fourth leaves no row: the keys are
    // joined by AND.
    EXPECT_EQ(DB_CountDBMatches4(&f, &f.ContentTypeFlag, &f.ResX, &f.Name, &f.FileGUID, "0001", "640", "beta",
                                 "A1"),
              0);

    auto unknown = CDBTable::CreateObject();
    unknown->SetTableName("NoSuchTable");
    // A table that does not exist reads -1, which keeps a failed count apart from the 0 of no
    // match.
    EXPECT_EQ(DB_CountDBMatches(unknown.get(), &f.FileGUID, "A1"), -1);
    EXPECT_EQ(DB_CountAllRows(unknown.get()), -1);
}

// A missing key column never widens a keyed command to the whole table:
// every select, count, update and delete refuses it alike (Execute answers
// 0, a count reads -1) and no row changes. The whole-table forms say so.
TEST_F(DBCommandTest, EveryKeyedCommandRefusesAMissingKeyColumn)
{
    // Serves as select target and as update source. A widened select would fill its empty
    // FileGUID, and a widened update would write "unchanged" into the rows.
    CT_FileInfo r;
    r.Name.SetValue("unchanged");
    const CT_FileInfo& f = s_files;
    int count = 7;
    struct Case {
        const char* what;
        std::unique_ptr<CLiveCmd> command;
        // True where the command writes to count; the others must leave the 7 alone.
        bool counts;
    };
    Case cases[] = {
        {"select", std::make_unique<CSimpleSelectCmd>(&r, nullptr, "A1"), false},
        {"select2", std::make_unique<CSimpleSelect2Cmd>(&r, &r.FileGUID, "A1", nullptr, ""), false},
        {"select3", std::make_unique<CSimpleSelect3Cmd>(GetLiveDB(), &r, &r.FileGUID, "A1", &r.Name, "alpha",
                                                        nullptr, ""),
         false},
        {"count", std::make_unique<CCountDBMatchesCmd>(&f, nullptr, "", &count), true},
        {"update", std::make_unique<CSimpleUpdateCmd>(GetLiveDB(), &r, nullptr, ""), false},
        {"delete", std::make_unique<CSimpleDeleteCmd>(GetLiveDB(), &f, nullptr, ""), false},
        {"delete2 first", std::make_unique<CSimpleDelete2Cmd>(GetLiveDB(), &f, nullptr, &f.FileGUID, "", "A1"),
         false},
        {"delete2 second", std::make_unique<CSimpleDelete2Cmd>(GetLiveDB(), &f, &f.FileGUID, nullptr, "A1", ""),
         false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, because the count case leaves -1 behind.
        count = 7;
        EXPECT_EQ(RunForResult(*c.command), 0);
        EXPECT_EQ(count, c.counts ? -1 : 7);
        EXPECT_EQ(r.FileGUID.GetValue(), "");
        EXPECT_EQ(r.Name.GetValue(), "unchanged");
        EXPECT_EQ(Files(), 3);
        EXPECT_EQ(DB_CountDBMatches(&f, &f.Name, "unchanged"), 0);
    }
    EXPECT_EQ(DB_CountDBMatches(&f, nullptr, ""), -1);
    EXPECT_EQ(DB_CountDBMatches3(&f, &f.ContentTypeFlag, nullptr, &f.Name, "0001", "", "beta"), -1);
    EXPECT_EQ(DB_CountDBMatches4(&f, &f.ContentTypeFlag, &f.ResX, &f.Name, nullptr, "0001", "640", "beta", ""),
              -1);
    EXPECT_EQ(DB_DeleteRecordsIn(GetLiveDB(), &f, nullptr, ""), 1); // ran, and refused
    // The in-place form hands back the command's own result, so the same refusal shows as 0 here.
    EXPECT_EQ(DB_DeleteRecordsNow(*GetLiveDB(), &f, nullptr, ""), 0);
    EXPECT_EQ(Files(), 3);
}

TEST_F(DBCommandTest, WholeTableFormsCountAndDeleteEveryRow)
{
    EXPECT_EQ(DB_CountAllRows(&s_files), 3);

    // On another database than the main one too.
    CT_FileGUIDToThumbnail thumb;
    thumb.FileGUID.SetValue("A1");
    ASSERT_EQ(DB_AddRecordToDB(GetLiveThumbDB(), &thumb), 1);
    EXPECT_EQ(DB_DeleteAllRecordsIn(GetLiveDB(), &s_files), 1);
    EXPECT_EQ(Files(), 0);
    // DB_CountAllRows takes no database argument, so the thumbnail database is asked directly.
    EXPECT_EQ(GetLiveThumbDB()->CountAll(thumb), 1); // the other database's rows stay
    EXPECT_EQ(DB_DeleteAllRecordsIn(GetLiveThumbDB(), &thumb), 1);
    EXPECT_EQ(GetLiveThumbDB()->CountAll(thumb), 0);

    // The database given to the constructor is checked by itself: null is refused although Execute
    // receives a valid one.
    EXPECT_EQ(CSimpleDeleteAllCmd(nullptr, &s_files).Execute(*GetLiveDB()), 0);
    EXPECT_EQ(CSimpleDeleteAllCmd(GetLiveDB(), nullptr).Execute(*GetLiveDB()), 0);
    EXPECT_EQ(DB_CountAllRows(nullptr), 0);
}

TEST_F(DBCommandTest, KeyValuesFromOutsideStayValues)
{
    // Texts that would change the statement if pasted into it unquoted.
    for (const char* hostile : {"x' OR '1'='1", "A1'; DELETE FROM FileInfo; --", "%", "_1"}) {
        SCOPED_TRACE(hostile);
        // "%" and "_1" would match rows if the key were compared as a LIKE pattern: "_1" fits A1.
        EXPECT_EQ(DB_CountDBMatches(&s_files, &s_files.FileGUID, hostile), 0);
        EXPECT_EQ(DB_DeleteRecordsIn(GetLiveDB(), &s_files, &s_files.FileGUID, hostile), 1);
        EXPECT_EQ(Files(), 3);
    }
    // A quote in a key is kept, not stripped: the row is stored and found under the exact text.
    AddFile("O'Brien", "quote", "0003");
    EXPECT_EQ(DB_CountDBMatches(&s_files, &s_files.FileGUID, "O'Brien"), 1);
}

TEST_F(DBCommandTest, UpdateAndDeleteByKey)
{
    CT_FileInfo changed;
    changed.FileGUID.SetValue("A1");
    changed.Name.SetValue("renamed");
    // FileGUID is the first column and so the key. The fields left unset in the record overwrite
    // the stored ones, so A1 loses its 640; to change one field and keep the rest, select the
    // record first.
    EXPECT_EQ(DB_UpdateRecordByFirstColumn(&changed), 1);
    CT_FileInfo read;
    ASSERT_TRUE(RunDbCommandNow(new CSimpleSelectCmd(&read, &read.FileGUID, "A1")));
    EXPECT_EQ(read.Name.GetValue(), "renamed");
    EXPECT_EQ(read.ResX.GetValue(), 0); // every column but the key is written

    EXPECT_EQ(DB_UpdateRecordIn(GetLiveDB(), &changed, &changed.FileGUID, "nope"), 1); // no row: success
    EXPECT_EQ(DB_DeleteRecordsIn(GetLiveDB(), &s_files, &s_files.FileGUID, "nope"), 1);
    EXPECT_EQ(Files(), 3);

    // Only A3 carries "0002", so the count goes from 3 to 2.
    EXPECT_EQ(DB_DeleteRecordsIn(GetLiveDB(), &s_files, &s_files.ContentTypeFlag, "0002"), 1);
    EXPECT_EQ(Files(), 2);

    // A two-key delete needs both keys: a missing one is refused, not "all".
    EXPECT_TRUE(RunDbCommandNow(new CSimpleDelete2Cmd(GetLiveDB(), &s_files, &s_files.FileGUID, nullptr, "A1", "")));
    EXPECT_EQ(Files(), 2);
    EXPECT_TRUE(RunDbCommandNow(
        new CSimpleDelete2Cmd(GetLiveDB(), &s_files, &s_files.FileGUID, &s_files.ContentTypeFlag, "A2", "0001")));
    // A2 still has "0001" because the update touched A1 alone; A1 is the row that remains.
    EXPECT_EQ(Files(), 1);

    EXPECT_TRUE(DB_DeleteTable(&s_files));
    EXPECT_EQ(Files(), 0);
    EXPECT_TRUE(DB_DeleteTable(&s_files)); // empty table: still fine
}

TEST_F(DBCommandTest, DeleteTableEmptiesIt)
{
    EXPECT_TRUE(DB_DeleteTable(&s_files));
    // 0 rather than -1 shows that the table itself still exists and only its rows are gone.
    EXPECT_EQ(Files(), 0);
    EXPECT_EQ(CommittedRows("FileInfo"), 0);
}

TEST_F(DBCommandTest, InPlaceDeleteRunsOnTheCallingThreadAndReportsTheOutcome)
{
    EXPECT_EQ(DB_DeleteRecordsNow(*GetLiveDB(), &s_files, &s_files.FileGUID, "A3"), 1);
    EXPECT_EQ(GetLiveDB()->CountAll(s_files), 2);
    auto unknown = CDBTable::CreateObject();
    unknown->SetTableName("NoSuchTable");
    // The key column is present, so this failure comes from the table name. DB_DeleteRecordsIn
    // would not show it as clearly, since its 1 only says that the command ran.
    EXPECT_EQ(DB_DeleteRecordsNow(*GetLiveDB(), unknown.get(), &s_files.FileGUID, "A1"), 0);
    EXPECT_EQ(CSimpleDeleteCmd(nullptr, &s_files, &s_files.FileGUID, "A1").Execute(*GetLiveDB()), 0);
}

TEST_F(DBCommandTest, NullInputsAreRefused)
{
    EXPECT_FALSE(DB_PostCommand(nullptr));
    EXPECT_FALSE(RunDbCommandNow(nullptr));
    EXPECT_EQ(CSimpleAddCmd(nullptr, &s_files).Execute(*GetLiveDB()), 0);
    EXPECT_EQ(CSimpleAddCmd(GetLiveDB(), nullptr).Execute(*GetLiveDB()), 0);
    EXPECT_EQ(CSimpleSelectCmd(nullptr, nullptr, "").Execute(*GetLiveDB()), 0);
    EXPECT_EQ(CDeleteTableCmd(nullptr).Execute(*GetLiveDB()), 0);
    int untouched = 7;
    // With no table the command stops before it touches the result, unlike a missing key column,
    // which writes -1.
    EXPECT_EQ(CCountDBMatchesCmd(nullptr, nullptr, "", &untouched).Execute(*GetLiveDB()), 0);
    EXPECT_EQ(untouched, 7);
    EXPECT_EQ(DB_UpdateRecordByFirstColumn(nullptr), 0);
    EXPECT_EQ(Files(), 3);
}

TEST_F(DBCommandTest, ThumbnailRowsOfAFile)
{
    CT_FileGUIDToThumbnail thumb;
    thumb.FileGUID.SetValue("A1");
    ASSERT_EQ(DB_AddRecordToDB(GetLiveThumbDB(), &thumb), 1);
    thumb.FileGUID.SetValue("A2");
    ASSERT_EQ(DB_AddRecordToDB(GetLiveThumbDB(), &thumb), 1);

    // An empty GUID is refused with 0 and removes nothing.
    EXPECT_EQ(DB_DeleteThumbnailRows(""), 0);
    // CountAll takes only the table from the record: thumb holds "A2" here, yet the A1 row is
    // counted too.
    EXPECT_EQ(GetLiveThumbDB()->CountAll(thumb), 2);
    EXPECT_EQ(DB_DeleteThumbnailRows("A1"), 1);
    EXPECT_EQ(GetLiveThumbDB()->CountAll(thumb), 1);
}

TEST_F(DBCommandTest, CallerTransactionsNestInsideTheBatches)
{
    // Attached before the transaction begins, so that its "begin" is counted.
    StatementTrace trace(GetLiveDB()->GetConnection().Handle(), StatementTrace::Moment::Finished);
    ASSERT_EQ(DB_BeginTransaction(true), 1);
    // Declared outside the loop because the posted commands get pointers to these records and may
    // run after the loop ends.
    CT_FileInfo records[3];
    for (int i = 0; i < 3; ++i) {
        records[i].FileGUID.SetValue("T" + std::to_string(i));
        ASSERT_TRUE(DB_PostCommand(new CSimpleAddCmd(GetLiveDB(), &records[i])));
    }
    ASSERT_EQ(DB_CommitTransaction(false), 1);
    // Posting does not wait for the inserts, so this barrier must come before the counts and
    // before the records go out of scope.
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(GetLiveDB()->GetConnection().GetDepth(), 0);
    // Three rows from SetUp plus the three posted here.
    EXPECT_EQ(CommittedRows("FileInfo"), 6);
    // However the posts fell into wakes, the caller's bracket made one
    // transaction of the three inserts.
    EXPECT_EQ(trace.Count("begin"), 1);
    EXPECT_EQ(trace.Count("commit"), 1);
}

TEST(DBCommandStandalone, WithoutARunningDispatcherNothingIsPostedAndFailureIsReported)
{
    TempHome home(false);
    const CProfileDatabases databases;
    ASSERT_TRUE(OpenDatabases(home.path().string()));
    const CT_FileInfo files;
    CT_FileInfo record;
    record.FileGUID.SetValue("X");
    EXPECT_EQ(GetDBDispatch()->IsStarted(), 0);
    EXPECT_EQ(DB_AddRecord(&record), 0);
    EXPECT_TRUE(GetDBDispatch()->HasFailed());
    // Reads 0, not the -1 of a missing key column, because the command never runs and so never
    // looks at its key.
    EXPECT_EQ(DB_CountDBMatches(&files, nullptr, ""), 0);
    EXPECT_FALSE(DB_DeleteTable(&files));
    EXPECT_EQ(DB_BeginTransaction(true), 0);
    // Reads the database without the dispatcher, which proves that the refused insert wrote
    // nothing.
    EXPECT_EQ(GetLiveDB()->CountAll(files), 0);
    // The refused begin must not leave a transaction open on the connection.
    EXPECT_EQ(GetLiveDB()->GetConnection().GetDepth(), 0);
    CloseDatabases();
}
