// Makes an album of 10,000 files through the album dialog's commit (one
// command, all or nothing: the album's row, its parent link and its file
// links), copies the files to a second album and moves them to a third
// (links added, the source's links removed, both albums stamped), and writes
// the same rows with plain sqlite3 in one transaction per step: same tables,
// same indexes, same connection settings, prepared statements with bound
// values. The file rows exist beforehand on both sides and are not timed.
// Prints both times of each step and their ratio; each is the fastest of
// kRuns runs on fresh files.
// Run by hand: build/bench/album_edit_bench
#include "bench/PlainSqlite.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DbCall.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "database/watched/CacheWatched.h"
#include "database/watched/WatchedFolderHost.h"
#include "ui/albums/AlbumEditSession.h"
#include "ui/albums/AlbumFileTransfer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 10000;
constexpr int kRuns = 3;
// Parentheses matter here: they give 32 copies of the character, while braces would make a string
// of just two characters.
const std::string kClient(32, '8');
const std::string kMachine(32, '9');

std::string FileGuid(int index)
{
    // One letter and 31 zero-padded digits make 32 characters; index 42 gives F, 29 zeros and 42.
    // Both sides get the same keys, and the padding makes text order equal index order.
    return FormatString("F%031d", index);
}

// Sets only a few fields, and all files share one PathGUID, since no folder rows are made in this
// benchmark.
void FillFile(CT_FileInfo& record, int index)
{
    record.FileGUID.SetValue(FileGuid(index));
    record.PathGUID.SetValue(std::string(32, 'P'));
    record.Name.SetValue("IMG_" + std::to_string(index) + ".jpg");
    record.ContentTypeFlag.SetValue("0001");
    record.IsLocalFile.Set(true);
}

// Shared by both sides, so that the albums made directly carry the same values apart from their
// key and time stamp.
void FillAlbum(CT_AlbumInfo& album, const std::string& guid)
{
    album.AlbumGUID.SetValue(guid);
    album.AlbumUserGUID.SetValue(kClient);
    album.AlbumMachineGUID.SetValue(kMachine);
    album.AlbumName.SetValue("Trip");
    album.AlbumTypeFlag.SetValue("0002");
    album.AlbumRatingFlag.SetValue("0001");
    album.AlbumIsLocal.Set(true);
    album.AlbumLastUpdateDate.SetValue(GetUtcTimestampNow());
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Leaves the process at the first failure, so no ratio is printed from a step that did not finish.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
}

// Seconds per step, in the order the steps must run: the move takes its files from the album the
// copy filled.
struct Times {
    double make = 0;
    double copy = 0;
    double move = 0;
};

// The session's identity and its collection of own albums.
class Session : public IWatchedFolderHost {
public:
    Session()
    {
        // The same machine and client values that FillAlbum writes, so the session's identity
        // agrees with the owner stored in the album rows.
        options.RegisterString("MachineGUID", "Network", kMachine, false);
        options.RegisterString("LocalClientGUID", "Network", kClient, false);
        for (const char* name : {"LastAlbumCounter", "DefaultImageRating", "PreferenceOffline", "PreferenceAccess"})
            options.RegisterDWORD(name, "Application", 0, false);
    }
    CCacheWatched& WatchedFolders() override { return watched; }
    // Hands out a plain pointer while the session keeps ownership, so no caller may use it after
    // the session is gone.
    CBaseCollection* LocalAlbums() override { return albums.get(); }
    CLiveOption& Options() override { return options; }

    CCacheWatched watched;
    CLiveOption options;
    std::unique_ptr<CSelfManagedCollection> albums{CSelfManagedCollection::Create("OwnAlbums")};
};

// An own album made silently, for the copy and the move to reach.
std::string AddEmptyAlbum(Session& session)
{
    auto record = std::make_unique<CT_AlbumInfo>();
    FillAlbum(*record, CreateGuidString());
    // The key is copied now because the record is moved into the live object below, after which
    // this pointer is null.
    const std::string guid = record->AlbumGUID.GetValue();
    // No result from the call counts as failure, the same as a command that returns 0. The record
    // is only lent to the command and is still owned here.
    Check(DB_Call([&record](CLiveDB& database) {
              CAddAlbumInfoCmd add(record.get(), kAlbumRootGuid);
              return add.Execute(database) != 0;
          }).value_or(false),
          "an empty album");
    // The row alone is not enough: the album also needs its object in the session's collection. A
    // negative result means it was not added.
    Check(AddRecordObject<CLiveAlbumObject>(*session.albums, std::move(record)) >= 0, "its object");
    return guid;
}

Times ThroughTheAlbumCode(const std::string& folder)
{
    const CProfileDatabases databases;
    Check(OpenDatabases(folder) && StartDatabaseDispatch(), "opening the databases");
    Session session;
    // The session comes before this scope, so it is still alive when the scope ends.
    const CurrentInstance<IWatchedFolderHost>::Scope host(session);
    LocalAlbumCollection.store(session.albums.get());
    std::vector<std::string> files;
    // The file rows go in before any clock starts. The first insert that fails stops the loop and
    // fails the run, so a partial set is never measured.
    Check(DB_Call([&files] {
              for (int i = 0; i < kFiles; ++i) {
                  CT_FileInfo record;
                  FillFile(record, i);
                  if (!GetLiveDB()->Insert(record))
                      return false;
                  files.push_back(record.FileGUID.GetValue());
              }
              return true;
          }).value_or(false),
          "the file rows");
    // Both target albums are made ahead of the timed steps, as on the plain side, so copy and move
    // pay only for links and stamps.
    const std::string second = AddEmptyAlbum(session);
    const std::string third = AddEmptyAlbum(session);

    Times times;
    auto start = std::chrono::steady_clock::now();
    // The timed span covers making and loading the session as well as the commit, not the database
    // writes alone.
    CAlbumEditSession edit(session.options);
    edit.Load();
    edit.Values().visibility = AlbumVisibility::Public;
    edit.SetFiles(files);
    Check(edit.Commit(), "the album's commit");
    times.make = Seconds(start);

    start = std::chrono::steady_clock::now();
    Check(CopyFilesToAlbumAndUpdate(files, second), "the copy");
    times.copy = Seconds(start);

    start = std::chrono::steady_clock::now();
    // The target comes before the source: files go from the second album to the third. The copy
    // has to come first, or the second album would have nothing to move.
    Check(MoveFilesToAlbum(files, third, second), "the move");
    times.move = Seconds(start);
    // Cleared before the session is destroyed, since the global would otherwise keep pointing at a
    // collection that no longer exists.
    LocalAlbumCollection.store(nullptr);
    return times;
}

Times PlainSqliteRows(const std::string& path, const std::vector<std::string>& indexes)
{
    PlainSqlite db(path);
    const CT_FileInfo infoRow;
    const CT_AlbumInfo albumRow;
    const CT_AParent parentRow;
    const CT_AlbumToFiles linkRow;
    // The tables take their columns from the empty records above, so the plain side follows any
    // change to a record type.
    db.CreateTables({&infoRow, &albumRow, &parentRow, &linkRow}, indexes);
    sqlite3_stmt* const addInfo = db.PrepareInsert(infoRow);
    sqlite3_stmt* const addAlbum = db.PrepareInsert(albumRow);
    sqlite3_stmt* const addParent = db.PrepareInsert(parentRow);
    sqlite3_stmt* const addLink = db.PrepareInsert(linkRow);
    // Removes one file's link to one album and leaves its links to other albums alone.
    sqlite3_stmt* const unlink = db.Prepare("DELETE FROM AlbumToFiles WHERE AlbumGUID = ? AND FileGUID = ?");
    sqlite3_stmt* const stamp = db.Prepare("UPDATE AlbumInfo SET AlbumLastUpdateDate = ? WHERE AlbumGUID = ?");
    std::vector<std::string> files;
    // This transaction is setup and is not timed; it matches the file rows inserted beforehand on
    // the other side.
    db.Exec("BEGIN");
    for (int i = 0; i < kFiles; ++i) {
        CT_FileInfo record;
        FillFile(record, i);
        BindRecord(addInfo, record);
        db.Step(addInfo);
        files.push_back(record.FileGUID.GetValue());
    }
    db.Exec("COMMIT");
    const std::string first = CreateGuidString();
    const std::string second = CreateGuidString();
    const std::string third = CreateGuidString();
    // Writes the two rows an album needs, its own and the link to the root. It opens no
    // transaction, so callers wrap it in BEGIN and COMMIT.
    const auto addAlbumRows = [&](const std::string& guid) {
        CT_AlbumInfo album;
        FillAlbum(album, guid);
        BindRecord(addAlbum, album);
        db.Step(addAlbum);
        BindText(addParent, 1, kAlbumRootGuid);
        BindText(addParent, 2, guid);
        db.Step(addParent);
    };
    // Links all 10,000 files to the album, one insert each, again inside the caller's transaction.
    const auto link = [&](const std::string& album) {
        for (const std::string& file : files) {
            BindText(addLink, 1, album);
            BindText(addLink, 2, file);
            db.Step(addLink);
        }
    };
    // Changes only the update time of an existing album; for a key without a row the update would
    // match nothing.
    const auto touch = [&](const std::string& album) {
        BindText(stamp, 1, GetUtcTimestampNow());
        BindText(stamp, 2, album);
        db.Step(stamp);
    };
    db.Exec("BEGIN");
    addAlbumRows(second);
    addAlbumRows(third);
    db.Exec("COMMIT");

    Times times;
    auto start = std::chrono::steady_clock::now();
    // Each timed step is one transaction with its commit inside the span. This one writes 10,002
    // rows: the album, its parent link and 10,000 file links.
    db.Exec("BEGIN");
    addAlbumRows(first);
    link(first);
    db.Exec("COMMIT");
    times.make = Seconds(start);

    start = std::chrono::steady_clock::now();
    db.Exec("BEGIN");
    // The album's rows exist already, so this step is 10,000 inserts and one update.
    link(second);
    touch(second);
    db.Exec("COMMIT");
    times.copy = Seconds(start);

    start = std::chrono::steady_clock::now();
    db.Exec("BEGIN");
    // The new links are added before the old ones go. In all that makes 10,000 inserts, 10,000
    // deletes and two updates, because both the source and the target are stamped.
    link(third);
    for (const std::string& file : files) {
        BindText(unlink, 1, second);
        BindText(unlink, 2, file);
        db.Step(unlink);
    }
    touch(second);
    touch(third);
    db.Exec("COMMIT");
    times.move = Seconds(start);
    return times;
}

} // namespace

int main()
{
    const std::optional<std::filesystem::path> made = MakeBenchFolder();
    if (!made)
        return 1;
    const std::filesystem::path folder = *made;
    // Only four tables are named, since neither side of this benchmark writes folder rows. The
    // list has to stay in step with the tables PlainSqliteRows creates.
    const RaceTimes times = RaceAgainstPlainSqlite(
        folder, kRuns, CLiveDB().GetFileName(), {"FileInfo", "AlbumInfo", "AParent", "AlbumToFiles"},
        [](const std::string& runFolder) {
            const Times run = ThroughTheAlbumCode(runFolder);
            // Make, copy, move: the same order as the labels below and as the plain side's result,
            // since the times are matched by position.
            return PhaseTimes{run.make, run.copy, run.move};
        },
        [](const std::string& plainFile, const std::vector<std::string>& indexes) {
            const Times run = PlainSqliteRows(plainFile, indexes);
            return PhaseTimes{run.make, run.copy, run.move};
        });
    std::printf("An album of %d files made, copied and moved, fastest of %d runs (%zu indexes on the plain side)\n",
                kFiles, kRuns, times.indexes.size());
    PrintRace("album code", {"album made (dialog's commit)", "copied to a second album", "moved to a third album"},
              times);
    // Removed only after the results are printed, when the runs have closed over their own files
    // and nothing is left to read.
    std::filesystem::remove_all(folder);
    return 0;
}
