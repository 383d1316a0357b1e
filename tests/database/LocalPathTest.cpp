/*
 * Tests how folders and files on disk get lasting GUIDs and how those GUIDs lead back to paths.
 * Most tests register a folder for its path GUID, then a file under it for its file GUID, and
 * resolve them through the front end or the folder cache. Statement traces show when the database
 * was asked, and row counts show what was stored. Others run commands directly, from inside a
 * command or beside a second thread, to check failures and sharing.
 */
#include "core/text/Guid.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/files/LocalPathCmds.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"
#include "tests/support/StatementTrace.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tulk::test;

namespace {

// The helpers report a failed call as a test failure but still return whatever the GUID holds, so
// callers compare the value as well.
class LocalPathTest : public DispatchFixture {
protected:
    static std::string PathGuid(const std::string& pathName)
    {
        std::string guid;
        EXPECT_TRUE(DB_GetPathGuid(pathName, guid));
        return guid;
    }

    static std::string FileGuid(const std::string& pathGuid, const std::string& name, int create)
    {
        // Starts with a text no answer can have, so an empty result proves that the call wrote it.
        std::string guid = "stale";
        EXPECT_TRUE(DB_GetFileGuid(pathGuid, name, guid, create));
        return guid;
    }

    // Closes the profile's files and opens them again: nothing but the files
    // carries over, not even the folder cache.
    void Reopen()
    {
        // The dispatcher stops first so that no command meets a closed database, and it starts
        // again only once the files are open.
        DispatchStop(GetDBDispatch());
        CloseDatabases();
        ASSERT_TRUE(OpenDatabases(m_home.path().string()));
        ASSERT_TRUE(StartDatabaseDispatch());
    }

    // Fetched on each call and not kept, because Reopen replaces the connection.
    static sqlite3* MainHandle() { return GetLiveDB()->GetConnection().Handle(); }
};

} // namespace

TEST_F(LocalPathTest, PathGuidIsMadeOnceAndKeptInTheFile)
{
    const std::string folder = "/home/user/Pictures/Urlaub 2026/";
    const std::string guid = PathGuid(folder);
    EXPECT_TRUE(IsValidGuidString(guid));
    // Asking again finds the existing row, so the folder keeps its GUID and the table still holds
    // one row.
    EXPECT_EQ(PathGuid(folder), guid);
    EXPECT_EQ(CommittedRows("LocalPaths"), 1);

    // With the dispatcher restarted and the cache gone, the same GUID can only come from the
    // stored row.
    Reopen();
    EXPECT_EQ(PathGuid(folder), guid);
    std::string found;
    ASSERT_TRUE(GetLiveDB()->GetFolderFromPathGuid(guid, found));
    EXPECT_EQ(found, folder);
    EXPECT_EQ(CommittedRows("LocalPaths"), 1);
}

TEST_F(LocalPathTest, PathNamesCompareExactly)
{
    const std::string guid = PathGuid("/home/user/Bilder/Ölbilder/");
    // Each spelling differs from the first in one detail and must get a row of its own, which
    // makes six rows in all.
    const std::string others[] = {
        "/home/user/Bilder/ölbilder/", // letter case, non-ASCII too
        "/home/user/bilder/Ölbilder/",
        "/home/user/Bilder/Ölbilder",  // no trailing separator
        "/home/user/Bilder/Ölbilder//",
        "/home/user/Bilder/%/",        // a wildcard is no wildcard
    };
    for (const std::string& other : others) {
        SCOPED_TRACE(other);
        const std::string otherGuid = PathGuid(other);
        EXPECT_TRUE(IsValidGuidString(otherGuid));
        EXPECT_NE(otherGuid, guid);
    }
    // The first spelling still finds its own row among the similar ones.
    EXPECT_EQ(PathGuid("/home/user/Bilder/Ölbilder/"), guid);
    EXPECT_EQ(CommittedRows("LocalPaths"), 1 + static_cast<int>(std::size(others)));
}

// Real folders and files whose names hold what quoting and encodings get
// wrong: the path made from the GUIDs is the file on disk.
TEST_F(LocalPathTest, NamesRoundTripToTheFileOnDisk)
{
    // A folder separate from the one that holds the profile's databases.
    TempHome disk(false);
    const struct {
        std::string folder;
        std::string file;
    } cases[] = {
        {"with space", "a b.jpg"},
        {"it's", "O'Brien \"quoted\".png"},
        {"Müller – Ölbilder ✓", "Straße Ωmega.mp3"},
        {"x' OR '1'='1", "'; DROP TABLE LocalFiles; --.jpg"},
        {"100% _done_", "50%_off.gif"},
        {std::string(200, 'd'), std::string(200, 'f') + ".jpg"}, // PathName over 207 characters
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.folder + " | " + item.file);
        const std::filesystem::path folderPath = disk.path() / item.folder;
        ASSERT_TRUE(std::filesystem::create_directory(folderPath));
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before its name is registered.
        std::ofstream(folderPath / item.file) << "x";
        // The separator is part of the stored folder name, because a full path is the folder and
        // the file name joined with nothing between them.
        const std::string folder = folderPath.string() + "/";

        const std::string pathGuid = PathGuid(folder);
        ASSERT_TRUE(IsValidGuidString(pathGuid));
        const std::string fileGuid = FileGuid(pathGuid, item.file, 1);
        ASSERT_TRUE(IsValidGuidString(fileGuid));

        std::string path;
        ASSERT_TRUE(DB_GetFilenameFromGuid(fileGuid, path));
        EXPECT_EQ(path, folder + item.file);
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
        std::string pathName;
        ASSERT_TRUE(DB_GetPathnameFromGuid(pathGuid, pathName));
        EXPECT_EQ(pathName, folder);
        // Registration has already put the folder in the cache; clearing it forces the answer to
        // come from the stored row.
        GetLiveDB()->GetGuidCache().Clear();
        std::string cachedFolder;
        ASSERT_TRUE(GetLiveDB()->GetFolderFromPathGuid(pathGuid, cachedFolder));
        EXPECT_EQ(cachedFolder, folder);
        // With 0 for create the call can only find, so this is the row made above.
        EXPECT_EQ(FileGuid(pathGuid, item.file, 0), fileGuid);
    }
    EXPECT_EQ(CommittedRows("LocalPaths"), static_cast<int>(std::size(cases)));
    EXPECT_EQ(CommittedRows("LocalFiles"), static_cast<int>(std::size(cases)));
}

TEST_F(LocalPathTest, FileGuidIsMadeOnlyWhenAskedAndThenFoundAgain)
{
    const std::string folder = PathGuid("/media/card/DCIM/");
    // Without create, a missing file gives an empty text and leaves no row behind.
    EXPECT_EQ(FileGuid(folder, "IMG_0001.JPG", 0), "");
    EXPECT_EQ(CommittedRows("LocalFiles"), 0);

    const std::string made = FileGuid(folder, "IMG_0001.JPG", 1);
    EXPECT_TRUE(IsValidGuidString(made));
    EXPECT_EQ(FileGuid(folder, "IMG_0001.JPG", 1), made);
    EXPECT_EQ(FileGuid(folder, "IMG_0001.JPG", 0), made);
    EXPECT_EQ(CommittedRows("LocalFiles"), 1);

    // The same name in another case or another folder is another file.
    EXPECT_EQ(FileGuid(folder, "img_0001.jpg", 0), "");
    const std::string other = FileGuid(PathGuid("/media/card/DCIM/100/"), "IMG_0001.JPG", 1);
    EXPECT_TRUE(IsValidGuidString(other));
    EXPECT_NE(other, made);

    // A row that lost its FileGUID cannot get a second one: the insert fails
    // and the command's out stays as it was.
    CT_LocalFiles broken;
    // The FileGUID is left unset on purpose; only the folder and the name are stored.
    broken.PathGUID.SetValue(folder);
    broken.Filename.SetValue("broken.jpg");
    ASSERT_EQ(DB_AddRecord(&broken), 1);
    std::string kept = "kept";
    // Run without the front end, so the command's own handling of its out shows. The front end
    // call below gives an empty text for the same failure.
    CGetFileGuidCmd repair(folder, "broken.jpg", &kept, 1);
    EXPECT_EQ(RunForResult(repair), 0);
    EXPECT_EQ(kept, "kept");
    EXPECT_EQ(FileGuid(folder, "broken.jpg", 1), "");

    // Empty inputs run without touching the database; the caller gets the
    // command's empty text.
    EXPECT_EQ(FileGuid("", "IMG_0001.JPG", 1), "");
    EXPECT_EQ(FileGuid(folder, "", 1), "");
    std::string none = "stale";
    EXPECT_TRUE(DB_GetPathGuid("", none));
    EXPECT_EQ(none, "");
    // Three files, namely the one in each folder and the broken one, and two folders. The calls
    // with empty inputs added nothing.
    EXPECT_EQ(CommittedRows("LocalFiles"), 3);
    EXPECT_EQ(CommittedRows("LocalPaths"), 2);
}

TEST_F(LocalPathTest, MissingRowsGiveEmptyAnswers)
{
    std::string path = "stale";
    // A new GUID that no row has. The old text in the out must be replaced by an empty one.
    EXPECT_FALSE(DB_GetFilenameFromGuid(CreateGuidString(), path));
    EXPECT_EQ(path, "");

    // A file whose folder row is gone.
    CT_LocalFiles orphan;
    orphan.PathGUID.SetValue(CreateGuidString());
    orphan.Filename.SetValue("lost.jpg");
    orphan.FileGUID.SetValue(CreateGuidString());
    ASSERT_EQ(DB_AddRecord(&orphan), 1);
    path = "stale";
    // The file row exists but its folder row does not, so the answer is empty and not the bare
    // file name.
    EXPECT_FALSE(DB_GetFilenameFromGuid(orphan.FileGUID.GetValue(), path));
    EXPECT_EQ(path, "");

    std::string pathName = "stale";
    EXPECT_FALSE(DB_GetPathnameFromGuid(CreateGuidString(), pathName));
    EXPECT_EQ(pathName, "");
    std::string folder = "stale";
    // Unlike the front end calls above, this one leaves the caller's text as it was when it finds
    // nothing.
    EXPECT_FALSE(GetLiveDB()->GetFolderFromPathGuid(orphan.PathGUID.GetValue(), folder));
    EXPECT_EQ(folder, "stale");
}

// Many paths in one command answer what one look-up each would, the
// missing ones included.
TEST_F(LocalPathTest, ManyPathsInOneCommand)
{
    const std::string folder = "/home/user/Pictures/";
    const std::string pathGuid = PathGuid(folder);
    const std::string first = FileGuid(pathGuid, "a.jpg", 1);
    const std::string second = FileGuid(pathGuid, "b b.jpg", 1);
    CT_LocalFiles orphan;
    orphan.PathGUID.SetValue(CreateGuidString());
    orphan.Filename.SetValue("lost.jpg");
    orphan.FileGUID.SetValue(CreateGuidString());
    ASSERT_EQ(DB_AddRecord(&orphan), 1);

    // Mixes the cases on purpose: a known file, an unknown GUID, a file without its folder, an
    // empty GUID and another known file, not in the order they were made.
    const std::vector<std::string> guids{second, CreateGuidString(), orphan.FileGUID.GetValue(), "", first};
    // Holds an old entry to show that the command replaces the contents and does not append to
    // them.
    std::vector<std::string> paths{"stale"};
    CGetFilenamesFromGuidsCmd command(&guids, &paths);
    EXPECT_EQ(RunForResult(command), 1);
    // Each answer stands at the index of its GUID, and a miss keeps its place as an empty text, so
    // callers can match the two lists by position.
    EXPECT_EQ(paths, (std::vector<std::string>{folder + "b b.jpg", "", "", "", folder + "a.jpg"}));

    CGetFilenamesFromGuidsCmd noOut(&guids, nullptr);
    EXPECT_EQ(RunForResult(noOut), 0);
}

TEST_F(LocalPathTest, ValuesReachTheDatabaseOnlyAsBoundParameters)
{
    const std::string hostile = "/tmp/a' OR '1'='1/";
    // Started before the first registration, so that look-ups and inserts are all recorded.
    StatementTrace trace(MainHandle());
    const std::string guid = PathGuid(hostile);
    const std::string fileGuid = FileGuid(guid, "b' OR 'x'='x", 1);
    std::string path;
    ASSERT_TRUE(DB_GetFilenameFromGuid(fileGuid, path));
    EXPECT_EQ(path, hostile + "b' OR 'x'='x");
    // Every statement of each kind has the one text with placeholders.
    const std::string texts[] = {
        "SELECT * FROM LocalPaths WHERE PathName = ?",
        "SELECT * FROM LocalFiles WHERE PathGUID = ? AND Filename = ?",
        "SELECT * FROM LocalFiles WHERE FileGUID = ?",
        "SELECT * FROM LocalPaths WHERE PathGUID = ?",
    };
    for (const std::string& text : texts) {
        EXPECT_GE(trace.Count(text), 1) << text;
        // Cutting the last placeholder leaves a prefix that would also match the same statement
        // with a value written into it. Equal counts mean that no such statement ran.
        EXPECT_EQ(trace.CountPrefix(text.substr(0, text.size() - 1)), trace.Count(text)) << text;
    }
    // One row of each kind was made; reading the path back inserts nothing.
    EXPECT_EQ(trace.CountPrefix("INSERT INTO LocalPaths"), 1);
    EXPECT_EQ(trace.CountPrefix("INSERT INTO LocalFiles"), 1);
}

TEST_F(LocalPathTest, FolderCacheAnswersWhatTheDatabaseWould)
{
    CLiveDB& db = *GetLiveDB();
    const struct {
        std::string pathName;
        std::string folder;
    } cases[] = {
        {"/srv/media/Fotos/", "/srv/media/Fotos/"},
        {"/srv/media/Fotos", "/srv/media/"}, // a name without its separator stands for its parent
        {"/", "/"},                          // the root is a folder of its own
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.pathName);
        // A new trace for each case, so the counts start at zero.
        StatementTrace trace(MainHandle());
        const std::string guid = PathGuid(item.pathName);
        std::string folder;
        ASSERT_TRUE(db.GetFolderFromPathGuid(guid, folder)); // filled by the registration
        EXPECT_EQ(folder, item.folder);
        EXPECT_EQ(trace.Count("SELECT * FROM LocalPaths WHERE PathGUID = ?"), 0);

        // Removing the entry makes the next look-up query once and fill the cache again. The one
        // after it is answered from the cache, so the count ends at 1.
        db.GetGuidCache().Remove(guid);
        folder.clear();
        ASSERT_TRUE(db.GetFolderFromPathGuid(guid, folder));
        // The folder worked out from the row must equal the one cached at registration:
        // /srv/media/Fotos gives /srv/media/ both ways.
        EXPECT_EQ(folder, item.folder);
        ASSERT_TRUE(db.GetFolderFromPathGuid(guid, folder));
        EXPECT_EQ(trace.Count("SELECT * FROM LocalPaths WHERE PathGUID = ?"), 1);
    }

    // A name with no folder part gets its GUID but no folder.
    const std::string relative = PathGuid("relative");
    EXPECT_TRUE(IsValidGuidString(relative));
    std::string folder = "stale";
    // The row exists, but no folder can be taken from its name, so the look-up fails and the out
    // keeps its text.
    EXPECT_FALSE(db.GetFolderFromPathGuid(relative, folder));
    EXPECT_EQ(folder, "stale");
}

TEST_F(LocalPathTest, CommandsRefuseNullOutsAndEmptyInputsWithoutQuerying)
{
    std::string out = "kept";
    StatementTrace trace(MainHandle());
    int results = 0;
    // Execute is called directly from within a command, so the front end's own handling of outs
    // and results plays no part.
    FunctionCmd run([&] {
        // The commands come in pairs: one with a null out and one with an empty input. All eight
        // must return before they query.
        CGetFileGuidCmd file("P", "name", nullptr, 1);
        CGetFileGuidCmd noName("P", "", &out, 1);
        CGetFilenameFromGuidCmd path("F", nullptr);
        CGetFilenameFromGuidCmd noFile("", &out);
        CGetPathnameFromGuidCmd name("P", nullptr);
        CGetPathnameFromGuidCmd noPath("", &out);
        CGetPathGuidCmd guid("/x/", nullptr);
        CGetPathGuidCmd noName2("", &out);
        CLiveDB& database = *GetLiveDB();
        // The results are added up, so a single command answering 1 already makes the sum differ
        // from 0.
        results = file.Execute(database) + noName.Execute(database) + path.Execute(database) +
                  noFile.Execute(database) + name.Execute(database) + noPath.Execute(database) +
                  guid.Execute(database) + noName2.Execute(database);
        return 1;
    });
    ASSERT_TRUE(GetDBDispatch()->RunNow(run));
    EXPECT_EQ(results, 0);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(trace.CountPrefix("SELECT"), 0);
}

TEST_F(LocalPathTest, FrontEndLeavesTheOutAloneWhenItCannotRun)
{
    // On the database thread itself the immediate form is refused.
    std::string guid = "kept";
    std::string path = "kept";
    // All start as true, so each false below must come from its call.
    bool answers[4] = {true, true, true, true};
    FunctionCmd run([&] {
        // This thread is already busy with the surrounding command. Waiting here for a second one
        // would block the only thread that could run it.
        answers[0] = DB_GetPathGuid("/x/", guid);
        answers[1] = DB_GetFileGuid("P", "f", guid, 1);
        answers[2] = DB_GetFilenameFromGuid("F", path);
        answers[3] = DB_GetPathnameFromGuid("P", path);
        return 1;
    });
    ASSERT_TRUE(GetDBDispatch()->RunNow(run));
    for (const bool answer : answers)
        EXPECT_FALSE(answer);
    EXPECT_EQ(guid, "kept");
    EXPECT_EQ(path, "kept");
    // Refused also means not queued for later: no row for /x/ appears.
    EXPECT_EQ(CommittedRows("LocalPaths"), 0);
}

// The image dispatcher asks for folders on its own thread while the database
// thread registers more of them on the same connection.
TEST_F(LocalPathTest, FoldersAreFoundFromAnotherThreadWhileRegistering)
{
    constexpr int Folders = 40;
    std::vector<std::string> guids;
    // The list is complete before the reader starts and does not change afterwards, so both
    // threads can use it without a lock.
    for (int i = 0; i < Folders; ++i)
        guids.push_back(PathGuid("/data/first/" + std::to_string(i) + "/"));

    // Only the reader writes this, and the test reads it after the join.
    int wrong = 0;
    std::thread reader([&] {
        CLiveDB& db = *GetLiveDB();
        for (int round = 0; round < 5; ++round) {
            for (int i = 0; i < Folders; ++i) {
                // Without this the cache would answer and the connection would hardly be shared;
                // each removal forces a query beside the database thread's writes.
                db.GetGuidCache().Remove(guids[static_cast<size_t>(i)]);
                std::string folder;
                if (!db.GetFolderFromPathGuid(guids[static_cast<size_t>(i)], folder) ||
                    folder != "/data/first/" + std::to_string(i) + "/")
                    ++wrong;
            }
        }
    });
    // Sized up front, because the queued commands keep pointers to its elements. It must neither
    // grow nor go away before the commands have run.
    std::vector<std::string> queued(Folders);
    for (int i = 0; i < Folders; ++i) {
        // Queued writes make the database thread batch them in transactions.
        ASSERT_TRUE(DB_PostCommand(std::make_unique<CGetPathGuidCmd>("/data/second/" + std::to_string(i) + "/",
                                                                     &queued[static_cast<size_t>(i)])));
        // An immediate command between the queued ones, so both ways of running share the
        // connection with the reader.
        const std::string guid = PathGuid("/data/third/" + std::to_string(i) + "/");
        EXPECT_TRUE(IsValidGuidString(FileGuid(guid, "f.jpg", 1)));
    }
    reader.join();
    // The posted commands may still be waiting at this point; their texts can be read only once
    // the database thread is idle.
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(wrong, 0);
    for (const std::string& guid : queued)
        EXPECT_TRUE(IsValidGuidString(guid));
    // Forty folders each under first, second and third make 120 rows. The reader adds none.
    EXPECT_EQ(CommittedRows("LocalPaths"), 3 * Folders);
}
