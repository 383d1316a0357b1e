/*
 * Checks which path ResolveWriterSource gives for a file, depending on the DecodeState in its
 * database row. State 3 gives the file itself, state 2 gives the cached copy for the requested
 * profile, and 0, 1, 4 or an unknown file fail. The fixture puts both the files and the media
 * cache under a temporary home; AddFile writes a small file and its row, and the test then
 * resolves it by its GUID.
 */
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "media/MediaStreamMgr.h"
#include "tests/support/DispatchFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace platform;

namespace tulk::test {
namespace {

constexpr char kPath[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr char kDate[] = "20240102 03:04:05";

// A profile whose files are known by their DecodeState, and a media file
// cache beside them.
class WriterSourceTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        MediaFileCache_SetRoot((m_home.path() / "PCache").string());
        ASSERT_TRUE(MediaFileCache_CreateFolders());
        CT_LocalPaths path;
        path.PathGUID.SetValue(kPath);
        path.PathName.SetValue(m_home.path().string() + "/");
        ASSERT_EQ(DB_AddRecord(&path), 1);
    }
    void TearDown() override
    {
        // The root is set through a free function and not held by the fixture, so it would
        // otherwise outlast this test's home folder.
        MediaFileCache_SetRoot("");
        DispatchFixture::TearDown();
    }

    // A file of the folder with the given state; its path.
    std::string AddFile(const std::string& guid, int decodeState)
    {
        const std::string name = guid + ".avi";
        std::ofstream(m_home.path() / name) << "movie";
        CT_FileInfo info;
        info.FileGUID.SetValue(guid);
        info.Name.SetValue(name);
        info.PathGUID.SetValue(kPath);
        info.Date.SetValue(kDate);
        info.DecodeState.SetValue(decodeState);
        AddLocalFile(info);
        // The row must be in the database before the caller asks for the file.
        EXPECT_TRUE(WaitForDatabaseIdle());
        return (m_home.path() / name).string();
    }
};

TEST_F(WriterSourceTest, TheFileRecordsDecodeStateChoosesWhatIsStreamed)
{
    std::string path = "stale";
    EXPECT_EQ(ResolveWriterSource("00000000000000000000000000000000", "2", path), E_FAIL) << "unknown file";

    // 1 (not processed yet) and 4 (no copy can be made) are not served.
    for (const int state : {0, 1, 4}) {
        // Gives each state its own 32-character GUID: state 4 becomes 31 times B and then 4.
        const std::string guid = std::string(31, 'B') + std::to_string(state);
        (void)AddFile(guid, state);
        EXPECT_EQ(ResolveWriterSource(guid, "2", path), E_FAIL) << state;
    }

    const std::string asIs = std::string(32, 'C');
    const std::string filePath = AddFile(asIs, 3);
    ASSERT_EQ(ResolveWriterSource(asIs, "2", path), S_OK);
    EXPECT_EQ(path, filePath) << "3 streams the file itself";

    // 2: the copy made for the chosen profile, not another profile's.
    const std::string copied = std::string(32, 'D');
    (void)AddFile(copied, 2);
    EXPECT_EQ(ResolveWriterSource(copied, "2", path), E_FAIL) << "no copy yet";
    const std::filesystem::path made = m_home.path() / "made.tmp";
    std::ofstream(made) << "copy";
    // The copy is filed under the row's own date and profile 2, so the request for profile 1 below
    // still fails.
    ASSERT_EQ(MediaFileCache_AddVideo(copied, kDate, made.string(), "2", -1, false), 1);
    EXPECT_EQ(ResolveWriterSource(copied, "1", path), E_FAIL);
    ASSERT_EQ(ResolveWriterSource(copied, "2", path), S_OK);
    // The path must lead into the cache and not back to the file that was handed in.
    EXPECT_NE(path, made.string());
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace
} // namespace tulk::test
