// Fills the album pane from a profile of 2,000 albums (1,600 top-level ones
// of the three kinds, 400 sub-albums) up to its first painted frame: the
// albums read into the collection of own albums, the tree rows made, the
// tree widget filled and painted offscreen. Beside it, plain sqlite3 makes
// the same rows (AlbumInfo and AParent, prepared statements, one
// transaction) and reads them back. Prints each time and the ratios; each
// is the fastest of kRuns runs, so that a busy machine disturbs them less.
// Run by hand: build/bench/album_pane_bench
#include "app/services/windows/MainContainer.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderHost.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/albums/windows/AlbumPaneCommands.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroTreeCtrl.h"

#include <QApplication>
#include <QPixmap>

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kAlbums = 2000;
// Must not exceed the number of top-level albums (1600 here), or ParentOf would hang some
// sub-albums below other sub-albums.
constexpr int kSubAlbums = 400;
constexpr int kRuns = 3;
using tulk::test::kClient;
using tulk::test::kMachine;
using tulk::test::kRoot;

// Twelve fixed characters and twenty zero-padded digits make 32, and the buffer's 33rd byte holds
// the terminator. The index alone makes each GUID unique and lets a row be found again later.
std::string AlbumGuid(int index)
{
    char text[33];
    std::snprintf(text, sizeof text, "A1B2C3D4E5F6%020d", index);
    return text;
}

// Albums 0 to 1599 are top-level (public, private, offline in turn); each
// later one hangs below one of the first 400.
std::string ParentOf(int index)
{
    // Index 1600 gives album 0 as its parent and 1999 gives album 399, so each of the first 400
    // albums has exactly one child.
    return index < kAlbums - kSubAlbums ? kRoot : AlbumGuid(index - (kAlbums - kSubAlbums));
}

void FillAlbum(CT_AlbumInfo& album, int index)
{
    static const char* const kinds[] = {"0002", "0003", "0000"};
    // A sub-album uses its parent's index here and so gets its parent's kind: album 1601 hangs
    // below album 1, and both take 1 % 3, the second entry of kinds.
    const int top = index < kAlbums - kSubAlbums ? index : index - (kAlbums - kSubAlbums);
    album.AlbumUserGUID.SetValue(kClient);
    album.AlbumMachineGUID.SetValue(kMachine);
    album.AlbumGUID.SetValue(AlbumGuid(index));
    album.AlbumTypeFlag.SetValue(kinds[top % 3]);
    album.AlbumRatingFlag.SetValue(index % 7 == 0 ? "9999" : "0001");
    // 7919 shares no factor with 2000, so the names are all different but out of order, which
    // leaves real work for any sorting by name. Album 1 becomes Trip 1919 and album 2 Trip 1838.
    album.AlbumName.SetValue("Trip " + std::to_string((index * 7919) % kAlbums));
    album.AlbumDescription.SetValue("holiday");
    album.AlbumLastUpdateDate.SetValue("20261212 14:00:00");
    album.AlbumIsLocal.Set(true);
    album.AlbumReadStatusFlag.SetValue("0001");
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ends the process at the first failed step, so no time is printed for a pane or a table that was
// only partly filled.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
}

// Stands in for the window around the pane. Every answer is null, false or nothing at all, so the
// measured time holds the pane's own work and none of a main frame's.
class NoCommands : public IAlbumPaneCommands {
public:
    IMainContainerPane* MainContainer() override { return nullptr; }
    void ClearView() override {}
    void ShowAlbumInHeader(const CT_AlbumInfo&) override {}
    bool IsMainFrameForeground() const override { return false; }
    const IToolTipLookups* ToolTipLookups() const override { return nullptr; }
    bool AddSubAlbum(const CT_AlbumInfo&) override { return false; }
    bool EditAlbum(const CT_AlbumInfo&, const std::string&) override { return false; }
    bool EditAlbumAccess(const CT_AlbumInfo&) override { return false; }
    bool SetAlbumWatermark(const std::string&) override { return false; }
    void AddFilesToAlbum(const std::string&) override {}
    bool CopyFilesToAlbum(const std::vector<std::string>&, const std::string&) override { return false; }
    bool MoveFilesToAlbum(const std::vector<std::string>&, const std::string&, const std::string&) override
    {
        return false;
    }
    void DownloadFiles(const std::vector<std::string>&) override {}
    void QuickShare(const std::string&) override {}
    void ChooseDownloadDirectory() override {}
    void OpenDownloadDirectory() override {}
    void ShowSearchPane() override {}
    bool RemoveSearchResult(int) override { return false; }
    void ClearSearchResults() override {}
};

// The profile's rows, written through the database layer (not timed).
void MakeProfile()
{
    // Each album gets its own row and one link to its parent; top-level albums link to kRoot. A
    // parent has a lower index than its child, so it is already stored when the child is written.
    for (int i = 0; i < kAlbums; ++i) {
        CT_AlbumInfo album;
        FillAlbum(album, i);
        Check(DB_AddRecord(&album) == 1, "an album row");
        CT_AParent link;
        link.ParentGUID.SetValue(ParentOf(i));
        link.ChildGUID.SetValue(AlbumGuid(i));
        Check(DB_AddRecord(&link) == 1, "a tree row");
    }
}

// The pane made, filled and painted once.
double PaneToFirstFrame()
{
    // A new collection for each run, so no albums are carried over and the pane's fill has to read
    // them again.
    const std::unique_ptr<CSelfManagedCollection> albums{CSelfManagedCollection::Create("MyAlbums")};
    // Publishes a bare pointer while the unique_ptr keeps ownership. It has to be set before the
    // pane is made and cleared before this function returns.
    LocalAlbumCollection.store(albums.get());
    NoCommands commands;
    double seconds = 0;
    {
        // The clock starts before the constructor, so making the pane counts as well as filling
        // it.
        const auto start = std::chrono::steady_clock::now();
        CAlbumPane pane(GetUiTheme(), *GetLocalAlbumManager());
        pane.resize(260, 700);
        pane.Initialize(commands, nullptr, nullptr);
        // Renders the widget into a pixmap, which forces the pending layout and the painting
        // without the pane being shown on a screen.
        const QPixmap frame = pane.grab();
        // Read before the checks and before the pane is destroyed, so neither is part of the
        // result.
        seconds = Seconds(start);
        // Guards against timing an empty pane: the collection must hold all 2000 albums, and the
        // last sub-album must have a row in the tree.
        Check(!frame.isNull() && albums->GetCount() == kAlbums, "the pane's fill");
        Check(pane.FindAlbumRow(AlbumGuid(kAlbums - 1)) != nullptr, "a sub-album's row");
    }
    // The pane is already gone at this point, and the collection is freed on return. Without this
    // the global would keep pointing at freed memory.
    LocalAlbumCollection.store(nullptr);
    return seconds;
}

// Seconds, kept apart because main takes the minimum of each and prints one ratio against their
// sum and another against reading alone.
struct PlainTimes {
    double make = 0;
    double read = 0;
};

std::string ColumnText(sqlite3_stmt* statement, int column)
{
    // SQLite returns a null pointer for an SQL NULL, and a std::string must not be built from one,
    // so NULL becomes an empty string.
    const unsigned char* const text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// The same rows made and read with plain sqlite3 (every column of each
// album read, as the program's records are).
PlainTimes PlainSqlite(const std::string& path)
{
    // Every run starts from an empty database; rows left by the run before would add to the
    // counts. A file that does not exist yet is no error here.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Used only for their CREATE TABLE statements, so that the plain side has the same tables as
    // the program.
    const CT_AlbumInfo albumRow;
    const CT_AParent parentRow;
    // With synchronous off, SQLite does not wait for the disk to confirm its writes.
    for (const char* pragma : {"PRAGMA synchronous=OFF", "PRAGMA temp_store=MEMORY"})
        sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    sqlite3_exec(db, albumRow.GetCreateTableSQL().c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, parentRow.GetCreateTableSQL().c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* addAlbum = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO AlbumInfo (AlbumUserGUID, AlbumMachineGUID, AlbumTypeFlag, AlbumRatingFlag, "
                       "AlbumGUID, AlbumName, AlbumDescription, AlbumLastUpdateDate, AlbumIsLocal, "
                       "AlbumReadStatusFlag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &addAlbum, nullptr);
    sqlite3_stmt* addParent = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO AParent (ParentGUID, ChildGUID) VALUES (?, ?)", -1, &addParent, nullptr);
    std::vector<std::unique_ptr<CT_AlbumInfo>> records;
    // The records are filled before the clock starts, so the first measured part mostly binds and
    // inserts.
    for (int i = 0; i < kAlbums; ++i) {
        records.push_back(std::make_unique<CT_AlbumInfo>());
        FillAlbum(*records.back(), i);
    }
    const auto bind = [](sqlite3_stmt* statement, int column, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text during the call. That is needed because
        // ParentOf and AlbumGuid pass temporaries that are gone before sqlite3_step runs.
        sqlite3_bind_text(statement, column, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    };

    PlainTimes times;
    auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kAlbums; ++i) {
        const CT_AlbumInfo& album = *records[static_cast<std::size_t>(i)];
        int column = 1;
        // The order has to follow the column list of the INSERT: these eight fields fill
        // parameters 1 to 8, the local flag is 9 and the read status 10. The casts give all
        // pointers one type, which the braced list requires.
        for (const CTextField* field : {&static_cast<const CTextField&>(album.AlbumUserGUID),
                                        &static_cast<const CTextField&>(album.AlbumMachineGUID),
                                        &static_cast<const CTextField&>(album.AlbumTypeFlag),
                                        &static_cast<const CTextField&>(album.AlbumRatingFlag),
                                        &static_cast<const CTextField&>(album.AlbumGUID), &album.AlbumName,
                                        &album.AlbumDescription,
                                        &static_cast<const CTextField&>(album.AlbumLastUpdateDate)})
            bind(addAlbum, column++, field->GetValue());
        sqlite3_bind_int(addAlbum, column++, 1);
        bind(addAlbum, column, album.AlbumReadStatusFlag.GetValue());
        sqlite3_step(addAlbum);
        // A statement that has been stepped must be reset before new values can be bound. The
        // reset keeps the old bindings, and the next round overwrites all of them.
        sqlite3_reset(addAlbum);
        bind(addParent, 1, ParentOf(i));
        bind(addParent, 2, AlbumGuid(i));
        sqlite3_step(addParent);
        sqlite3_reset(addParent);
    }
    // Inside the timed part, because the commit is where the transaction's changes are finally
    // written to the file.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    times.make = Seconds(start);

    sqlite3_stmt* readAlbums = nullptr;
    // FillAlbum gives every album the same user and machine GUID, so the condition matches all
    // 2000 rows.
    sqlite3_prepare_v2(db, "SELECT * FROM AlbumInfo WHERE AlbumUserGUID = ? AND AlbumMachineGUID = ?", -1,
                       &readAlbums, nullptr);
    sqlite3_stmt* readTree = nullptr;
    sqlite3_prepare_v2(db, "SELECT ParentGUID, ChildGUID FROM AParent", -1, &readTree, nullptr);
    // Started after both queries are prepared, so only binding, stepping and copying the text are
    // measured.
    start = std::chrono::steady_clock::now();
    std::vector<std::string> names;
    bind(readAlbums, 1, kClient);
    bind(readAlbums, 2, kMachine);
    while (sqlite3_step(readAlbums) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(readAlbums); ++column)
            names.push_back(ColumnText(readAlbums, column));
    }
    std::vector<std::string> links;
    while (sqlite3_step(readTree) == SQLITE_ROW)
        links.push_back(ColumnText(readTree, 1));
    times.read = Seconds(start);
    // Checked after the clock is read. 2000 links show that the inserts and the second query did
    // their work.
    Check(links.size() == kAlbums, "the plain read");
    // All four must be finalized first, as sqlite3_close refuses to close a connection that still
    // has statements.
    for (sqlite3_stmt* statement : {addAlbum, addParent, readAlbums, readTree})
        sqlite3_finalize(statement);
    sqlite3_close(db);
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed. The last
    // argument 0 leaves a value already set in the environment alone.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    GetUiTheme().Init();
    char folderTemplate[] = "/tmp/album_pane_bench_XXXXXX";
    // mkdtemp replaces the X characters in place, so the name is copied into folder only
    // afterwards.
    Check(mkdtemp(folderTemplate) != nullptr, "the temporary folder");
    const std::string folder = folderTemplate;

    double pane = 0;
    PlainTimes plain;
    {
        // The block ends the identity and the databases, in that order, before the folder with
        // their files is removed.
        const CProfileDatabases databases;
        Check(OpenDatabases(folder) && StartDatabaseDispatch(), "opening the databases");
        tulk::test::SessionIdentity identity;
        // Made current before the first row is written and kept through all runs, since the
        // profile and the pane are both handled under this identity.
        const CurrentInstance<IWatchedFolderHost>::Scope current(identity);
        // Written once; the runs of the pane all read the same rows.
        MakeProfile();
        for (int run = 0; run < kRuns; ++run) {
            const double seconds = PaneToFirstFrame();
            // The first run sets the value, because a minimum against the initial 0 would stay 0.
            // The three minima are taken separately and may come from different runs.
            pane = run == 0 ? seconds : std::min(pane, seconds);
            const PlainTimes times = PlainSqlite(folder + "/plain.db");
            plain.make = run == 0 ? times.make : std::min(plain.make, times.make);
            plain.read = run == 0 ? times.read : std::min(plain.read, times.read);
        }
    }
    std::filesystem::remove_all(folder);

    std::printf("album pane, %d albums (%d sub-albums), fastest of %d runs\n", kAlbums, kSubAlbums, kRuns);
    std::printf("  pane filled to its first frame  %8.2f ms\n", pane * 1000);
    std::printf("  plain sqlite3 making the rows   %8.2f ms\n", plain.make * 1000);
    std::printf("  plain sqlite3 reading the rows  %8.2f ms\n", plain.read * 1000);
    // A pane of 30 ms against 10 ms of making and 5 ms of reading prints 2.00x, just at the goal.
    std::printf("  ratio against making and reading %.2fx (goal at most 2x)\n", pane / (plain.make + plain.read));
    std::printf("  ratio against reading alone      %.2fx\n", pane / plain.read);
    return 0;
}
