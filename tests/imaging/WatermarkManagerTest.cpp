#include "database/DBFrontEnd.h"
#include "database/Tables.h"
#include "imaging/watermarks/WatermarkInfo.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "tests/support/DispatchFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace tulk::test;

namespace {

WatermarkInfo Named(const std::string& name, char digit, int order)
{
    WatermarkInfo info;
    info.SetNewDefaults();
    info.name = name;
    info.guid = std::string(32, digit);
    info.order = order;
    return info;
}

class WatermarkManagerTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        ASSERT_EQ(GetWatermarkManager().Load(), 1);
    }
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
    ASSERT_EQ(manager.GetCount(), 3u);
    WatermarkInfo info;
    EXPECT_EQ(manager.GetAt(0, &info)->name, "Two");
    EXPECT_EQ(manager.GetAt(1, &info)->name, "Five");
    EXPECT_EQ(manager.GetAt(2, &info)->name, "Nine");
    EXPECT_TRUE(manager.GetAt(3, &info)->IsDefault());
    EXPECT_GE(manager.GetNextOrder(), 10);
    EXPECT_FALSE(manager.FindByGuid(std::string(32, '2'), &info)->IsNew()) << "read rows are unchanged";

    WatermarkInfo added = Named("Added", 'A', -1);
    ASSERT_EQ(manager.Add(added), 1);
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
    WatermarkInfo removed = first;
    removed.MarkRemoved();
    manager.ReplaceByGuid(first.guid, removed);
    EXPECT_EQ(manager.Add(Named("Logo", '2', -1)), 1);
    EXPECT_EQ(manager.GetCount(), 2u);
}
