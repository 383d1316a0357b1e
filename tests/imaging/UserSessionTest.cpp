/*
 * Tests the life of a user session: what opening a profile makes reachable, what closing it
 * finishes, and what is left afterwards. A session lives as long as the pointer returned by
 * CUserSession::Open, so the tests use nested blocks to decide when it closes. ExpectNoSession is
 * run before, between and after sessions to show that the global accessors are back to null.
 * Albums serve as sample rows, and reopening a folder shows which of them reached its database.
 */
#include "imaging/UserSession.h"

#include "core/live/BaseCollection.h"
#include "core/runtime/Check.h"
#include "core/files/FolderWatcher.h"
#include "core/threads/LiveCmd.h"
#include "core/live/LiveCollectionManager.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/dispatch/RecordCmds.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using tulk::test::TempHome;

namespace {

// Picture work that stores its result through the database dispatcher, as
// a thumbnail decode does; counts its deletion.
class StoreFromImageCmd : public CLiveCmd {
public:
    // The record and the counter are borrowed and must outlive the command, which may not run
    // until the session closes.
    StoreFromImageCmd(const CDBTable* record, std::atomic<int>* deleted)
        : CLiveCmd(kNoCullKey), m_record(record), m_deleted(deleted)
    {
    }
    // The counter is atomic because a dispatcher may delete the command on its own thread while
    // the test's thread reads the value.
    ~StoreFromImageCmd() override { ++*m_deleted; }
    // The database is looked up when the command runs, not when it is made, so it must still be
    // open during the final drain. A result of 1 says that the add was posted, not that the row is
    // stored.
    int Execute() override { return DB_PostCommand(new CSimpleAddCmd(GetLiveDB(), m_record)) ? 1 : 0; }

private:
    const CDBTable* m_record;
    std::atomic<int>* m_deleted;
};

// An album row that knows its key.
struct Album : CT_AlbumInfo {
    explicit Album(const char* guid)
    {
        AlbumGUID.SetValue(guid);
        AlbumName.SetValue(guid);
    }
};

int CountAlbum(const CT_AlbumInfo& album)
{
    // Matches on the key alone. The answer is also 0 when no session is open, so a zero proves a
    // missing row just while one is.
    return DB_CountDBMatches(&album, &album.AlbumGUID, album.AlbumGUID.GetValue());
}

constexpr const char* kFirst = "11111111111111111111111111111111";
constexpr const char* kFromPicture = "22222222222222222222222222222222";
constexpr const char* kSecond = "33333333333333333333333333333333";

// Nothing of a closed session is reachable: every accessor answers null and
// every service call fails without touching freed objects.
void ExpectNoSession()
{
    EXPECT_EQ(GetLiveDB(), nullptr);
    EXPECT_EQ(GetLiveThumbDB(), nullptr);
    EXPECT_EQ(GetLiveCacheDB(), nullptr);
    EXPECT_EQ(GetDBDispatch(), nullptr);
    EXPECT_EQ(GetImageDispatch(), nullptr);
    EXPECT_EQ(CLiveCollectionManager::GetInstance(), nullptr);
    EXPECT_EQ(CFolderWatcher::GetInstance(), nullptr);
    EXPECT_EQ(GetThumbnailImageCache(), nullptr);

    EXPECT_FALSE(StartDatabaseDispatch());
    EXPECT_FALSE(StartImageDispatch());
    EXPECT_FALSE(WaitForDatabaseIdle());
    EXPECT_FALSE(SyncImageDispatch());
    const Album album(kFirst);
    // Refused commands are freed (the leak checker watches).
    EXPECT_FALSE(DispatchPostTail(GetImageDispatch(), new CSimpleAddCmd(nullptr, &album)));
    EXPECT_FALSE(RunDbCommandNow(new CSimpleAddCmd(nullptr, &album)));
    EXPECT_EQ(DB_AddRecord(&album), 0);
    EXPECT_EQ(CountAlbum(album), 0);
    // Closing with nothing open must be harmless too, and this runs before the first session as
    // well.
    CloseDatabases();
}

} // namespace

TEST(UserSession, EachProfileKeepsItsOwnDataAcrossCloseAndReopen)
{
    const TempHome firstFolder(false);
    const TempHome secondFolder(false);
    // The albums and the counter are declared outside the session blocks because queued commands
    // point at them until the session has closed.
    const Album first(kFirst);
    const Album fromPicture(kFromPicture);
    const Album second(kSecond);
    std::atomic<int> pictureCommandsDeleted = 0;

    ExpectNoSession();
    {
        const std::unique_ptr<CUserSession> session = CUserSession::Open(firstFolder.path().string());
        ASSERT_NE(session, nullptr);
        ASSERT_NE(GetLiveDB(), nullptr);
        EXPECT_TRUE(GetLiveDB()->IsOpen());
        EXPECT_EQ(GetDBDispatch()->IsStarted(), 1);
        EXPECT_EQ(GetImageDispatch()->IsStarted(), 1);
        EXPECT_NE(GetThumbnailImageCache(), nullptr);

        EXPECT_EQ(DB_AddRecord(&first), 1);
        // Left queued at close: the final drains of both dispatchers run it
        // and what it posts before the databases close.
        ASSERT_TRUE(DispatchPostTail(GetImageDispatch(), new StoreFromImageCmd(&fromPicture, &pictureCommandsDeleted)));

        ASSERT_NE(CLiveCollectionManager::GetInstance(), nullptr);
        // Declared after the session, so it is destroyed before it;
        // ACollectionMayOutliveItsSession covers the opposite order.
        const std::unique_ptr<CSelfManagedCollection> albums(CSelfManagedCollection::Create("AlbumCollection"));
        // The lookup ignores case: the name was registered with capitals and is asked for without
        // them.
        EXPECT_EQ(CLiveCollectionManager::GetInstance()->FindCollection("albumcollection"), albums.get());

        const std::string photo = (firstFolder.path() / "photo.jpg").string();
        std::ofstream(photo) << "jpeg";
        const auto viewer = std::make_shared<platform::QueueMessageTarget>();
        ASSERT_NE(CFolderWatcher::GetInstance(), nullptr);
        // Still watched when the session closes.
        EXPECT_TRUE(CFolderWatcher::GetInstance()->WatchFile(photo, viewer, CFolderWatcher::kFileChangedMessage));
    }
    // Exactly one: the queued command was neither leaked nor still waiting once the session had
    // closed.
    EXPECT_EQ(pictureCommandsDeleted, 1);
    ExpectNoSession();

    {
        const std::unique_ptr<CUserSession> session = CUserSession::Open(secondFolder.path().string());
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(CountAlbum(first), 0) << "another profile's data";
        EXPECT_EQ(DB_AddRecord(&second), 1);
        EXPECT_EQ(CountAlbum(second), 1);
    }
    ExpectNoSession();

    {
        const std::unique_ptr<CUserSession> session = CUserSession::Open(firstFolder.path().string());
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(CountAlbum(first), 1);
        // This row was written by the work left queued at close. Finding it after reopening proves
        // that the image drain ran first and that the database drain then took in what it posted.
        EXPECT_EQ(CountAlbum(fromPicture), 1);
        EXPECT_EQ(CountAlbum(second), 0);
    }
    ExpectNoSession();
}

TEST(UserSession, AProfileThatCannotOpenLeavesNoSessionBehind)
{
    const TempHome home(false);
    EXPECT_EQ(CUserSession::Open((home.path() / "no" / "such" / "folder").string()), nullptr);
    ExpectNoSession();
    // Not even the first missing folder was created, so a failed open leaves the disk as it was.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "no"));
}

TEST(UserSession, ACollectionMayOutliveItsSession)
{
    const TempHome home(false);
    // Declared outside the block so that the collection is still alive when the session that
    // registered it closes.
    std::unique_ptr<CSelfManagedCollection> kept;
    {
        const std::unique_ptr<CUserSession> session = CUserSession::Open(home.path().string());
        ASSERT_NE(session, nullptr);
        kept.reset(CSelfManagedCollection::Create("ContactCollection"));
    }
    const std::unique_ptr<CUserSession> next = CUserSession::Open(home.path().string());
    ASSERT_NE(next, nullptr);
    // The new session has its own manager, which knows nothing of the name registered with the old
    // one, even though the same folder is open and the collection still exists.
    EXPECT_EQ(CLiveCollectionManager::GetInstance()->FindCollection("ContactCollection"), nullptr);
    kept.reset(); // unregisters from nothing: its manager has ended
}

TEST(UserSessionDeathTest, OneSessionAtATime)
{
    if (!TULK_CHECKS)
        GTEST_SKIP() << "the second session is caught by an invariant check";
    // The session runs threads: the child must start afresh, not fork them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child runs this test again from its start, so it opens a first
    // session of its own before it reaches the second Open below.
    const TempHome home(false);
    const std::unique_ptr<CUserSession> session = CUserSession::Open(home.path().string());
    ASSERT_NE(session, nullptr);
    // The second Open dies in the child process, where its error output must contain the given
    // text; the parent's session carries on and closes normally.
    EXPECT_DEATH(CUserSession::Open(home.path().string()), "current already");
}
