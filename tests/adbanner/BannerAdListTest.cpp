/*
 * Checks the in-memory list of ads and the records in it, with no registry or feed file involved.
 * The list owns its records: append takes a unique_ptr, at and snapshot lend plain pointers, and
 * remove hands ownership back to the caller.
 */
#include "adbanner/banner/BannerAdList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<BannerAdRecord> Record(const std::string& guid, std::int32_t imageId)
{
    auto record = std::make_unique<BannerAdRecord>();
    record->setProductGuid(guid);
    record->setImageId(imageId);
    return record;
}

std::vector<std::int32_t> Ids(const BannerAdList& list)
{
    std::vector<std::int32_t> ids;
    for (const BannerAdRecord* record : list.snapshot())
        ids.push_back(record->getImageId());
    return ids;
}

// These are the values a record has before any setter runs; the time starts at 1, the image id at
// 0.
TEST(BannerAdListTest, ANewRecordAsksForAnythingNewerThanTimeOne)
{
    const BannerAdRecord record;
    EXPECT_EQ(record.getLastModifiedTime(), 1);
    EXPECT_EQ(record.getImageId(), 0);
    EXPECT_TRUE(record.getImageUrl().empty());
    EXPECT_TRUE(record.getProductGuid().empty());
    EXPECT_TRUE(record.hotSpots().empty());
}

// remove takes the record itself when it is there, else the first entry
// that is the same ad (product and image id); what follows moves up.
TEST(BannerAdListTest, RemoveTakesOneEntryAndKeepsTheOrder)
{
    BannerAdList list;
    list.append(Record("p", 1));
    list.append(Record("p", 2));
    list.append(Record("p", 3));
    // The pointer is borrowed before the removal and compared afterwards, which shows that the
    // very same object comes back, now owned by taken.
    BannerAdRecord* middle = list.at(1);
    const std::unique_ptr<BannerAdRecord> taken = list.remove(middle);
    EXPECT_EQ(taken.get(), middle);
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{1, 3}));

    // The probe record is a temporary that lives until the end of the statement, long enough for
    // remove to compare with it.
    EXPECT_EQ(list.remove(Record("q", 1).get()), nullptr); // another product's image 1
    EXPECT_EQ(list.remove(nullptr), nullptr);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.remove(Record("p", 3).get())->getImageId(), 3);
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{1}));

    // Two entries of one ad: the given one goes, not the first.
    list.append(Record("p", 1));
    // Both entries are product p, image 1, so their ids cannot tell them apart and the addresses
    // are compared. Asking for position 1 of the remaining single entry gives null.
    BannerAdRecord* first = list.at(0);
    BannerAdRecord* second = list.at(1);
    EXPECT_EQ(list.remove(second).get(), second);
    EXPECT_EQ(list.at(0), first);
    EXPECT_EQ(list.at(1), nullptr);
}

TEST(BannerAdListTest, HotSpotsKeepTheirOrder)
{
    BannerAdRecord record;
    for (const char* url : {"a", "b", "c"}) {
        auto spot = std::make_unique<BannerHotSpot>();
        spot->setUrl(url);
        record.addHotSpot(std::move(spot));
    }
    const std::vector<BannerHotSpot*> spots = record.hotSpots();
    ASSERT_EQ(spots.size(), 3u);
    EXPECT_EQ(spots[0]->getUrl(), "a");
    EXPECT_EQ(spots[2]->getUrl(), "c");
}

} // namespace
