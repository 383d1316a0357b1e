#include "database/conversion/XBaseTable.h"
#include "tests/support/TempHome.h"
#include "tests/support/XBaseFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using tulk::test::XBaseFill;
using tulk::test::XBaseTableContent;

namespace {

XBaseTableContent PeopleTable(const std::string& format, const std::string& memo)
{
    XBaseTableContent table;
    table.file = "PEOPLE.DBF";
    table.format = format;
    table.memo = memo;
    table.fields = {{"PE_NAME", 'C', 12}, {"PE_AGE", 'N', 6}, {"PE_SCORE", 'I', 4}, {"PE_NOTE", 'M', 10}};
    table.rows = {
        {{std::string("Zoë €5"), 42LL, -7LL, std::string("note one")}},
        {{std::string("gone"), 1LL, 1LL, std::monostate{}}, true},
        {{std::string(" lead"), std::monostate{}, 2147483647LL, std::monostate{}}},
        {{std::string(""), -3LL, 0LL, XBaseFill{0x1B, 70000}}},
    };
    return table;
}

} // namespace

// Every memo layout: dBase III (ends at 0x1A), dBase IV (length mark) and
// FoxPro (big-endian block header), with the same rows.
TEST(XBaseTable, ReadsRowsOfEveryMemoLayout)
{
    struct Case {
        const char* format;
        const char* memo;
    };
    for (const Case& c : {Case{"dbase3", "people.dbt"}, Case{"dbase4", "PEOPLE.DBT"}, Case{"foxpro", "People.FPT"}}) {
        SCOPED_TRACE(c.format);
        tulk::test::TempHome home(false);
        XBaseTableContent table = PeopleTable(c.format, c.memo);
        // A dBase III memo ends at the first 0x1A, so it cannot hold one.
        const bool dbase3 = std::string(c.format) == "dbase3";
        const std::string big(70000, dbase3 ? 'x' : '\x1B');
        if (dbase3)
            table.rows[3].values[3] = big;
        ASSERT_TRUE(tulk::test::WriteXBaseFolder(home.path(), {table}));

        XBaseTable reader;
        ASSERT_TRUE(reader.Load(home.path() / "PEOPLE.DBF"));
        ASSERT_EQ(reader.GetRecordCount(), 4u);
        EXPECT_EQ(reader.FindField("pe_name"), 0);
        EXPECT_EQ(reader.FindField("PE_Note"), 3);
        EXPECT_EQ(reader.FindField("PE_NOTES"), -1);

        EXPECT_EQ(reader.GetRowState(0), XBaseTable::RowState::Live);
        EXPECT_EQ(reader.GetRowState(1), XBaseTable::RowState::Deleted);
        EXPECT_EQ(reader.GetRowState(4), XBaseTable::RowState::Broken);

        std::string text;
        std::int32_t number = 99;
        ASSERT_TRUE(reader.ReadText(0, 0, text));
        EXPECT_EQ(text, "Zoë €5");
        ASSERT_TRUE(reader.ReadText(2, 0, text));
        EXPECT_EQ(text, " lead"); // only the pad blanks go
        ASSERT_TRUE(reader.ReadText(0, 1, text));
        EXPECT_EQ(text, "42");
        ASSERT_TRUE(reader.ReadInt(0, 1, number));
        EXPECT_EQ(number, 42);
        ASSERT_TRUE(reader.ReadInt(2, 1, number));
        EXPECT_EQ(number, 0); // a blank number
        ASSERT_TRUE(reader.ReadInt(3, 1, number));
        EXPECT_EQ(number, -3);
        ASSERT_TRUE(reader.ReadInt(0, 2, number));
        EXPECT_EQ(number, -7);
        ASSERT_TRUE(reader.ReadInt(2, 2, number));
        EXPECT_EQ(number, 2147483647);

        std::string bytes;
        bool null = false;
        ASSERT_TRUE(reader.ReadMemo(0, 3, bytes, null));
        EXPECT_FALSE(null);
        EXPECT_EQ(bytes, "note one");
        ASSERT_TRUE(reader.ReadMemo(2, 3, bytes, null));
        EXPECT_TRUE(null);
        EXPECT_EQ(bytes, "");
        ASSERT_TRUE(reader.ReadMemo(3, 3, bytes, null));
        ASSERT_EQ(bytes.size(), 70000u);
        EXPECT_EQ(bytes, big);
    }
}

// Damaged files give read errors, never bytes from outside them.
TEST(XBaseTable, DamagedFilesGiveReadErrors)
{
    tulk::test::TempHome home(false);
    XBaseTableContent table = PeopleTable("foxpro", "PEOPLE.FPT");
    table.truncate = 10; // the end marker and 9 bytes of the last row
    ASSERT_TRUE(tulk::test::WriteXBaseFolder(home.path(), {table}));

    XBaseTable reader;
    ASSERT_TRUE(reader.Load(home.path() / "PEOPLE.DBF"));
    EXPECT_EQ(reader.GetRowState(2), XBaseTable::RowState::Live);
    EXPECT_EQ(reader.GetRowState(3), XBaseTable::RowState::Broken);
    std::string text;
    EXPECT_FALSE(reader.ReadText(3, 0, text));

    // A memo file cut short: the value that ran past its end fails.
    std::filesystem::resize_file(home.path() / "PEOPLE.FPT", 600);
    ASSERT_TRUE(reader.Load(home.path() / "PEOPLE.DBF"));
    bool null = false;
    EXPECT_TRUE(reader.ReadMemo(0, 3, text, null));
    EXPECT_FALSE(reader.ReadMemo(3, 3, text, null));

    // Without its memo file a memo value cannot be read.
    std::filesystem::remove(home.path() / "PEOPLE.FPT");
    ASSERT_TRUE(reader.Load(home.path() / "PEOPLE.DBF"));
    EXPECT_FALSE(reader.ReadMemo(0, 3, text, null));
    EXPECT_TRUE(reader.ReadMemo(2, 3, text, null)); // no value to read
    EXPECT_TRUE(null);

    // Headers that claim more than the file holds.
    struct Broken {
        const char* what;
        std::string bytes;
    };
    const std::string header(32, '\0');
    std::string longHeader = header + std::string(32, '\0') + "\r";
    longHeader[8] = '\xFF';
    longHeader[10] = 1;
    std::string wideField = header + std::string(32, '\0') + "\r";
    wideField[8] = 65;
    wideField[10] = 5;
    wideField[32] = 'A';
    wideField[32 + 11] = 'C';
    wideField[32 + 16] = 9;
    for (const Broken& b : {Broken{"empty", ""}, Broken{"header only", header}, Broken{"header past end", longHeader},
                            Broken{"field past record", wideField}}) {
        EXPECT_FALSE(reader.Parse(b.bytes, "", XBaseTable::MemoFormat::None)) << b.what;
    }
}
