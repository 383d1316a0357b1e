// A contact's album of 10,000 files browsed the way the network does it: at
// member A the peer request dispatcher answers "GetAlbumFileInfoList" (the
// album's row and files read, every file's download right decided by the
// access policy, the reply written as XML), and at member B the peer reply
// handler reads that XML and stores the files (rows, album links, pruning)
// with a live thumbnail object for each, as a user session does.
// Beside it, in the same run, plain sqlite3 runs the same access join and
// select on A's database file and inserts the rows B stores (files, album
// links, transformation ids) into a copy of B's in one transaction. Each is
// the fastest of kRuns runs on fresh profiles.
// Run by hand: build/bench/peer_album_bench
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/runtime/CurrentInstance.h"
#include "core/xml/XmlDocument.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/PeerAccessQuery.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "imaging/AlbumFileObjectMaker.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/IClientResponseHost.h"
#include "netcore/requests/IPeerRequestHost.h"
#include "netcore/requests/PeerRequestDispatcher.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "tests/database/TestFileObjectMaker.h"
#include "tests/support/QuietPeerRequestHost.h"
#include "tests/support/RecordFunctions.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The row checks below compare with this exact count, so a run that loses or repeats a file stops
// instead of giving a time.
constexpr int kFiles = 10000;
constexpr int kRuns = 3;
const std::string kAlbum = "ABE00000000000000000000000000001";
const std::string kMemberA(32, 'A');
const std::string kMemberB(32, 'B');
const std::string kMachineA(32, '1');
const std::string kRoot(32, '0');
// The pictures' transformation id A answers with, as B stores it.
const std::string& kTransformation = tulk::test::QuietPeerRequestHost::kTransformation;

// Ends the process through std::exit, so the code after a Check can rely on its condition.
// Destructors of local objects do not run on that path.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Pads the index to 31 digits behind an F, which gives the 32 characters of a GUID here and one
// more for the terminator. Index 42 becomes F, 29 zeros and 42, so different indexes give
// different GUIDs.
std::string FileGuid(int index)
{
    char text[33];
    std::snprintf(text, sizeof text, "F%031d", index);
    return text;
}

// Answers the reply handler's callbacks with nothing, and a contact's name with an empty string,
// so that the time measured in Store holds no work of a host.
class QuietReplyHost : public IClientResponseHost {
public:
    void Log(const std::string&) override {}
    void SetCollectionMessage(const std::string&, unsigned) override {}
    void AskForAlbums(const std::string&, CLiveEvent*) override {}
    void RequestPeerNetworkIdentity(const std::string&) override {}
    void SetContactStatus(const std::string&, const std::string&) override {}
    std::string GetContactDisplayName(const std::string&) override { return {}; }
    void FireContactAlbumTreeChange(const std::string&) override {}
    void FireRemoteAlbumUpdate(const std::string&) override {}
};

// Writes the album's row and the link that hangs it under kRoot. Both profiles use the same album
// GUID and owner, and differ in the local flag: true at A, which owns the files, and false at B,
// which knows the album from its contact.
void AddAlbum(const std::string& user, const std::string& machine, bool local)
{
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(kAlbum);
    album.AlbumUserGUID.SetValue(user);
    album.AlbumMachineGUID.SetValue(machine);
    album.AlbumName.SetValue("Trip");
    album.AlbumTypeFlag.SetValue("0002");
    album.AlbumIsLocal.Set(local);
    album.AllowDownloads.Set(true);
    Check(DB_AddRecord(&album) == 1, "the album row");
    CT_AParent link;
    link.ParentGUID.SetValue(kRoot);
    link.ChildGUID.SetValue(kAlbum);
    Check(DB_AddRecord(&link) == 1, "the album's tree row");
}

// A's profile: the public album and its files.
void MakeProfileA(const std::string& folder)
{
    const CProfileDatabases databases;
    Check(OpenDatabases(folder) && StartDatabaseDispatch(), "opening A's databases");
    // One transaction holds the whole profile: the album row, its tree row and two rows for each
    // of the 10,000 files, 20,002 in all. SQLite would otherwise commit after each insert, which
    // makes the setup far slower.
    Check(DB_BeginTransaction(true) == 1, "the begin");
    AddAlbum(kMemberA, kMachineA, true);
    for (int i = 0; i < kFiles; ++i) {
        CT_FileInfo file;
        file.FileGUID.SetValue(FileGuid(i));
        file.OwnerClientGUID.SetValue(kMemberA);
        file.OwnerMachineGUID.SetValue(kMachineA);
        file.Name.SetValue("IMG_" + std::to_string(i) + ".jpg");
        file.Type.SetValue(".jpg");
        // Sizes run from 1000000 to 1009999, so the rows are not all alike.
        file.Size.SetValue(1000000 + i);
        file.Date.SetValue("20261212 14:00:00");
        file.ResX.SetValue(4000);
        file.ResY.SetValue(3000);
        file.ContentTypeFlag.SetValue("0001");
        file.Description.SetValue("holiday");
        file.IsLocalFile.Set(true);
        file.CanDownload.Set(true);
        Check(DB_AddRecord(&file) == 1, "a file row");
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(kAlbum);
        link.FileGUID.SetValue(FileGuid(i));
        Check(DB_AddRecord(&link) == 1, "a file link");
    }
    Check(DB_CommitTransaction(true) == 1, "the commit");
    // The wait comes while databases is still in scope, so the profile is settled before a later
    // step opens the same folder.
    Check(WaitForDatabaseIdle(), "the wait");
}

// B's profile: contact A and the row of A's album from an earlier list.
void MakeProfileB(const std::string& folder)
{
    // Runs for B's folder and for the plain copy's, so the program and plain sqlite3 insert into
    // databases that start with the same rows. Neither holds a file or an album link yet, which
    // lets main count the links afterwards.
    const CProfileDatabases databases;
    Check(OpenDatabases(folder) && StartDatabaseDispatch(), "opening B's databases");
    CT_ContactBaseInfo contact;
    contact.UserGUID.SetValue(kMemberA);
    contact.MachineGUID.SetValue(kMachineA);
    contact.ThemToMeTypeFlag.SetValue("0002");
    Check(DB_AddRecord(&contact) == 1, "the contact row");
    AddAlbum(kMemberA, kMachineA, false);
    Check(WaitForDatabaseIdle(), "the wait");
}

// A answers; the reply as it leaves A.
double Answer(const std::string& folder, std::string& xml)
{
    // Opening the profile and building the request stay outside the measured time. It covers the
    // dispatcher's answer and the writing of the XML, and the reply is checked after the clock has
    // been read.
    const CProfileDatabases databases;
    Check(OpenDatabases(folder) && StartDatabaseDispatch(), "opening A's databases");
    tulk::test::TestFileObjectMaker maker;
    const CurrentInstance<IFileObjectMaker>::Scope currentMaker(maker);
    tulk::test::QuietPeerRequestHost host(kMemberA);
    ccm::message request;
    request.request = std::make_unique<ccm::request>();
    request.request->Add<ccm::GetAlbumFileInfoList>().AlbumGUID = kAlbum;
    ccm::message reply;
    const auto start = std::chrono::steady_clock::now();
    DispatchPeerRequest(host, kMemberB.c_str(), &request, &reply, 0);
    SaveXmlToString(reply, xml);
    const double seconds = Seconds(start);
    // A reply may carry no response or one of another kind, so the list is looked up with care
    // before its size is compared. A short list would make the later store look faster than it is.
    const auto* list = reply.response ? reply.response->Get<ccm::GetAlbumFileInfoListResponse>() : nullptr;
    Check(list && list->FileInfos.size() == kFiles, "answering every file");
    return seconds;
}

// B stores the reply it read.
double Store(const std::string& folder, const std::string& xml)
{
    // Sets up what a session of B has in place, then times reading the XML, handling the reply and
    // waiting for the database. The local objects are destroyed in reverse order, so the handler
    // goes first and databases last.
    const CProfileDatabases databases;
    Check(OpenDatabases(folder) && StartDatabaseDispatch(), "opening B's databases");
    // The maker a user session makes current: each listed file becomes a
    // thumbnail object carrying its record, as in the program.
    CAlbumFileObjectMaker maker;
    const CurrentInstance<IFileObjectMaker>::Scope currentMaker(maker);
    // The session's collections, with the album's one made by the window
    // that asked for the listing before it was sent.
    CLiveCollectionManager collections;
    const CurrentInstance<CLiveCollectionManager>::Scope currentCollections(collections);
    // These are declared after the manager and its scope, so they are destroyed while the manager
    // still exists and is current.
    const std::unique_ptr<CSelfManagedCollection> albumFiles(CSelfManagedCollection::Create(kAlbum.c_str()));
    const std::unique_ptr<CSelfManagedCollection> contacts(CSelfManagedCollection::Create("contacts"));
    const std::unique_ptr<CSelfManagedCollection> remote(CSelfManagedCollection::Create("remote"));
    auto* object = new CLiveContactObject(kMemberA.c_str());
    auto* record = new CT_ContactBaseInfo;
    record->UserGUID.SetValue(kMemberA);
    record->MachineGUID.SetValue(kMachineA);
    object->AttachRecord(record);
    contacts->AddObject(object);
    // The two globals take plain pointers and do not keep the collections alive. They are valid
    // just as long as contacts and remote are, hence the reset to null before this function
    // returns.
    ContactCollection.store(contacts.get());
    RemoteAlbumCollection.store(remote.get());
    QuietReplyHost host;
    CClientResponseHandler handler(host);
    ccm::message sent;
    // The handler is given the request along with its reply, so this repeats the one that Answer
    // sent, for the same album.
    sent.request = std::make_unique<ccm::request>();
    sent.request->Add<ccm::GetAlbumFileInfoList>().AlbumGUID = kAlbum;
    const std::string peer = kMemberA;

    // The clock starts before the XML is parsed, to match Answer, whose time includes writing it.
    const auto start = std::chrono::steady_clock::now();
    ccm::message reply;
    LoadXmlFromString(xml, reply);
    // The arguments are passed by position: a zero, the peer's GUID, the request, the reply and
    // another zero. The list holds addresses of peer, sent and reply, so these must live until
    // ProcessReply has returned.
    ArgList args;
    args.AddValue(0);
    args.AddValue(peer.c_str());
    args.AddValue(&sent);
    args.AddValue(&reply);
    args.AddValue(0);
    handler.ProcessReply(args);
    // Waiting inside the measured time charges B for database work still pending when the handler
    // returns. Without it the figure could leave out part of the inserts that plain sqlite3 pays
    // for in full.
    Check(WaitForDatabaseIdle(), "the wait");
    const double seconds = Seconds(start);
    // Cleared before the unique_ptrs free the collections, so the globals are not left pointing at
    // deleted objects, also for the next run.
    ContactCollection.store(nullptr);
    RemoteAlbumCollection.store(nullptr);
    return seconds;
}

// Returns -1 when no row comes back. That covers a failed prepare too, since stepping a null
// statement returns an error code and finalizing one does nothing. As -1 never equals kFiles, the
// caller's Check then fails.
int CountRows(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

// The same rows selected from A's file and inserted into B's, as plain calls
// on connections with the program's settings.
void Plain(const std::string& pathA, const std::string& pathB, double& select, double& insert)
{
    // Both connections are opened and configured before the clock starts, so the two figures hold
    // statement work and not the setup. With synchronous off, SQLite does not wait for the disk at
    // the commit.
    sqlite3* a = nullptr;
    sqlite3* b = nullptr;
    sqlite3_open(pathA.c_str(), &a);
    sqlite3_open(pathB.c_str(), &b);
    for (sqlite3* db : {a, b})
        for (const char* pragma : {"PRAGMA default_cache_size=10000", "PRAGMA synchronous=OFF",
                                   "PRAGMA temp_store=MEMORY"})
            sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    // Carries a file's values from the select to the insert, so that reading A and writing B can
    // be timed one after the other instead of mixed.
    struct Row {
        std::string guid, name, type, date, kind, description;
        sqlite3_int64 size;
        int resX, resY, rotation, decode, duration, bitrate, download;
    };
    std::vector<Row> rows;
    // Reserved ahead of the clock, so growing the vector adds nothing to the select's time.
    rows.reserve(kFiles);
    auto start = std::chrono::steady_clock::now();
    // The same statement A's access query runs: the album's files with the
    // access facts of the albums holding them, for sender B.
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(a, PeerAccessQuery::AlbumFilesSql().c_str(), -1, &query, nullptr);
    // Parameters count from 1, while the result columns read below count from 0.
    sqlite3_bind_text(query, 1, kAlbum.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(query, 2, kMemberB.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(query, 3, kRoot.c_str(), -1, SQLITE_TRANSIENT);
    // Its columns: the file's (FileGUID, PathGUID, Name, Type, Date,
    // ContentTypeFlag, Description, Size, ResX, ResY, Rotation, DecodeState,
    // MediaDuration, MediaBitrate, IsLocalFile), then the access facts.
    auto text = [query](int column) {
        // SQLite returns a null pointer for a NULL column, which becomes an empty string here. The
        // text is copied because SQLite's pointer is valid only until the next step or finalize.
        const unsigned char* value = sqlite3_column_text(query, column);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    auto number = [query](int column) { return sqlite3_column_int(query, column); };
    // Columns 1 and 14, PathGUID and IsLocalFile, are passed over, because the insert writes kRoot
    // and 0 in their place. The file's columns end at 14, so 17 is the third of the access facts.
    while (sqlite3_step(query) == SQLITE_ROW)
        rows.push_back(Row{text(0), text(2), text(3), text(4), text(5), text(6), sqlite3_column_int64(query, 7),
                           number(8), number(9), number(10), number(11), number(12), number(13),
                           number(17) /* a public album's downloads */});
    sqlite3_finalize(query);
    select = Seconds(start);
    Check(rows.size() == kFiles, "selecting every row");

    start = std::chrono::steady_clock::now();
    // Without an explicit transaction SQLite would commit each of the 30,000 inserts by itself,
    // and the comparison would measure commits.
    sqlite3_exec(b, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* file = nullptr;
    sqlite3_stmt* link = nullptr;
    // Eighteen columns take seventeen parameters, since IsLocalFile is the literal 0: B does not
    // have the files themselves.
    sqlite3_prepare_v2(b,
                       "INSERT INTO FileInfo (FileGUID, PathGUID, OwnerClientGUID, OwnerMachineGUID, Name, Type, "
                       "Size, Date, ResX, ResY, ContentTypeFlag, IsLocalFile, Rotation, Description, CanDownload, "
                       "DecodeState, MediaDuration, MediaBitrate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, "
                       "?, ?, ?)",
                       -1, &file, nullptr);
    sqlite3_prepare_v2(b, "INSERT INTO AlbumToFiles (AlbumGUID, FileGUID) VALUES (?, ?)", -1, &link, nullptr);
    sqlite3_stmt* trans = nullptr;
    sqlite3_prepare_v2(b, "INSERT INTO AlbumFileTrans (AlbumGUID, FileGUID, TransGUID) VALUES (?, ?, ?)", -1, &trans,
                       nullptr);
    for (const Row& row : rows) {
        // The running number must follow the statement's column order. The first six texts take 1
        // to 6, the size 7, the date 8, the resolution 9 and 10, the kind 11, the rotation 12, the
        // description 13, and the last four numbers 14 to 17.
        int column = 1;
        for (const std::string* value : {&row.guid, &kRoot, &kMemberA, &kMachineA, &row.name, &row.type})
            sqlite3_bind_text(file, column++, value->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(file, column++, row.size);
        sqlite3_bind_text(file, column++, row.date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(file, column++, row.resX);
        sqlite3_bind_int(file, column++, row.resY);
        sqlite3_bind_text(file, column++, row.kind.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(file, column++, row.rotation);
        sqlite3_bind_text(file, column++, row.description.c_str(), -1, SQLITE_TRANSIENT);
        for (const int value : {row.download, row.decode, row.duration, row.bitrate})
            sqlite3_bind_int(file, column++, value);
        Check(sqlite3_step(file) == SQLITE_DONE, "a plain file insert");
        // A statement has to be reset after its step before it can be bound again for the next
        // row.
        sqlite3_reset(file);
        sqlite3_bind_text(link, 1, kAlbum.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(link, 2, row.guid.c_str(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(link) == SQLITE_DONE, "a plain link insert");
        sqlite3_reset(link);
        sqlite3_bind_text(trans, 1, kAlbum.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(trans, 2, row.guid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(trans, 3, kTransformation.c_str(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(trans) == SQLITE_DONE, "a plain transformation insert");
        sqlite3_reset(trans);
    }
    // Finalized before the connections close, because sqlite3_close refuses to close a connection
    // that still has statements.
    sqlite3_finalize(file);
    sqlite3_finalize(link);
    sqlite3_finalize(trans);
    sqlite3_exec(b, "COMMIT", nullptr, nullptr, nullptr);
    // Read after the COMMIT, so the cost of writing the transaction out is part of the figure.
    insert = Seconds(start);
    sqlite3_close(a);
    sqlite3_close(b);
}

} // namespace

int main()
{
    double answer = 0, store = 0, select = 0, insert = 0;
    std::size_t bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        // mkdtemp replaces the X's in this array with the name it chose, so the pattern is made
        // anew for each run.
        char pattern[] = "/tmp/peer_album_bench.XXXXXX";
        Check(mkdtemp(pattern) != nullptr, "the temporary folder");
        const fs::path root = pattern;
        const fs::path a = root / "A";
        const fs::path b = root / "B";
        const fs::path plainB = root / "plainB";
        for (const fs::path& folder : {a, b, plainB})
            fs::create_directories(folder);
        MakeProfileA(a.string());
        MakeProfileB(b.string());
        MakeProfileB(plainB.string());

        std::string xml;
        // Answer comes first, as its XML is Store's input. Plain later reads the same database of
        // A and writes to its own copy of B, so it never meets the rows that Store added.
        const double answered = Answer(a.string(), xml);
        const double stored = Store(b.string(), xml);
        Check(CountRows((b / "QORV_20.DB").string(), "SELECT COUNT(*) FROM AlbumToFiles") == kFiles,
              "B storing every file");
        double selected = 0, inserted = 0;
        Plain((a / "QORV_20.DB").string(), (plainB / "QORV_20.DB").string(), selected, inserted);
        Check(CountRows((plainB / "QORV_20.DB").string(), "SELECT COUNT(*) FROM AlbumToFiles") == kFiles,
              "the plain insert");
        // The first run is taken as it is, because the totals start at 0 and a minimum with 0
        // would stay 0. Runs of 0.9, 0.7 and 0.8 s leave 0.7. Each figure keeps its own fastest
        // run, so a ratio may pair two different runs.
        const auto keep = [run](double& kept, double seconds) { kept = run == 0 ? seconds : std::min(kept, seconds); };
        keep(answer, answered);
        keep(store, stored);
        keep(select, selected);
        keep(insert, inserted);
        bytes = xml.size();
        fs::remove_all(root);
    }
    // A ratio is the program's time over that of plain sqlite3: 0.6 s against 0.2 s prints 3.0.
    // The reply size is that of the last run.
    std::printf("GetAlbumFileInfoList of %d files (reply %zu bytes), fastest of %d runs:\n", kFiles, bytes, kRuns);
    std::printf("  A answers (dispatcher, access policy, XML)   %8.3f s   plain sqlite3 access join %8.3f s   ratio %6.1f\n",
                answer, select, answer / select);
    std::printf("  B stores (XML read, reply handler, database) %8.3f s   plain sqlite3 insert %8.3f s   ratio %6.1f\n",
                store, insert, store / insert);
    return 0;
}
