/*
 * Exercises the watermark manager against a test database and a fake album host: loading, adding,
 * saving, samples, album lookups and the id derived from an album's watermarks. Tests put rows
 * straight into the database and call Load to bring them into the manager's list. Edits and
 * removals enter that list through ReplaceByGuid and reach the database with Save. Results are
 * checked in three places: the manager's list, the stored rows, and the album records and update
 * log kept by the host.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/Tables.h"
#include "database/watermarks/WatermarkEditorFrontEnd.h"
#include "imaging/watermarks/AlbumTransformationGuid.h"
#include "imaging/watermarks/WatermarkAlbumHost.h"
#include "imaging/watermarks/WatermarkInfo.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FakeWatermarkHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// The guid is the digit repeated 32 times, so '5' gives 32 fives and a test can rebuild it from
// one character. An order of -1 leaves the position for Add to assign.
WatermarkInfo Named(const std::string& name, char digit, int order)
{
    WatermarkInfo info;
    info.SetNewDefaults();
    info.name = name;
    info.guid = std::string(32, digit);
    info.order = order;
    return info;
}

// Saving an edit moves a definition to a new guid; these two serve as the guid before and after. C
// sorts before D, so StoredGuids returns them in this order.
const std::string kOld(32, 'C');
const std::string kNew(32, 'D');
const std::string kMarker = CWatermarkManager::kDefaultMarker;

class WatermarkManagerTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because Load reads the database it sets up. Rows a test
        // stores later need another Load.
        DispatchFixture::SetUp();
        ASSERT_EQ(GetWatermarkManager().Load(), 1);
    }
    // Reads the guids from the database, not from the manager's list, to show what was really
    // written. Sorting lets callers compare with a fixed list whatever order the rows arrive in.
    static std::vector<std::string> StoredGuids()
    {
        const std::unique_ptr<CSelfManagedCollection> rows(CSelfManagedCollection::Create("Rows"));
        EXPECT_EQ(DB_FetchWatermarks(rows.get()), 1);
        std::vector<std::string> keys;
        rows->GetKeyList(keys);
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // Declared before the scope that refers to it, so the scope is destroyed first and the host is
    // never current after its own end.
    FakeWatermarkHost m_host;
    CurrentInstance<IWatermarkAlbumHost>::Scope m_hostScope{m_host};
    // Writes a row without telling the manager, whose list shows it only after the next Load. A
    // failed ASSERT here ends this helper, not the test that called it.
    static void Store(const WatermarkInfo& info)
    {
        CT_Watermark row;
        info.ToRecord(&row);
        ASSERT_EQ(DB_AddRecord(&row), 1);
    }
};

} // namespace

TEST_F(WatermarkManagerTest, LoadSortsByOrderAndSkipsRepeats)
{
    Store(Named("Five", '5', 5));
    Store(Named("Two", '2', 2));
    Store(Named("Nine", '9', 9));
    Store(Named("Two", '7', 7)); // repeats a name
    CWatermarkManager& manager = GetWatermarkManager();
    ASSERT_EQ(manager.Load(), 1);
    // Four rows give three entries. Of the two named Two, the one with order 2 stays and the one
    // with order 7 is dropped, which leaves orders 2, 5 and 9.
    ASSERT_EQ(manager.GetCount(), 3u);
    WatermarkInfo info;
    EXPECT_EQ(manager.GetAt(0, &info)->name, "Two");
    EXPECT_EQ(manager.GetAt(1, &info)->name, "Five");
    EXPECT_EQ(manager.GetAt(2, &info)->name, "Nine");
    // An index past the end yields a default definition, not null, so the result can be
    // dereferenced without a check.
    EXPECT_TRUE(manager.GetAt(3, &info)->IsDefault());
    EXPECT_GE(manager.GetNextOrder(), 10);
    EXPECT_FALSE(manager.FindByGuid(std::string(32, '2'), &info)->IsNew()) << "read rows are unchanged";

    WatermarkInfo added = Named("Added", 'A', -1);
    ASSERT_EQ(manager.Add(added), 1);
    // Add replaced the -1 with the next free order and moved the counter on, so the entry sits one
    // below the new next order.
    EXPECT_EQ(manager.FindByGuid(added.guid, &info)->order, manager.GetNextOrder() - 1);
}

TEST_F(WatermarkManagerTest, AddRefusesDefaultsAndLiveDuplicatesOnly)
{
    CWatermarkManager& manager = GetWatermarkManager();
    EXPECT_EQ(manager.Add(WatermarkInfo()), 0);
    WatermarkInfo first = Named("Logo", '1', -1);
    ASSERT_EQ(manager.Add(first), 1);
    EXPECT_EQ(manager.Add(Named("Logo", '2', -1)), 0) << "same name";
    EXPECT_EQ(manager.Add(Named("Other", '1', -1)), 0) << "same GUID";

    // A definition marked removed gives its name up to a new one.
    first.MarkStored();
    // A removal is made like an edit: a marked copy replaces the entry under the same guid.
    WatermarkInfo removed = first;
    removed.MarkRemoved();
    manager.ReplaceByGuid(first.guid, removed);
    EXPECT_EQ(manager.Add(Named("Logo", '2', -1)), 1);
    // The removed Logo still counts beside the new one, because no Save has taken it out of the
    // list yet.
    EXPECT_EQ(manager.GetCount(), 2u);
}

TEST_F(WatermarkManagerTest, AlbumsFollowTheDefaultsWhenOneColumnSaysSo)
{
    CWatermarkManager& manager = GetWatermarkManager();
    manager.SetDefaultSmallGuid(std::string(32, '1'));
    manager.SetDefaultMediumGuid(std::string(32, '2'));
    manager.SetDefaultLargeGuid(std::string(32, '3'));
    // The marker in the small column alone switches all three sizes to the defaults; kOld and kNew
    // in the other columns are ignored.
    m_host.AddAlbum("FOLLOWS", kMarker, kOld, kNew);
    m_host.AddAlbum("OWN", kOld, kNew, "");
    std::string small, medium, large;
    manager.GetAlbumWatermarkGuids("FOLLOWS", &small, &medium, &large);
    EXPECT_EQ(small + medium + large, std::string(32, '1') + std::string(32, '2') + std::string(32, '3'));
    // The starting text tells an output set to empty from one not written: OWN's large column
    // clears it, while the missing album leaves it alone.
    std::string guid = "untouched";
    manager.GetAlbumWatermarkGuid("OWN", 5, &guid);
    EXPECT_EQ(guid, "") << "an empty large column: no watermark";
    manager.GetAlbumWatermarkGuid("OWN", 1, &guid);
    EXPECT_EQ(guid, kNew);
    guid = "untouched";
    manager.GetAlbumWatermarkGuid("MISSING", 0, &guid);
    EXPECT_EQ(guid, "untouched");

    manager.SetAlbumWatermarks("OWN", "", kOld, kMarker);
    // Three columns change, but the host gets a single update for the album.
    EXPECT_EQ(m_host.updates, std::vector<std::string>{"OWN:3"});
}

TEST_F(WatermarkManagerTest, SavingAnEditMovesEveryReferenceAfterTheNewRowExists)
{
    CWatermarkManager& manager = GetWatermarkManager();
    WatermarkInfo edited = Named("Edited", 'C', 1);
    Store(edited);
    manager.SetDefaultMediumGuid(kOld);
    // These references are used after further AddAlbum calls, so the host must not move its
    // records as it grows.
    CT_AlbumInfo& a = m_host.AddAlbum("A", kOld, "", "");
    CT_AlbumInfo& b = m_host.AddAlbum("B", "", "", kOld);
    CT_AlbumInfo& follows = m_host.AddAlbum("F", kMarker, kMarker, kMarker);
    m_host.AddAlbum("UNRELATED", "", "", "");
    ASSERT_EQ(manager.Load(), 1);

    // The stored mark comes before the new guid, so the guid counts as a change still to be saved.
    edited.MarkStored();
    edited.guid = kNew;
    ASSERT_TRUE(edited.IsChanged());

    // The insert fails (the new GUID has a row already): nothing moves.
    Store(Named("Taken", 'D', 2));
    EXPECT_EQ(manager.StoreChanged(edited), 0);
    EXPECT_EQ(a.AlbumWatermarkGUIDSmall.GetValue(), kOld);
    EXPECT_TRUE(m_host.updates.empty());
    EXPECT_EQ(StoredGuids(), (std::vector<std::string>{kOld, kNew})) << "the old row stays";
    ASSERT_EQ(DB_DeleteWatermark(kNew), 1);
    // The list still knows the entry by kOld, so that is the key to replace, while the replacement
    // itself carries kNew.
    manager.ReplaceByGuid(kOld, edited);
    manager.Save();
    EXPECT_EQ(a.AlbumWatermarkGUIDSmall.GetValue(), kNew);
    EXPECT_EQ(b.AlbumWatermarkGUIDLarge.GetValue(), kNew);
    EXPECT_EQ(follows.AlbumWatermarkGUIDMedium.GetValue(), kMarker);
    std::string medium;
    manager.GetDefaultMediumGuid(&medium);
    EXPECT_EQ(medium, kNew);
    // F keeps its marker yet is updated, because the medium default it follows moved from kOld to
    // kNew. UNRELATED refers to neither and is left out.
    EXPECT_EQ(m_host.updates, (std::vector<std::string>{"A:1", "B:1", "F:1"}));
    // Three albums were updated, but the whole save sends one notice.
    EXPECT_EQ(m_host.notices, 1);
    EXPECT_EQ(StoredGuids(), std::vector<std::string>{kNew});
    WatermarkInfo info;
    EXPECT_FALSE(manager.FindByGuid(kNew, &info)->IsChanged()) << "marked stored";
}

TEST_F(WatermarkManagerTest, SavingARemovalClearsItsReferencesAndLeavesTheList)
{
    CWatermarkManager& manager = GetWatermarkManager();
    Store(Named("Gone", 'C', 1));
    manager.SetDefaultMediumGuid(kOld);
    CT_AlbumInfo& direct = m_host.AddAlbum("A", "", kOld, "");
    CT_AlbumInfo& follows = m_host.AddAlbum("F", "", kMarker, "");
    ASSERT_EQ(manager.Load(), 1);
    WatermarkInfo gone;
    manager.GetAt(0, &gone);
    WatermarkInfo removed = gone;
    removed.MarkRemoved();
    manager.ReplaceByGuid(kOld, removed);
    // Gives the one Save below both a removal and an insertion to carry out.
    ASSERT_EQ(manager.Add(Named("Fresh", 'E', -1)), 1);
    manager.Save();

    std::string medium = "x";
    manager.GetDefaultMediumGuid(&medium);
    EXPECT_EQ(medium, "");
    EXPECT_EQ(direct.AlbumWatermarkGUIDMedium.GetValue(), "");
    EXPECT_EQ(follows.AlbumWatermarkGUIDMedium.GetValue(), kMarker);
    // F is updated although its column still holds the marker: the default behind it was cleared.
    EXPECT_EQ(m_host.updates, (std::vector<std::string>{"A:1", "F:1"}));
    EXPECT_EQ(manager.GetCount(), 1u);
    EXPECT_EQ(StoredGuids(), std::vector<std::string>{std::string(32, 'E')});
}

TEST_F(WatermarkManagerTest, SamplesAreMadeOnce)
{
    CWatermarkManager& manager = GetWatermarkManager();
    manager.AddSamples();
    manager.AddSamples();
    // The second call adds nothing, so the count is 3 and not 6.
    ASSERT_EQ(manager.GetCount(), 3u);
    WatermarkInfo info;
    manager.FindByGuid(std::string(32, '3'), &info);
    EXPECT_EQ(info.name, "Sample watermark 3");
    EXPECT_EQ(info.text, "Sample");
    EXPECT_EQ(info.yOffset, 0.95);
    manager.Save();
    EXPECT_EQ(StoredGuids().size(), 3u);
}

TEST_F(WatermarkManagerTest, TransformationIdHashesTheEffectiveWatermarksOfTheAlbum)
{
    CWatermarkManager& manager = GetWatermarkManager();
    manager.SetDefaultSmallGuid(std::string(32, '1'));
    manager.SetDefaultMediumGuid(std::string(32, '2'));
    manager.SetDefaultLargeGuid(std::string(32, '3'));
    m_host.AddAlbum("FOLLOWS", kMarker, "", "");
    m_host.AddAlbum("SAME", std::string(32, '1'), std::string(32, '2'), std::string(32, '3'));
    m_host.AddAlbum("NONE", "", "", "");

    // Kept as the reference value for the comparisons below, including the one after the default
    // changes.
    const std::string follows = GetAlbumTransformationGuid("FILE1", "FOLLOWS");
    EXPECT_EQ(follows, GetAlbumTransformationGuid("FILE2", "FOLLOWS")) << "the file does not count";
    EXPECT_EQ(follows, GetAlbumTransformationGuid("FILE1", "SAME")) << "the marker resolves to the defaults";
    EXPECT_EQ(GetAlbumTransformationGuid("FILE1", "NONE"), "d41d8cd98f00b204e9800998ecf8427e"); // MD5 of ""
    EXPECT_EQ(follows.size(), 32u);
    EXPECT_EQ(follows.find_first_not_of("0123456789abcdef"), std::string::npos);

    // FOLLOWS reaches the large default only through the marker in its small column, so this also
    // shows that the large size enters the hash.
    manager.SetDefaultLargeGuid(std::string(32, '4'));
    EXPECT_NE(GetAlbumTransformationGuid("FILE1", "FOLLOWS"), follows) << "a new default changes the pictures";
}
