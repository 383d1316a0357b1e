/*
 * Builds small folders of old dBASE-style tables, converts them with ConvertOldDatabaseFiles and
 * reads the resulting SQLite file back through plain SQL. Albums() and Files() supply rows chosen
 * to be kept, changed or dropped, and FullFolder() puts them together with the other tables for
 * all four tests. Rows() turns query results into strings that can be compared with literals,
 * while Snapshot() compares folders byte for byte. The tests cover a complete conversion, failures
 * that must leave the target empty, leftovers or a finished file already in place, and a converter
 * process killed partway. Each test works in a TempHome of its own, so no state passes between
 * them.
 */
#include "database/conversion/ConvertProgress.h"
#include "database/conversion/OldDatabaseConversion.h"
#include "database/conversion/Tables15.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OldDatabaseFixture.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using tulk::test::OldRow;
using tulk::test::OldTableContent;
using tulk::test::XBaseFill;
using tulk::test::XBaseTableContent;

namespace {

namespace fs = std::filesystem;

const std::string kGuidA(32, 'A');
const std::string kGuidB(32, 'B');
const std::string kGuidC(32, 'C');
const std::string kGuidD(32, 'D');
// Holds both kinds of quote and characters outside ASCII, so a value pasted into SQL unescaped or
// converted with the wrong encoding would show up in the file and contact names.
const std::string kNasty = "O'Brien \"Zoë\" €100";

// Rows of a query on a finished file, each row its columns joined by '|'
// (NULL written as "<null>", blobs as "<n bytes>"), read on a connection of
// the test's own.
std::vector<std::string> Rows(const fs::path& file, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // A file that cannot be opened gives an empty result, the same as a query without rows. A test
    // that compares two results therefore also needs a check that rows were found at all.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            // The loop ends on any result other than SQLITE_ROW, so an error while stepping looks
            // like the end of the data.
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    // The separator goes before each column but the first, so an empty text in the
                    // middle shows as two bars in a row and stays distinct from "<null>".
                    row += i ? "|" : "";
                    switch (sqlite3_column_type(statement, i)) {
                    case SQLITE_NULL:
                        row += "<null>";
                        break;
                    case SQLITE_BLOB:
                        row += "<" + std::to_string(sqlite3_column_bytes(statement, i)) + " bytes>";
                        break;
                    default:
                        row += reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                    }
                }
                rows.push_back(row);
            }
        } else {
            // A bad query or a missing table becomes a row of its own, so the comparison fails
            // with SQLite's message in the output instead of an unexplained empty list.
            rows.push_back(std::string("prepare failed: ") + sqlite3_errmsg(db));
        }
        sqlite3_finalize(statement);
    }
    // The handle is closed outside the success branch because sqlite3_open_v2 usually hands one
    // back even when it fails.
    sqlite3_close(db);
    return rows;
}

// Seven album rows, of which the first test expects three in the new file. A and B differ only in
// AI_Offline, yet A keeps type 0003 while B, with 0001, becomes 0000.
std::vector<OldRow> Albums()
{
    auto album = [](std::string guid, long long local, std::string type, std::string offline) {
        return OldRow{{{"AI_AlbumGU", guid}, {"AI_IsLocal", local}, {"AI_AlbumTy", type},
                       {"AI_Offline", offline}, {"AI_AlbumNa", "Album " + guid.substr(0, 1)},
                       {"AI_UserGUI", std::string(32, 'U')}, {"AI_AlbumAc", 7LL}}};
    };
    // The last row, D, has the same local, type and offline values as C but also sets the second
    // member of OldRow to true; the first test expects no album D.
    return {
        album(kGuidA, 1, "0003", "0002"), // private: 0003
        album(kGuidB, 1, "0003", "0001"), // offline: 0000
        album(kGuidC, 1, "0002", "0002"), // 0002
        album(std::string(32, '1'), 0, "0002", "0002"), // not local
        album(std::string(32, '2'), 1, "0001", "0002"), // type 0001
        album(std::string(32, '3'), 1, "0002", "0000"), // offline 0000
        OldRow{{{"AI_AlbumGU", kGuidD}, {"AI_IsLocal", 1LL}, {"AI_AlbumTy", "0002"}, {"AI_Offline", "0002"}}, true},
    };
}

// Four rows that must give two: A, and the first of the two C rows. B is dropped because
// FI_IsLocal is 0. The sizes -1 and 2147483647, the largest signed 32-bit value, must both come
// through unchanged.
std::vector<OldRow> Files()
{
    return {
        {{{"FI_FileGUI", kGuidA}, {"FI_IsLocal", 1LL}, {"FI_Size", -1LL}, {"FI_Name", kNasty}, {"FI_ResX", 640LL},
          {"FI_Descrip", "a \"quoted\" 'text'"}}},
        {{{"FI_FileGUI", kGuidB}, {"FI_IsLocal", 0LL}, {"FI_Name", "remote"}}},
        // The same file twice: the second is a duplicate.
        {{{"FI_FileGUI", kGuidC}, {"FI_IsLocal", 1LL}, {"FI_Size", 2147483647LL}, {"FI_Name", "first"}}},
        {{{"FI_FileGUI", kGuidC}, {"FI_IsLocal", 1LL}, {"FI_Name", "second"}}},
    };
}

// Builds the tables in memory; nothing reaches the disk until a test passes them to
// WriteOldDatabase, so a test may still drop or damage some of them first.
std::vector<XBaseTableContent> FullFolder(const std::string& signatureFile)
{
    XBaseTableContent signatures = OldTableContent(CT_VuvuRarevSignatures15(),
                                             {{{{"FA_FileGUI", kGuidA}, {"FA_TypeFla", "0001"}, {"FA_Signatu", "sig"}}}});
    // Replaces the file name that the table definition supplies; the columns stay the same under
    // either name.
    signatures.file = signatureFile;
    // The link with an empty album GUID must be dropped. The Msg rows cover a text with a zero
    // byte inside, which needs the explicit length 11 because the string would otherwise end at
    // "hello", a missing text, two long fills and an empty text. The missing and the empty one are
    // both expected as NULL.
    return {
        OldTableContent(CT_AlbumInfo15(), Albums()),
        OldTableContent(CT_AlbumToFiles15(), {{{{"AF_AlbumGU", kGuidA}, {"AF_FileGUI", kGuidA}}},
                                           {{{"AF_AlbumGU", ""}, {"AF_FileGUI", kGuidB}}},
                                           {{{"AF_AlbumGU", kGuidA}, {"AF_FileGUI", kGuidC}}}}),
        OldTableContent(CT_FileInfo15(), Files(), "foxpro"),
        OldTableContent(CT_LocalPaths15(), {{{{"LP_PathNam", "C:\\Photos\\Été\\"}, {"LP_PathGUI", kGuidA}}}}),
        OldTableContent(CT_ContactBaseInfo15(), {{{{"CB_UserGUI", kGuidA}, {"CB_Usernam", kNasty}, {"CB_IntPort", 80LL}}}}),
        signatures,
        OldTableContent(CT_Msg15(), {{{{"ME_Seq", "0001"}, {"ME_Txt", std::string("hello\0world", 11)}}},
                                  {{{"ME_Seq", "0002"}}},
                                  {{{"ME_Seq", "0003"}, {"ME_Txt", XBaseFill{0xAB, 65500}}}},
                                  {{{"ME_Seq", "0004"}, {"ME_Txt", XBaseFill{0x1A, 200000}}}},
                                  {{{"ME_Seq", "0005"}, {"ME_Txt", std::string()}}}}),
        OldTableContent(CT_InBox15(), {{{{"INUni", kGuidA}, {"INText", std::string("inbox text")}, {"INLinkOk", 1LL}}}}),
    };
}

// Keeps the progress ids in call order with repeats, since the expected sequence contains 6237
// twice.
struct Steps : IConvertProgress {
    void SetProgressText(unsigned stringId) override { texts.push_back(stringId); }
    std::vector<unsigned> texts;
};

// Maps each file name to its full contents, so comparing two snapshots shows added, removed and
// changed files alike. Subfolders are not entered.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // The target folder in some tests also holds the "old" folder, which cannot be read as a
        // file.
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// Everything a conversion wrote that does not change from run to run.
std::vector<std::string> Contents(const fs::path& file)
{
    // AlbumInfo is cut down to two columns because its update date depends on when the conversion
    // ran. The other queries have no ORDER BY, so equal results also rely on both runs having
    // inserted their rows in the same order.
    std::vector<std::string> all;
    for (const char* sql :
         {"SELECT AlbumGUID, AlbumTypeFlag FROM AlbumInfo ORDER BY AlbumGUID", "SELECT * FROM AParent",
          "SELECT * FROM AlbumToFiles", "SELECT * FROM FileInfo", "SELECT * FROM LocalPaths",
          "SELECT * FROM ContactBaseInfo", "SELECT * FROM TwinspotSignatures", "SELECT * FROM Msg",
          "SELECT * FROM InBox"}) {
        const std::vector<std::string> rows = Rows(file, sql);
        all.insert(all.end(), rows.begin(), rows.end());
    }
    return all;
}

} // namespace

// A full old folder, with the signature table under either of its names.
TEST(OldDatabaseConversion, ConvertsAFullFolder)
{
    for (const char* signatureFile : {"VUVURAREV.dbf", "TWINSPOT.dbf"}) {
        SCOPED_TRACE(signatureFile);
        tulk::test::TempHome home(false);
        const fs::path old = home.path() / "old";
        const fs::path fresh = home.path() / "new";
        ASSERT_TRUE(tulk::test::WriteOldDatabase(old, FullFolder(signatureFile)));
        // Exactly one of the two names may exist, otherwise the conversion could read the
        // signatures from the wrong file.
        ASSERT_NE(fs::exists(old / "TWINSPOT.dbf"), fs::exists(old / "VUVURAREV.dbf"));
        ASSERT_TRUE(fs::exists(old / signatureFile));
        fs::create_directories(fresh);
        Steps steps;
        // Appending an empty path adds a trailing separator to the old folder. The other tests
        // pass it without one, so both forms are covered.
        ASSERT_TRUE(ConvertOldDatabaseFiles((old / "").string(), fresh.string(), &steps));
        EXPECT_EQ(steps.texts, (std::vector<unsigned>{6513, 6517, 6237, 6248, 6529, 6521, 6515, 6216, 6237, 6243, 6241}));
        EXPECT_FALSE(fs::exists(ConversionWorkFolder(fresh.string())));
        const fs::path db = fresh / "QORV_20.DB";

        // Only the length of the update date is compared, 17 characters, as its value changes with
        // each run.
        EXPECT_EQ(Rows(db, "SELECT AlbumGUID, AlbumTypeFlag, AlbumWatermarkGUIDLarge, AlbumWatermarkGUIDMedium, "
                           "AlbumWatermarkGUIDSmall, AllowDownloads, AlbumAccessCount, AlbumIsLocal, "
                           "length(AlbumLastUpdateDate) FROM AlbumInfo ORDER BY AlbumGUID"),
                  (std::vector<std::string>{
                      kGuidA + "|0003|DEFAULT_WATERMARK_GUID|DEFAULT_WATERMARK_GUID|DEFAULT_WATERMARK_GUID|1|7|1|17",
                      kGuidB + "|0000|DEFAULT_WATERMARK_GUID|DEFAULT_WATERMARK_GUID|DEFAULT_WATERMARK_GUID|1|7|1|17",
                      kGuidC + "|0002|DEFAULT_WATERMARK_GUID|DEFAULT_WATERMARK_GUID|DEFAULT_WATERMARK_GUID|1|7|1|17"}));
        // One distinct parent here and a count of three below together show that each converted
        // album hangs under the all-zero parent.
        EXPECT_EQ(Rows(db, "SELECT DISTINCT ParentGUID FROM AParent"),
                  (std::vector<std::string>{std::string(32, '0')}));
        EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM AParent"), (std::vector<std::string>{"3"}));
        EXPECT_EQ(Rows(db, "SELECT AlbumGUID, FileGUID FROM AlbumToFiles"),
                  (std::vector<std::string>{kGuidA + "|" + kGuidA, kGuidA + "|" + kGuidC}));

        // The row for C gives no width or description and must get 0 and an empty text, not NULL,
        // which Rows would print as "<null>".
        EXPECT_EQ(Rows(db, "SELECT FileGUID, Name, Size, ResX, ContentTypeFlag, IsLocalFile, CanDownload, "
                           "DecodeState, MediaDuration, MediaBitrate, Description FROM FileInfo ORDER BY FileGUID"),
                  (std::vector<std::string>{
                      kGuidA + "|" + kNasty + "|-1|640|0001|1|1|1|0|0|a \"quoted\" 'text'",
                      kGuidC + "|first|2147483647|0|0001|1|1|1|0|0|"}));
        EXPECT_EQ(Rows(db, "SELECT PathName FROM LocalPaths"), (std::vector<std::string>{"C:\\Photos\\Été\\"}));
        // The two empty places between the bars are HomeProxyNodeID and Version, stored as empty
        // text rather than NULL.
        EXPECT_EQ(Rows(db, "SELECT Username, InternalPort, HomeProxyNodeID, Version, TotalSlots, ActiveSlots "
                           "FROM ContactBaseInfo"),
                  (std::vector<std::string>{kNasty + "|80|||0|0"}));
        EXPECT_EQ(Rows(db, "SELECT FileGUID, TypeFlag, Signature FROM TwinspotSignatures"),
                  (std::vector<std::string>{kGuidA + "|0001|sig"}));
        EXPECT_EQ(Rows(db, "SELECT Sequence, Text FROM Msg ORDER BY Sequence"),
                  (std::vector<std::string>{"0001|<11 bytes>", "0002|<null>", "0003|<65500 bytes>",
                                            "0004|<200000 bytes>", "0005|<null>"}));
        // The sizes above would also match if the bytes after the embedded zero were lost and
        // padded, so the content is checked too: 00 stands between "hello" and "world".
        EXPECT_EQ(Rows(db, "SELECT hex(Text) FROM Msg WHERE Sequence = '0001'"),
                  (std::vector<std::string>{"68656C6C6F00776F726C64"}));
        // Rules out a blob that has the right length but was never filled with the old data.
        EXPECT_EQ(Rows(db, "SELECT count(*) FROM Msg WHERE Sequence = '0004' AND Text = zeroblob(200000)"),
                  (std::vector<std::string>{"0"}));
        // The cast is needed because Rows prints a blob only as its size.
        EXPECT_EQ(Rows(db, "SELECT UniGuid, LinkWasClicked, CAST(TextDataBlock AS TEXT) FROM InBox"),
                  (std::vector<std::string>{kGuidA + "|1|inbox text"}));
    }
}

// Folders that cannot be converted leave no "QORV_20.DB" and no work folder.
TEST(OldDatabaseConversion, FailuresLeaveNothingBehind)
{
    // Each case breaks one thing and leaves the other settings harmless: a truncate value of 0 and
    // a false dropColumn leave FILEINFO.dbf as FullFolder made it.
    struct Case {
        const char* what;
        bool withProcAct;
        int truncateFileInfo;
        bool dropColumn;
    };
    for (const Case& c : {Case{"no PROCACT.dbf", false, 0, false}, Case{"a row cut short", true, 40, false},
                          Case{"a column missing", true, 0, true}}) {
        SCOPED_TRACE(c.what);
        tulk::test::TempHome home(false);
        const fs::path old = home.path() / "old";
        std::vector<XBaseTableContent> tables = FullFolder("VUVURAREV.dbf");
        for (XBaseTableContent& table : tables) {
            if (table.file != "FILEINFO.dbf")
                continue;
            table.truncate = c.truncateFileInfo;
            // The last field and the last value of each row go together, so the table stays
            // consistent in itself and lacks just that column.
            if (c.dropColumn) {
                table.fields.pop_back();
                for (auto& row : table.rows)
                    row.values.pop_back();
            }
        }
        ASSERT_TRUE(tulk::test::WriteOldDatabase(old, tables, c.withProcAct));
        // Taken after the damage is written and before the conversion, so the comparison at the
        // end shows whether the converter changed its input.
        const auto before = Snapshot(old);
        // The target is the folder that contains the old one, and a null progress object must be
        // accepted.
        EXPECT_FALSE(ConvertOldDatabaseFiles(old.string(), home.path().string(), nullptr));
        EXPECT_FALSE(fs::exists(home.path() / "QORV_20.DB"));
        EXPECT_FALSE(fs::exists(ConversionWorkFolder(home.path().string())));
        EXPECT_EQ(Snapshot(old), before);
    }
}

// Without the optional tables (Email, Msg, ...) the rest converts and they
// stay empty; leftovers of an earlier try are cleared; an existing file is
// never replaced.
TEST(OldDatabaseConversion, OptionalTablesLeftoversAndExistingFile)
{
    tulk::test::TempHome home(false);
    const fs::path old = home.path() / "old";
    std::vector<XBaseTableContent> tables = FullFolder("VUVURAREV.dbf");
    // The file names in the table list decide what gets written, so removing these two entries
    // leaves MSG.dbf and INBOX.dbf out of the folder.
    std::erase_if(tables, [](const XBaseTableContent& t) { return t.file == "MSG.dbf" || t.file == "INBOX.dbf"; });
    ASSERT_TRUE(tulk::test::WriteOldDatabase(old, tables));
    const fs::path work = ConversionWorkFolder(home.path().string());
    fs::create_directories(work);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // conversion starts.
    std::ofstream(work / "QORV_20.DB") << "half a file";
    // SQLite looks for a rollback journal under this name beside the database, so a stale one must
    // not stay next to a newly created file.
    std::ofstream(work / "QORV_20.DB-journal") << "junk";

    ASSERT_TRUE(ConvertOldDatabaseFiles(old.string(), home.path().string(), nullptr));
    const fs::path db = home.path() / "QORV_20.DB";
    // A count of 0 also proves that the table was created; without it Rows would return a "prepare
    // failed" line.
    EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM Msg"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(Rows(db, "SELECT COUNT(*) FROM FileInfo"), (std::vector<std::string>{"2"}));
    EXPECT_FALSE(fs::exists(work));

    // Kept as raw bytes, so that even a rewrite with equal rows would be noticed if it changed the
    // file.
    const auto converted = Snapshot(home.path())["QORV_20.DB"];
    fs::create_directories(work); // as left by a kill after the rename
    // With a finished database in place the call reports failure and leaves that file alone, yet
    // it still removes the work folder.
    EXPECT_FALSE(ConvertOldDatabaseFiles(old.string(), home.path().string(), nullptr));
    EXPECT_EQ(Snapshot(home.path())["QORV_20.DB"], converted);
    EXPECT_FALSE(fs::exists(work));
}

// A kill midway leaves no "QORV_20.DB" and the old folder as it was, and the
// next run gives what an uninterrupted run gives.
TEST(OldDatabaseConversion, SurvivesSigkillMidway)
{
    tulk::test::TempHome home(false);
    const fs::path old = home.path() / "old";
    const fs::path fresh = home.path() / "new";
    const fs::path reference = home.path() / "reference";
    ASSERT_TRUE(tulk::test::WriteOldDatabase(old, FullFolder("VUVURAREV.dbf")));
    fs::create_directories(fresh);
    fs::create_directories(reference);
    // Recorded before the child starts, as the child reads the same old folder.
    const auto before = Snapshot(old);

    // A program of its own converts and says when it reached the last step.
    tulk::test::ChildProcess child({tulk::test::BuildPath("CONVERSION_CHILD"), old.string(), fresh.string()});
    ASSERT_TRUE(child.IsStarted());
    std::string line;
    ASSERT_TRUE(child.ReadLine(line, 60000)) << "the child never reached the last step";
    // The kill has to come after this word: it shows that the child got as far as the last step,
    // so the checks below see a conversion that was really under way.
    ASSERT_EQ(line, "midway");
    child.Kill();

    EXPECT_FALSE(fs::exists(fresh / "QORV_20.DB"));
    // Unlike an ordinary failure, a kill gives the converter no chance to clean up, so the partial
    // database is still in the work folder. Its presence there also shows that the final name is
    // not used until the work is done.
    EXPECT_TRUE(fs::exists(fs::path(ConversionWorkFolder(fresh.string())) / "QORV_20.DB"));
    EXPECT_EQ(Snapshot(old), before);

    // Runs into the same target with the killed run's leftovers still there, whereas the reference
    // folder starts empty.
    ASSERT_TRUE(ConvertOldDatabaseFiles(old.string(), fresh.string(), nullptr));
    ASSERT_TRUE(ConvertOldDatabaseFiles(old.string(), reference.string(), nullptr));
    const std::vector<std::string> rows = Contents(fresh / "QORV_20.DB");
    // The sum over the queries in Contents: 3 albums, 3 parents, 2 links, 2 files, 1 path, 1
    // contact, 1 signature, 5 messages and 1 inbox entry. Without this count, two unreadable files
    // would compare as equal.
    EXPECT_EQ(rows.size(), 19u);
    EXPECT_EQ(rows, Contents(reference / "QORV_20.DB"));
}
