/*
 * Checks that a new object starts with one reference and is deleted by the release that takes the
 * count to zero. Probe counts its deletions in an int of the test.
 */
#include "core/live/RefCounted.h"

#include <gtest/gtest.h>

namespace {

struct Probe : IRefCounted {
    explicit Probe(int* destroyed) : m_destroyed(destroyed) {}
    ~Probe() override { ++*m_destroyed; }
    int* m_destroyed;
};

using ProbeObject = RefCountImpl<Probe>;

} // namespace

TEST(RefCounted, LastReleaseDeletesOnce)
{
    int destroyed = 0;
    ProbeObject* probe = nullptr;
    ASSERT_EQ(ProbeObject::CreateInstance(&probe, &destroyed), 1);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->AddRef(), 2);
    EXPECT_EQ(probe->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(probe->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCounted, RefPtrHoldsAndReleasesItsShare)
{
    int destroyed = 0;
    {
        auto owner = RefPtr<ProbeObject>::Adopt(new ProbeObject(&destroyed));
        RefPtr<ProbeObject> copy = owner;
        EXPECT_EQ(owner->RefCount(), 2);
        // A move hands the share over, so the count stays at 2 until moved is cleared.
        RefPtr<ProbeObject> moved = std::move(copy);
        EXPECT_EQ(owner->RefCount(), 2);
        moved = nullptr;
        EXPECT_EQ(owner->RefCount(), 1);
    }
    EXPECT_EQ(destroyed, 1);
}
