/*
 * Checks how ArtworkManager keeps its data in the registry and how it rotates through a list of
 * ads. The tests write values with RegistrySettings and read them through the manager, or the
 * other way round, so key names and number formats are checked apart from the manager's own
 * reading and writing. A session's values lie below "Artwork" under its GUID, and the picture
 * records lie under "Artwork\Images". A manager must load its session before its stored index can
 * steer the rotation.
 */
#include "adbanner/banner/ArtworkManager.h"
#include "adbanner/support/RegistrySettings.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kSession = "{11111111-AAAA-4000-8000-000000000001}";
// The registry path of kSession, in UTF-16 as RegistrySettings takes it. The two GUIDs must stay
// equal, or the tests would prepare one key and load another.
constexpr std::u16string_view kSessionKey = u"Artwork\\{11111111-AAAA-4000-8000-000000000001}";

// The registry is reset on both sides of a test, so that neither an earlier test's keys nor this
// one's can change a later result.
class ArtworkManagerTest : public ::testing::Test {
protected:
    void SetUp() override { platform::RegistryReset(); }
    void TearDown() override { platform::RegistryReset(); }

    // A list of ads with these image ids, all of the session's product.
    static std::unique_ptr<BannerAdList> Ads(const std::vector<std::int32_t>& ids)
    {
        auto list = std::make_unique<BannerAdList>();
        for (const std::int32_t id : ids) {
            auto record = std::make_unique<BannerAdRecord>();
            record->setImageId(id);
            record->setProductGuid(kSession);
            // The time depends on the id, 1004 for image 4, so a record stored under the wrong id
            // would show up when it is read back.
            record->setLastModifiedTime(1000 + id);
            list->append(std::move(record));
        }
        return list;
    }

    // The image ids nextAd hands out, `count` times.
    static std::vector<std::int32_t> Next(ArtworkManager& session, int count)
    {
        // Each nextAd call moves the session's index, so calling this helper is itself a step of
        // the rotation. A null record becomes -99, an id no test uses, which makes a missing ad a
        // failed comparison and not a crash.
        std::vector<std::int32_t> ids;
        for (int i = 0; i < count; ++i) {
            const BannerAdRecord* record = session.nextAd();
            ids.push_back(record ? record->getImageId() : -99);
        }
        return ids;
    }

    // As a fixture member it is built before SetUp and destroyed after TearDown, so the temporary
    // home covers the whole test.
    tulk::test::TempHome m_home;
};

TEST_F(ArtworkManagerTest, LoadsDefaultsAndSavesEveryValue)
{
    // Nothing is stored yet, so load has to supply the defaults; the date's default is 1, not 0.
    ArtworkManager session;
    session.load(kSession);
    EXPECT_EQ(session.getSessionName(), kSession);
    EXPECT_EQ(session.getLastModifiedDate(), 1);
    EXPECT_EQ(session.getCurrentArtworkIndex(), 0);
    EXPECT_TRUE(session.getArtworkUrl().empty());
    EXPECT_TRUE(session.getImpressionUrl().empty());
    EXPECT_TRUE(session.getXmlPath().empty());
    EXPECT_TRUE(session.getArtworkDirectory().empty());
    EXPECT_EQ(session.getAdList(), nullptr);
    EXPECT_EQ(session.getWorkerThread(), nullptr);

    {
        // The inner block ends the writer's lifetime before the second manager loads.
        RegistrySettings stored(kSessionKey);
        stored.writeDword(u"lastModifiedDate", 1500000000);
        stored.writeString(u"artworkUrl", "http://a/feed.xml");
        stored.writeString(u"impressionUrl", "http://a/i?%IMAGE_ID%");
        stored.writeWideString(u"xmlPath", u"/x/feed.xml");
        stored.writeDword(u"currentArtworkIndex", 7);
        stored.writeWideString(u"artworkDirectory", u"/x/art");
    }
    ArtworkManager loaded;
    loaded.load(kSession);
    EXPECT_EQ(loaded.getLastModifiedDate(), 1500000000);
    EXPECT_EQ(loaded.getArtworkUrl(), "http://a/feed.xml");
    EXPECT_EQ(loaded.getImpressionUrl(), "http://a/i?%IMAGE_ID%");
    EXPECT_EQ(loaded.getXmlPath(), u"/x/feed.xml");
    EXPECT_EQ(loaded.getCurrentArtworkIndex(), 7);
    EXPECT_EQ(loaded.getArtworkDirectory(), u"/x/art");

    // Two values change and the rest must survive the save. The registry holds unsigned 32-bit
    // words, so the index -1 comes back as 0xFFFFFFFF.
    loaded.setLastModifiedDate(1600000000);
    loaded.setCurrentArtworkIndex(-1);
    loaded.save();
    RegistrySettings saved(kSessionKey);
    EXPECT_EQ(saved.readDword(u"lastModifiedDate", 0), 1600000000u);
    EXPECT_EQ(saved.readDword(u"currentArtworkIndex", 0), 0xFFFFFFFFu);
    EXPECT_EQ(saved.readString(u"artworkUrl", ""), "http://a/feed.xml");
    EXPECT_EQ(saved.readWideString(u"artworkDirectory", u""), u"/x/art");
}

// The ad after the one handed out last, going round; the index carries the
// rotation from one run to the next.
TEST_F(ArtworkManagerTest, NextAdGoesRoundFromTheStoredIndex)
{
    // The index is given as the unsigned word that is stored, so the negative ones appear as their
    // bit patterns.
    struct Case {
        std::uint32_t storedIndex;
        std::vector<std::int32_t> ids;
        std::vector<std::int32_t> handedOut;
    };
    // The stored index names the ad handed out last. With 2 and three ads the next would be 3,
    // past the end, so the round starts at 10 and returns to it after 30. Adding one to 0x7FFFFFFF
    // would overflow a signed int, so that case must also come round to the first ad.
    const Case cases[] = {
        {2, {10, 20, 30}, {10, 20, 30, 10}},
        {0, {10}, {10, 10}},
        {0xFFFFFFFFu, {10, 20}, {10, 20}},      // -1: the first comes next
        {0xFFFFFFFBu, {10, 20}, {10, 20}},      // -5 is read as -1
        {0x7FFFFFFFu, {10, 20}, {10, 20}},      // no overflow at the top
        {5, {10, 20, 30}, {10, 20}},            // past the end: round to the first
    };
    for (const Case& c : cases) {
        // The word must be in place before load, which is what reads it.
        RegistrySettings(kSessionKey).writeDword(u"currentArtworkIndex", c.storedIndex);
        ArtworkManager session;
        session.load(kSession);
        session.setAdList(Ads(c.ids));
        EXPECT_EQ(Next(session, static_cast<int>(c.handedOut.size())), c.handedOut) << c.storedIndex;
    }

    ArtworkManager session;
    session.load(kSession);
    // Neither a missing list nor an empty one may move the index, and setting a new list keeps it
    // too: from 1 the next ad is the one at 2, image 30, and save stores that 2.
    session.setCurrentArtworkIndex(1);
    EXPECT_EQ(session.nextAd(), nullptr); // no list
    session.setAdList(std::make_unique<BannerAdList>());
    EXPECT_EQ(session.nextAd(), nullptr);
    EXPECT_EQ(session.getCurrentArtworkIndex(), 1);
    session.setAdList(Ads({10, 20, 30}));
    EXPECT_EQ(session.nextAd()->getImageId(), 30);
    session.save();
    EXPECT_EQ(RegistrySettings(kSessionKey).readDword(u"currentArtworkIndex", 0), 2u);
}

TEST_F(ArtworkManagerTest, DisplayFlagIsTheLowByteAndOneWhenUnset)
{
    // No session is loaded, because the flag belongs to the product GUID passed with each call and
    // is written at once, without save. The fallback 9 in the registry read would show a value
    // that was never written.
    ArtworkManager session;
    EXPECT_EQ(session.getDisplayBannerAds("{P}"), 1);
    session.setDisplayBannerAds("{P}", 0);
    EXPECT_EQ(session.getDisplayBannerAds("{P}"), 0);
    EXPECT_EQ(RegistrySettings(u"Artwork\\{P}").readDword(u"displayBannerAds", 9), 0u);
    // 256 is 0x100, whose low byte is 0, and 257 is 0x101, whose low byte is 1; the higher bits
    // have no say.
    RegistrySettings(u"Artwork\\{P}").writeDword(u"displayBannerAds", 256);
    EXPECT_EQ(session.getDisplayBannerAds("{P}"), 0);
    RegistrySettings(u"Artwork\\{P}").writeDword(u"displayBannerAds", 257);
    EXPECT_EQ(session.getDisplayBannerAds("{P}"), 1);
}

// One record per picture below "Artwork\Images", shared by every session;
// one without a product GUID is stale and goes at the first read.
TEST_F(ArtworkManagerTest, PictureRecordsFollowTheList)
{
    ArtworkManager session;
    session.load(kSession);
    // Setting a list also writes a record for each of its ads. The second list replaces the first
    // in memory, yet the records of images 4 and 5 stay in the registry until they are deleted by
    // id.
    session.setAdList(Ads({4, 5}));
    session.setAdList(Ads({6}));
    EXPECT_EQ(session.getAdList()->size(), 1u);
    for (const std::int32_t id : {4, 5, 6}) {
        const std::unique_ptr<BannerAdRecord> record = session.loadImageRecord(id);
        ASSERT_NE(record, nullptr) << id;
        EXPECT_EQ(record->getProductGuid(), kSession);
        EXPECT_EQ(record->getLastModifiedTime(), 1000 + id);
        EXPECT_TRUE(record->getImageUrl().empty());
    }
    session.deleteImageRecord(5);
    EXPECT_EQ(session.loadImageRecord(5), nullptr);

    // This record has a date but no product GUID. A null result alone would not prove that it was
    // removed, so the key is then opened directly and must be gone.
    RegistrySettings(u"Artwork\\Images\\7").writeDword(u"lastModifiedDate", 3);
    EXPECT_EQ(session.loadImageRecord(7), nullptr);
    platform::HKEY key = nullptr;
    EXPECT_EQ(platform::RegOpenKeyEx(platform::HKEY_LOCAL_MACHINE, "Software\\ZepaNetworks\\Artwork\\Images\\7", 0,
                                     platform::KEY_READ, &key),
              platform::ERROR_FILE_NOT_FOUND);
}

} // namespace
