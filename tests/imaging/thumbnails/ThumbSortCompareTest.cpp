/*
 * Checks the compare functions that order thumbnails, first as mathematical orderings and then by
 * their effect on a real collection. A fixed table of items full of ties is loaded into a
 * collection in a chosen order, and each item's key encodes its table index so that the sorted
 * result can be read back as indexes. One test tries every triple of items with every compare
 * function. Another sorts shuffled collections and compares them with expected groups. The last
 * checks which function each sort value selects.
 */
#include "core/live/BaseCollection.h"
#include "database/tables/Tables.h"
#include "imaging/SearchResultObject.h"
#include "imaging/thumbnails/ThumbSortCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The size is 64 bits wide because one item has 5,000,000,000 bytes, more than 32 bits can hold.
// Dates are text with the year first, so comparing them as text also puts them in time order.
struct Item {
    const char* name;
    const char* type;
    std::int64_t size;
    const char* date;
    const char* description;
    double score;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A parent album, two sub-albums, and files whose keys tie in every way:
// equal names (also differing only in case), sizes, dates and descriptions.
const Item kItems[] = {
    {"Parent", "ALUP", 0, "", "", 0.0},
    {"beta", "ALDN", 0, "", "", 0.0},
    {"Alpha", "ALDN", 0, "", "", 0.0},
    {"big.avi", "0003", 5'000'000'000, "20031231 10:00:00", "holiday", 0.5},
    {"small.jpg", "0001", 10'000, "20040102 09:00:00", "beach", 0.25},
    {"same.jpg", "0001", 10'000, "20040102 09:00:00", "beach", 0.25},
    {"SAME.jpg", "0001", 10'000, "20040102 09:00:00", "beach", 0.25},
    {"song.mp3", "0002", 700, "20040101 00:00:00", "", kNaN},
    {"another.jpg", "0001", 700, "20031231 10:00:00", "Zebra", 0.75},
    {"empty.txt", "0000", 0, "", "", kNaN},
};

// A sort collection of search hits carrying file records, added in the
// given order of kItems indexes.
class SortFixture {
public:
    // Adds the items in the given order, which is what decides ties after a sort. Records and
    // objects are handed on and not deleted here.
    explicit SortFixture(const std::vector<std::size_t>& order)
    {
        for (std::size_t i : order) {
            char key[40];
            // The key is the index plus one in decimal, padded to 32 digits: index 9 gives a key
            // ending in 10.
            std::snprintf(key, sizeof key, "%032zu", i + 1);
            auto* const object = new CSearchResultObject(key);
            auto* const record = new CT_FileInfo;
            record->FileGUID.SetValue(key);
            record->Name.SetValue(kItems[i].name);
            record->ContentTypeFlag.SetValue(kItems[i].type);
            record->Size.SetValue(kItems[i].size);
            record->Date.SetValue(kItems[i].date);
            record->Description.SetValue(kItems[i].description);
            object->SetFileRecord(record);
            auto info = std::make_unique<SearchMatchInfo>();
            info->relevance = kItems[i].score;
            object->SetMatchInfo(std::move(info));
            m_collection->AddObject(object);
            m_index.push_back(i);
        }
    }

    // kItems indexes in the collection's order.
    std::vector<std::size_t> Order() const
    {
        // Reverses the key made in the constructor. stoul reads base 10 in spite of the leading
        // zeros, so a key ending in 10 gives index 9.
        std::vector<std::string> keys;
        m_collection->GetKeyList(keys);
        std::vector<std::size_t> order;
        for (const std::string& key : keys)
            order.push_back(std::stoul(key) - 1);
        return order;
    }

    // The caller passes the list to ReleaseLiveObjects when done with it, as the ordering test
    // does at its end.
    std::vector<CLiveObject*> Objects() const
    {
        std::vector<CLiveObject*> objects;
        m_collection->GetObjects(objects);
        return objects;
    }

    CSelfManagedCollection& Collection() { return *m_collection; }

private:
    std::unique_ptr<CSelfManagedCollection> m_collection{CSelfManagedCollection::Create("sort")};
    std::vector<std::size_t> m_index;
};

// Pairs a compare function with the name shown in the trace when one of its checks fails.
struct Order {
    const char* name;
    CollectionSortCallback compare;
};

const Order kOrders[] = {
    {"name", CompareByName},       {"date", CompareByDate},
    {"size", CompareBySize},       {"content type", CompareByContentType},
    {"description", CompareByDescription}, {"score", CompareByScore},
};

// The table's own order, 0 to 9, used as it is or as the start of a shuffle.
std::vector<std::size_t> Identity()
{
    std::vector<std::size_t> order(std::size(kItems));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    return order;
}

} // namespace

TEST(ThumbSortCompareTest, EveryOrderIsAStrictWeakOrdering)
{
    const SortFixture fixture(Identity());
    std::vector<CLiveObject*> objects = fixture.Objects();
    for (const Order& order : kOrders) {
        SCOPED_TRACE(order.name);
        // A nonzero result means that a goes before b. Two items tie when neither goes before the
        // other.
        const auto less = [&](CLiveObject* a, CLiveObject* b) { return order.compare(a, b, 0) != 0; };
        const auto equivalent = [&](CLiveObject* a, CLiveObject* b) { return !less(a, b) && !less(b, a); };
        // Ten items give 1,000 triples for each order. Sorting algorithms rely on these rules, and
        // a compare function that breaks them can leave the result dependent on the starting
        // order.
        for (CLiveObject* a : objects) {
            EXPECT_FALSE(less(a, a)) << "an item before itself";
            for (CLiveObject* b : objects) {
                if (less(a, b)) {
                    EXPECT_FALSE(less(b, a)) << a->GetKey().text << " and " << b->GetKey().text << " both first";
                }
                for (CLiveObject* c : objects) {
                    if (less(a, b) && less(b, c)) {
                        EXPECT_TRUE(less(a, c)) << "order not transitive";
                    }
                    // Catches a compare function that lets an item such as one scored NaN tie with
                    // two items that differ from each other.
                    if (equivalent(a, b) && equivalent(b, c)) {
                        EXPECT_TRUE(equivalent(a, c)) << "ties not transitive";
                    }
                }
            }
        }
    }
    ReleaseLiveObjects(objects);
}

TEST(ThumbSortCompareTest, NavigationComesFirstAndTiesKeepTheirOrderInEveryShuffle)
{
    // The order each key gives the ordinary files (kItems indexes); files
    // that tie follow in the order they were added, listed here in kItems
    // order and checked against the insertion order below.
    struct Expected {
        CollectionSortCallback compare;
        std::vector<std::vector<std::size_t>> groups; // each group ties
    };
    // Items equal in the main key are ordered by name, ignoring case: by size, 4, 5 and 6 all have
    // 10,000 bytes, yet same.jpg goes before small.jpg. Only 5 and 6, whose names differ in case
    // alone, tie completely. Sizes run from large to small, and a NaN score goes after every
    // number.
    const Expected expected[] = {
        {CompareByName, {{8}, {3}, {9}, {5, 6}, {4}, {7}}},
        {CompareByDate, {{9}, {8}, {3}, {7}, {5, 6}, {4}}},
        {CompareBySize, {{3}, {5, 6}, {4}, {8}, {7}, {9}}},
        {CompareByContentType, {{9}, {8}, {5, 6}, {4}, {7}, {3}}},
        {CompareByDescription, {{9}, {7}, {8}, {5, 6}, {4}, {3}}}, // case-sensitive: "Zebra" before "beach"
        {CompareByScore, {{5, 6}, {4}, {3}, {8}, {9}, {7}}},
    };
    // A fixed seed makes a failure repeatable with the same library. The generator carries on from
    // shuffle to shuffle, so each starts from a different state.
    std::mt19937 random(27);
    for (int shuffle = 0; shuffle < 8; ++shuffle) {
        std::vector<std::size_t> added = Identity();
        std::shuffle(added.begin(), added.end(), random);
        for (const Expected& e : expected) {
            // A new collection for each compare function, so the order left by the previous sort
            // cannot decide the ties.
            SortFixture fixture(added);
            fixture.Collection().SetSortCallback(e.compare, 0);
            fixture.Collection().Resort();
            const std::vector<std::size_t> order = fixture.Order();
            // Must stop the test on a mismatch, since the code below takes three entries and then
            // indexes the rest without checks.
            ASSERT_EQ(order.size(), std::size(kItems));
            const std::vector<std::size_t> navigation(order.begin(), order.begin() + 3);
            // Parent, Alpha, beta: the parent album leads under every key, and the sub-albums
            // follow by name without regard to case.
            EXPECT_EQ(navigation, (std::vector<std::size_t>{0, 2, 1}));
            std::size_t at = 3;
            // The group is copied because it is reordered for this shuffle. If item 6 was added
            // before 5, {5, 6} becomes {6, 5}.
            for (std::vector<std::size_t> group : e.groups) {
                // Ties keep the order in which they were added.
                std::sort(group.begin(), group.end(), [&](std::size_t a, std::size_t b) {
                    return std::find(added.begin(), added.end(), a) < std::find(added.begin(), added.end(), b);
                });
                // Starts after the three navigation items and covers the seven files. The index
                // has moved on by the time a message is built, hence the at - 1.
                for (std::size_t item : group)
                    EXPECT_EQ(order[at++], item) << "at " << at - 1 << ", shuffle " << shuffle;
            }
        }
    }
}

TEST(ThumbSortCompareTest, SortByValuesPickTheirCompareFunctions)
{
    EXPECT_EQ(GetSortCompare(1), CompareByName);
    EXPECT_EQ(GetSortCompare(2), CompareByDate);
    EXPECT_EQ(GetSortCompare(3), CompareBySize);
    EXPECT_EQ(GetSortCompare(4), CompareByContentType);
    EXPECT_EQ(GetSortCompare(5), CompareByDescription);
    // Values on either side of 1 to 5 give null, so a caller has to check before using the result.
    EXPECT_EQ(GetSortCompare(0), nullptr);
    EXPECT_EQ(GetSortCompare(6), nullptr);
}
