// Makes an album of 10,000 local files through the import command (one
// command: each path turned into its PathGUID and FileGUID, each file's
// record added, the album with its links) and lists it back (its FileGUIDs in path
// order, and its files as live objects), and does the same rows with plain
// sqlite3 calls in one transaction: same tables, same indexes, same
// connection settings, prepared statements with bound values. Prints both
// times of each phase and their ratio; each is the fastest of kRuns runs on
// fresh files, so that a busy machine disturbs the ratio less.
// Run by hand: build/bench/album_bench
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/Guid.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/albums/ImportFilesCmd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/DBField.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "bench/PlainSqlite.h"
#include "tests/database/TestFileObjectMaker.h"

#include <sqlite3.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 10000;
// The folder comes from the remainder, so the 10,000 files spread evenly, 100 to a folder. File
// 250 goes to "Trip 50" as IMG_250.jpg.
constexpr int kFolders = 100;
constexpr int kRuns = 3;
const std::string kAlbum = "ABE00000000000000000000000000001";

std::string Folder(int index)
{
    return "/home/user/Pictures/Trip " + std::to_string(index % kFolders) + "/";
}

// The name holds the full index, so no two files share a name, even across folders.
std::string FileName(int index)
{
    return "IMG_" + std::to_string(index) + ".jpg";
}

// Used by both sides so that they store the same values. FileGUID and PathGUID are left unset,
// because the import makes them on one side and the plain loop on the other. Sizes run from
// 1,000,000 to 1,009,999.
void Fill(CT_FileInfo& record, int index)
{
    record.OwnerClientGUID.SetValue("00000000000000000000000000000001");
    record.OwnerMachineGUID.SetValue("00000000000000000000000000000002");
    record.Name.SetValue(FileName(index));
    record.Type.SetValue(".jpg");
    record.Size.SetValue(1000000 + index);
    record.Date.SetValue("20261212 14:00:00");
    record.ResX.SetValue(4000);
    record.ResY.SetValue(3000);
    record.ContentTypeFlag.SetValue("0001");
    record.IsLocalFile.Set(true);
    record.Description.SetValue("holiday");
    record.CanDownload.Set(true);
}

void FillAlbum(CT_AlbumInfo& album)
{
    album.AlbumGUID.SetValue(kAlbum);
    album.AlbumName.SetValue("Trip");
    album.AlbumIsLocal.Set(true);
}

// The steady clock never jumps when the system time is set, so a difference cannot come out
// negative.
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds per phase. Both sides fill the same three fields, and main passes them on in this order.
struct Times {
    double add = 0;
    double listByPath = 0;
    double fetch = 0;
};

// Ends the whole process, so a phase that failed or came up short never contributes a time to the
// ratio.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
}

Times ThroughComposites(const std::string& folder)
{
    // Declared first and so destroyed last, after the collection, the records and the current
    // maker that this run uses.
    const CProfileDatabases databases;
    Check(OpenDatabases(folder) && StartDatabaseDispatch(), "opening the databases");
    // The maker is declared before the scope that makes it current, so it outlives that scope.
    tulk::test::TestFileObjectMaker maker;
    const CurrentInstance<IFileObjectMaker>::Scope currentMaker(maker);
    // Paths and records are built before the clock starts, as they are on the plain side, so that
    // only the database work is timed.
    std::vector<ImportedFile> imported;
    imported.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        imported.push_back({Folder(i) + FileName(i), std::make_unique<CT_FileInfo>()});
        Fill(*imported.back().record, i);
    }
    CT_AlbumInfo album;
    FillAlbum(album);

    Times times;
    // The whole import as one command in one transaction.
    auto start = std::chrono::steady_clock::now();
    const auto fileGuids = DB_ImportFilesToAlbum(kAlbum, imported, &album, kAlbumRootGuid);
    times.add = Seconds(start);
    // Success needs both a result and a FileGUID for every path; a single empty string in the list
    // fails the run. The time is taken first, so this scan is not part of it.
    Check(fileGuids && std::count(fileGuids->begin(), fileGuids->end(), std::string()) == 0, "the import");

    std::vector<std::string> listed;
    start = std::chrono::steady_clock::now();
    // The call sits inside the check, so the timed span covers it plus one comparison.
    Check(DB_GetAlbumFileGuids(kAlbum, &listed, true), "the listing");
    times.listByPath = Seconds(start);
    // A listing that succeeds but misses files would look fast, so the number is checked after the
    // time is taken.
    Check(listed.size() == kFiles, "listing every file");

    const std::unique_ptr<CSelfManagedCollection> files(CSelfManagedCollection::Create("bench"));
    start = std::chrono::steady_clock::now();
    CFetchFilesInAlbumCmd fetch(kAlbum, files.get(), nullptr);
    Check(RunDbCommandNow(fetch), "the fetch");
    times.fetch = Seconds(start);
    // The count is taken from the collection the command filled, which shows that every link led
    // to a file object.
    Check(files->GetCount() == kFiles, "fetching every file");
    return times;
}

// The same rows as the composite functions write, looked up and inserted the
// same way (a folder's and a file's row looked up before they are made).
Times ThroughPlainSqlite(const std::string& path, const std::vector<std::string>& indexes)
{
    PlainSqlite db(path);
    // These empty records serve only as descriptions of their tables: CreateTables and
    // PrepareInsert take the columns from them, so no column list is repeated here.
    const CT_LocalPaths folderRow;
    const CT_LocalFiles fileRow;
    const CT_FileInfo infoRow;
    const CT_AlbumInfo albumRow;
    const CT_AParent parentRow;
    const CT_AlbumToFiles linkRow;
    db.CreateTables({&folderRow, &fileRow, &infoRow, &albumRow, &parentRow, &linkRow}, indexes);
    // Statements are prepared once, before the clock starts, and reused for every row.
    sqlite3_stmt* const findFolder = db.Prepare("SELECT PathGUID FROM LocalPaths WHERE PathName = ?");
    sqlite3_stmt* const addFolder = db.PrepareInsert(folderRow);
    sqlite3_stmt* const findFile = db.Prepare("SELECT FileGUID FROM LocalFiles WHERE PathGUID = ? AND Filename = ?");
    sqlite3_stmt* const addFile = db.PrepareInsert(fileRow);
    sqlite3_stmt* const addInfo = db.PrepareInsert(infoRow);
    sqlite3_stmt* const addAlbum = db.PrepareInsert(albumRow);
    sqlite3_stmt* const addParent = db.PrepareInsert(parentRow);
    sqlite3_stmt* const addLink = db.PrepareInsert(linkRow);
    // The left joins keep a linked file even when it has no local path row. The FileGUID as second
    // sort key gives equal paths a fixed order.
    sqlite3_stmt* const listByPath = db.Prepare(
        "SELECT AlbumToFiles.FileGUID, LocalPaths.PathName || LocalFiles.Filename AS Path FROM AlbumToFiles "
        "LEFT JOIN LocalFiles ON LocalFiles.FileGUID = AlbumToFiles.FileGUID "
        "LEFT JOIN LocalPaths ON LocalPaths.PathGUID = LocalFiles.PathGUID "
        "WHERE AlbumToFiles.AlbumGUID = ? ORDER BY Path, AlbumToFiles.FileGUID");
    // Selecting all columns ties the result to the record's field order, which the fetch loop
    // below relies on.
    sqlite3_stmt* const fetch = db.Prepare("SELECT FileInfo.* FROM AlbumToFiles JOIN FileInfo ON FileInfo.FileGUID = "
                                           "AlbumToFiles.FileGUID WHERE AlbumToFiles.AlbumGUID = ?");
    std::vector<std::unique_ptr<CT_FileInfo>> records;
    records.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        records.push_back(std::make_unique<CT_FileInfo>());
        Fill(*records.back(), i);
    }
    CT_AlbumInfo album;
    FillAlbum(album);

    Times times;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> fileGuids;
    fileGuids.reserve(kFiles);
    // One transaction spans all rows. Without it SQLite would commit after each insert, and the
    // time would mostly measure commits.
    db.Exec("BEGIN");
    for (int i = 0; i < kFiles; ++i) {
        const std::string folder = Folder(i);
        const std::string name = FileName(i);
        BindText(findFolder, 1, folder);
        std::string pathGuid = sqlite3_step(findFolder) == SQLITE_ROW ? ColumnText(findFolder, 0) : std::string();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // lookup is reset before the next file. The value is copied into a string first, because
        // the column's memory does not survive the reset.
        sqlite3_reset(findFolder);
        // Files 0 to 99 each find no folder and add one. File 100 is back at "Trip 0" and finds
        // the row added earlier in this same transaction, so 100 inserts serve 10,000 files.
        if (pathGuid.empty()) {
            pathGuid = CreateGuidString();
            BindText(addFolder, 1, folder);
            BindText(addFolder, 2, pathGuid);
            db.Step(addFolder);
        }
        BindText(findFile, 1, pathGuid);
        BindText(findFile, 2, name);
        std::string fileGuid = sqlite3_step(findFile) == SQLITE_ROW ? ColumnText(findFile, 0) : std::string();
        sqlite3_reset(findFile);
        // Names are unique and the database is new, so this lookup misses each time. It stays
        // because its cost belongs to the comparison.
        if (fileGuid.empty()) {
            fileGuid = CreateGuidString();
            BindText(addFile, 1, pathGuid);
            BindText(addFile, 2, name);
            BindText(addFile, 3, fileGuid);
            db.Step(addFile);
        }
        CT_FileInfo& record = *records[static_cast<size_t>(i)];
        // The keys must be in the record before it is bound, since Fill leaves them out.
        record.FileGUID.SetValue(fileGuid);
        record.PathGUID.SetValue(pathGuid);
        BindRecord(addInfo, record);
        db.Step(addInfo);
        fileGuids.push_back(fileGuid);
    }
    BindRecord(addAlbum, album);
    db.Step(addAlbum);
    BindText(addParent, 1, kAlbumRootGuid);
    BindText(addParent, 2, kAlbum);
    db.Step(addParent);
    // The links reuse the keys gathered in the first loop, so they are written only after every
    // file has one.
    for (const std::string& fileGuid : fileGuids) {
        BindText(addLink, 1, kAlbum);
        BindText(addLink, 2, fileGuid);
        db.Step(addLink);
    }
    // The commit is inside the timed span, because that is where the changes are made durable.
    db.Exec("COMMIT");
    times.add = Seconds(start);

    start = std::chrono::steady_clock::now();
    std::vector<std::string> listed;
    BindText(listByPath, 1, kAlbum);
    // An error ends this loop just as the last row does; the size check afterwards tells the two
    // apart.
    while (sqlite3_step(listByPath) == SQLITE_ROW)
        listed.push_back(ColumnText(listByPath, 0));
    sqlite3_reset(listByPath);
    times.listByPath = Seconds(start);
    Check(listed.size() == kFiles, "the plain listing");

    // Each file's row into a record of its own, as the live objects get theirs.
    start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<CT_FileInfo>> fetched;
    BindText(fetch, 1, kAlbum);
    while (sqlite3_step(fetch) == SQLITE_ROW) {
        auto record = std::make_unique<CT_FileInfo>();
        // Column i goes into field i, which holds because the table was created from the same
        // record type. The field's class decides which SQLite getter is used.
        for (int i = 0; i < record->GetFieldCount(); ++i) {
            CDBField* const field = record->GetField(i);
            if (auto* text = dynamic_cast<CTextField*>(field))
                text->SetValue(ColumnText(fetch, i));
            else if (auto* integer = dynamic_cast<CIntField*>(field))
                integer->SetValue(sqlite3_column_int(fetch, i));
            else if (auto* wide = dynamic_cast<CInt64Field*>(field))
                wide->SetValue(sqlite3_column_int64(fetch, i));
        }
        fetched.push_back(std::move(record));
    }
    // Ends the read, so the statement no longer holds the database open for reading.
    sqlite3_reset(fetch);
    times.fetch = Seconds(start);
    Check(fetched.size() == kFiles, "the plain fetch");
    return times;
}

} // namespace

int main()
{
    const std::optional<std::filesystem::path> made = MakeBenchFolder();
    if (!made)
        return 1;
    const std::filesystem::path folder = *made;
    // The table names are the six that ThroughPlainSqlite creates. A table added there belongs in
    // this list as well, so that its indexes are matched.
    const RaceTimes times = RaceAgainstPlainSqlite(
        folder, kRuns, CLiveDB().GetFileName(),
        {"LocalPaths", "LocalFiles", "FileInfo", "AlbumInfo", "AParent", "AlbumToFiles"},
        [](const std::string& runFolder) {
            const Times run = ThroughComposites(runFolder);
            // The order of the three times has to match the labels given to PrintRace, and the
            // plain side has to use the same order.
            return PhaseTimes{run.add, run.listByPath, run.fetch};
        },
        [](const std::string& plainFile, const std::vector<std::string>& indexes) {
            const Times run = ThroughPlainSqlite(plainFile, indexes);
            return PhaseTimes{run.add, run.listByPath, run.fetch};
        });
    std::printf("An album of %d files in %d folders, fastest of %d runs (%zu indexes on the plain side)\n",
                kFiles, kFolders, kRuns, times.indexes.size());
    PrintRace("composite", {"add (paths, records, album)", "FileGUIDs in path order", "files as objects / records"},
              times);
    std::filesystem::remove_all(folder);
    return 0;
}
