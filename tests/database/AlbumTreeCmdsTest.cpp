/*
 * Checks the commands that read an album's children and permissions and the one that deletes an
 * album with everything below it. Each test builds a small tree from rows with short readable
 * GUIDs, runs the command, and then compares what was fetched or counts the rows left in the
 * tables. Most calls go through the front end or the database thread, while the null and empty
 * argument cases call Execute directly to see its answer. The delete tests also cover what must
 * stay: other albums, file rows and the named album's own permissions.
 */
#include "core/live/CacheStringToPtr.h"
#include "core/live/GlobalMemory.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/Object.h"
#include "core/live/PermitEntry.h"
#include "core/text/StringList.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/AlbumTreeCmds.h"
#include "database/albums/AlbumTreeFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tulk::test;

namespace {

class AlbumTreeCmdsTest : public DispatchFixture {
protected:
    // An album row under the parent (no album row with an empty name).
    static void Album(const std::string& guid, const std::string& parent, const std::string& name = "album")
    {
        // The tree link below is written in either case, so an empty name gives a child that the
        // tree knows but the album table does not.
        if (!name.empty()) {
            CT_AlbumInfo album;
            album.AlbumGUID.SetValue(guid);
            album.AlbumName.SetValue(name);
            ASSERT_EQ(DB_AddRecord(&album), 1);
        }
        CT_AParent link;
        link.ParentGUID.SetValue(parent);
        link.ChildGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }

    static void Permit(const std::string& album, const std::string& permit, bool group)
    {
        CT_APermit row;
        row.AlbumGUID.SetValue(album);
        row.PermitGUID.SetValue(permit);
        row.IsGroup.Set(group);
        ASSERT_EQ(DB_AddRecord(&row), 1);
    }

    // Adds the file's own row besides the link, so that a test can tell a removed link from a
    // removed file.
    static void FileIn(const std::string& album, const std::string& file)
    {
        CT_FileInfo info;
        info.FileGUID.SetValue(file);
        ASSERT_EQ(DB_AddRecord(&info), 1);
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(album);
        link.FileGUID.SetValue(file);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }

    // The column must be a field of the same record that is passed as the table.
    static int Rows(const CDBTable& table, const CDBField& column, const std::string& value)
    {
        return DB_CountDBMatches(&table, &column, value);
    }

    // Runs the delete on the database thread: what its Execute answered.
    static int Delete(const std::string& album)
    {
        CDeleteAlbumCmd command(album);
        return RunForResult(command);
    }

    static std::set<std::string> ChildGuids(const std::string& parent)
    {
        // Gathered into a set, so the order of the list does not matter; a GUID listed twice would
        // not show either.
        CFStringList list;
        EXPECT_EQ(DB_FetchAParentChildGuids(parent, &list), 1);
        std::set<std::string> guids;
        for (int i = 0; i < list.GetCount(); ++i)
            guids.insert(list.GetAt(i));
        return guids;
    }

    // Empty records that are never stored: they only name the table and the column for the counts.
    static const CT_AlbumInfo s_albums;
    static const CT_AParent s_links;
    static const CT_APermit s_permits;
    static const CT_AlbumToFiles s_files;
    static const CT_FileInfo s_fileInfo;
};

const CT_AlbumInfo AlbumTreeCmdsTest::s_albums;
const CT_AParent AlbumTreeCmdsTest::s_links;
const CT_APermit AlbumTreeCmdsTest::s_permits;
const CT_AlbumToFiles AlbumTreeCmdsTest::s_files;
const CT_FileInfo AlbumTreeCmdsTest::s_fileInfo;

} // namespace

TEST_F(AlbumTreeCmdsTest, ChildrenComeAsRecordsKeyedByGuidAndKeepWhatTheMapHeld)
{
    Album("P", kAlbumRootGuid);
    Album("C1", "P", "one");
    Album("C2", "P", "two");
    Album("C3", "P", ""); // a tree row without its album row
    Album("G1", "C1", "grandchild");

    CCacheGroupGuidToListPtr children;
    auto* const held = new CT_AlbumInfo;
    held->AlbumName.SetValue("held before");
    // C1 is in the map before the fetch, under the key the fetch will also meet, with a name that
    // differs from the stored "one".
    children.Map().SetAt("C1", ObjectValue(held));
    ASSERT_EQ(DB_FetchAllChildren("P", &children), 1);

    // C1, C2 and C3 make three. G1 lies under C1 and is left out, because only direct children are
    // fetched.
    ASSERT_EQ(children.Map().GetCount(), 3U);
    // The same pointer and the old name show that an entry already present is neither replaced nor
    // refilled.
    EXPECT_EQ(ObjectAs<CT_AlbumInfo>(children.Map().Lookup("C1")), held);
    EXPECT_EQ(held->AlbumName.GetValue(), "held before");
    const auto* two = ObjectAs<CT_AlbumInfo>(children.Map().Lookup("C2"));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->AlbumName.GetValue(), "two");
    const auto* missing = ObjectAs<CT_AlbumInfo>(children.Map().Lookup("C3"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->AlbumGUID.GetValue(), "") << "a child without its album row has an empty record";

    EXPECT_EQ(ChildGuids("P"), (std::set<std::string>{"C1", "C2", "C3"}));
    EXPECT_EQ(ChildGuids("G1"), std::set<std::string>{});

    // Without a target to fill, both commands answer 0 instead of 1.
    CFetchAllChildrenCmd noMap("P", nullptr);
    EXPECT_EQ(noMap.Execute(*GetLiveDB()), 0);
    CFetchAllChildGuidsCmd noList("P", nullptr);
    EXPECT_EQ(noList.Execute(*GetLiveDB()), 0);
}

TEST_F(AlbumTreeCmdsTest, PermissionsBecomeEntriesAndAreDeletedByAlbum)
{
    Permit("A1", "CONTACT", false);
    Permit("A1", "GROUP", true);
    Permit("A2", "CONTACT", false);

    CMapStringToPtr permits;
    ASSERT_EQ(DB_FetchAPermitsOfAlbum("A1", &permits), 1);
    // Again into the same map: the entries are replaced and the old ones freed
    // (a leak here shows under the sanitizer builds).
    ASSERT_EQ(DB_FetchAPermitsOfAlbum("A1", &permits), 1);
    ASSERT_EQ(permits.GetCount(), 2U);
    const auto* contact = static_cast<const PermitEntry*>(permits.Lookup("CONTACT"));
    const auto* group = static_cast<const PermitEntry*>(permits.Lookup("GROUP"));
    ASSERT_NE(contact, nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(contact->isGroup, 0);
    EXPECT_EQ(group->isGroup, 1);
    EXPECT_EQ(contact->Name(), "");
    EXPECT_EQ(group->PermitGuid(), "GROUP");
    // The entries are freed while the map can still reach them. RemoveAll then drops the stale
    // pointers, so the map can be used again below.
    GlobalFreeMapValues(permits);
    permits.RemoveAll();

    // An empty album GUID is no failure: the command answers 1 and adds nothing. A missing map is
    // one and answers 0.
    CFetchAlbumPermissionsCmd empty("", &permits);
    EXPECT_EQ(empty.Execute(*GetLiveDB()), 1);
    EXPECT_TRUE(permits.IsEmpty());
    CFetchAlbumPermissionsCmd noMap("A1", nullptr);
    EXPECT_EQ(noMap.Execute(*GetLiveDB()), 0);

    // CONTACT has a permission on A2 as well, and that row must stay: the delete goes by album and
    // not by permit.
    ASSERT_EQ(DB_DeleteAPermitsOfAlbum("A1"), 1);
    EXPECT_EQ(Rows(s_permits, s_permits.AlbumGUID, "A1"), 0);
    EXPECT_EQ(Rows(s_permits, s_permits.AlbumGUID, "A2"), 1);
}

// Deleting an album takes the albums below it along instead of leaving them
// without a parent; other albums, the files themselves and the album's own
// permissions (its caller's part) stay.
TEST_F(AlbumTreeCmdsTest, DeletingAnAlbumDeletesItsSubtree)
{
    // P holds C1 and C2, and C1 holds G1. S stands beside P, with a file and a permission of its
    // own to show that unrelated albums keep theirs.
    Album("P", kAlbumRootGuid);
    Album("C1", "P");
    Album("G1", "C1");
    Album("C2", "P");
    Album("S", kAlbumRootGuid);
    FileIn("P", "F1");
    FileIn("G1", "F2");
    FileIn("S", "F3");
    Permit("P", "CONTACT", false);
    Permit("G1", "CONTACT", false);
    Permit("S", "CONTACT", false);

    // Deletes from the middle of the tree first: G1 goes along with C1, while the parent P and the
    // sibling C2 stay.
    EXPECT_EQ(Delete("C1"), 1);
    EXPECT_EQ(Rows(s_albums, s_albums.AlbumGUID, "G1"), 0);
    EXPECT_EQ(Rows(s_albums, s_albums.AlbumGUID, "P"), 1);
    EXPECT_EQ(ChildGuids("P"), std::set<std::string>{"C2"});

    EXPECT_EQ(Delete("P"), 1);
    for (const char* gone : {"P", "C1", "G1", "C2"}) {
        SCOPED_TRACE(gone);
        EXPECT_EQ(Rows(s_albums, s_albums.AlbumGUID, gone), 0);
        EXPECT_EQ(Rows(s_files, s_files.AlbumGUID, gone), 0);
        // Links are counted from both ends, since a row left with a deleted album as its child or
        // its parent would damage the tree.
        EXPECT_EQ(Rows(s_links, s_links.ChildGUID, gone), 0);
        EXPECT_EQ(Rows(s_links, s_links.ParentGUID, gone), 0);
    }
    // G1 was deleted as part of a subtree, so its permissions went too. P was the album named in
    // the call, so its row is left to the caller.
    EXPECT_EQ(Rows(s_permits, s_permits.AlbumGUID, "G1"), 0);
    EXPECT_EQ(Rows(s_permits, s_permits.AlbumGUID, "P"), 1);
    EXPECT_EQ(Rows(s_albums, s_albums.AlbumGUID, "S"), 1);
    EXPECT_EQ(Rows(s_files, s_files.AlbumGUID, "S"), 1);
    EXPECT_EQ(Rows(s_permits, s_permits.AlbumGUID, "S"), 1);
    // F1, F2 and F3 all keep their rows, although the links of F1 and F2 are gone.
    EXPECT_EQ(DB_CountAllRows(&s_fileInfo), 3);
}

TEST_F(AlbumTreeCmdsTest, DeleteRefusesTheRootAndEmptyGuidsAndEndsOnALoop)
{
    Album("A", kAlbumRootGuid);
    // A stored album with an empty GUID makes the refusal below meaningful: there is a row that an
    // unchecked delete would hit.
    Album("", kAlbumRootGuid);
    EXPECT_EQ(Delete(kAlbumRootGuid), 0);
    EXPECT_EQ(Delete(""), 0);
    EXPECT_EQ(DB_CountAllRows(&s_albums), 2);
    EXPECT_EQ(DB_CountAllRows(&s_links), 2);

    // A damaged tree: X and Y each the other's parent.
    Album("X", "Y");
    Album("Y", "X");
    // Going down from X leads to Y and from Y back to X, so the walk has to stop at an album it
    // has already met. Both are deleted, which leaves the two rows stored at the start.
    EXPECT_EQ(Delete("X"), 1);
    EXPECT_EQ(Rows(s_albums, s_albums.AlbumGUID, "Y"), 0);
    EXPECT_EQ(DB_CountAllRows(&s_albums), 2);
}
