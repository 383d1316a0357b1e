/*
 * Checks how watched folders are added to their table, loaded into a CCacheWatched and cleared
 * again, and that the cache can be read on one thread while it is refilled on another. Adds go
 * through RunNow, which answers 1 even when no row was added, so the tests look at the cache or
 * the committed rows afterwards.
 */
#include "core/live/Object.h"
#include "database/watched/CacheWatched.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderCmds.h"
#include "tests/support/DispatchFixture.h"
#include "tests/database/RunNow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace tulk::test;

namespace {

const std::string kFolder1 = "B0000000000000000000000000000001";
const std::string kFolder2 = "B0000000000000000000000000000002";

using WatchedFolderCmdsTest = DispatchFixture;

// The lock covers only the lookup, while the returned pointer still refers to a record held by the
// cache. Use it before the next load or RemoveAll, which replace or drop the records.
const CT_WatchedLocalFolderList* Cached(const CCacheWatched& cache, const std::string& key)
{
    const auto guard = cache.Lock();
    return ObjectAs<const CT_WatchedLocalFolderList>(cache.Map().Lookup(key));
}

TEST_F(WatchedFolderCmdsTest, AddedFoldersLoadIntoTheCache)
{
    EXPECT_EQ(RunNow<CAddOneWatchedCmd>(kFolder1, "0001", "20261212 10:00:00"), 1);
    EXPECT_EQ(RunNow<CAddOneWatchedCmd>(kFolder2, "0002", "20261212 11:00:00"), 1);
    CCacheWatched cache;
    ASSERT_EQ(DB_GetAllWatched(&cache), 1);
    EXPECT_EQ(cache.Map().GetCount(), 2u);
    const auto* first = Cached(cache, kFolder1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->WatchedReason.GetValue(), "0001");
    EXPECT_EQ(first->WatchedLastDate.GetValue(), "20261212 10:00:00");
    // kFolder2 was added with a capital B, so this lookup shows that the case of the letters does
    // not matter.
    EXPECT_TRUE(cache.ContainsFolder("b0000000000000000000000000000002"));
    EXPECT_FALSE(cache.ContainsFolder("B0000000000000000000000000000003"));

    // A second load replaces the records rather than adding to them.
    ASSERT_EQ(DB_GetAllWatched(&cache), 1);
    EXPECT_EQ(cache.Map().GetCount(), 2u);
    EXPECT_EQ(CommittedRows("WatchedLocalFolderList"), 2);
}

TEST_F(WatchedFolderCmdsTest, EmptyOrListedFolderIsNotAddedYetTheCallAnswersOne)
{
    EXPECT_EQ(RunNow<CAddOneWatchedCmd>("", "0001", "20261212 10:00:00"), 1);
    EXPECT_EQ(RunNow<CAddOneWatchedCmd>(kFolder1, "0001", "20261212 10:00:00"), 1);
    EXPECT_EQ(RunNow<CAddOneWatchedCmd>(kFolder1, "0002", "20261212 12:00:00"), 1);
    CCacheWatched cache;
    ASSERT_EQ(DB_GetAllWatched(&cache), 1);
    ASSERT_EQ(cache.Map().GetCount(), 1u);
    // The reason is still that of the first add, so adding a listed folder again neither doubles
    // nor updates its row.
    EXPECT_EQ(Cached(cache, kFolder1)->WatchedReason.GetValue(), "0001");

    CAddOneWatchedCmd empty("", "0001", "");
    EXPECT_EQ(empty.Execute(*GetLiveDB()), 0);
    EXPECT_EQ(DB_GetAllWatched(nullptr), 1);
}

TEST_F(WatchedFolderCmdsTest, AnEmptyListEmptiesTheTable)
{
    // Replacing with nothing must also work when the table is already empty.
    EXPECT_TRUE(DB_ReplaceWatchedFolders({}).empty());
    EXPECT_EQ(RunNow<CAddOneWatchedCmd>(kFolder1, "0001", "20261212 10:00:00"), 1);
    EXPECT_TRUE(DB_ReplaceWatchedFolders({}).empty());
    EXPECT_EQ(CommittedRows("WatchedLocalFolderList"), 0);
}

// The dispatcher fills the cache while a window reads it.
TEST_F(WatchedFolderCmdsTest, CacheIsReadSafelyWhileTheDatabaseFillsIt)
{
    EXPECT_EQ(RunNow<CAddOneWatchedCmd>(kFolder1, "0001", "20261212 10:00:00"), 1);
    CCacheWatched cache;
    std::atomic<bool> done {false};
    std::thread reader([&] {
        // kFolder2 is never added, so the answer must be false whether the cache is full, empty or
        // being filled.
        while (!done)
            EXPECT_FALSE(cache.ContainsFolder(kFolder2));
    });
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(DB_GetAllWatched(&cache), 1);
        cache.RemoveAll();
    }
    // The reader loops until this is set, so it has to come before the join.
    done = true;
    reader.join();
}

} // namespace
