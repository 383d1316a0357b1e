// Opens the album and file history windows over 100,000 Activity rows
// (50,000 views of 2,000 albums, 50,000 views and downloads of 10,000 files,
// by 500 contacts) up to their first painted frames: the rows grouped by
// the program's fetch, the lists filled, the first entry's viewers listed
// and the window painted offscreen. Beside them, plain sqlite3 over the same
// rows in a file of its own (with the program's indexes): the GROUP BY that
// yields the same entries and a SELECT of every column of the rows. Prints
// each time and the ratios; each the fastest of kRuns runs.
// Run by hand: build/bench/history_dialogs_bench
#include "bench/PlainSqlite.h"
#include "core/settings/LiveOption.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DbCall.h"
#include "database/inbox/ActivityAggregates.h"
#include "database/inbox/ActivityCmds.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/people/windows/AlbumHistoryDlg.h"
#include "ui/people/windows/ImageHistoryDlg.h"

#include <QApplication>
#include <QPixmap>

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Half the rows go to albums and half to files, which gives each album 50,000 / 2,000 = 25 rows
// and each file 50,000 / 10,000 = 5.
constexpr int kRows = 100'000;
constexpr int kAlbums = 2000;
constexpr int kFiles = 10'000;
constexpr int kViewers = 500;
constexpr int kRuns = 3;

std::string Guid(char kind, int index)
{
    // One kind letter, 11 fixed characters and 20 digits make 32 characters, which with the
    // terminator fill the buffer exactly. The letter keeps contacts, albums and files with the
    // same index apart.
    char text[33];
    std::snprintf(text, sizeof text, "%c1B2C3D4E5F6%020d", kind, index);
    return text;
}

// Row i: the first half album views, the second half file views and
// downloads; dates spread over a year, sizes past 4 GB.
void FillRow(CT_Activity& row, int i)
{
    const bool album = i < kRows / 2;
    const int content = album ? i % kAlbums : i % kFiles;
    // Both content counts are multiples of kViewers, so rows with the same content share one
    // viewer: rows 1, 2001 and 4001 are all album 1 seen by viewer 7.
    const int viewer = (i * 7) % kViewers;
    char date[18];
    // The text is 17 characters and a terminator. Days stop at 28, so each date is valid in any
    // month.
    std::snprintf(date, sizeof date, "2026%02d%02d %02d:%02d:00", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
    row.Type.SetValue(album ? kActivityTypeAlbum : kActivityTypeFile);
    row.Date.SetValue(date);
    row.ClientGuid.SetValue(Guid('C', viewer));
    row.ContentGuid.SetValue(Guid(album ? 'A' : 'F', content));
    // Each file gets both actions, as its rows are 10,000 apart and the remainder by 3 shifts each
    // time. File 0 has rows 50,000 to 90,000, of which 60,000 and 90,000 are downloads and the
    // other three views.
    row.Action.SetValue(album || i % 3 != 0 ? kActivityActionView : kActivityActionDownload);
    row.ClientName.SetValue("member" + std::to_string(viewer));
    row.ClientAlias.SetValue(viewer % 2 == 0 ? "Alias " + std::to_string(viewer) : std::string());
    // 10,007 is prime and larger than any content index, so names do not repeat within a kind and
    // do not follow the index order: content 1 gets 7919 and content 2 gets 5831.
    row.ContentName.SetValue((album ? "Trip " : "picture") + std::to_string((content * 7919) % 10'007) +
                             (album ? "" : ".jpg"));
    row.ContentDesc.SetValue("holiday");
    row.WasPrivate.SetValue(content % 2);
    row.WasAdult.SetValue(0);
    row.ContentType.SetValue(album ? "" : "0001");
    // The LL suffix makes the sum 64-bit; five billion does not fit in 32 bits.
    row.FileSize.SetValue(album ? 0 : 5'000'000'000LL + content);
    row.ResX.SetValue(album ? 0 : 1024);
    row.ResY.SetValue(album ? 0 : 768);
}

// The profile's rows in one command (not timed).
void MakeProfile()
{
    // The lambda writes all the rows within one database call. A call that yields no result counts
    // as a failure, through value_or.
    const bool made = DB_Call([](CLiveDB& database) {
                          for (int i = 0; i < kRows; ++i) {
                              CT_Activity row;
                              FillRow(row, i);
                              CSetActionCmd write(row.Type.GetValue(), row.Date.GetValue(), row.ClientGuid.GetValue(),
                                                  row.ContentGuid.GetValue(), row.Action.GetValue(),
                                                  row.ClientName.GetValue(), row.ClientAlias.GetValue(),
                                                  row.ContentName.GetValue(), row.ContentDesc.GetValue(),
                                                  row.WasPrivate.GetValue(), row.WasAdult.GetValue(),
                                                  row.ContentType.GetValue(), row.FileSize.GetValue(), 0,
                                                  row.ResX.GetValue(), row.ResY.GetValue(), 0);
                              // A result of 0 abandons the remaining rows and makes the check
                              // after the call fail.
                              if (write.Execute(database) == 0)
                                  return false;
                          }
                          return true;
                      }).value_or(false);
    CheckOrExit(made, "the profile's rows");
}

// The window made, opened and painted once.
template <class Dialog>
double DialogToFirstFrame(int expectedEntries)
{
    // The time covers constructing the window, filling it and rendering it; destroying it falls
    // outside.
    const auto start = std::chrono::steady_clock::now();
    Dialog dialog(nullptr, nullptr);
    dialog.InitDialog();
    // Renders the window into a pixmap at once, without it being shown or an event loop running.
    const QPixmap frame = dialog.grab();
    const double seconds = SecondsSince(start);
    // The checks come after the time is taken. A window has one top-level item for each entry, so
    // a short or doubled fill is caught here.
    CheckOrExit(!frame.isNull() && dialog.Contents()->topLevelItemCount() == expectedEntries, "the window's fill");
    CheckOrExit(dialog.Viewers()->topLevelItemCount() > 0, "the first entry's viewers");
    return seconds;
}

// These are in seconds; main multiplies by 1000 when printing.
struct PlainTimes {
    double groupAlbums = 0;
    double groupFiles = 0;
    double select = 0;
};

// Steps the statement to its end, reading every column; the rows read.
int ReadAll(sqlite3_stmt* statement)
{
    int rows = 0;
    // Each row's values are copied into strings and dropped before the next row, so the time
    // includes the copying but the result is not kept.
    std::vector<std::string> texts;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            texts.push_back(ColumnText(statement, column));
        ++rows;
        texts.clear();
    }
    // The reset lets the caller bind another value and step the same statement again, as PlainRun
    // does with its last query.
    sqlite3_reset(statement);
    return rows;
}

PlainTimes PlainRun(const std::string& path, const std::vector<std::string>& indexes)
{
    // Starts each run without the previous run's file, in which the table would already exist.
    // Removing a file that is not there does no harm on the first run.
    std::filesystem::remove(path);
    PlainSqlite db(path);
    // The table is created from the program's own record class and filled by the same FillRow, so
    // both databases hold the same columns and values.
    const CT_Activity schema;
    db.Exec(schema.GetCreateTableSQL());
    for (const std::string& index : indexes)
        db.Exec(index);
    sqlite3_stmt* const insert = db.PrepareInsert(schema);
    // One transaction holds all the inserts; otherwise SQLite would commit each of the 100,000
    // rows separately. None of this is timed.
    db.Exec("BEGIN");
    for (int i = 0; i < kRows; ++i) {
        CT_Activity row;
        FillRow(row, i);
        BindRecord(insert, row);
        db.Step(insert);
    }
    db.Exec("COMMIT");

    // The entries the windows show: the last row's columns stand for the
    // group's, as the program's fetch keeps them.
    sqlite3_stmt* const albums = db.Prepare(
        "SELECT ContentGuid, COUNT(*), MAX(Date), ContentName, ContentDesc, WasPrivate, WasAdult FROM Activity "
        "WHERE Type = '0009' AND ContentName <> '' AND ClientGuid <> '' AND ClientName <> '' GROUP BY ContentGuid");
    // A comparison is 0 or 1 in SQLite, so the two sums split a file's five rows into those with
    // action '0001' and the rest.
    sqlite3_stmt* const files = db.Prepare(
        "SELECT ContentGuid, SUM(Action = '0001'), SUM(Action <> '0001'), MAX(Date), ContentName, ContentDesc, "
        "ContentType, FileSize, RunningTime, ResX, ResY, Bitrate FROM Activity WHERE Type = '0001' "
        "GROUP BY ContentGuid");
    sqlite3_stmt* const every = db.Prepare("SELECT * FROM Activity WHERE Type = ?");
    PlainTimes times;
    auto start = std::chrono::steady_clock::now();
    // The statements are already prepared, so only stepping and reading are timed. The group count
    // must match the number of entries the window is checked for.
    CheckOrExit(ReadAll(albums) == kAlbums, "the plain album groups");
    times.groupAlbums = SecondsSince(start);
    start = std::chrono::steady_clock::now();
    CheckOrExit(ReadAll(files) == kFiles, "the plain file groups");
    times.groupFiles = SecondsSince(start);
    start = std::chrono::steady_clock::now();
    int rows = 0;
    for (const char* type : {kActivityTypeAlbum, kActivityTypeFile}) {
        // A new value can be bound only to a reset statement, which ReadAll leaves behind after
        // the first type.
        BindText(every, 1, type);
        rows += ReadAll(every);
    }
    times.select = SecondsSince(start);
    CheckOrExit(rows == kRows, "the plain select");
    return times;
}

double Fastest(double best, double run, int index)
{
    // The callers start from 0, which a plain minimum would keep for ever. The first run therefore
    // replaces the value, and later ones can only lower it.
    return index == 0 ? run : std::min(best, run);
}

} // namespace

int main(int argc, char** argv)
{
    // The final 0 keeps a platform already set in the environment. This must come before the
    // QApplication, which chooses its platform when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    GetUiTheme().Init();
    const std::optional<std::filesystem::path> folder = MakeBenchFolder();
    CheckOrExit(folder.has_value(), "the temporary folder");

    double albums = 0;
    double files = 0;
    PlainTimes plain;
    {
        // The block ends the databases' lifetime before the folder holding their files is removed.
        const CProfileDatabases databases;
        CheckOrExit(OpenDatabases(folder->string()) && StartDatabaseDispatch(), "opening the databases");
        MakeProfile();
        // The index statements are read from the profile's own file, so the plain copy gives
        // SQLite the same indexes to choose from.
        const std::vector<std::string> indexes = Indexes((*folder / "QORV_20.DB").string(), {"Activity"});
        for (int run = 0; run < kRuns; ++run) {
            // Each round times both windows and then the plain queries, so a slow spell on the
            // machine is less likely to fall on one side only.
            albums = Fastest(albums, DialogToFirstFrame<CAlbumHistoryDlg>(kAlbums), run);
            files = Fastest(files, DialogToFirstFrame<CImageHistoryDlg>(kFiles), run);
            const PlainTimes times = PlainRun((*folder / "plain.db").string(), indexes);
            plain.groupAlbums = Fastest(plain.groupAlbums, times.groupAlbums, run);
            plain.groupFiles = Fastest(plain.groupFiles, times.groupFiles, run);
            plain.select = Fastest(plain.select, times.select, run);
        }
    }
    std::filesystem::remove_all(*folder);

    std::printf("history windows, %d Activity rows (%d albums, %d files, %d contacts), fastest of %d runs\n", kRows,
                kAlbums, kFiles, kViewers, kRuns);
    std::printf("  album history to its first frame     %8.2f ms\n", albums * 1000);
    std::printf("  file history to its first frame      %8.2f ms\n", files * 1000);
    std::printf("  plain sqlite3 GROUP BY albums        %8.2f ms\n", plain.groupAlbums * 1000);
    std::printf("  plain sqlite3 GROUP BY files         %8.2f ms\n", plain.groupFiles * 1000);
    std::printf("  plain sqlite3 SELECT every row       %8.2f ms\n", plain.select * 1000);
    std::printf("  album window against its GROUP BY    %6.2fx\n", albums / plain.groupAlbums);
    std::printf("  file window against its GROUP BY     %6.2fx\n", files / plain.groupFiles);
    // The SELECT reads the rows of both types, so it is set against the two windows together.
    std::printf("  both windows against the SELECT      %6.2fx\n", (albums + files) / plain.select);
    return 0;
}
