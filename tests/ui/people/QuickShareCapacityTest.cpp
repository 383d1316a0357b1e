/*
 * Checks that capacity answers arriving late are stored only in options that have not been
 * released. Two workers wait on one promise, one set of options is released meanwhile, and then
 * both get the same answer.
 */
#include "core/settings/LiveOption.h"
#include "tests/support/WaitFor.h"
#include "ui/people/QuickShareCapacity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <memory>
#include <optional>

using namespace tulk::test;

namespace {

TEST(QuickShareCapacityTest, AnAnswerAfterTheOptionsWereReleasedStoresNothing)
{
    CLiveOption released;
    CLiveOption kept;
    for (CLiveOption* settings : {&released, &kept})
        settings->RegisterDWORD("AllowedImagesPerAlbum", "Application", 20, false);
    std::promise<void> answer;
    // Shared, so that each copy of the query can wait on the one promise.
    const std::shared_future<void> answered = answer.get_future().share();
    auto workers = std::make_shared<int>(0); // one more for each worker's query
    const auto slowServer = [answered, workers] {
        answered.wait();
        UploadCapacity capacity;
        capacity.allowedMediaPerAlbum = 75;
        return std::optional<UploadCapacity>(capacity);
    };
    // The temporary is gone after this statement, while its query still waits.
    CQuickShareCapacity(&released).Start(slowServer, {});
    CQuickShareCapacity(&kept).Start(slowServer, {});

    // The owner of the first options closes them while the server thinks.
    CQuickShareCapacity::ReleaseSettings(&released);
    // Only after the release, or the first worker could store 75 before it.
    answer.set_value();
    // Two owners remain: this variable and the copy captured in slowServer.
    ASSERT_TRUE(WaitFor([&workers] { return workers.use_count() == 2; })) << "both workers ended";
    std::uint32_t value = 0;
    ASSERT_NE(released.GetDWORD("AllowedImagesPerAlbum", value), 0);
    EXPECT_EQ(value, 20U);
    ASSERT_NE(kept.GetDWORD("AllowedImagesPerAlbum", value), 0);
    EXPECT_EQ(value, 75U);
}

} // namespace
