/*
 * Checks how a feed file becomes a list of ad records, and which errors, products, images and
 * display conditions stop or thin out that list. A test builds feed text with the fixture helpers,
 * Read writes it to the temporary home, and ReadFeed runs the reader with a product table that
 * answers in place of the host. The outcome is flattened into strings, so records, error text and
 * the order of the callback's questions can be compared as plain values. The registry matters as
 * well, because the reader looks up each product's display flag there.
 */
#include "adbanner/banner/ArtworkManager.h"
#include "adbanner/banner/BannerAdXML.h"
#include "adbanner/banner/ProductVersions.h"
#include "adbanner/support/StringUtils.h"
#include "adbanner/support/ZepaException.h"
#include "adbanner/xml/DOMException.h"
#include "platform/Registry.h"
#include "tests/adbanner/BannerFixture.h"
#include "tests/support/ProductTable.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tulk::test;

// What one read gave: the records ("<guid> <id> <url>", hot spots as
// " [x,y,w,h,url]"), the error text, and the GUIDs the callback was asked about.
struct Outcome {
    std::vector<std::string> records;
    // Stays empty when the read succeeds, so tests compare it with "" to show that no error was
    // raised.
    std::string error;
    std::vector<std::string> asked;
};

// The registry is reset around each test because a display flag left at 0 would hide the photo
// product from the tests that follow.
class BannerAdXMLTest : public ::testing::Test {
protected:
    void SetUp() override { platform::RegistryReset(); }
    void TearDown() override { platform::RegistryReset(); }

    std::filesystem::path Feed() const { return m_home.path() / "feed.xml"; }

    // Reads the file at Feed() for a host that wants `wanted` and has the
    // installed products `rows`.
    Outcome ReadFeed(const std::vector<ProductRow>& rows, const std::vector<const char*>& wanted)
    {
        Outcome outcome;
        // The table only points at the rows and at outcome.asked, so both must outlive the read,
        // as they do here.
        ProductTable table{rows.data(), rows.size(), nullptr, &outcome.asked};
        // The lambda captures nothing; the vector comes in through the void pointer stored in the
        // table. The GUID is copied into a string, so the record of the question does not depend
        // on the reader's buffer.
        table.onAsk = [](const char* guid, void* asked) {
            static_cast<std::vector<std::string>*>(asked)->push_back(guid);
        };
        const ProductVersions products(productTableList(wanted.data(), wanted.size()));
        try {
            const std::unique_ptr<BannerAdList> list =
                BannerAdXML::read(utf8ToWide(Feed().string()), products.get(), productTableFill, &table);
            for (const BannerAdRecord* record : list->snapshot()) {
                // Records are rendered in snapshot order and hot spots in theirs, so a comparison
                // of the strings checks the order as well as the values.
                std::string text = record->getProductGuid() + " " + std::to_string(record->getImageId()) + " " +
                                   record->getImageUrl();
                for (const BannerHotSpot* spot : record->hotSpots()) {
                    text += " [" + std::to_string(spot->getXOffset()) + "," + std::to_string(spot->getYOffset()) +
                            "," + std::to_string(spot->getWidth()) + "," + std::to_string(spot->getHeight()) + "," +
                            spot->getUrl() + "]";
                }
                outcome.records.push_back(text);
            }
        } catch (ZepaException* error) {
            // The reader throws its exceptions as pointers to heap objects, so whoever catches one
            // must free it; the unique_ptr does that once the message is copied. Exceptions of
            // other types are not caught here and reach the test, which the UTF-8 and parser test
            // relies on.
            const std::unique_ptr<ZepaException> owned(error);
            outcome.error = owned->getMessage();
        }
        return outcome;
    }

    // The default arguments describe the plain case: the photo product is installed, active,
    // English and wanted. They may name kPhotoInstalled although it is declared below, because
    // default arguments of a member function are looked up in the complete class.
    Outcome Read(const std::string& feed, const std::vector<ProductRow>& rows = kPhotoInstalled,
                 const std::vector<const char*>& wanted = {kPhotoGuid})
    {
        WriteFile(Feed(), feed);
        return ReadFeed(rows, wanted);
    }

    static inline const std::vector<ProductRow> kPhotoInstalled{{kPhotoGuid, 1, "Active", nullptr, "en"}};

    TempHome m_home;
};

// The photo product's English ads, with these images.
std::string PhotoFeed(const std::string& images, const std::string& displayState = "")
{
    // Images and display state end up in one ad, so a condition passed here decides over all the
    // given images together.
    return FeedDocument(ProductXml(kPhotoGuid, "Active", LocaleXml("en", AdXml(images, displayState))));
}

// Every error of the reader, with the texts the exports print.
TEST_F(BannerAdXMLTest, ErrorsCarryTheirExactTexts)
{
    const std::string product = "<BannerAdProduct guid=\"" + std::string(kPhotoGuid) + "\" state=\"Active\">";
    struct Case {
        std::string feed;
        std::vector<ProductRow> rows;
        const char* error;
    };
    // An installed product that names no locale is an error, whereas a locale the feed does not
    // offer, such as "fr" in a later test, just gives no records.
    const std::vector<ProductRow> noLocale{{kPhotoGuid, 1, "Active", nullptr, ""}};
    // The feeds get deeper from case to case: file, root, container, product, locale, ad. BannerAd
    // must be the first node, so even a comment before it hides it, and a container counts only
    // with both version 1.0 and the name bannerAds. The texts are compared letter by letter, and
    // some begin with BannerAdXml while others begin with BannerAdXML.
    const Case cases[] = {
        {"", kPhotoInstalled, "BannerAdXML : file size is zero"},
        {"<!--' first '--><BannerAd/>", kPhotoInstalled, "BannerAdXML : BannerAd node not found"},
        {"<Other/><BannerAd/>", kPhotoInstalled, "BannerAdXML : BannerAd node not found"},
        {"<BannerAd><BannerAdProductContainer version=\"1.1\" name=\"bannerAds\"/>"
         "<BannerAdProductContainer version=\"1.0\" name=\"other\"/><BannerAdProductContainer/></BannerAd>",
         kPhotoInstalled, "BannerAdXML : fine contains no banner ads"},
        {FeedDocument("<BannerAdProduct/>"), kPhotoInstalled, "BannerAdXML : curAdProduct does not have attributes"},
        {FeedDocument("<BannerAdProduct state=\"Active\"/>"), kPhotoInstalled, "BannerAdXML : guidNode == NULL"},
        {PhotoFeed(ImageXml(1, "u")), noLocale, "BannerAdXml : installed product did not specify the locale"},
        {FeedDocument(product + "<Locale/></BannerAdProduct>"), kPhotoInstalled,
         "BannerAdXML : locale does not have attributes"},
        {PhotoFeed(ImageXml(1, "u"), "<DisplayState><ZepaProduct/></DisplayState>"), kPhotoInstalled,
         "BannerAdXml : zepaProduct does not have attributes"},
        // The second DisplayState counts even when the first one's condition failed.
        {PhotoFeed(ImageXml(1, "u"), "<DisplayState><ZepaProduct guid=\"" + std::string(kOtherGuid) +
                                         "\" state=\"Active\"/></DisplayState><DisplayState/>"),
         kPhotoInstalled, "BannerAdXML : there can only be one DisplayState per ad"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.feed, c.rows).error, c.error) << c.feed;

    // A missing file gives the same error as an empty one. ReadFeed is called directly because
    // Read would create the file again.
    std::filesystem::remove(Feed());
    EXPECT_EQ(ReadFeed(kPhotoInstalled, {kPhotoGuid}).error, "BannerAdXML : file size is zero");
    // Sizes from the file system alone: sparse files.
    WriteFile(Feed(), "");
    // One byte over the limit is enough to be refused. truncate lengthens the file without writing
    // any content, and the ASSERT stops the test if the file system does not allow it.
    ASSERT_EQ(truncate(Feed().c_str(), BannerAdXML::kMaxFeedBytes + 1), 0);
    EXPECT_EQ(ReadFeed(kPhotoInstalled, {kPhotoGuid}).error, "BannerAdXML : file read error");
    // 1 << 31 is 2147483648, one more than a signed 32-bit size can hold, and has its own error
    // text. The shift is done in off_t because a 32-bit int has no room for the result.
    ASSERT_EQ(truncate(Feed().c_str(), off_t{1} << 31), 0);
    EXPECT_EQ(ReadFeed(kPhotoInstalled, {kPhotoGuid}).error, "BannerAdXML : file size is -1");
}

TEST_F(BannerAdXMLTest, FeedsThatAreNoUtf8OrNoXmlFailAsTheParserSays)
{
    // The byte 0xFF cannot occur in UTF-8, so the read ends before any ad is found. The error is a
    // std::length_error, which passes through ReadFeed's handler.
    WriteFile(Feed(), "<BannerAd>\xff</BannerAd>");
    EXPECT_THROW(ReadFeed(kPhotoInstalled, {kPhotoGuid}), std::length_error);
    WriteFile(Feed(), "<BannerAd></Other>");
    // The parser's exception is also thrown as a pointer, so it is caught by hand and deleted.
    // ADD_FAILURE covers the case that nothing is thrown.
    try {
        ReadFeed(kPhotoInstalled, {kPhotoGuid});
        ADD_FAILURE() << "an unfinished document was read";
    } catch (DOMException* error) {
        delete error;
    }
}

// Records in document order across products, locales, ads and images; hot
// spots in theirs; numbers as atoi reads them; the first valid container only.
TEST_F(BannerAdXMLTest, RecordsFollowTheDocument)
{
    // The second image holds the odd numbers. As atoi reads them, "two" gives 0, "12px" gives 12,
    // "+3" gives 3, "0x10" stops at the x and gives 0, and " 7" gives 7. Attributes that are
    // absent count as 0, so hot spot B is 0,0,0,0.
    const std::string photo = ProductXml(
        kPhotoGuid, "Active",
        LocaleXml("en", AdXml(ImageXml(1, "http://a/1") + "<Image url=\"http://a/2\" imageId=\"two\" "
                                                          "expiration=\"1/1/2100 23:59:59\"><HotSpot url=\"A\" "
                                                          "xOffset=\"12px\" yOffset=\"+3\" width=\"0x10\"/><HotSpot "
                                                          "url=\"B\"/><HotSpot url=\"C\" height=\" 7\"/></Image>") +
                                AdXml(ImageXml(3, "http://a/3", {"1,2,3,4,http://c"}))));
    const std::string music = ProductXml(kMusicGuid, "Trial", LocaleXml("en", AdXml(ImageXml(4, "http://b/4"))));
    // The first container has no attributes and is passed over, the second is read, and the third
    // is valid but comes too late. The Other element between the products is skipped without an
    // error.
    const std::string feed = "<BannerAd><BannerAdProductContainer/><BannerAdProductContainer version=\"1.0\" "
                             "name=\"bannerAds\">" +
                             photo + "<Other/>" + music +
                             "</BannerAdProductContainer><BannerAdProductContainer version=\"1.0\" name=\"bannerAds\">" +
                             ProductXml(kOtherGuid, "Active", LocaleXml("en", AdXml(ImageXml(5, "x")))) +
                             "</BannerAdProductContainer></BannerAd>";
    // The third product is installed and wanted as well, so nothing but its place in the second
    // valid container keeps its image 5 out.
    const std::vector<ProductRow> rows{{kPhotoGuid, 1, "Active", nullptr, "en"},
                                       {kMusicGuid, 1, "Trial", nullptr, "en"},
                                       {kOtherGuid, 1, "Active", nullptr, "en"}};
    const Outcome outcome = Read(feed, rows, {kPhotoGuid, kMusicGuid, kOtherGuid});
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.records,
              (std::vector<std::string>{std::string(kPhotoGuid) + " 1 http://a/1",
                                        std::string(kPhotoGuid) + " 0 http://a/2 [12,3,0,0,A] [0,0,0,0,B] [0,0,0,7,C]",
                                        std::string(kPhotoGuid) + " 3 http://a/3 [1,2,3,4,http://c]",
                                        std::string(kMusicGuid) + " 4 http://b/4"}));
    // One question per product, though the photo product has two ads and three images; the product
    // in the ignored container is not asked about.
    EXPECT_EQ(outcome.asked, (std::vector<std::string>{kPhotoGuid, kMusicGuid}));

    // A valid container without products gives an empty list and no error, unlike a feed that has
    // no valid container.
    EXPECT_TRUE(Read(FeedDocument("")).records.empty());
    EXPECT_EQ(Read(FeedDocument("")).error, "");
}

// A past expiration drops its image only; no expiration means 12/31/2020,
// which lies in the past too.
TEST_F(BannerAdXMLTest, ExpiredImagesAreDropped)
{
    // The expirations are measured against the current time, so the outcome is stable only because
    // the dates lie far in the past or far ahead. Images 1 and 5 stand on either side of the
    // dropped ones, which shows that one expired image does not end the ad.
    const std::string images = ImageXml(1, "kept") + ImageXml(2, "past", {}, "1/1/2000") +
                               "<Image url=\"none\" imageId=\"3\"/><Image url=\"empty\" imageId=\"4\" expiration=\"\"/>" +
                               ImageXml(5, "late", {}, "12/31/2099 23:59:59");
    const Outcome outcome = Read(PhotoFeed(images));
    EXPECT_EQ(outcome.records, (std::vector<std::string>{std::string(kPhotoGuid) + " 1 kept",
                                                         std::string(kPhotoGuid) + " 5 late"}));
}

// The product test: display flag first, then one callback call; the product
// must be wanted and installed in the feed's state, and its locale picks
// the first Locale of that language.
TEST_F(BannerAdXMLTest, ProductsNeedTheHostsInstalledStateAndLocale)
{
    // Every Locale carries its own image id, so the ids in the result tell which one was picked:
    // "de" must give 2 and not 3, as the second German entry is never used.
    const std::string feed = FeedDocument(ProductXml(
        kPhotoGuid, "Active",
        LocaleXml("en", AdXml(ImageXml(1, "en"))) + LocaleXml("de", AdXml(ImageXml(2, "de"))) +
            LocaleXml("de", AdXml(ImageXml(3, "de2"))) + LocaleXml("en-US-x", AdXml(ImageXml(4, "long")))));
    struct Case {
        ProductRow row;
        std::vector<const char*> wanted;
        std::vector<std::int32_t> ids;
    };
    // Each row after the first few breaks a single requirement. "en-US-x-long" is cut to
    // "en-US-x", which is exactly the feed's fourth Locale, so image 4 is shown.
    const Case cases[] = {
        {{kPhotoGuid, 1, "Active", nullptr, "de"}, {kPhotoGuid}, {2}},
        {{kPhotoGuid, 1, "Active", nullptr, "en"}, {kMusicGuid, kPhotoGuid}, {1}},
        {{kPhotoGuid, 1, "Active", nullptr, "fr"}, {kPhotoGuid}, {}},
        {{kPhotoGuid, 1, "Active", nullptr, "en-US-x-long"}, {kPhotoGuid}, {4}}, // cut to 7 characters
        {{kPhotoGuid, 1, "Active", nullptr, "de"}, {kMusicGuid}, {}},            // not wanted
        {{kPhotoGuid, 0, "Active", nullptr, "de"}, {kPhotoGuid}, {}},            // not installed
        {{kPhotoGuid, 2, "Active", nullptr, "de"}, {kPhotoGuid}, {}},            // installed is 1 exactly
        {{kPhotoGuid, 1, "Trial", nullptr, "de"}, {kPhotoGuid}, {}},             // another state
        {{kPhotoGuid, 1, nullptr, nullptr, "de"}, {kPhotoGuid}, {}},
        {{kMusicGuid, 1, "Active", nullptr, "de"}, {kPhotoGuid}, {}}, // the host knows nothing of it
    };
    for (const Case& c : cases) {
        const Outcome outcome = Read(feed, {c.row}, c.wanted);
        // A record reads "<guid> <id> <url>", so the id starts after the first space, and stoi
        // stops at the next one.
        std::vector<std::int32_t> ids;
        for (const std::string& record : outcome.records)
            ids.push_back(std::stoi(record.substr(record.find(' ') + 1)));
        EXPECT_EQ(ids, c.ids) << (c.row.locale ? c.row.locale : "") << " " << c.wanted.size();
        // The question is asked exactly once in all cases, even for a product that is not wanted,
        // so the wanted list does not spare the callback.
        EXPECT_EQ(outcome.asked, std::vector<std::string>{kPhotoGuid});
        EXPECT_EQ(outcome.error, "");
    }

    // A product switched off is not even asked about.
    ArtworkManager().setDisplayBannerAds(kPhotoGuid, 0);
    // The temporary manager that set the flag is already gone; the reader finds the value in the
    // registry.
    const Outcome off = Read(feed, {{kPhotoGuid, 1, "Active", nullptr, "de"}});
    EXPECT_TRUE(off.records.empty());
    EXPECT_TRUE(off.asked.empty());

    // A host without an installation callback has nothing installed.
    ArtworkManager().setDisplayBannerAds(kPhotoGuid, 1);
    const ProductVersions products(productTableList(std::vector<const char*>{kPhotoGuid}.data(), 1));
    // The feed file is still the one from the last Read and the flag is back at 1, so the missing
    // callback is what empties the list. The result is a list of size 0, not null.
    const std::unique_ptr<BannerAdList> none =
        BannerAdXML::read(utf8ToWide(Feed().string()), products.get(), nullptr, nullptr);
    EXPECT_EQ(none->size(), 0u);
}

// The display-state test of one condition on another product, against every
// kind of answer the host gives about it.
TEST_F(BannerAdXMLTest, DisplayConditionsFollowTheirTruthTable)
{
    // The first two fields are the host's answer about the other product, the third is what the
    // feed demands, and shown is whether the ad survives.
    struct Case {
        std::uint8_t installed;
        const char* state; // null: the host gives none; "-": the host knows nothing of the product
        const char* conditionInstalled; // null: the attribute is absent
        bool shown;
    };
    // The product matches when it is installed and its state is Active. "false" asks for no match;
    // "true", "yes" or an absent attribute asks for one. So an installed Trial product fails
    // "true" but passes "false". The exception is an installed product for which the host gives no
    // state: it fails even "false", while one that is not installed passes it.
    const Case cases[] = {
        {1, "Active", "true", true},   {1, "Active", nullptr, true},  {1, "Active", "", true},
        {1, "Active", "yes", true},    {1, "Active", "false", false}, {1, "Trial", "true", false},
        {1, "Trial", "false", true},   {0, "Active", "true", false},  {0, "Active", "false", true},
        {0, nullptr, "false", true},   {1, nullptr, "false", false},  {0, nullptr, "true", false},
        {0, "-", "false", true},       {0, "-", "true", false},
    };
    for (const Case& c : cases) {
        // A null leaves the attribute out altogether, which is a different feed from one with an
        // empty value.
        const std::string installed =
            c.conditionInstalled ? " installed=\"" + std::string(c.conditionInstalled) + "\"" : "";
        const std::string condition = "<DisplayState><ZepaProduct guid=\"" + std::string(kOtherGuid) +
                                      "\" state=\"Active\"" + installed + "/></DisplayState>";
        // The photo product stays installed in every case, since otherwise the ad would be dropped
        // before its condition is looked at. The other product gets a row unless the case says
        // "-".
        std::vector<ProductRow> rows = kPhotoInstalled;
        // A null state is replaced first, because a std::string must not be built from a null
        // pointer.
        if (std::string(c.state ? c.state : "") != "-")
            rows.push_back({kOtherGuid, c.installed, c.state, nullptr, "en"});
        const Outcome outcome = Read(PhotoFeed(ImageXml(1, "u"), condition), rows);
        // For the failure message, installed is widened to int because a std::uint8_t would print
        // as a character, and null pointers are replaced by words before they are streamed.
        EXPECT_EQ(outcome.records.size(), c.shown ? 1u : 0u)
            << int{c.installed} << " " << (c.state ? c.state : "null") << " "
            << (c.conditionInstalled ? c.conditionInstalled : "absent");
        // The photo product is asked about for the product test and the other one for the
        // condition, in that order, even when the host has no row for it.
        EXPECT_EQ(outcome.asked, (std::vector<std::string>{kPhotoGuid, kOtherGuid}));
    }

    // The first failing condition ends the test; an empty DisplayState shows the ad.
    const std::string two = "<DisplayState><ZepaProduct guid=\"" + std::string(kOtherGuid) +
                            "\" state=\"Active\"/><ZepaProduct guid=\"" + std::string(kMusicGuid) +
                            "\" state=\"Active\"/></DisplayState>";
    // The other product is not in the default rows, so the first condition fails and the music
    // product is never asked about.
    const Outcome stopped = Read(PhotoFeed(ImageXml(1, "u"), two));
    EXPECT_TRUE(stopped.records.empty());
    EXPECT_EQ(stopped.asked, (std::vector<std::string>{kPhotoGuid, kOtherGuid}));
    EXPECT_EQ(Read(PhotoFeed(ImageXml(1, "u"), "<DisplayState/>")).records.size(), 1u);
}

} // namespace
