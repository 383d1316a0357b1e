#include "core/live/CacheStringToPtr.h"
#include "core/live/GlobalMemory.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/PermitEntry.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumTree.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tulk::test;

namespace {

class AlbumTreeTest : public DispatchFixture {
protected:
    // An album row (none for an empty kind) and its tree row below the parent
    // (none for an empty parent).
    static void Album(const std::string& guid, const std::string& parent, const std::string& kind = "0002",
                      const std::string& rating = "0001")
    {
        if (!kind.empty()) {
            CT_AlbumInfo album;
            album.AlbumGUID.SetValue(guid);
            album.AlbumName.SetValue("album " + guid);
            album.AlbumTypeFlag.SetValue(kind);
            album.AlbumRatingFlag.SetValue(rating);
            ASSERT_EQ(DB_AddRecord(&album), 1);
        }
        if (!parent.empty())
            Link(parent, guid);
    }

    static void Link(const std::string& parent, const std::string& child)
    {
        CT_AParent link;
        link.ParentGUID.SetValue(parent);
        link.ChildGUID.SetValue(child);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }

    // An album record that holds just its GUID.
    struct Record : CT_AlbumInfo {
        explicit Record(const std::string& guid) { AlbumGUID.SetValue(guid); }
    };

    static std::string Parent(const std::string& child)
    {
        std::string parent = "stale";
        const int found = DB_GetParentAlbumGuid(child, &parent);
        EXPECT_EQ(found, parent.empty() ? 0 : 1) << child;
        return parent;
    }

    static std::vector<std::string> Children(const std::string& parent)
    {
        std::vector<std::string> children;
        EXPECT_EQ(DB_GetChildAlbumGuids(parent, &children), 1);
        return children;
    }

    static int Rows(const CDBTable& table, const CDBField& column, const std::string& value)
    {
        return DB_CountDBMatches(&table, &column, value);
    }

    static const CT_AlbumInfo s_albums;
    static const CT_AParent s_links;
    static const CT_APermit s_permits;
};

const CT_AlbumInfo AlbumTreeTest::s_albums;
const CT_AParent AlbumTreeTest::s_links;
const CT_APermit AlbumTreeTest::s_permits;

} // namespace

TEST_F(AlbumTreeTest, TopLevelAlbumsSubAlbumsAndParentsAreToldApart)
{
    Album("T", kAlbumRootGuid);
    Album("C", "T");
    Album("G", "C");
    Album("N", ""); // an album row without a tree row
    Link("GHOST", "L"); // a parent without an album row
    Album("L", "");

    struct Case {
        const char* guid;
        int topLevel;
        int hasChildren;
        const char* parentGuid;
        const char* parentAlbum; // "" when DB_GetParentAlbum answers 0
    };
    const Case cases[] = {
        {"T", 1, 1, kAlbumRootGuid, ""},
        {"C", 0, 1, "T", "T"},
        {"G", 0, 0, "C", "C"},
        {"N", 0, 0, "", ""},
        {"L", 0, 0, "GHOST", ""},
        {"UNKNOWN", 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guid);
        const Record album(c.guid);
        EXPECT_EQ(DB_IsTopLevelAlbum(&album), c.topLevel);
        EXPECT_EQ(DB_IsTopLevelAlbumGuid(c.guid), c.topLevel);
        EXPECT_EQ(DB_HasChildAlbums(&album), c.hasChildren);
        EXPECT_EQ(Parent(c.guid), c.parentGuid);

        Record parent("untouched");
        const bool found = *c.parentAlbum != '\0';
        EXPECT_EQ(DB_GetParentAlbum(c.guid, &parent), found ? 1 : 0);
        EXPECT_EQ(parent.AlbumGUID.GetValue(), found ? c.parentAlbum : "untouched");
        if (found) {
            EXPECT_EQ(parent.AlbumName.GetValue(), std::string("album ") + c.parentAlbum);
        }
    }

    EXPECT_EQ(DB_IsTopLevelAlbum(nullptr), 0);
    EXPECT_EQ(DB_GetParentAlbum("C", nullptr), 0);
    EXPECT_EQ(DB_GetParentAlbumGuid("C", nullptr), 0);

    EXPECT_EQ(Children("T"), std::vector<std::string>{"C"});
    std::vector<std::string> kept{"before"};
    EXPECT_EQ(DB_GetChildAlbumGuids("C", &kept), 1);
    EXPECT_EQ(kept, (std::vector<std::string>{"before", "G"}));
}

// Sub-albums take the kind, rating and permissions of their top-level album:
// the walk must give that album, not the direct parent.
TEST_F(AlbumTreeTest, TheWalkUpEndsAtTheTopLevelAlbumWhoseKindRatingAndPermissionsCount)
{
    Album("T", kAlbumRootGuid, "0003", "9999");
    Album("C", "T", "0002", "0001");
    Album("G", "C", "0000", "0001");
    ASSERT_EQ(DB_AddAlbumPermit(0, "T", "CONTACT"), 1);

    const Record grandchild("G");
    CT_AlbumInfo top;
    ASSERT_EQ(DB_GetTopLevelAlbum(&grandchild, &top), 1);
    EXPECT_EQ(top.AlbumGUID.GetValue(), "T");
    EXPECT_EQ(top.AlbumTypeFlag.GetValue(), "0003");
    EXPECT_EQ(top.AlbumRatingFlag.GetValue(), "9999");
    EXPECT_EQ(DB_HasAlbumPermit(top.AlbumGUID.GetValue(), "CONTACT"), 1);
    EXPECT_EQ(DB_HasAlbumPermit("G", "CONTACT"), 0);

    CT_AlbumInfo found;
    EXPECT_EQ(DB_FindTopLevelAlbum("C", &found), 1);
    EXPECT_EQ(found.AlbumGUID.GetValue(), "T");
    std::string topGuid;
    EXPECT_EQ(DB_GetTopLevelAlbumGuid("G", &topGuid), 1);
    EXPECT_EQ(topGuid, "T");

    // A top-level album has no ancestor: the out record stays as it was.
    Record untouched("untouched");
    EXPECT_EQ(DB_FindTopLevelAlbum("T", &untouched), 0);
    EXPECT_EQ(untouched.AlbumGUID.GetValue(), "untouched");
    EXPECT_EQ(DB_GetTopLevelAlbumGuid("T", &topGuid), 0);
    EXPECT_EQ(topGuid, "");
    EXPECT_EQ(DB_GetTopLevelAlbum(nullptr, &untouched), 0);
    EXPECT_EQ(DB_FindTopLevelAlbum("", &untouched), 0);

    // A parent without an album row stops the walk below it.
    Link("T", "GHOST");
    Album("L", "GHOST");
    Album("K", "L");
    EXPECT_EQ(DB_FindTopLevelAlbum("K", &found), 1);
    EXPECT_EQ(found.AlbumGUID.GetValue(), "L");
    EXPECT_EQ(DB_FindTopLevelAlbum("L", &untouched), 0);
}

// A damaged tree that loops has no top-level album; the walks end anyway.
TEST_F(AlbumTreeTest, WalksEndOnALoopInTheTree)
{
    Album("X", "Y");
    Album("Y", "X");
    Album("B", "X");
    Album("S", "S");

    for (const char* guid : {"X", "B", "S"}) {
        SCOPED_TRACE(guid);
        Record top("untouched");
        EXPECT_EQ(DB_FindTopLevelAlbum(guid, &top), 0);
        EXPECT_EQ(top.AlbumGUID.GetValue(), "untouched");
        const Record album(guid);
        EXPECT_EQ(DB_GetTopLevelAlbum(&album, &top), 0);
    }

    // Moving a new album below the loop ends too.
    Album("Z", kAlbumRootGuid);
    EXPECT_EQ(DB_SetAlbumParent("B", "Z"), 1);
    EXPECT_EQ(Parent("Z"), "B");
    // And the loop can be mended by moving one of its albums to the top.
    EXPECT_EQ(DB_SetAlbumParent(kAlbumRootGuid, "X"), 1);
    std::string topGuid;
    EXPECT_EQ(DB_GetTopLevelAlbumGuid("Z", &topGuid), 1);
    EXPECT_EQ(topGuid, "X");
}

TEST_F(AlbumTreeTest, MovesReplaceTheTreeRowAndNeverMakeALoop)
{
    Album("T", kAlbumRootGuid);
    Album("T2", kAlbumRootGuid);
    Album("C", "T");
    Album("G", "C");
    Link("T2", "C"); // a second tree row for one child

    EXPECT_EQ(DB_SetAlbumParent("T2", "C"), 1);
    EXPECT_EQ(Rows(s_links, s_links.ChildGUID, "C"), 1);
    EXPECT_EQ(Parent("C"), "T2");
    EXPECT_EQ(Children("T"), std::vector<std::string>{});
    std::string topGuid;
    EXPECT_EQ(DB_GetTopLevelAlbumGuid("G", &topGuid), 1);
    EXPECT_EQ(topGuid, "T2");

    EXPECT_EQ(DB_SetAlbumParent(kAlbumRootGuid, "C"), 1);
    const Record moved("C");
    EXPECT_EQ(DB_IsTopLevelAlbum(&moved), 1);

    // Below itself or its own descendant: refused, the tree stays.
    EXPECT_EQ(DB_SetAlbumParent("C", "C"), 0);
    EXPECT_EQ(DB_SetAlbumParent("G", "C"), 0);
    EXPECT_EQ(DB_SetAlbumParent("C", kAlbumRootGuid), 0);
    EXPECT_EQ(DB_SetAlbumParent("", "C"), 0);
    EXPECT_EQ(DB_SetAlbumParent("T", ""), 0);
    EXPECT_EQ(Parent("C"), kAlbumRootGuid);
    EXPECT_EQ(Parent("G"), "C");
    EXPECT_EQ(DB_CountAllRows(&s_links), 4);

    // Moving a parent below an album that is not its descendant is fine.
    EXPECT_EQ(DB_SetAlbumParent("T", "C"), 1);
    EXPECT_EQ(Parent("C"), "T");
}

TEST_F(AlbumTreeTest, APermitIsAddedOnceAndDeletedByAlbumOrEverywhere)
{
    EXPECT_EQ(DB_HasAlbumPermit("A1", "CONTACT"), 0);
    EXPECT_EQ(DB_AddAlbumPermit(0, "A1", "CONTACT"), 1);
    EXPECT_EQ(DB_AddAlbumPermit(1, "A1", "CONTACT"), 1);
    EXPECT_EQ(DB_AddAlbumPermit(1, "A1", "GROUP"), 1);
    EXPECT_EQ(DB_AddAlbumPermit(0, "A2", "CONTACT"), 1);
    EXPECT_EQ(DB_AddAlbumPermit(0, "", "CONTACT"), 0);
    EXPECT_EQ(DB_AddAlbumPermit(0, "A1", ""), 0);
    EXPECT_EQ(DB_HasAlbumPermit("A1", ""), 0);
    EXPECT_EQ(DB_CountAllRows(&s_permits), 3);

    CMapStringToPtr permits;
    ASSERT_EQ(DB_FetchAlbumPermissions("A1", &permits), 1);
    ASSERT_EQ(permits.GetCount(), 2U);
    const auto* contact = static_cast<const PermitEntry*>(permits.Lookup("CONTACT"));
    const auto* group = static_cast<const PermitEntry*>(permits.Lookup("GROUP"));
    ASSERT_NE(contact, nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(contact->isGroup, 0); // the second add did not change it
    EXPECT_EQ(group->isGroup, 1);
    GlobalFreeMapValues(permits);

    EXPECT_EQ(DB_DeleteRecordsIn(GetLiveDB(), &s_permits, &s_permits.PermitGUID, "CONTACT"), 1);
    EXPECT_EQ(DB_HasAlbumPermit("A1", "CONTACT"), 0);
    EXPECT_EQ(DB_HasAlbumPermit("A2", "CONTACT"), 0);
    EXPECT_EQ(DB_HasAlbumPermit("A1", "GROUP"), 1);
    EXPECT_EQ(DB_DeleteAlbumPermissions("A1"), 1);
    EXPECT_EQ(DB_CountAllRows(&s_permits), 0);
}

// Deleting an album takes its sub-albums and their permissions along, so
// none is left hanging nowhere in the tree.
TEST_F(AlbumTreeTest, DeletingAnAlbumDeletesItsSubAlbumsAndTheirPermissions)
{
    Album("T", kAlbumRootGuid);
    Album("C", "T");
    Album("G", "C");
    Album("S", kAlbumRootGuid);
    for (const char* album : {"T", "C", "G", "S"})
        ASSERT_EQ(DB_AddAlbumPermit(0, album, "CONTACT"), 1);

    EXPECT_EQ(DB_DeleteAlbum("C"), 1);
    for (const char* gone : {"C", "G"}) {
        SCOPED_TRACE(gone);
        EXPECT_EQ(Rows(s_albums, s_albums.AlbumGUID, gone), 0);
        EXPECT_EQ(Rows(s_links, s_links.ChildGUID, gone), 0);
        EXPECT_EQ(Rows(s_permits, s_permits.AlbumGUID, gone), 0);
    }
    EXPECT_EQ(Children("T"), std::vector<std::string>{});
    for (const char* kept : {"T", "S"}) {
        SCOPED_TRACE(kept);
        EXPECT_EQ(DB_IsTopLevelAlbumGuid(kept), 1);
        EXPECT_EQ(DB_HasAlbumPermit(kept, "CONTACT"), 1);
    }

    EXPECT_EQ(DB_DeleteAlbum(""), 0);
    EXPECT_EQ(DB_DeleteAlbum(kAlbumRootGuid), 0);
    EXPECT_EQ(DB_CountAllRows(&s_albums), 2);
    EXPECT_EQ(DB_CountAllRows(&s_links), 2);

    // Several at once: each with what lies below it; empty GUIDs and the root are passed over.
    Album("U", kAlbumRootGuid);
    Album("V", "U");
    ASSERT_EQ(DB_AddAlbumPermit(0, "V", "CONTACT"), 1);
    EXPECT_EQ(DB_DeleteAlbums({"T", "", kAlbumRootGuid}), 1);
    // One command, never a wait inside it: on the database thread it runs in place.
    int deleted = -1;
    FunctionCmd run([&deleted] {
        deleted = DB_DeleteAlbums({"U"});
        return 1;
    });
    ASSERT_TRUE(GetDBDispatch()->RunNow(run));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(DB_CountAllRows(&s_albums), 1);
    EXPECT_EQ(DB_CountAllRows(&s_links), 1);
    EXPECT_EQ(DB_CountAllRows(&s_permits), 1);
    EXPECT_EQ(DB_HasAlbumPermit("S", "CONTACT"), 1);
}

// On the database thread a wait would wait for itself: the functions answer 0
// at once instead.
TEST_F(AlbumTreeTest, OnTheDatabaseThreadTheFunctionsAnswerZeroAtOnce)
{
    Album("T", kAlbumRootGuid);
    Album("C", "T");
    const Record child("C");
    int topLevel = -1;
    int top = -1;
    int moved = -1;
    FunctionCmd run([&] {
        CT_AlbumInfo found;
        topLevel = DB_IsTopLevelAlbumGuid("T");
        top = DB_GetTopLevelAlbum(&child, &found);
        moved = DB_SetAlbumParent(kAlbumRootGuid, "C");
        return 1;
    });
    ASSERT_TRUE(GetDBDispatch()->RunNow(run));
    EXPECT_EQ(topLevel, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(Parent("C"), "T");
}
