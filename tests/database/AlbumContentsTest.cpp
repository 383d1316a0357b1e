#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/live/LiveCollectionManager.h"
#include "core/threads/ThreadRole.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/files/FilePathFunctions.h"
#include "database/tables/Tables.h"
#include "tests/database/TestFileObjectMaker.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace album_contents_test {

const std::string kAlbum = "A0000000000000000000000000000001";
const std::string kEmptyAlbum = "A0000000000000000000000000000002";
const std::string kNewAlbum = "A0000000000000000000000000000003";

// A profile whose session has collections and a maker of file objects, with
// helpers that put files on disk and into albums.
class AlbumContentsTest : public DispatchFixture {
protected:
    // A file with a local path (LocalPaths, LocalFiles and FileInfo rows):
    // its FileGUID.
    std::string LocalFile(const std::string& name) const
    {
        const std::string path = (m_home.path() / "media" / name).string();
        std::string pathGuid;
        std::string fileGuid;
        EXPECT_TRUE(DB_GetFileGuidForPathStd(path, pathGuid, fileGuid));
        CT_FileInfo file;
        file.FileGUID.SetValue(fileGuid);
        file.PathGUID.SetValue(pathGuid);
        file.Name.SetValue(name);
        EXPECT_TRUE(DB_AddFileNow(&file, false));
        return fileGuid;
    }
    // A file known only by its FileInfo row (a peer's file): no local path.
    static void RemoteFile(const std::string& fileGuid)
    {
        CT_FileInfo file;
        file.FileGUID.SetValue(fileGuid);
        file.Name.SetValue(fileGuid + ".jpg");
        ASSERT_EQ(DB_AddRecord(&file), 1);
    }
    static void Link(const std::string& album, const std::string& file)
    {
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(album);
        link.FileGUID.SetValue(file);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }
    static std::unique_ptr<CT_AlbumInfo> Album(const std::string& guid, const std::string& name)
    {
        auto album = std::make_unique<CT_AlbumInfo>();
        album->AlbumGUID.SetValue(guid);
        album->AlbumName.SetValue(name);
        return album;
    }
    // The album's name, empty when the album is not found.
    static std::string AlbumName(const std::string& guid)
    {
        CT_AlbumInfo album;
        return DB_FindAlbumByGuid(guid, &album) ? album.AlbumName.GetValue() : std::string();
    }
    // True when the album links the file, as the folder scan asks it.
    static bool InAlbum(const std::string& album, const std::string& file)
    {
        CT_AlbumToFiles link;
        CIsFileInAlbumCmd read(album, file, &link);
        EXPECT_TRUE(RunDbCommandNow(read));
        return !link.FileGUID.GetValue().empty();
    }
    static int Links(const std::string& album)
    {
        const CT_AlbumToFiles link;
        return DB_CountDBMatches(&link, &link.AlbumGUID, album);
    }
    // Parks the worker with a marker queued behind it: the marker has run
    // exactly when someone waited for the queue.
    void HoldWithMarker()
    {
        Hold();
        ASSERT_TRUE(DB_PostCommand(std::make_unique<FunctionCmd>([this] {
            m_markerRan = true;
            return 1;
        })));
    }

    // Runs the call as the UI thread while another thread's command waits in
    // the held queue, that command parked until the call has returned: a
    // call that waited for the whole queue would abort, or come back only
    // after the other command ran. The call must queue exactly one command.
    void WhileOtherWorkWaits(const std::function<void()>& call)
    {
        Hold();
        std::promise<void> callBack;
        const std::shared_future<void> back = callBack.get_future().share();
        std::atomic<bool> otherRan{false};
        std::async(std::launch::async, [&] {
            ASSERT_TRUE(DB_PostCommand(std::make_unique<FunctionCmd>([back, &otherRan] {
                (void)back.wait_for(std::chrono::milliseconds(kWaitMs)); // only a hang reaches the bound
                otherRan = true;
                return 1;
            })));
        }).get();
        // Let go once the call's command is queued too: let go earlier, the
        // worker would be parked in the other command before the call asks.
        auto releaser = std::async(std::launch::async, [this] {
            EXPECT_TRUE(WaitFor([] { return GetDBDispatch()->Queued() == 2; }));
            Release();
        });
        {
            const ThreadRoleScope ui(ThreadRole::Ui);
            call();
        }
        EXPECT_FALSE(otherRan) << "the call waited for the command queued before it";
        callBack.set_value();
        releaser.get();
        ASSERT_TRUE(WaitForDatabaseIdle());
        EXPECT_TRUE(otherRan);
        // The hold is held again by the next call.
        m_hold.release->Reset();
        m_hold.started->Reset();
    }

    CLiveCollectionManager sessionCollections;
    CurrentInstance<CLiveCollectionManager>::Scope currentCollections{sessionCollections};
    TestFileObjectMaker maker;
    CurrentInstance<IFileObjectMaker>::Scope currentMaker{maker};
    std::atomic<bool> m_markerRan{false};
};

TEST_F(AlbumContentsTest, ListingAndMembership)
{
    const std::string first = LocalFile("one.jpg");
    const std::string second = LocalFile("two.jpg");
    Link(kAlbum, first);
    Link(kAlbum, second);

    const std::unique_ptr<CSelfManagedCollection> files(CSelfManagedCollection::Create("Album"));
    int changed = -1;
    CFetchFilesInAlbumCmd fetch(kAlbum, files.get(), &changed);
    ASSERT_TRUE(RunDbCommandNow(fetch));
    EXPECT_EQ(files->GetCount(), 2);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(CommittedRows("AlbumToFiles"), 2);

    EXPECT_TRUE(DB_AlbumHasFiles(kAlbum));
    EXPECT_FALSE(DB_AlbumHasFiles(kEmptyAlbum));
    EXPECT_FALSE(DB_AlbumHasFiles("A00000000000000000000000000000FF"));

    EXPECT_TRUE(InAlbum(kAlbum, first));
    EXPECT_FALSE(InAlbum(kEmptyAlbum, first));
    EXPECT_FALSE(InAlbum(kAlbum, "F00000000000000000000000000000FF"));
    EXPECT_FALSE(InAlbum(kAlbum, "x' OR '1'='1")) << "the GUID is a value, not SQL";
}

TEST_F(AlbumContentsTest, FindAlbumByGuidAndName)
{
    const auto stored = Album(kAlbum, "Holidays");
    CAddAlbumInfoCmd add(stored.get(), kAlbumRootGuid);
    ASSERT_TRUE(RunDbCommandNow(add));

    CT_AlbumInfo album;
    EXPECT_TRUE(DB_FindAlbumByGuid(kAlbum, &album));
    EXPECT_EQ(album.AlbumName.GetValue(), "Holidays");

    const auto untouched = Album("", "kept");
    EXPECT_FALSE(DB_FindAlbumByGuid(kEmptyAlbum, untouched.get()));
    EXPECT_EQ(untouched->AlbumName.GetValue(), "kept");
    EXPECT_FALSE(DB_FindAlbumByGuid(kAlbum, nullptr));
    EXPECT_FALSE(DB_FindAlbumByGuid("x' OR '1'='1", untouched.get()));

    // An empty AlbumGUID is refused before anything waits for the held queue.
    HoldWithMarker();
    EXPECT_FALSE(DB_FindAlbumByGuid("", &album));
    EXPECT_FALSE(m_markerRan);
    Release();
}

TEST_F(AlbumContentsTest, AddingFilesAndAlbumsWithFiles)
{
    const std::vector<std::string> guids{"F0000000000000000000000000000001", "F0000000000000000000000000000002"};
    ASSERT_TRUE(DB_AddFileGuidsToAlbum(kAlbum, &guids));
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(CommittedRows("AlbumToFiles"), 2) << "the commit was queued after the rows";
    const std::vector<std::string> none;
    EXPECT_TRUE(DB_AddFileGuidsToAlbum(kAlbum, &none));
    EXPECT_FALSE(DB_AddFileGuidsToAlbum(kAlbum, nullptr));
    EXPECT_EQ(Links(kAlbum), 2);

    // An album without files is still made.
    const auto album = Album(kNewAlbum, "New");
    EXPECT_TRUE(DB_AddAlbumWithFileGuids(album.get(), &none, kAlbumRootGuid));
    EXPECT_EQ(AlbumName(kNewAlbum), "New");
    EXPECT_EQ(Links(kNewAlbum), 0);
    EXPECT_FALSE(DB_AddAlbumWithFileGuids(nullptr, &none, kAlbumRootGuid));
    EXPECT_FALSE(DB_AddAlbumWithFileGuids(album.get(), nullptr, kAlbumRootGuid));

    EXPECT_TRUE(DB_AddAlbumWithFileGuids(Album(kEmptyAlbum, "Two files").get(), &guids, kAlbumRootGuid));
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(CommittedRows("AlbumToFiles"), 4);
    EXPECT_EQ(AlbumName(kEmptyAlbum), "Two files");
}

// When the album cannot be queued nothing is, and the answer says so.
TEST_F(AlbumContentsTest, AddingAnAlbumFailsWhenNothingCanBeQueued)
{
    DispatchStop(GetDBDispatch());
    const auto album = Album(kNewAlbum, "New");
    const std::vector<std::string> guids{"F0000000000000000000000000000001"};
    EXPECT_FALSE(DB_AddAlbumWithFileGuids(album.get(), &guids, kAlbumRootGuid));
    EXPECT_FALSE(DB_AddFileGuidsToAlbum(kAlbum, &guids));
    EXPECT_EQ(CommittedRows("AlbumInfo"), 0);
    EXPECT_EQ(CommittedRows("AlbumToFiles"), 0);
}

// Each add and the files test ask with one command and wait for it alone,
// not for the work other threads queued before it.
TEST_F(AlbumContentsTest, AddsAndTheFilesTestWaitForTheirOwnCommandAlone)
{
    const std::vector<std::string> guids{"F0000000000000000000000000000001", "F0000000000000000000000000000002"};
    WhileOtherWorkWaits([&] { EXPECT_TRUE(DB_AddFileGuidsToAlbum(kAlbum, &guids)); });
    EXPECT_EQ(Links(kAlbum), 2);

    const auto withGuids = Album(kNewAlbum, "With GUIDs");
    WhileOtherWorkWaits([&] { EXPECT_TRUE(DB_AddAlbumWithFileGuids(withGuids.get(), &guids, kAlbumRootGuid)); });
    EXPECT_EQ(Links(kNewAlbum), 2) << "the album's row and its links in one command";

    Link(kAlbum, LocalFile("one.jpg"));
    WhileOtherWorkWaits([&] { EXPECT_TRUE(DB_AlbumHasFiles(kAlbum)); });
    WhileOtherWorkWaits([&] { EXPECT_FALSE(DB_AlbumHasFiles("A00000000000000000000000000000FF")); });
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(CommittedRows("AlbumToFiles"), 5);
}

// An album whose row cannot be written (its AlbumGUID is taken) is reported
// as failed, and none of its links is added.
TEST_F(AlbumContentsTest, AnAlbumWhoseRowFailsGetsNoLinksAndSaysSo)
{
    const auto first = Album(kNewAlbum, "First");
    const std::vector<std::string> none;
    ASSERT_TRUE(DB_AddAlbumWithFileGuids(first.get(), &none, kAlbumRootGuid));
    const auto again = Album(kNewAlbum, "Again");
    const std::vector<std::string> guids{"F0000000000000000000000000000001"};
    EXPECT_FALSE(DB_AddAlbumWithFileGuids(again.get(), &guids, kAlbumRootGuid));
    EXPECT_EQ(Links(kNewAlbum), 0);
    EXPECT_EQ(AlbumName(kNewAlbum), "First");
}

TEST_F(AlbumContentsTest, FileGuidsInPathOrderKeepEveryFile)
{
    // Made in the order b, a, c so that neither creation nor GUID order is path order.
    const std::string b = LocalFile("b.jpg");
    const std::string a = LocalFile("a.jpg");
    const std::string c = LocalFile("c.jpg");
    // Two files without a local path share the empty path; they come first,
    // by FileGUID.
    const std::string remote1 = "F0000000000000000000000000000001";
    const std::string remote2 = "F0000000000000000000000000000002";
    RemoteFile(remote2);
    RemoteFile(remote1);
    for (const std::string& guid : {b, remote2, a, c, remote1})
        Link(kAlbum, guid);

    std::vector<std::string> listed{"stale"};
    ASSERT_TRUE(DB_GetAlbumFileGuids(kAlbum, &listed, true));
    EXPECT_EQ(listed, (std::vector<std::string>{remote1, remote2, a, b, c}));

    ASSERT_TRUE(DB_GetAlbumFileGuids(kAlbum, &listed, false));
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> all{a, b, c, remote1, remote2};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(listed, all);

    ASSERT_TRUE(DB_GetAlbumFileGuids(kEmptyAlbum, &listed, true));
    EXPECT_TRUE(listed.empty());
    EXPECT_FALSE(DB_GetAlbumFileGuids(kAlbum, nullptr, true));
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_EQ(CommittedRows("AlbumToFiles"), 5) << "the begin and commit pair up";
}

} // namespace album_contents_test
