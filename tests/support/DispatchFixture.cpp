/*
 * Gives each test its own profile in a temporary folder with the database dispatcher running on
 * it. SetUp opens the databases before it starts the dispatcher, and TearDown stops the dispatcher
 * before it closes them. Commands go to the worker through the dispatcher, while the helpers that
 * add albums and files write their records directly from the calling thread.
 */
#include "tests/support/DispatchFixture.h"

#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "tests/support/WaitFor.h"

#include <sqlite3.h>

#include <cstdlib>

namespace tulk::test {

void DispatchFixture::SetUp()
{
    ASSERT_TRUE(OpenDatabases(m_home.path().string()));
    ASSERT_TRUE(StartDatabaseDispatch());
}

void DispatchFixture::TearDown()
{
    // TMPDIR and the cache root belong to the whole process; left set, they would lead later tests
    // into this profile's folder.
    if (m_mediaCache) {
        MediaFileCache_SetRoot("");
        ::unsetenv("TMPDIR");
    }
    DispatchStop(GetDBDispatch());
    CloseDatabases();
}

int DispatchFixture::RunForResult(CLiveCmd& command)
{
    // Stays -1 when there is no dispatcher or the command could not be run.
    int result = -1;
    DBDispatch* const dispatcher = GetDBDispatch();
    EXPECT_TRUE(dispatcher != nullptr && dispatcher->RunNow(command, &result));
    return result;
}

void DispatchFixture::AddTopLevelAlbum(const std::string& albumGuid, const std::string& name,
                                       const std::string& typeFlag)
{
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(albumGuid);
    album.AlbumName.SetValue(name);
    album.AlbumTypeFlag.SetValue(typeFlag);
    ASSERT_EQ(DB_AddRecord(&album), 1);
    // The album's own record does not place it anywhere; this second one links it below the root,
    // which makes it top-level.
    CT_AParent top;
    top.ParentGUID.SetValue(kAlbumRootGuid);
    top.ChildGUID.SetValue(albumGuid);
    ASSERT_EQ(DB_AddRecord(&top), 1);
}

void DispatchFixture::AddLocalFile(const CT_FileInfo& info)
{
    CT_LocalFiles local;
    local.PathGUID.SetValue(info.PathGUID.GetValue());
    local.Filename.SetValue(info.Name.GetValue());
    local.FileGUID.SetValue(info.FileGUID.GetValue());
    EXPECT_EQ(DB_AddRecord(&info), 1);
    EXPECT_EQ(DB_AddRecord(&local), 1);
}

std::filesystem::path DispatchFixture::UseMediaCache()
{
    const std::filesystem::path temp = m_home.path() / "tmp";
    std::filesystem::create_directories(temp);
    // Set before the changes, so that TearDown undoes them even if a later step fails.
    m_mediaCache = true;
    EXPECT_EQ(::setenv("TMPDIR", temp.c_str(), 1), 0);
    MediaFileCache_SetRoot((m_home.path() / "PCache").string());
    EXPECT_TRUE(MediaFileCache_CreateFolders());
    return temp;
}

void DispatchFixture::Hold()
{
    ASSERT_TRUE(GetDBDispatch()->PostTail(m_hold));
    // Posting only queues the command; the wait makes sure the worker is inside it before the test
    // goes on.
    ASSERT_EQ(m_hold.started->Wait(kWaitMs), PPL_OK);
}

void DispatchFixture::Release()
{
    m_hold.release->Set();
}

std::string DispatchFixture::MainPath() const
{
    return (m_home.path() / "QORV_20.DB").string();
}

int DispatchFixture::CommittedRows(const std::string& table) const
{
    sqlite3* other = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(MainPath().c_str(), &other, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(other, kWaitMs);
        sqlite3_stmt* statement = nullptr;
        // SQL cannot bind a table name as a parameter, so it is joined into the text.
        const std::string sql = "SELECT COUNT(*) FROM " + table;
        if (sqlite3_prepare_v2(other, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    // Outside the branch because SQLite usually gives a handle even when opening fails, and that
    // one needs closing too; closing null does nothing.
    sqlite3_close(other);
    return rows;
}

} // namespace tulk::test
