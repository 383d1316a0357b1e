#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/files/FolderWatcher.h"
#include "core/settings/LiveOption.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/Object.h"
#include "core/threads/PPL_Event.h"
#include "core/threads/ThreadRole.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumTree.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/watched/CacheWatched.h"
#include "database/dispatch/DBDispatch.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/files/FilePathFunctions.h"
#include "database/watched/IgnoredFolderFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "database/dispatch/WFDispatch.h"
#include "database/watched/WatchedFolderHost.h"
#include "database/watched/WatchedFolderScan.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"
#include "tests/support/UserSettingsScope.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WatchedFolderRuns.h"
#include "tests/database/AlbumRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace tulk::test;
namespace fs = std::filesystem;
using Kind = CFolderWatcher::FolderChangeKind;

namespace watched_folder_scan_test {

constexpr char kMachineGuid[] = "11111111111111111111111111111111";
constexpr char kClientGuid[] = "22222222222222222222222222222222";
constexpr std::uint32_t kFolderMessage = 0x8001;

// Stands in for the picture side: a "picture" is a file whose first line is
// "PIC <width> <height>"; anything else does not read as one. The probe of
// one chosen file can be made to wait for the test.
class FakePictures : public IThumbnailImageCache {
public:
    bool AddStoredThumbnail(const std::string&, void*, int, std::vector<std::uint8_t>&) override { return false; }
    bool RemoveFile(const std::string& fileGuid) override
    {
        removed.push_back(fileGuid);
        return false;
    }
    bool ProbeImageFile(const std::string& path, int& width, int& height) const override
    {
        if (!gateName.empty() && fs::path(path).filename() == gateName) {
            atGate->Set();
            (void)gateOpen->Wait(kWaitMs);
        }
        std::ifstream in(path);
        std::string tag;
        if (!(in >> tag >> width >> height) || tag != "PIC")
            return false;
        return true;
    }

    std::vector<std::string> removed; // files whose stored pictures were let go
    std::string gateName;
    const std::unique_ptr<PPL_Event> atGate{PPL_CreateEvent(true, false)};
    const std::unique_ptr<PPL_Event> gateOpen{PPL_CreateEvent(true, false)};
};

// The application side: its watched folders, its local albums and its settings.
class FakeHost : public IWatchedFolderHost {
public:
    FakeHost()
    {
        options.RegisterString("MachineGUID", "Network", kMachineGuid, false);
        options.RegisterString("LocalClientGUID", "Network", kClientGuid, false);
        options.RegisterDWORD("AlbumScanPrivate", "Albums", 1, false);
        options.RegisterDWORD("AlbumScanOffline", "Albums", 0, false);
        options.RegisterDWORD("AlbumScanAdult", "Albums", 0, false);
    }
    CCacheWatched& WatchedFolders() override { return watched; }
    CBaseCollection* LocalAlbums() override { return albums.get(); }
    CLiveOption& Options() override { return options; }

    CCacheWatched watched;
    std::unique_ptr<CSelfManagedCollection> albums{CSelfManagedCollection::Create("albums")};
    CLiveOption options;
    tulk::test::UserSettingsScope identity{options};
};

void WritePicture(const fs::path& path, int width, int height, const std::string& padding = {})
{
    std::ofstream(path) << "PIC " << width << ' ' << height << '\n' << padding;
}

// A profile with the watched-folder dispatcher running beside the database
// one, a host and picture side made current, and a folder of pictures.
class WatchedFolderScanTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        ASSERT_TRUE(StartWatchedFolderDispatch());
        fs::create_directories(Folder());
    }
    void TearDown() override
    {
        m_pictures.gateOpen->Set();
        DispatchStop(GetWFDispatch());
        DispatchFixture::TearDown();
    }

    fs::path Folder(const std::string& name = "Holiday") const { return m_home.path() / "Pictures" / name; }

    std::string PathGuid(const fs::path& folder) const
    {
        std::string pathGuid;
        EXPECT_TRUE(DB_GetFolderPathGuid(folder.string(), pathGuid));
        return pathGuid;
    }

    void Watch(const fs::path& folder)
    {
        const std::string pathGuid = PathGuid(folder);
        CMapStringToPtr records;
        auto record = std::make_unique<CT_WatchedLocalFolderList>();
        record->WatchedFolderGUID.SetValue(pathGuid);
        records.SetAt(pathGuid, ObjectValue(record.release()));
        m_host.watched.TakeRecords(records);
    }

    // The album of the name as stored; an empty AlbumGUID when there is none.
    static void ReadAlbum(const std::string& name, CT_AlbumInfo& album)
    {
        if (tulk::test::ReadNamedAlbumRow(name, &album))
            WaitForDatabaseIdle();
    }
    static std::string AlbumGuid(const std::string& name)
    {
        CT_AlbumInfo album;
        ReadAlbum(name, album);
        return album.AlbumGUID.GetValue();
    }

    // The file names in the album of the name, sorted.
    std::vector<std::string> AlbumFiles(const std::string& name) const
    {
        std::vector<std::string> guids;
        std::vector<std::string> names;
        const std::string albumGuid = AlbumGuid(name);
        if (albumGuid.empty() || !DB_GetAlbumFileGuids(albumGuid, &guids, true))
            return names;
        for (const std::string& guid : guids) {
            std::string path;
            EXPECT_TRUE(DB_GetFilenameFromGuid(guid, path)) << guid;
            names.push_back(fs::path(path).filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static void ReadFileRow(const fs::path& path, CT_FileInfo& record)
    {
        std::string pathGuid;
        std::string fileGuid;
        EXPECT_TRUE(DB_GetFileGuidForPathStd(path.string(), pathGuid, fileGuid));
        EXPECT_TRUE(DB_GetFileInfo(fileGuid, &record));
    }
    static int Width(const fs::path& path)
    {
        CT_FileInfo record;
        ReadFileRow(path, record);
        return record.ResX.GetValue();
    }

    // The pass over the watched folders as the frame starts it: the count of
    // new or changed files, -1 when it did not run.
    int FullScan() { return RunFullScan(m_host.watched).value_or(-1); }
    // A change the folder watcher told, as the frame hands it on: the
    // handled flag, -1 when it did not run.
    static int ChangedPath(int kind, const fs::path& path, const fs::path& newPath = {})
    {
        return RunChangedPathScan(kind, path.string(), newPath.empty() ? std::string() : newPath.string(), nullptr)
            .value_or(-1);
    }

    FakeHost m_host;
    FakePictures m_pictures;
    CurrentInstance<IWatchedFolderHost>::Scope m_hostCurrent{m_host};
    CurrentInstance<IThumbnailImageCache>::Scope m_picturesCurrent{m_pictures};
};

TEST_F(WatchedFolderScanTest, FullScanTakesTheFolderOwnPicturesIntoItsAlbum)
{
    WritePicture(Folder() / "a.jpg", 640, 480);
    WritePicture(Folder() / "b.JPEG", 800, 600);
    WritePicture(Folder() / ".hidden.jpg", 10, 10);
    WritePicture(Folder() / "notes.txt", 10, 10);
    std::ofstream(Folder() / "broken.jpg") << "not a picture";
    fs::create_directories(Folder() / "sub.jpg");
    WritePicture(Folder() / "sub.jpg" / "deep.jpg", 10, 10);
    Watch(Folder());

    EXPECT_EQ(FullScan(), 2);
    EXPECT_EQ(AlbumFiles("Holiday"), (std::vector<std::string>{"a.jpg", "b.JPEG"}));
    CT_AlbumInfo album;
    ReadAlbum("Holiday", album);
    EXPECT_EQ(album.AlbumUserGUID.GetValue(), kClientGuid);
    EXPECT_EQ(album.AlbumMachineGUID.GetValue(), kMachineGuid);
    EXPECT_EQ(album.AlbumTypeFlag.GetValue(), "0003");
    EXPECT_EQ(album.AlbumRatingFlag.GetValue(), "0001");
    EXPECT_EQ(album.AlbumReadStatusFlag.GetValue(), "0001");
    EXPECT_TRUE(album.AlbumIsLocal.IsSet());
    CT_FileInfo row;
    ReadFileRow(Folder() / "a.jpg", row);
    EXPECT_EQ(row.Type.GetValue(), "0005");
    EXPECT_EQ(row.ResX.GetValue(), 640);
    EXPECT_EQ(row.ResY.GetValue(), 480);
    EXPECT_EQ(row.Size.GetValue(), static_cast<std::int64_t>(fs::file_size(Folder() / "a.jpg")));
    EXPECT_EQ(row.OwnerClientGUID.GetValue(), kClientGuid);
    EXPECT_EQ(row.ContentTypeFlag.GetValue(), "0001");
    EXPECT_EQ(row.DecodeState.GetValue(), 1);
    // The album views learnt of the new album.
    EXPECT_TRUE(m_host.albums->ContainsKey(album.AlbumGUID.GetValue().c_str()));

    // Seen again unchanged: nothing counted, nothing doubled.
    EXPECT_EQ(FullScan(), 0);
    EXPECT_EQ(AlbumFiles("Holiday").size(), 2u);
    EXPECT_EQ(CommittedRows("AlbumInfo"), 1);

    // A rewritten picture counts again and takes its new size.
    WritePicture(Folder() / "a.jpg", 1024, 768, "longer now");
    EXPECT_EQ(FullScan(), 1);
    EXPECT_EQ(Width(Folder() / "a.jpg"), 1024);
}

TEST_F(WatchedFolderScanTest, NewAlbumsTakeTypeAndRatingFromTheScanOptions)
{
    struct Case {
        std::uint32_t offline, isPrivate, adult;
        const char* type;
        const char* rating;
    };
    const Case cases[] = {
        {0, 1, 0, "0003", "0001"},
        {0, 0, 0, "0002", "0001"},
        {1, 1, 1, "0000", "9999"},
    };
    int index = 0;
    for (const Case& c : cases) {
        m_host.options.SetDWORD("AlbumScanOffline", c.offline, true);
        m_host.options.SetDWORD("AlbumScanPrivate", c.isPrivate, true);
        m_host.options.SetDWORD("AlbumScanAdult", c.adult, true);
        const std::string name = "Set" + std::to_string(index++);
        fs::create_directories(Folder(name));
        WritePicture(Folder(name) / "p.png", 5, 5);
        Watch(Folder(name));
        // The watched folder told as changed: its own pass, queued by a
        // frame that never waits for the database's queue.
        int handled = 0;
        {
            const ThreadRoleScope ui(ThreadRole::Ui);
            handled = ChangedPath(5, Folder(name));
        }
        EXPECT_EQ(handled, 1) << name;
        CT_AlbumInfo album;
        ReadAlbum(name, album);
        EXPECT_EQ(album.AlbumTypeFlag.GetValue(), c.type) << name;
        EXPECT_EQ(album.AlbumRatingFlag.GetValue(), c.rating) << name;
        CT_FileInfo row;
        ReadFileRow(Folder(name) / "p.png", row);
        EXPECT_EQ(row.Type.GetValue(), "0006");
    }
}

TEST_F(WatchedFolderScanTest, WithoutOwnerGuidsNothingIsMadeAndIgnoredFoldersAreLeftOut)
{
    WritePicture(Folder() / "a.jpg", 10, 10);
    Watch(Folder());
    m_host.options.SetString("MachineGUID", "", true);
    EXPECT_EQ(FullScan(), 0);
    EXPECT_TRUE(AlbumGuid("Holiday").empty());
    EXPECT_EQ(CommittedRows("FileInfo"), 0);

    m_host.options.SetString("MachineGUID", kMachineGuid, true);
    ASSERT_TRUE(DB_AddOneIgnored(PathGuid(Folder())));
    EXPECT_EQ(FullScan(), 0);
    EXPECT_EQ(ChangedPath(1, Folder() / "a.jpg"), 0);
    EXPECT_TRUE(AlbumGuid("Holiday").empty());
    EXPECT_EQ(CommittedRows("LocalFiles"), 0);
}

// The folder's album is the member's own top-level album of the name: an
// own sub-album of that name stays as it was, and a top-level album is made.
TEST_F(WatchedFolderScanTest, FilesGoToTheOwnTopLevelAlbumOfTheFolderName)
{
    const std::string top(32, 'A');
    const std::string sub(32, 'B');
    for (const auto& [guid, parent, name] : {std::tuple{top, std::string(32, '0'), std::string("Trips")},
                                             std::tuple{sub, top, std::string("Holiday")}}) {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(guid);
        album.AlbumName.SetValue(name);
        album.AlbumUserGUID.SetValue(kClientGuid);
        album.AlbumMachineGUID.SetValue(kMachineGuid);
        album.AlbumIsLocal.Set(true);
        ASSERT_EQ(DB_AddRecord(&album), 1);
        CT_AParent link;
        link.ChildGUID.SetValue(guid);
        link.ParentGUID.SetValue(parent);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }
    WritePicture(Folder() / "a.jpg", 10, 10);
    Watch(Folder());
    EXPECT_EQ(FullScan(), 1);

    std::vector<std::string> files;
    ASSERT_TRUE(DB_GetAlbumFileGuids(sub, &files, true));
    EXPECT_TRUE(files.empty());
    std::vector<std::string> tops;
    ASSERT_EQ(DB_GetChildAlbumGuids(std::string(32, '0'), &tops), 1);
    ASSERT_EQ(tops.size(), 2u);
    const std::string made = tops[0] == top ? tops[1] : tops[0];
    ASSERT_TRUE(DB_GetAlbumFileGuids(made, &files, true));
    EXPECT_EQ(files.size(), 1u);
    // Seen again, the same album takes the file.
    WritePicture(Folder() / "b.jpg", 10, 10);
    EXPECT_EQ(FullScan(), 1);
    files.clear();
    ASSERT_TRUE(DB_GetAlbumFileGuids(made, &files, true));
    EXPECT_EQ(files.size(), 2u);
}

TEST_F(WatchedFolderScanTest, AlbumNamesOfMountsAndOrdinaryFolders)
{
    EXPECT_EQ(WF_AlbumNameForPath((Folder() / "a.jpg").string()), "Holiday");
    EXPECT_EQ(WF_AlbumNameForPath("/a.jpg"), "Drive /");
    EXPECT_EQ(WF_AlbumNameForPath("/proc/a.jpg"), "Drive proc");
    EXPECT_EQ(WF_AlbumNameForPath("a.jpg"), "");
}

TEST_F(WatchedFolderScanTest, QueuedScansReturnAtOnceWhileTheDatabaseIsHeldAndAnswerLater)
{
    WritePicture(Folder() / "a.jpg", 640, 480);
    Watch(Folder());
    // Answers delivered on the worker itself, where a window's queue would
    // take them to its thread.
    const DbCallPoster here = [](std::function<void()> call) {
        call();
        return true;
    };
    std::promise<int> passAnswer;
    std::promise<int> changeAnswer;
    Hold();
    {
        const ThreadRoleScope ui(ThreadRole::Ui); // a wait for the database's queue aborts here
        ASSERT_TRUE(WF_QueueFullScan(m_host.watched, here, [&](int count) { passAnswer.set_value(count); }));
        ASSERT_TRUE(WF_QueueChangedPathScan(5, Folder().string(), "", nullptr, here,
                                            [&](int handled) { changeAnswer.set_value(handled); }));
    }
    std::future<int> pass = passAnswer.get_future();
    std::future<int> change = changeAnswer.get_future();
    // Both calls came back while the database still holds the scans.
    EXPECT_EQ(pass.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    Release();
    ASSERT_EQ(pass.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    EXPECT_EQ(pass.get(), 1);
    ASSERT_EQ(change.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready);
    EXPECT_EQ(change.get(), 1);
    EXPECT_EQ(AlbumFiles("Holiday"), std::vector<std::string>{"a.jpg"});

    // Nothing to scan, or no worker: nothing queued, no answer.
    const CCacheWatched none;
    EXPECT_FALSE(WF_QueueFullScan(none, here, [](int) { ADD_FAILURE(); }));
    DispatchStop(GetWFDispatch());
    EXPECT_FALSE(WF_QueueChangedPathScan(5, Folder().string(), "", nullptr, here, [](int) { ADD_FAILURE(); }));
}

// The watcher's changes of a real folder, handed to the scans as the main
// window does.
class WatchedFolderChangesTest : public WatchedFolderScanTest {
protected:
    void SetUp() override
    {
        WatchedFolderScanTest::SetUp();
        // A quiet period far longer than any test: only finished writes
        // (and renames and deletions) are told.
        m_watcher = CFolderWatcher::Create(std::chrono::hours(1));
        ASSERT_TRUE(m_watcher);
        ASSERT_TRUE(m_watcher->WatchFolder(Folder().string(), m_target, kFolderMessage));
        Watch(Folder());
    }

    // The next change told, handed to the scans; its kind and paths.
    CFolderWatcher::FolderChange Handle(int* result = nullptr)
    {
        const auto message = m_target->WaitFor(kFolderMessage, std::chrono::milliseconds(kWaitMs));
        if (!message)
            return {};
        const CFolderWatcher::FolderChange change = CFolderWatcher::ChangedItem(message->lParam);
        EXPECT_EQ(message->wParam, static_cast<std::uintptr_t>(change.kind));
        const int handled = ChangedPath(static_cast<int>(change.kind), change.path, change.newPath);
        if (result)
            *result = handled;
        return change;
    }

    std::shared_ptr<platform::QueueMessageTarget> m_target = std::make_shared<platform::QueueMessageTarget>();
    std::unique_ptr<CFolderWatcher> m_watcher;
};

TEST_F(WatchedFolderChangesTest, CreateRewriteRenameMoveAwayAndDelete)
{
    const fs::path a = Folder() / "a.jpg";
    WritePicture(a, 100, 50);
    int result = 0;
    CFolderWatcher::FolderChange change = Handle(&result);
    EXPECT_EQ(change.kind, Kind::Created);
    EXPECT_EQ(change.path, a.string());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(AlbumFiles("Holiday"), std::vector<std::string>{"a.jpg"});

    WritePicture(a, 200, 100, "rewritten");
    change = Handle(&result);
    EXPECT_EQ(change.kind, Kind::Updated);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Width(a), 200);

    const fs::path b = Folder() / "b.jpg";
    fs::rename(a, b);
    change = Handle(&result);
    EXPECT_EQ(change.kind, Kind::Renamed);
    EXPECT_EQ(change.path, a.string());
    EXPECT_EQ(change.newPath, b.string());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(AlbumFiles("Holiday"), std::vector<std::string>{"b.jpg"});

    // Moved to a folder nobody watches: gone from here.
    fs::create_directories(Folder("Elsewhere"));
    fs::rename(b, Folder("Elsewhere") / "b.jpg");
    change = Handle();
    EXPECT_EQ(change.kind, Kind::Deleted);
    EXPECT_EQ(change.path, b.string());
    EXPECT_TRUE(AlbumFiles("Holiday").empty());
    EXPECT_EQ(CommittedRows("FileInfo"), 0);

    const fs::path c = Folder() / "c.jpg";
    WritePicture(c, 10, 10);
    EXPECT_EQ(Handle().kind, Kind::Created);
    fs::remove(c);
    change = Handle();
    EXPECT_EQ(change.kind, Kind::Deleted);
    EXPECT_TRUE(AlbumFiles("Holiday").empty());
    EXPECT_EQ(CommittedRows("AlbumToFiles"), 0);
    EXPECT_EQ(CommittedRows("LocalFiles"), 0);
}

// An editor saves under a temporary name and renames it over the picture: the
// picture the albums know is refreshed as it now is, not kept as it was.
TEST_F(WatchedFolderChangesTest, APictureSavedOverByARenameIsRefreshed)
{
    const fs::path a = Folder() / "a.jpg";
    WritePicture(a, 100, 50);
    EXPECT_EQ(Handle().kind, Kind::Created);
    ASSERT_EQ(Width(a), 100);

    const fs::path saving = Folder() / ".a.jpg.tmp";
    WritePicture(saving, 300, 200, "saved over");
    (void)Handle(); // the temporary file, no picture the albums take
    CT_FileInfo before;
    ReadFileRow(a, before);
    m_pictures.removed.clear();
    fs::rename(saving, a);
    const CFolderWatcher::FolderChange change = Handle();
    EXPECT_TRUE(change.path == a.string() || change.newPath == a.string());
    EXPECT_EQ(Width(a), 300);
    // Its thumbnails and copies were made of the picture as it was.
    EXPECT_EQ(m_pictures.removed, std::vector<std::string>{before.FileGUID.GetValue()});
    EXPECT_EQ(AlbumFiles("Holiday"), std::vector<std::string>{"a.jpg"});
}

TEST_F(WatchedFolderChangesTest, FilesThatAreNoPicturesAreTakenForNothing)
{
    std::ofstream(Folder() / "notes.txt") << "PIC 1 1";
    std::ofstream(Folder() / "fake.jpg") << "text";
    int result = -1;
    EXPECT_EQ(Handle(&result).kind, Kind::Created);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Handle(&result).kind, Kind::Created);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(AlbumGuid("Holiday").empty());
    // Neither leaves rows behind, not even once it is deleted.
    fs::remove(Folder() / "notes.txt");
    fs::remove(Folder() / "fake.jpg");
    EXPECT_EQ(Handle(&result).kind, Kind::Deleted);
    EXPECT_EQ(Handle(&result).kind, Kind::Deleted);
    EXPECT_EQ(CommittedRows("LocalFiles"), 0);
    // A folder that is not watched: nothing; a watched one: scanned.
    WritePicture(Folder() / "late.jpg", 3, 3);
    EXPECT_EQ(Handle().kind, Kind::Created);
    EXPECT_EQ(ChangedPath(5, Folder("Elsewhere")), 0);
    EXPECT_EQ(ChangedPath(5, Folder()), 1);
    EXPECT_EQ(AlbumFiles("Holiday"), std::vector<std::string>{"late.jpg"});
}

TEST_F(WatchedFolderChangesTest, NewPictureInANewWatchedFolderMakesThatFolderAlbum)
{
    const fs::path beach = Folder("Beach");
    fs::create_directories(beach);
    ASSERT_TRUE(m_watcher->WatchFolder(beach.string(), m_target, kFolderMessage));
    Watch(beach);
    WritePicture(beach / "sun.jpg", 30, 20);
    EXPECT_EQ(Handle().kind, Kind::Created);
    EXPECT_EQ(AlbumFiles("Beach"), std::vector<std::string>{"sun.jpg"});

    // Moved between two watched folders: one rename, and the file changes album.
    fs::rename(beach / "sun.jpg", Folder() / "sun.jpg");
    const CFolderWatcher::FolderChange change = Handle();
    EXPECT_EQ(change.kind, Kind::Renamed);
    EXPECT_TRUE(AlbumFiles("Beach").empty());
    EXPECT_EQ(AlbumFiles("Holiday"), std::vector<std::string>{"sun.jpg"});
}

TEST_F(WatchedFolderScanTest, LongScanCommitsBatchesAndLetsOtherCommandsRunBetweenThem)
{
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i) {
        std::ostringstream name;
        name << "p" << i << ".jpg";
        WritePicture(Folder() / name.str(), 4, 4);
    }
    Watch(Folder());
    // The scan lists the folder in directory order; stop it at the probe of
    // a file it reaches after its first batch.
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(Folder()))
        listed.push_back(entry.path().filename().string());
    m_pictures.gateName = listed.at(100);

    auto scan = std::async(std::launch::async, [this] { return FullScan(); });
    ASSERT_EQ(m_pictures.atGate->Wait(kWaitMs), PPL_OK);
    // Mid-scan: the first batch is in the file, and the database runs a
    // window's command at once.
    EXPECT_EQ(CommittedRows("AlbumToFiles"), 64);
    std::atomic<bool> ran{false};
    FunctionCmd window([&ran] {
        ran = true;
        return 1;
    });
    EXPECT_TRUE(RunDbCommandNow(window));
    EXPECT_TRUE(ran);
    EXPECT_EQ(scan.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    m_pictures.gateOpen->Set();
    EXPECT_EQ(scan.get(), kFiles);
    EXPECT_EQ(CommittedRows("AlbumToFiles"), kFiles);
}

} // namespace watched_folder_scan_test
