/*
 * Checks reading of the old database format, from single records up to whole folders. The first
 * tests need no files: they compare the record types with a catalogue, copy records and build
 * statement texts. The later ones write a folder into a temporary home, and most open it through
 * CLiveDB15 to run cursors, single-row lookups and blob reads on it. The last only asks whether a
 * folder has the files that make it an old database.
 */
#include "database/tables/DBField.h"
#include "database/conversion/DBQuery15.h"
#include "database/conversion/LiveDB15.h"
#include "database/conversion/Tables15.h"
#include "tests/support/OldDatabaseFixture.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using tulk::test::OldRow;
using tulk::test::OldTableContent;

namespace old_database_access_test {

namespace fs = std::filesystem;

// The parentheses matter: with braces this would be a text of two characters instead of 32
// letters.
const std::string kAlbum(32, 'A');

// Gives null when the folder doesn't open, so callers assert on the pointer before using it. The
// separator is added on purpose, as a test checks that GetFolder() returns the path without it.
std::unique_ptr<CLiveDB15> OpenFolder(const fs::path& folder)
{
    auto database = std::make_unique<CLiveDB15>();
    database->SetFolder(folder.string() + "/");
    // The move is required, because the conditional would otherwise have to copy the unique_ptr.
    return database->Open() ? std::move(database) : nullptr;
}

// The catalogue: every table's name and column count, and fresh records
// hold empty texts and zeros.
TEST(OldRecords, CatalogueAndEmptyRecords)
{
    struct Case {
        std::unique_ptr<CDBTable15> record;
        const char* name;
        int columns;
    };
    Case cases[] = {
        {std::make_unique<CT_AlbumToFiles15>(), "AlbToFile", 2},
        {std::make_unique<CT_AlbumInfo15>(), "AlbumInfo", 16},
        {std::make_unique<CT_ContactBaseInfo15>(), "ContctBas", 30},
        {std::make_unique<CT_BlockedContacts15>(), "KillCntct", 4},
        {std::make_unique<CT_VuvuRarevSignatures15>(), "Twinspot", 4},
        {std::make_unique<CT_FileInfo15>(), "FileInfo", 25},
        {std::make_unique<CT_GroupToContainedContacts15>(), "GrpToCont", 2},
        {std::make_unique<CT_DistributionGroupList15>(), "DistribGrp", 3},
        {std::make_unique<CT_IgnoredLocaLFolderList15>(), "IgnoredPa", 1},
        {std::make_unique<CT_LocalFiles15>(), "LocalFile", 3},
        {std::make_unique<CT_LocalPaths15>(), "LocalPath", 2},
        {std::make_unique<CT_WatchedLocalFolderList15>(), "WatchPath", 3},
        {std::make_unique<CT_Email15>(), "Email", 3},
        {std::make_unique<CT_Msg15>(), "Msg", 2},
        {std::make_unique<CT_InviteBatch15>(), "InvBatch", 11},
        {std::make_unique<CT_InviteRecord15>(), "InvRecord", 11},
        {std::make_unique<CT_Activity15>(), "ShrActive", 5},
        {std::make_unique<CT_InBox15>(), "InBox", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.record->GetName(), c.name);
        // A wrong count must stop the test here, since the loop below uses each GetField(i)
        // without a null check.
        ASSERT_EQ(c.record->GetFieldCount(), c.columns);
        // Column indexes run from 0 to the count minus one, and the index just past them gives
        // null.
        EXPECT_EQ(c.record->GetField(c.columns), nullptr);
        const std::unique_ptr<CDBTable15> empty = c.record->CreateEmpty();
        EXPECT_EQ(empty->GetFieldCount(), c.columns);
        for (int i = 0; i < c.columns; ++i) {
            const CDBField15* field = c.record->GetField(i);
            // Column names in this table format have at most ten characters, so longer ones appear
            // cut, as in CB_AllowsA, which has exactly ten.
            EXPECT_LE(field->GetName().size(), 10u);
            EXPECT_EQ(field->GetInt(), 0);
            // GetInt() gives 0 on text columns as well, so their empty text needs this separate
            // check.
            if (const auto* text = dynamic_cast<const CTextField15*>(field)) {
                EXPECT_EQ(text->GetValue(), "");
            }
        }
    }
    // Counts alone would miss two swapped columns, so two positions are pinned by name. Index 5 is
    // the sixth column.
    EXPECT_EQ(CT_InBox15().GetField(5)->GetName(), "INLinkOk");
    EXPECT_EQ(CT_ContactBaseInfo15().GetField(4)->GetName(), "CB_AllowsA");
}

TEST(OldRecords, CopyToCopiesValuesAndABareRecordCopiesNothing)
{
    CT_InviteRecord15 row;
    row.IRName.SetText("Zoë");
    row.IRStatWV.SetInt(-4);
    CT_InviteRecord15 copy;
    ASSERT_TRUE(row.CopyTo(copy));
    EXPECT_EQ(copy.IRName.GetValue(), "Zoë");
    EXPECT_EQ(copy.IRStatWV.GetInt(), -4);
    EXPECT_EQ(copy.GetName(), "InvRecord");

    const CDBTable15 bare;
    EXPECT_FALSE(bare.CopyTo(copy));
    // The failed copy must leave the values from the earlier copy in place.
    EXPECT_EQ(copy.IRName.GetValue(), "Zoë");
}

TEST(OldDatabaseAccess, BuildsTheConversionsStatements)
{
    CT_AlbumInfo15 album;
    const std::string text = "it's";
    const std::string number = "1";
    // Both values arrive as texts, and the column decides how each is written: the text column
    // gets quotes with the apostrophe doubled, the number column gets a bare 1.
    const CDBField15* const fields[] = {&album.AI_AlbumGU, &album.AI_IsLocal};
    const std::string* const values[] = {&text, &number};
    std::string sql;
    CDBQuery15::BuildSelect(sql, &album, 2, fields, values);
    EXPECT_EQ(sql, "SELECT * FROM AlbumInfo WHERE AI_AlbumGU = 'it''s' AND AI_IsLocal = 1");
    // With a count of zero the arrays aren't needed, and the statement has no WHERE part.
    CDBQuery15::BuildSelect(sql, &album, 0, nullptr, nullptr);
    EXPECT_EQ(sql, "SELECT * FROM AlbumInfo");
    // One condition without its arrays must clear the previous statement. Falling back to the
    // unfiltered select would return every row.
    CDBQuery15::BuildSelect(sql, &album, 1, nullptr, nullptr);
    EXPECT_EQ(sql, "");
}

// Our reader runs the statements the conversion sends and refuses others.
TEST(OldDatabaseAccess, RunsOnlyTheConversionsStatementForms)
{
    tulk::test::TempHome home(false);
    // Two rows share the key kAlbum so that the order of matches can be seen, and the third key
    // holds an apostrophe to test quoting.
    ASSERT_TRUE(tulk::test::WriteOldDatabase(
        home.path(), {OldTableContent(CT_AlbumToFiles15(), {{{{"AF_AlbumGU", kAlbum}, {"AF_FileGUI", "1"}}},
                                                         {{{"AF_AlbumGU", kAlbum}, {"AF_FileGUI", "2"}}},
                                                         {{{"AF_AlbumGU", "it's"}, {"AF_FileGUI", "3"}}}}),
                      OldTableContent(CT_Msg15(), {{{{"ME_Seq", "0001"}, {"ME_Txt", std::string("abc")}}}})}));
    const auto database = OpenFolder(home.path());
    ASSERT_TRUE(database);
    EXPECT_EQ(database->GetFolder(), home.path().string()); // the trailing separator went

    const auto query = database->NewQuery();
    // A cursor may open without finding anything: no row has 'x' as its album. The second
    // statement shows that keywords, table and column names match in either case.
    for (const char* sql : {"SELECT * FROM AlbToFile", "select * from albtofile where af_albumgu = 'it''s'",
                            "SELECT ME_Txt FROM Msg WHERE ME_Seq = '0001'",
                            "SELECT * FROM AlbToFile WHERE AF_AlbumGU = 'x' AND AF_FileGUI = '1'"}) {
        EXPECT_TRUE(query->OpenCursor(sql)) << sql;
    }
    // One named column with a condition passes above, while here one without a condition and two
    // with one are refused. The rest are writes, a second statement, OR, an unclosed quote,
    // unknown names and an empty text.
    for (const char* sql : {"DELETE FROM AlbToFile", "DROP TABLE AlbToFile", "SELECT * FROM AlbToFile; DROP TABLE x",
                            "SELECT AF_AlbumGU FROM AlbToFile", "SELECT * FROM AlbToFile WHERE AF_AlbumGU = 'x' OR 1 = 1",
                            "SELECT * FROM AlbToFile WHERE AF_AlbumGU = 'open", "SELECT * FROM Nothing",
                            "SELECT * FROM AlbToFile WHERE Nothing = 1", "UPDATE AlbToFile SET AF_FileGUI = 'x'",
                            "SELECT AF_AlbumGU, AF_FileGUI FROM AlbToFile WHERE AF_AlbumGU = 'x'", ""}) {
        EXPECT_FALSE(query->OpenCursor(sql)) << sql;
    }
    EXPECT_FALSE(query->Execute("USE " + (home.path() / "missing").string()));

    // Without a key every row comes; with one, the matching rows in order.
    CT_AlbumToFiles15 row;
    bool end = false;
    int count = 0;
    ASSERT_TRUE(query->Select(row, nullptr, {}));
    // Failure comes through the result and the end of the rows through the flag, so the loop tests
    // both. A read that failed early would show as a count below 3.
    while (query->ReadRecord(row, end) && !end)
        ++count;
    EXPECT_EQ(count, 3);
    // Files 1 and 2 both match this key, and the first in row order is the one delivered.
    ASSERT_TRUE(database->SelectOne(row, &row.AF_AlbumGU, kAlbum));
    EXPECT_EQ(row.AF_FileGUI.GetValue(), "1");
    // The key is given raw here, with a single apostrophe, unlike the doubled one in the SQL text
    // above.
    ASSERT_TRUE(database->SelectOne(row, &row.AF_AlbumGU, "it's"));
    EXPECT_EQ(row.AF_FileGUI.GetValue(), "3");
    // No match: still success, the record as it was.
    ASSERT_TRUE(database->SelectOne(row, &row.AF_AlbumGU, "nobody"));
    EXPECT_EQ(row.AF_FileGUI.GetValue(), "3");

    CT_Msg15 message;
    std::string data;
    bool hasValue = false;
    ASSERT_TRUE(database->GetBlob(message, message.ME_Txt, message.ME_Seq, "0001", data, hasValue));
    EXPECT_TRUE(hasValue);
    EXPECT_EQ(data, "abc");
    // A missing key is a failure here, whereas SelectOne reports success and leaves its record
    // alone.
    EXPECT_FALSE(database->GetBlob(message, message.ME_Txt, message.ME_Seq, "0009", data, hasValue));
}

// Texts come whole, whatever their length.
TEST(OldDatabaseAccess, ReadsLongTextsWhole)
{
    tulk::test::TempHome home(false);
    tulk::test::XBaseTableContent table = OldTableContent(CT_LocalPaths15(), {});
    // Widened so the text fits exactly: 5999 letters and the euro sign make 6000 characters. With
    // the euro sign last, losing even one character at the end would show.
    table.fields[0].width = 6000;
    table.rows.push_back({{std::string(5999, 'p') + "€", std::string("G")}});
    ASSERT_TRUE(tulk::test::WriteOldDatabase(home.path(), {table}));
    const auto database = OpenFolder(home.path());
    ASSERT_TRUE(database);
    CT_LocalPaths15 path;
    ASSERT_TRUE(database->SelectOne(path, &path.LP_PathGUI, "G"));
    EXPECT_EQ(path.LP_PathNam.GetValue(), std::string(5999, 'p') + "€");
}

TEST(OldDatabaseAccess, FolderHoldsAnOldDatabaseOnlyWithEveryFile)
{
    // A null remove or rename skips that step, so the "complete" case leaves the folder as
    // written.
    struct Case {
        const char* what;
        const char* remove;
        const char* rename;
        bool expected;
    };
    for (const Case& c : {Case{"complete", nullptr, nullptr, true},
                          Case{"no PROCACT.dbf", "PROCACT.dbf", nullptr, false},
                          Case{"no index file", "Twinspot.cdx", nullptr, false},
                          Case{"signatures as TWINSPOT.dbf", nullptr, "TWINSPOT.dbf", true},
                          Case{"names in another case", nullptr, "twinspot.DBF", true}}) {
        SCOPED_TRACE(c.what);
        tulk::test::TempHome home(false);
        // Even with no table contents given, the full set of files is written, as the "complete"
        // case relies on. Each case gets its own home because it changes the folder.
        ASSERT_TRUE(tulk::test::WriteOldDatabase(home.path(), {}));
        if (c.remove)
            fs::remove(home.path() / c.remove);
        // The signatures table may be stored under either of two file names, and the last case
        // shows that letter case doesn't matter for the second.
        if (c.rename)
            fs::rename(home.path() / "VUVURAREV.dbf", home.path() / c.rename);
        EXPECT_EQ(OldDatabaseFilesExist(home.path().string()), c.expected);
    }
}

} // namespace old_database_access_test
