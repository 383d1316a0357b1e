/*
 * Builds small album trees in the database, links a file to an album in them and checks whether
 * the file counts as shared. The answer follows the top-level album above the linked one, so each
 * tree differs in the flag at its top or in having no top at all.
 */
#include "database/albums/AlbumCmds.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/albums/FileSharing.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/database/AlbumRows.h"

#include <gtest/gtest.h>

#include <string>

using namespace tulk::test;

namespace {

class FileSharingTest : public DispatchFixture {
protected:
    // Adds the album and the row that ties it to its parent. The parent need not be there yet,
    // which lets LOOPA name LOOPB before LOOPB exists.
    static void Album(const std::string& guid, const std::string& parent, const std::string& kind)
    {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(guid);
        album.AlbumName.SetValue("album " + guid);
        album.AlbumTypeFlag.SetValue(kind);
        ASSERT_EQ(DB_AddRecord(&album), 1);
        CT_AParent link;
        link.ParentGUID.SetValue(parent);
        link.ChildGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }
};

TEST_F(FileSharingTest, PublicAlbumsAndPrivateTreesShareOfflineOnesDoNot)
{
    const std::string root = kAlbumRootGuid;
    Album("PUB", root, "0002");
    Album("PRIV", root, "0003");
    Album("PRIVSUB", "PRIV", "0000");
    Album("PRIVSUBSUB", "PRIVSUB", "0000");
    Album("OFF", root, "0000");
    // OFFSUB has the private flag itself, but the walk up ends at OFF with 0000, so F5 is not
    // shared.
    Album("OFFSUB", "OFF", "0003");
    // A damaged tree that loops has no top-level album.
    Album("LOOPA", "LOOPB", "0003");
    Album("LOOPB", "LOOPA", "0003");
    struct Case {
        const char* file;
        const char* album;
        bool shared;
    };
    const Case cases[] = {
        {"F1", "PUB", true},         // public
        {"F2", "PRIV", true},        // top-level private
        {"F3", "PRIVSUBSUB", true},  // below a top-level private album
        {"F4", "OFF", false},        // offline
        {"F5", "OFFSUB", false},     // private below an offline top level
        {"F6", "LOOPA", false},      // no top level at all
        {"F7", nullptr, false},      // in no album
    };
    for (const Case& c : cases) {
        if (c.album) {
            ASSERT_TRUE(tulk::test::LinkFileToAlbum(c.album, c.file));
        }
        EXPECT_EQ(IsFileShared(c.file), c.shared) << c.file;
    }
    // One sharing album among others is enough.
    ASSERT_TRUE(tulk::test::LinkFileToAlbum("PUB", "F4"));
    // F4 was refused while OFF alone held it; the added link to PUB turns the answer.
    EXPECT_TRUE(IsFileShared("F4"));
    EXPECT_FALSE(IsFileShared(""));
}

} // namespace
