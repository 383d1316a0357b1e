// Changing the connection speed on a profile of 10,000 files in 100 albums,
// half of them audio and video: the time the UI thread waits in
// MarkAllMediaForTranscode (the files marked and every album holding media
// stamped, one database command), against plain sqlite3 running the same
// UPDATE, a SELECT per album and the stamps in one transaction: same tables,
// same indexes, same connection settings. The rows exist beforehand on both
// sides and are not timed. Each time is the fastest of kRuns runs on fresh
// files.
// Run by hand: build/bench/connection_speed_bench
#include "bench/PlainSqlite.h"
#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DbCall.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "ui/account/options/ConnectionSpeed.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 10000;
constexpr int kAlbums = 100;
constexpr int kRuns = 3;

std::string FileGuid(int index)
{
    // One letter and 31 zero-padded digits make 32 characters, so file 42 is F, 29 zeros and 42.
    // The leading F or A keeps file and album GUIDs apart even for equal numbers.
    return FormatString("F%031d", index);
}

std::string AlbumGuid(int index)
{
    return FormatString("A%031d", index);
}

// Pictures, songs, movies and pictures again: half the files are media. Every
// album holds files of each kind but the last quarter, which holds pictures only.
void FillFile(CT_FileInfo& record, int index)
{
    static const char* const kTypes[] = {"0001", "0002", "0003", "0001"};
    // Albums take 100 consecutive files, so index / 100 is the album, and from file 7500 on
    // (albums 75 to 99) there are only pictures. Below that, index % 4 of 1 or 2 gives media: 50
    // files in each of 75 albums, 3750 in all.
    const bool picturesOnly = index / (kFiles / kAlbums) >= kAlbums * 3 / 4;
    record.FileGUID.SetValue(FileGuid(index));
    record.PathGUID.SetValue(std::string(32, 'P'));
    record.Name.SetValue("file_" + std::to_string(index));
    record.ContentTypeFlag.SetValue(picturesOnly ? "0001" : kTypes[index % 4]);
    record.IsLocalFile.Set(true);
    // Differs from the 1 that the plain UPDATE writes, so marking really changes each row it
    // selects.
    record.DecodeState.SetValue(3);
}

void FillAlbum(CT_AlbumInfo& album, int index)
{
    album.AlbumGUID.SetValue(AlbumGuid(index));
    album.AlbumName.SetValue("Album " + std::to_string(index));
    album.AlbumTypeFlag.SetValue("0002");
    album.AlbumIsLocal.Set(true);
    // An old date, so that the stamp with the current time is a real change to the row.
    album.AlbumLastUpdateDate.SetValue("20200101 00:00:00");
}

void FillLink(CT_AlbumToFiles& link, int file)
{
    // Must use the same division as FillFile, or the picture-only albums would no longer be
    // picture-only: file 250 goes to album 2, file 7500 to album 75.
    link.AlbumGUID.SetValue(AlbumGuid(file / (kFiles / kAlbums)));
    link.FileGUID.SetValue(FileGuid(file));
}

double ThroughTheOptions(const std::string& folder)
{
    // Declared first and so destroyed last, after the album collection and the speed object.
    const CProfileDatabases databases;
    CheckOrExit(OpenDatabases(folder) && StartDatabaseDispatch(), "opening the databases");
    const std::unique_ptr<CSelfManagedCollection> albums(CSelfManagedCollection::Create("OwnAlbums"));
    // All rows are inserted within one database call. A failed insert returns false, and value_or
    // treats a call without a result the same way, so the benchmark stops rather than timing a
    // partly filled profile.
    CheckOrExit(DB_Call([] {
                    for (int i = 0; i < kFiles; ++i) {
                        CT_FileInfo file;
                        FillFile(file, i);
                        CT_AlbumToFiles link;
                        FillLink(link, i);
                        if (!GetLiveDB()->Insert(file) || !GetLiveDB()->Insert(link))
                            return false;
                    }
                    for (int i = 0; i < kAlbums; ++i) {
                        CT_AlbumInfo album;
                        FillAlbum(album, i);
                        if (!GetLiveDB()->Insert(album))
                            return false;
                    }
                    return true;
                }).value_or(false),
                "the profile's rows");
    // The in-memory albums are filled by the same function as the rows, so GUIDs and dates agree
    // on both sides. Each record is handed over to its album object.
    for (int i = 0; i < kAlbums; ++i) {
        auto record = std::make_unique<CT_AlbumInfo>();
        FillAlbum(*record, i);
        CheckOrExit(AddRecordObject<CLiveAlbumObject>(*albums, std::move(record)) >= 0, "an album's object");
    }
    // The global holds a bare pointer while the unique_ptr keeps ownership. It is cleared again
    // before the function returns, since the collection is destroyed there.
    LocalAlbumCollection.store(albums.get());
    CLiveOption settings;
    CConnectionSpeed speed(settings, nullptr);

    const auto start = std::chrono::steady_clock::now();
    // Only this call is timed. Any result other than 1 ends the benchmark, so a failed mark can't
    // pass as a fast one.
    CheckOrExit(speed.MarkAllMediaForTranscode(1) == 1, "the mark");
    const double waited = SecondsSince(start);
    LocalAlbumCollection.store(nullptr);
    return waited;
}

double PlainSqliteRows(const std::string& path, const std::vector<std::string>& indexes)
{
    PlainSqlite db(path);
    const CT_FileInfo fileRow;
    const CT_AlbumInfo albumRow;
    const CT_AlbumToFiles linkRow;
    // Tables and inserts are derived from the same record types that the other side stores, and
    // the indexes come from the caller, which keeps the two databases alike.
    db.CreateTables({&fileRow, &albumRow, &linkRow}, indexes);
    sqlite3_stmt* const addFile = db.PrepareInsert(fileRow);
    sqlite3_stmt* const addAlbum = db.PrepareInsert(albumRow);
    sqlite3_stmt* const addLink = db.PrepareInsert(linkRow);
    // One transaction for 20,100 inserts (10,000 files, 10,000 links, 100 albums) avoids a commit
    // for each row.
    db.Exec("BEGIN");
    for (int i = 0; i < kFiles; ++i) {
        CT_FileInfo file;
        FillFile(file, i);
        BindRecord(addFile, file);
        db.Step(addFile);
        CT_AlbumToFiles link;
        FillLink(link, i);
        BindRecord(addLink, link);
        db.Step(addLink);
    }
    for (int i = 0; i < kAlbums; ++i) {
        CT_AlbumInfo album;
        FillAlbum(album, i);
        BindRecord(addAlbum, album);
        db.Step(addAlbum);
    }
    db.Exec("COMMIT");
    sqlite3_stmt* const mark = db.Prepare("UPDATE FileInfo SET DecodeState = 1 WHERE (ContentTypeFlag = '0002' OR "
                                          "ContentTypeFlag = '0003') AND IsLocalFile = 1");
    // LIMIT 1 ends the search at the first media file of an album. Picture-only albums give no
    // row, after all their links have been looked at.
    sqlite3_stmt* const hasMedia =
        db.Prepare("SELECT 1 FROM AlbumToFiles JOIN FileInfo ON FileInfo.FileGUID = AlbumToFiles.FileGUID WHERE "
                   "AlbumToFiles.AlbumGUID = ? AND FileInfo.ContentTypeFlag IN ('0002', '0003') LIMIT 1");
    sqlite3_stmt* const stamp = db.Prepare("UPDATE AlbumInfo SET AlbumLastUpdateDate = ? WHERE AlbumGUID = ?");

    // The statements are already prepared, so their compilation isn't timed, but the commit is.
    // The timestamp is taken once and shared by all stamped albums.
    const auto start = std::chrono::steady_clock::now();
    const std::string now = GetUtcTimestampNow();
    db.Exec("BEGIN");
    db.Step(mark);
    for (int i = 0; i < kAlbums; ++i) {
        BindText(hasMedia, 1, AlbumGuid(i));
        // Stepped directly because the outcome is the answer: a row means the album holds media.
        // The code is saved before the reset, and the reset is needed before the next GUID can be
        // bound. With this data 75 of the 100 albums go on to be stamped.
        const int found = sqlite3_step(hasMedia);
        sqlite3_reset(hasMedia);
        if (found != SQLITE_ROW)
            continue;
        BindText(stamp, 1, now);
        BindText(stamp, 2, AlbumGuid(i));
        db.Step(stamp);
    }
    db.Exec("COMMIT");
    return SecondsSince(start);
}

} // namespace

int main()
{
    const std::optional<std::filesystem::path> made = MakeBenchFolder();
    if (!made)
        return 1;
    const std::filesystem::path folder = *made;
    const RaceTimes times = RaceAgainstPlainSqlite(
        folder, kRuns, CLiveDB().GetFileName(), {"FileInfo", "AlbumInfo", "AlbumToFiles"},
        [](const std::string& runFolder) { return PhaseTimes{ThroughTheOptions(runFolder)}; },
        [](const std::string& plainFile, const std::vector<std::string>& indexes) {
            return PhaseTimes{PlainSqliteRows(plainFile, indexes)};
        });
    std::printf("A connection speed change on %d files in %d albums, half audio and video, fastest of %d runs "
                "(%zu indexes on the plain side)\n",
                kFiles, kAlbums, kRuns, times.indexes.size());
    PrintRace("options", {"media marked, albums stamped"}, times);
    std::filesystem::remove_all(folder);
    return 0;
}
