#include "database/dispatch/DbCall.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/watched/IgnoredFolderFrontEnd.h"
#include "tests/support/BmpFile.h"
#include "tests/ui/albums/OwnAlbumsFixture.h"
#include "ui/albums/PrivateAccessSelection.h"
#include "ui/albums/ScanAlbumBuilder.h"
#include "ui/albums/ScanAlbumBuilderProgressCallback.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace tulk::test;
namespace fs = std::filesystem;

namespace {

// What the scan told, in order; optionally detaching itself when it enters
// a folder of the given name, as the progress window does when it closes.
class Recorder : public IScanAlbumBuilderProgressCallback {
public:
    void OnFileAdded(const std::string& fileGuid) override { Add("file " + fileGuid); }
    void OnScanningFolder(const std::string& folder) override { Add("folder " + folder); }
    void OnAlbumCreated(const std::string& name) override { Add("album " + name); }
    void OnScanFinished() override { Add("finished"); }
    // Detaches at the given check (counted from 1), going on with that
    // entry as a scan does whose window closes meanwhile.
    bool IsCancelled() override
    {
        if (builder && ++m_checks == detachAtEntry)
            builder->DetachCallback(this);
        return false;
    }

    std::vector<std::string> Events()
    {
        const std::lock_guard lock(m_mutex);
        return m_events;
    }
    int Count(const std::string& prefix)
    {
        int n = 0;
        for (const std::string& event : Events())
            n += event.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    ScanAlbumBuilder* builder = nullptr;
    int detachAtEntry = 0;

private:
    void Add(std::string event)
    {
        const std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }

    std::mutex m_mutex;
    std::vector<std::string> m_events;
    int m_checks = 0; // on the scan thread only
};

// Rows of the real main database: one text per row, the query's first column.
std::vector<std::string> Column(const std::string& sql, std::initializer_list<std::string_view> values = {})
{
    std::vector<std::string> texts(values.begin(), values.end());
    return DB_Call([sql, texts](CLiveDB& database) {
               std::vector<std::string> rows;
               const std::unique_ptr<CDBQuery> query = database.NewQuery();
               bool opened = false;
               switch (texts.size()) {
               case 0:
                   opened = query->OpenCursorWith(sql, {});
                   break;
               case 1:
                   opened = query->OpenCursorWith(sql, {texts[0]});
                   break;
               default:
                   opened = query->OpenCursorWith(sql, {texts[0], texts[1]});
                   break;
               }
               while (opened && query->NextRow(nullptr))
                   rows.push_back(query->CursorText(0));
               return rows;
           })
        .value_or(std::vector<std::string>{});
}

// The member's albums as "parent name/name" (top-level: "/name"), sorted.
std::vector<std::string> AlbumTree()
{
    std::vector<std::string> rows = Column(
        "SELECT COALESCE((SELECT p.AlbumName FROM AlbumInfo p WHERE p.AlbumGUID = l.ParentGUID), '') || '/' || "
        "a.AlbumName FROM AlbumInfo a, AParent l WHERE l.ChildGUID = a.AlbumGUID ORDER BY 1");
    return rows;
}

// Files of albums as "album name: file name", sorted.
std::vector<std::string> AlbumFiles()
{
    return Column("SELECT a.AlbumName || ': ' || f.Name FROM AlbumToFiles t, AlbumInfo a, FileInfo f "
                  "WHERE t.AlbumGUID = a.AlbumGUID AND t.FileGUID = f.FileGUID ORDER BY 1");
}

std::string FileColumn(const std::string& column, const std::string& name)
{
    const std::vector<std::string> rows = Column("SELECT " + column + " FROM FileInfo WHERE Name = ?", {name});
    return rows.size() == 1 ? rows[0] : "<" + std::to_string(rows.size()) + " rows>";
}

void SetFileColumn(const std::string& column, const std::string& value, const std::string& name)
{
    (void)DB_Call([&](CLiveDB& database) {
        const std::unique_ptr<CDBQuery> query = database.NewQuery();
        return query->OpenCursorWith("UPDATE FileInfo SET " + column + " = ? WHERE Name = ?", {value, name}) &&
               !query->NextRow(nullptr);
    });
}

void SetAlbumName(const std::string& guid, const std::string& name)
{
    (void)DB_Call([&](CLiveDB& database) {
        const std::unique_ptr<CDBQuery> query = database.NewQuery();
        return query->OpenCursorWith("UPDATE AlbumInfo SET AlbumName = ? WHERE AlbumGUID = ?", {name, guid}) &&
               !query->NextRow(nullptr);
    });
}

void SetMtime(const fs::path& file, std::time_t when)
{
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

class ScanAlbumBuilderTest : public OwnAlbumsFixture {
protected:
    void SetUp() override
    {
        OwnAlbumsFixture::SetUp();
        m_root = m_home.path() / "scan" / "Photos";
        fs::create_directories(m_root);
        m_identity.options.RegisterDWORD("ImageSelectMinSize", "Images", 0, false);
        m_identity.options.RegisterDWORD("AlbumScanPrivate", "Application", 1, false);
        m_identity.options.RegisterString("CopiesRootDirectory", "Application",
                                          (m_home.path() / "copies").string(), false);
    }

    void Picture(const fs::path& relative, int width = 4, int height = 3)
    {
        fs::create_directories((m_root / relative).parent_path());
        ASSERT_TRUE(WriteBmp((m_root / relative).string(), width, height));
    }

    // One whole scan of the root, waited for.
    void Scan(Recorder& recorder, bool subFolders = true, bool copyFirst = false,
              const CPrivateAccessSelection* selection = nullptr)
    {
        ScanAlbumBuilder builder(m_root.string(), selection, subFolders, copyFirst);
        recorder.builder = &builder;
        builder.SetCallback(&recorder);
        builder.Start();
        builder.WaitForThread();
        recorder.builder = nullptr;
    }

    fs::path m_root;
};

TEST(ScanAlbumBuilderNames, RootAlbumNameAndMinimumSizes)
{
    EXPECT_EQ(ScanAlbumBuilder::RootAlbumName(""), "(Scan Root)");
    EXPECT_EQ(ScanAlbumBuilder::RootAlbumName("/"), "(Drive /)");
    EXPECT_EQ(ScanAlbumBuilder::RootAlbumName("/proc"), "(Drive proc)");
    EXPECT_EQ(ScanAlbumBuilder::RootAlbumName("/no/such/Photos/"), "Photos");
    EXPECT_EQ(ScanAlbumBuilder::RootAlbumName("/no/such/Photos//"), "Photos");
    EXPECT_EQ(ScanAlbumBuilder::RootAlbumName("/no/such/Photos/./x/.."), "Photos");

    struct Case {
        std::uint32_t preset;
        int width, height;
        bool meets;
    };
    for (const Case& c : {Case{3, 1000, 999, false}, Case{3, 1000, 1000, true}, Case{1, 640, 480, true},
                          Case{1, 640, 479, false}, Case{2, 800, 599, false}, Case{2, 800, 600, true},
                          Case{0, 1, 1, true}, Case{7, 1, 1, true}}) {
        EXPECT_EQ(ScanAlbumBuilder::MeetsMinimumPictureSize(c.preset, c.width, c.height), c.meets)
            << c.preset << " " << c.width << "x" << c.height;
    }
}

// Without a session to record into, the receiver still hears the end.
TEST(ScanAlbumBuilderNoSession, ReportsFinishedWhenNothingCanBeRecorded)
{
    Recorder recorder;
    ScanAlbumBuilder builder("/tmp", nullptr, true, false);
    builder.SetCallback(&recorder);
    builder.Start();
    builder.WaitForThread();
    EXPECT_EQ(recorder.Events(), std::vector<std::string>{"finished"});
}

TEST_F(ScanAlbumBuilderTest, FoldersBecomeAlbumsBelowTheOwnTopLevelAlbumOfTheExactName)
{
    // An own top-level "Photos" is reused; "photos" and a sub-album
    // "Photos" are not the root's album.
    AddAlbum(std::string(32, 'E'), kRoot, "0002", "0001");
    AddAlbum(std::string(32, 'F'), kRoot, "0002", "0001");
    AddAlbum(std::string(32, '7'), kPublicTop, "0002", "0001");
    SetAlbumName(std::string(32, 'E'), "photos");
    SetAlbumName(std::string(32, 'F'), "Photos");
    SetAlbumName(std::string(32, '7'), "Photos");

    Picture("a.bmp");
    Picture("A/B/b.bmp");        // A has no files of its own
    Picture("Empty/notes.txt");  // nothing accepted: no album
    Picture("Ign/c.bmp");        // ignored with its sub-tree
    Picture("Ign/deeper/e.bmp");
    Picture("IgnX/d.bmp");       // a longer name is not below the ignored folder
    std::filesystem::create_directory_symlink(m_root, m_root / "loop"); // never followed
    std::string ignoredGuid;
    ASSERT_TRUE(DB_GetPathGuid((m_root / "Ign").string() + "/", ignoredGuid));
    ASSERT_TRUE(DB_AddOneIgnored(ignoredGuid));

    CPrivateAccessSelection selection;
    selection.Add({"Ann", kContact1, false});
    selection.Add({"Friends", kGroup, true});
    Recorder recorder;
    Scan(recorder, true, false, &selection);

    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"B: b.bmp", "IgnX: d.bmp", "Photos: a.bmp"}));
    EXPECT_EQ(AlbumTree(), (std::vector<std::string>{"/Photos", "/album A", "/album B", "/photos", "A/B",
                                                     "Photos/A", "Photos/IgnX", "album A/Photos",
                                                     "album B/album C", "album C/album D"}));
    EXPECT_EQ(Column("SELECT AlbumName FROM AlbumInfo a, AParent l WHERE l.ChildGUID = a.AlbumGUID AND "
                     "l.ParentGUID = ? AND AlbumName = 'Photos'",
                     {kRoot})
                  .size(),
              1u);
    EXPECT_EQ(Column("SELECT a.AlbumTypeFlag || a.AlbumUserGUID FROM AlbumInfo a WHERE a.AlbumName IN "
                     "('A', 'B', 'IgnX') GROUP BY 1"),
              std::vector<std::string>{"0003" + kClient});
    // The selection's contact and group on each new album, none on the reused one.
    EXPECT_EQ(Column("SELECT a.AlbumName || ' ' || COUNT(*) FROM APermit p, AlbumInfo a WHERE "
                     "p.AlbumGUID = a.AlbumGUID AND a.AlbumName IN ('A', 'B', 'IgnX', 'Photos') GROUP BY "
                     "a.AlbumName ORDER BY 1"),
              (std::vector<std::string>{"A 2", "B 2", "IgnX 2"}));
    EXPECT_EQ(recorder.Count("album "), 3);
    EXPECT_EQ(recorder.Count("file "), 3);
    EXPECT_EQ(recorder.Count("folder "), 5); // root, A, A/B, Empty, IgnX: not Ign, not the link
    EXPECT_EQ(recorder.Events().back(), "finished");
    // The new albums are the session's album objects too.
    std::vector<CLiveAlbumObject*> objects;
    GetLocalAlbumManager()->GetAlbums(objects);
    EXPECT_EQ(objects.size(), 10u);
    for (CLiveAlbumObject* object : objects)
        object->Release();
}

// The stored date is the file's time in UTC whatever the local zone, so a
// second scan finds every file unchanged: it writes no row, links nothing
// again, and still reports every file. Run under a zone with summer time,
// with one file from summer and one from winter.
TEST_F(ScanAlbumBuilderTest, ARescanWritesNothingAndStillReportsEveryFile)
{
    const char* const oldZone = std::getenv("TZ");
    const std::optional<std::string> savedZone = oldZone ? std::optional<std::string>(oldZone) : std::nullopt;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    Picture("summer.bmp");
    Picture("Sub/winter.bmp");
    SetMtime(m_root / "summer.bmp", 1625140800); // 2021-07-01 12:00:00 UTC
    SetMtime(m_root / "Sub" / "winter.bmp", 1609502400); // 2021-01-01 12:00:00 UTC

    Recorder first;
    Scan(first);
    EXPECT_EQ(FileColumn("Date", "summer.bmp"), "20210701 12:00:00");
    EXPECT_EQ(FileColumn("Date", "winter.bmp"), "20210101 12:00:00");
    // Marks that only a rewrite of the rows would undo.
    SetFileColumn("ResX", "1", "summer.bmp");
    SetFileColumn("ResX", "1", "winter.bmp");
    const std::vector<std::string> linksBefore = Column("SELECT rowid FROM AlbumToFiles ORDER BY 1");

    Recorder second;
    Scan(second);
    EXPECT_EQ(FileColumn("ResX", "summer.bmp"), "1");
    EXPECT_EQ(FileColumn("ResX", "winter.bmp"), "1");
    EXPECT_EQ(Column("SELECT rowid FROM AlbumToFiles ORDER BY 1"), linksBefore);
    EXPECT_EQ(second.Count("file "), 2);
    EXPECT_EQ(second.Count("album "), 0);
    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"Photos: summer.bmp", "Sub: winter.bmp"}));

    if (savedZone)
        ::setenv("TZ", savedZone->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Makes every read of the album tree fail, as a damaged database file would,
// while writes still reach it; undone when it goes.
class UnreadableAlbumTree {
public:
    UnreadableAlbumTree()
    {
        // The rows move aside; in their place a view that fails every read
        // (an integer overflow) and passes inserts on.
        Run("ALTER TABLE AParent RENAME TO AParentAside");
        Run("CREATE TEMP VIEW AParent AS SELECT * FROM AParentAside WHERE abs(-9223372036854775808) IS NOT NULL");
        Run("CREATE TEMP TRIGGER AParentInsert INSTEAD OF INSERT ON AParent BEGIN INSERT INTO AParentAside "
            "(ParentGUID, ChildGUID) VALUES (NEW.ParentGUID, NEW.ChildGUID); END");
    }
    ~UnreadableAlbumTree()
    {
        Run("DROP VIEW temp.AParent");
        Run("ALTER TABLE AParentAside RENAME TO AParent");
    }
    UnreadableAlbumTree(const UnreadableAlbumTree&) = delete;
    UnreadableAlbumTree& operator=(const UnreadableAlbumTree&) = delete;

private:
    static void Run(const std::string& sql)
    {
        EXPECT_TRUE(DB_Call([&sql](CLiveDB& database) { return database.NewQuery()->Execute(sql); }).value_or(false))
            << sql;
    }
};

// An album that cannot be looked up is never made a second time: its
// folder's new files wait for a scan that can read the tree.
TEST_F(ScanAlbumBuilderTest, AnAlbumTreeThatCannotBeReadMakesNoSecondAlbum)
{
    Picture("top.bmp");
    Picture("Sub/a.bmp");
    Recorder first;
    Scan(first);
    const std::vector<std::string> tree = AlbumTree();
    ASSERT_EQ(std::count(tree.begin(), tree.end(), "Photos/Sub"), 1) << ::testing::PrintToString(tree);

    Picture("Sub/b.bmp");
    {
        const UnreadableAlbumTree damaged;
        Recorder blind;
        Scan(blind);
        EXPECT_EQ(blind.Count("album "), 0);
        EXPECT_EQ(blind.Count("file "), 0);
    }
    EXPECT_EQ(AlbumTree(), tree);

    Recorder again;
    Scan(again);
    EXPECT_EQ(again.Count("album "), 0);
    EXPECT_EQ(AlbumTree(), tree);
    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"Photos: top.bmp", "Sub: a.bmp", "Sub: b.bmp"}));
}

// A changed file is rewritten from disk with Rotation 0, and what the user
// wrote about it stays.
TEST_F(ScanAlbumBuilderTest, AChangedFileKeepsItsDescription)
{
    Picture("a.bmp", 4, 3);
    SetMtime(m_root / "a.bmp", 1609502400);
    Recorder first;
    Scan(first);
    SetFileColumn("Description", "our first day", "a.bmp");
    SetFileColumn("Rotation", "90", "a.bmp");

    Picture("a.bmp", 8, 6);
    SetMtime(m_root / "a.bmp", 1625140800);
    Recorder second;
    Scan(second);
    EXPECT_EQ(FileColumn("Description", "a.bmp"), "our first day");
    EXPECT_EQ(FileColumn("Rotation", "a.bmp"), "0");
    EXPECT_EQ(FileColumn("ResX || 'x' || ResY", "a.bmp"), "8x6");
    EXPECT_EQ(FileColumn("Date", "a.bmp"), "20210701 12:00:00");
}

TEST_F(ScanAlbumBuilderTest, MinimumSizeAndSubFoldersOffAndCopiesFirst)
{
    m_identity.options.RegisterDWORD("ImageSelectMinSize", "Images", 3, false);
    Picture("big.bmp", 1000, 1000);
    Picture("small.bmp", 1000, 999);
    Picture("Sub/deep.bmp", 1000, 1000);

    // Each scan copies the files afresh, under a new number, and records
    // the copies in the root's album.
    for (int scan = 0; scan < 2; ++scan) {
        Recorder recorder;
        Scan(recorder, false, true);
        EXPECT_EQ(recorder.Count("file "), 1);
        EXPECT_EQ(recorder.Count("folder "), 1);
    }
    EXPECT_EQ(AlbumFiles(), (std::vector<std::string>{"Photos: big (2).bmp", "Photos: big.bmp"}));
    const fs::path copies = m_home.path() / "copies" / "Photos";
    EXPECT_TRUE(fs::exists(copies / "big.bmp"));
    EXPECT_TRUE(fs::exists(copies / "big (2).bmp"));
    EXPECT_FALSE(fs::exists(copies / "small.bmp"));
    EXPECT_EQ(Column("SELECT DISTINCT p.PathName FROM FileInfo f, LocalPaths p WHERE f.PathGUID = p.PathGUID"),
              std::vector<std::string>{copies.string() + "/"});
}

// The progress window closing while the walk is in a folder: the entry at
// hand is finished, no further entry is handled, what was accepted is in
// the file, and nothing more is told.
TEST_F(ScanAlbumBuilderTest, DetachingStopsTheWalkAndKeepsWhatWasAccepted)
{
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        Picture(name);
    Recorder recorder;
    recorder.detachAtEntry = 3;
    Scan(recorder);
    EXPECT_EQ(recorder.Events(), std::vector<std::string>{"folder " + m_root.string() + "/"});
    // Three entries were handled, whichever the folder gave first, and are
    // in their album.
    EXPECT_EQ(Column("SELECT COUNT(*) FROM FileInfo"), std::vector<std::string>{"3"});
    EXPECT_EQ(AlbumFiles().size(), 3u);
}

} // namespace
