/*
 * Checks the set of live collections that is created and released as a whole: their keys, the
 * object managers behind them and the removal notice that a release fires. The fixture makes its
 * own collection manager the current one before creating the set. It releases the set before that
 * manager stops being current, so the order in SetUp and TearDown has to stay mirrored.
 */
#include "app/LiveCollections.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveObject.h"
#include "core/live/LiveObjectManager.h"
#include "tests/support/ChangeRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>
#include <optional>

namespace {

class LiveCollectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_managerCurrent.emplace(m_manager);
        ASSERT_TRUE(CreateLiveCollections());
    }
    void TearDown() override
    {
        ReleaseLiveCollections();
        m_managerCurrent.reset();
    }

    CLiveCollectionManager m_manager;
    // Held in an optional so that TearDown can end the scope at a chosen point, after the release
    // and before m_manager is destroyed.
    std::optional<CurrentInstance<CLiveCollectionManager>::Scope> m_managerCurrent;
};

TEST_F(LiveCollectionsTest, NineKeyedCollectionsWithTheirManagers)
{
    GuidKey key;
    ASSERT_TRUE(GetLiveCollection(LiveCollectionSlot::Contacts)->GetKey(&key));
    EXPECT_STREQ(key.c_str(), "355CEAB157F14E2DACF22DA991FCD091");
    EXPECT_EQ(ContactCollection.load(), GetLiveCollection(LiveCollectionSlot::Contacts));
    ASSERT_TRUE(GetLiveCollection(LiveCollectionSlot::Spare)->GetKey(&key));
    EXPECT_STREQ(key.c_str(), "05578632567B48D89FEECFE3D9BDA1E6");

    // Files of an album being made and of the picker share one identity.
    CBaseCollection* const making = GetLiveCollection(LiveCollectionSlot::NewAlbumFiles);
    CBaseCollection* const picker = GetLiveCollection(LiveCollectionSlot::PickerFiles);
    EXPECT_EQ(making->GetManager(), picker->GetManager());
    // The slot has an object manager of its own, but the collection does not use it; it uses the
    // picker's. That is why one object can be added through the picker and inserted into the other
    // collection under the same key.
    EXPECT_NE(GetLiveObjectManager(LiveCollectionSlot::NewAlbumFiles), picker->GetManager());
    auto* file = new CLiveObject("0123456789ABCDEF0123456789ABCDEF");
    ASSERT_GE(picker->AddObject(file), 0);
    ASSERT_GE(making->InsertObject(file), 0);
    EXPECT_EQ(picker->GetManager()->Find("0123456789ABCDEF0123456789ABCDEF"), file);
}

TEST_F(LiveCollectionsTest, ReleaseFiresOneRemovalWithEveryId)
{
    CBaseCollection* const contacts = GetLiveCollection(LiveCollectionSlot::Contacts);
    const int first = contacts->AddObject(new CLiveObject("11111111111111111111111111111111"));
    const int second = contacts->AddObject(new CLiveObject("22222222222222222222222222222222"));
    tulk::test::ChangeRecorder recorder(*contacts);
    // TearDown calls this again, so a release with nothing left to release has to be harmless.
    ReleaseLiveCollections();
    // One list with every id; the collection's own teardown then finds it
    // empty (its list names no id).
    const tulk::test::ChangeLists lists = recorder.Take();
    ASSERT_FALSE(lists.empty());
    // The list starts with 1 and 2, and the removed ids follow in the order they were added. Two
    // contacts therefore give four entries.
    EXPECT_EQ(lists.front(), (std::vector<std::uintptr_t> {1, 2, static_cast<std::uintptr_t>(first),
                                                           static_cast<std::uintptr_t>(second)}));
    // Later lists may hold the two leading values at most; a third entry would be an id reported
    // twice.
    for (std::size_t i = 1; i < lists.size(); ++i)
        EXPECT_LE(lists[i].size(), 2u) << "no further ids";
    EXPECT_EQ(GetLiveCollection(LiveCollectionSlot::Contacts), nullptr);
    EXPECT_EQ(ContactCollection.load(), nullptr);
}

} // namespace
