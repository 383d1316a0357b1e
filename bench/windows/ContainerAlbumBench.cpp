// A contact's album of 10,000 stored files opened in the main container
// pane's thumbnail view at 1000 x 750, offscreen: the time from the browse
// to the first page painted with every item in place, and the longest time
// the UI thread spent in one step (the browse itself, which fetches and
// waits for the database, or one round of events), beside plain sqlite3
// selecting the same rows from the same file in the same run. Several runs,
// the fastest kept. Run by hand:
// QT_QPA_PLATFORM=offscreen build/bench/container_album_bench
#include "app/LiveCollections.h"
#include "app/MainContainerPane.h"
#include "core/live/BaseCollection.h"
#include "database/albums/AlbumContents.h"
#include "database/dispatch/DBDispatch.h"
#include "database/files/FilePathFunctions.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/UserSession.h"
#include "tests/support/windows/NullContainerPaneHost.h"
#include "tests/support/TempHome.h"
#include "ui/controls/UiTheme.h"
#include "tests/database/AlbumRows.h"

#include <QApplication>
#include <QPixmap>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The container's neighbours do nothing; the local album's files are the
// session's collection, as in the program.
class BenchHost : public tulk::test::NullContainerPaneHost {
public:
    CBaseCollection* GetLocalAlbumFileCollection() const override
    {
        return GetLiveCollection(LiveCollectionSlot::ThumbnailFiles);
    }
};

using BenchClock = std::chrono::steady_clock;

// OpenAlbum waits until the view shows exactly this many items, so StoreAlbum has to link the same
// number of files to the album.
constexpr int kFiles = 10000;
constexpr int kWidth = 1000;
constexpr int kHeight = 750;
constexpr int kRuns = 5;
// The one key joins four things: the contact, the album's user, the owner of each file and the
// owner passed to the browse.
const std::string kOwner = "B0B00000000000000000000000000001";
const std::string kAlbum = "A1B00000000000000000000000000001";

double Ms(BenchClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Returns the first three fields of the file with a space between them; if it cannot be read, the
// fields stay empty and only the two spaces come back. It is printed before and after the
// measurements, so a reader can judge how busy the machine was.
std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::string FileKey(int n)
{
    // Four fixed characters and 28 hexadecimal digits make a 32-character key, different for each
    // n: 10 ends in 0A, 255 in FF. The buffer has room to spare.
    char key[40];
    std::snprintf(key, sizeof key, "F11E%028X", n);
    return key;
}

// Builds what the browse needs, in order: the contact, the album's row and live object, then the
// files and their links to the album. It stops at the first failure and leaves what was already
// stored.
bool StoreAlbum()
{
    auto contact = std::make_unique<CT_ContactBaseInfo>();
    contact->UserGUID.SetValue(kOwner);
    contact->Username.SetValue("bob");
    contact->StatusFlag.SetValue("0001");
    if (AddRecordObject<CLiveContactObject>(*GetLiveCollection(LiveCollectionSlot::Contacts), std::move(contact)) < 0)
        return false;
    auto album = std::make_unique<CT_AlbumInfo>();
    album->AlbumGUID.SetValue(kAlbum);
    album->AlbumUserGUID.SetValue(kOwner);
    album->AlbumName.SetValue("Ten thousand");
    album->AlbumReadStatusFlag.SetValue("0000");
    // The row is written while this function still owns the record, because the move into the live
    // collection below gives it away.
    if (!tulk::test::AddAlbumRow(album.get(), "") || !WaitForDatabaseIdle())
        return false;
    if (AddRecordObject<CLiveAlbumObject>(*GetLiveCollection(LiveCollectionSlot::ContactAlbums), std::move(album)) < 0)
        return false;
    // DB_AddFile receives only a raw pointer, so this vector keeps each record alive until the
    // function returns, after the final wait for the database.
    std::vector<std::unique_ptr<CT_FileInfo>> records;
    std::vector<std::string> keys;
    for (int n = 0; n < kFiles; ++n) {
        auto record = std::make_unique<CT_FileInfo>();
        record->FileGUID.SetValue(FileKey(n));
        record->OwnerClientGUID.SetValue(kOwner);
        record->Name.SetValue("picture" + std::to_string(n) + ".jpg");
        record->ContentTypeFlag.SetValue("0001");
        record->Size.SetValue(120000 + n);
        record->Date.SetValue("20261212 10:00:00");
        record->ResX.SetValue(1024);
        record->ResY.SetValue(768);
        if (!DB_AddFile(record.get(), false))
            return false;
        keys.push_back(FileKey(n));
        records.push_back(std::move(record));
    }
    // The wait runs only if the links were accepted, and the keys outlive it. When this returns
    // true, the files and links are ready for the first timed browse.
    return DB_AddFileGuidsToAlbum(kAlbum, &keys) && WaitForDatabaseIdle();
}

// The same rows as the album fetch reads, every column as text.
double SelectWithSqlite(const std::string& path, std::size_t& rows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    // The clock starts after the file is open and is read before it is closed, so the figure
    // covers preparing, binding, stepping, copying and finalizing.
    const auto start = BenchClock::now();
    sqlite3_stmt* statement = nullptr;
    (void)sqlite3_prepare_v2(db,
                             "SELECT FileInfo.* FROM AlbumToFiles JOIN FileInfo ON FileInfo.FileGUID = "
                             "AlbumToFiles.FileGUID WHERE AlbumToFiles.AlbumGUID = ?",
                             -1, &statement, nullptr);
    (void)sqlite3_bind_text(statement, 1, kAlbum.c_str(), -1, SQLITE_TRANSIENT);
    // The whole result is kept in memory as strings, so the time includes building the table as
    // well as reading it.
    std::vector<std::vector<std::string>> table;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            // SQLite returns a null pointer for a NULL column, from which a std::string must not
            // be built, so such a value becomes an empty string.
            const auto* const text = sqlite3_column_text(statement, column);
            row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        table.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    const double ms = Ms(BenchClock::now() - start);
    sqlite3_close(db);
    rows = table.size();
    return ms;
}

// Both times are in milliseconds.
struct Opening {
    double firstPage = 0;
    double longestStep = 0;
};

// From the browse to the first page painted with every item; each step the
// UI thread takes is timed.
Opening OpenAlbum(CMainContainerPane& pane)
{
    Opening opening;
    const auto start = BenchClock::now();
    pane.BrowseToAlbum(kAlbum, true, true, kOwner);
    // The browse counts as the first step, since it runs on this thread before any event is
    // handled.
    opening.longestStep = Ms(BenchClock::now() - start);
    CThumbViewer& view = *pane.GetThumbViewer();
    // Each pass handles the pending events and then looks at the item count. Reaching exactly
    // kFiles is the only way out of the loop.
    for (;;) {
        const auto step = BenchClock::now();
        QApplication::processEvents();
        const bool complete = view.GetItemCount() == kFiles;
        if (complete) {
            // Grabbing renders the viewport at once instead of waiting for a paint event. It
            // happens before the step's time is taken, so the painting counts towards both the
            // last step and the first page.
            const QPixmap first = view.viewport()->grab();
            (void)first;
        }
        opening.longestStep = std::max(opening.longestStep, Ms(BenchClock::now() - step));
        if (complete)
            break;
    }
    opening.firstPage = Ms(BenchClock::now() - start);
    return opening;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    GetUiTheme().Init();
    std::printf("load average before: %s\n", LoadAverage().c_str());
    // Declared before the session, so it is destroyed after it and the folder outlasts the open
    // profile.
    const tulk::test::TempHome home;
    const std::filesystem::path profile = home.path() / "profile";
    std::filesystem::create_directories(profile);
    auto session = CUserSession::Open(profile.string());
    // The order matters: StoreAlbum adds to the live collections, so they must exist first, and a
    // failure on the left keeps the rest from running.
    if (!session || !CreateLiveCollections() || !StoreAlbum()) {
        std::fprintf(stderr, "the profile could not be made\n");
        return 1;
    }

    BenchHost host;
    QWidget parent;
    Opening best{1e9, 1e9};
    {
        // The inner block destroys the pane before the host it refers to, the parent widget and
        // the live collections released at the end.
        CMainContainerPane pane(GetUiTheme(), host);
        if (!pane.Create(&parent, 59661))
            return 1;
        parent.resize(kWidth, kHeight);
        pane.resize(kWidth, kHeight);
        parent.show();
        // Handles the events from showing and resizing now, so that they do not fall into the
        // first timed run.
        QApplication::processEvents();
        for (int run = 0; run < kRuns; ++run) {
            // Each run reads the album from the database again.
            if (CBaseCollection* const shown = pane.GetThumbViewer()->GetCollection())
                shown->RemoveAll();
            // Events caused by the emptying are handled before the clock starts. Without the
            // emptying, items left from the previous run could satisfy OpenAlbum's count too
            // early.
            QApplication::processEvents();
            const Opening opening = OpenAlbum(pane);
            // The two minima are taken separately, so the printed figures may come from different
            // runs.
            best.firstPage = std::min(best.firstPage, opening.firstPage);
            best.longestStep = std::min(best.longestStep, opening.longestStep);
        }
    }

    std::size_t rows = 0;
    double sqliteMs = 1e9;
    for (int run = 0; run < kRuns; ++run)
        sqliteMs = std::min(sqliteMs, SelectWithSqlite((profile / "QORV_20.DB").string(), rows));

    std::printf("%d files of a contact's album at %d x %d, fastest of %d runs\n", kFiles, kWidth, kHeight, kRuns);
    std::printf("%-34s %12.2f ms\n", "first painted page (container)", best.firstPage);
    std::printf("%-34s %12.2f ms\n", "longest UI-thread step", best.longestStep);
    std::printf("%-34s %12.2f ms (%zu rows)\n", "sqlite3 selecting the rows", sqliteMs, rows);
    // A failed open returns -1, which survives the minimum above; the test then prints 0.0 instead
    // of a negative ratio.
    std::printf("%-34s %12.2f\n", "ratio first page / sqlite3", sqliteMs > 0 ? best.firstPage / sqliteMs : 0.0);
    std::printf("load average after: %s\n", LoadAverage().c_str());
    // The session is still open here, as it is destroyed only when main returns.
    ReleaseLiveCollections();
    return 0;
}
