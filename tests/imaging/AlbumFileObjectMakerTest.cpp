/*
 * Checks that listing an album while a session is open yields thumbnail objects instead of plain
 * ones. One file row and one row linking it to the album go into the database, and the fetch
 * command then fills a collection from them. The maker that builds the objects exists only while
 * the session does, so it is looked for before, during and after the inner block.
 */
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/files/FileObjectMaker.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/UserSession.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kAlbum = "A0000000000000000000000000000001";
const std::string kFile = "F0000000000000000000000000000001";

} // namespace

// In a session each file of a listed album is a thumbnail object carrying
// the file's record.
TEST(AlbumFileObjectMaker, SessionAlbumListingYieldsThumbnailObjects)
{
    // Declared outside the inner block so that the folder outlives the session working in it.
    const TempHome folder(false);
    EXPECT_EQ(GetFileObjectMaker(), nullptr);
    {
        const std::unique_ptr<CUserSession> session = CUserSession::Open(folder.path().string());
        ASSERT_NE(session, nullptr);
        ASSERT_NE(GetFileObjectMaker(), nullptr);

        CT_FileInfo file;
        file.FileGUID.SetValue(kFile);
        file.Name.SetValue("Beach01.jpg");
        ASSERT_EQ(DB_AddRecord(&file), 1);
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(kAlbum);
        link.FileGUID.SetValue(kFile);
        ASSERT_EQ(DB_AddRecord(&link), 1);

        const std::unique_ptr<CSelfManagedCollection> files(CSelfManagedCollection::Create("Album"));
        // Starts at -1 so that the 0 expected below must have been written by the command.
        int changed = -1;
        CFetchFilesInAlbumCmd fetch(kAlbum, files.get(), &changed);
        ASSERT_TRUE(RunDbCommandNow(fetch));
        EXPECT_EQ(changed, 0);
        std::vector<CLiveObject*> objects;
        files->GetObjects(objects);
        ASSERT_EQ(objects.size(), 1u);
        // The collection hands out base pointers; the cast shows which type the maker chose.
        const auto* thumb = dynamic_cast<CLiveThumbObject*>(objects[0]);
        ASSERT_NE(thumb, nullptr);
        EXPECT_STREQ(thumb->GetKey().c_str(), kFile.c_str());
        ASSERT_NE(thumb->GetFileRecord(), nullptr);
        EXPECT_EQ(thumb->GetFileRecord()->Name.GetValue(), "Beach01.jpg");
        EXPECT_EQ(GetFileObjectMaker()->FileRecordOf(*thumb), thumb->GetFileRecord());
        ReleaseLiveObjects(objects);
    }
    EXPECT_EQ(GetFileObjectMaker(), nullptr);
}
