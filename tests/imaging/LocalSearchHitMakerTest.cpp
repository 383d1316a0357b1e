/*
 * Checks that an open user session provides a search hit maker, that a hit then arrives as a
 * thumbnail object with its file record, and that the maker is gone once the session ends. The
 * test adds an album, a file and their link, searches, waits for the database and only then reads
 * the collection.
 */
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/search/LocalSearch.h"
#include "database/search/SearchHitMaker.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/UserSession.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace local_search_hit_maker_test {

const std::string kAlbum = "A0000000000000000000000000000001";
const std::string kFile = "F0000000000000000000000000000001";

// In a session a search hit is a thumbnail object carrying the file's record.
TEST(LocalSearchHitMaker, SessionSearchYieldsThumbnailObjects)
{
    const TempHome folder(false);
    EXPECT_EQ(GetSearchHitMaker(), nullptr);
    {
        // The session lives only in this inner block, so the last check runs after it has closed,
        // while the folder still exists.
        const std::unique_ptr<CUserSession> session = CUserSession::Open(folder.path().string());
        ASSERT_NE(session, nullptr);
        ASSERT_NE(GetSearchHitMaker(), nullptr);

        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(kAlbum);
        album.AlbumTypeFlag.SetValue("0002");
        ASSERT_EQ(DB_AddRecord(&album), 1);
        CT_FileInfo file;
        file.FileGUID.SetValue(kFile);
        file.Name.SetValue("Beach01.jpg");
        ASSERT_EQ(DB_AddRecord(&file), 1);
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(kAlbum);
        link.FileGUID.SetValue(kFile);
        ASSERT_EQ(DB_AddRecord(&link), 1);

        const std::unique_ptr<CSelfManagedCollection> hits(CSelfManagedCollection::Create("Search"));
        // The lower-case word finds "Beach01.jpg", so the match ignores case and needs only part
        // of the name.
        ASSERT_EQ(DB_SearchLocalDatabase("beach", hits.get()), 1);
        // Reading the collection before the database is idle could miss the hit.
        ASSERT_TRUE(WaitForDatabaseIdle());
        std::vector<CLiveObject*> objects;
        hits->GetObjects(objects);
        ASSERT_EQ(objects.size(), 1u);
        const auto* thumb = dynamic_cast<CLiveThumbObject*>(objects[0]);
        ASSERT_NE(thumb, nullptr);
        EXPECT_STREQ(thumb->GetKey().c_str(), kFile.c_str());
        ASSERT_NE(thumb->GetFileRecord(), nullptr);
        EXPECT_EQ(thumb->GetFileRecord()->Name.GetValue(), "Beach01.jpg");
        // Comes after the last use of thumb, which points at one of these objects.
        ReleaseLiveObjects(objects);
    }
    EXPECT_EQ(GetSearchHitMaker(), nullptr);
}

} // namespace local_search_hit_maker_test
