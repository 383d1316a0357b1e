/*
 * Checks what reading an update feed produces: offer records with their defaults, requirement
 * matrices, the version list, and the error for a feed that cannot be used. Tests parse text
 * through Read, which hands back the table, or through FailureOf, which turns a thrown
 * ZepaException into its message. The last test reads real files instead, to cover missing, empty,
 * malformed and oversized ones. Exceptions are thrown as pointers, so the code that catches one
 * must also delete it.
 */
#include "adbanner/support/StringUtils.h"
#include "adbanner/support/ZepaException.h"
#include "adbanner/xml/DOMException.h"
#include "tests/support/TempHome.h"
#include "tests/update/UpdateFeeds.h"
#include "update/session/ProductTable.h"
#include "update/session/UpdateFeed.h"
#include "update/session/UpdateList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace tulk::test;

// The message of the ZepaException the reading throws, "" when it throws none.
std::string FailureOf(const std::string& feed)
{
    try {
        (void)readUpdateFeedBytes(feed.data(), static_cast<std::int32_t>(feed.size()));
    } catch (ZepaException* error) {
        // Deletes the exception on return. The returned std::string is built before that, so the
        // message outlives it. A DOMException is not caught here and would fail the calling test.
        const std::unique_ptr<ZepaException> owned(error);
        return owned->getMessage();
    }
    return "";
}

// Exceptions pass through to the caller, so a feed refused by mistake fails the test that reads
// it.
std::unique_ptr<ProductTable> Read(const std::string& feed)
{
    return readUpdateFeedBytes(feed.data(), static_cast<std::int32_t>(feed.size()));
}

// Building a u16string from a null pointer is undefined, so a missing text is shown as "(null)"
// and fails a comparison instead of crashing the test.
std::u16string Wide(const AkuWideChar* text)
{
    return text ? std::u16string(text) : u"(null)";
}

// The first offer leaves out locale, mandatory and minFreeUpgradeVersion and must come back with
// "en", none and "0.0". The second, from Offer, sets locale and mandatory and brings an icon and
// named descriptions. A description without a name goes to descriptionDefault, and descriptionFree
// stays null instead of borrowing it.
TEST(UpdateFeedTest, ReadsOffersWithTheirDefaults)
{
    const auto table = Read(Feed(Product(kGuidA, "1", "",
                                         "<AutoUpdateInfo version=\"2.0\"><title>Photo 2</title>"
                                         "<description>All</description><license href=\"http://l/a\"/>"
                                         "<download href=\"http://d/a\" size=\"1234\"/></AutoUpdateInfo>" +
                                             Offer("de", "2.1", "absolute", "Foto"))));
    // Fatal checks here and on the count, because the code below dereferences the head and the
    // node after it.
    ASSERT_NE(table->updates(), nullptr);
    ASSERT_EQ(countUpdateRecords(table->updates()), 2);
    const ProductUpdateRecord& first = *table->updates()->record;
    EXPECT_STREQ(first.guid, kGuidA);
    EXPECT_STREQ(first.state, "1");
    EXPECT_STREQ(first.locale, "en");
    EXPECT_STREQ(first.version, "2.0");
    EXPECT_STREQ(first.minFreeUpgradeVersion, "0.0");
    // Reading marks the offer free although this product has no requirement list at all. Whether
    // it is offered free, as premium or not at all is settled later by decideUpdates.
    EXPECT_EQ(first.free, 1);
    EXPECT_EQ(first.premium, 0);
    EXPECT_EQ(first.mandatory, mandatoryNone);
    EXPECT_EQ(first.downloadSize, 1234);
    EXPECT_STREQ(first.downloadUrl, "http://d/a");
    EXPECT_STREQ(first.licenseUrl, "http://l/a");
    // A missing element leaves a null pointer, not an empty string, so code that uses a record has
    // to test for it.
    EXPECT_EQ(first.premiumIconUrl, nullptr);
    EXPECT_EQ(first.installerPath, nullptr);
    // Still null after reading; decideUpdates is what picks a description.
    EXPECT_EQ(first.chosenDescription, nullptr);
    EXPECT_EQ(Wide(first.title), u"Photo 2");
    EXPECT_EQ(Wide(first.descriptionDefault), u"All");
    EXPECT_EQ(first.descriptionFree, nullptr);
    const ProductUpdateRecord& second = *table->updates()->next->record;
    EXPECT_STREQ(second.locale, "de");
    EXPECT_EQ(second.mandatory, mandatoryAbsolute);
    EXPECT_EQ(Wide(second.descriptionFree), u"Foto free");
    EXPECT_EQ(Wide(second.descriptionPremium), u"Foto premium");
    EXPECT_STREQ(second.premiumIconUrl, "http://icon/de");
    // The version list names each GUID once, and the host fills it in.
    ASSERT_NE(table->versions()->entry, nullptr);
    EXPECT_STREQ(table->versions()->entry->guid, kGuidA);
    EXPECT_EQ(table->versions()->next, nullptr);
}

// An AND list groups requirements that must hold together, while an AutoUpdateMatrixReqOR directly
// under the OR list becomes a group of one. The free list here reads as (B and C) or D: two
// groups, of sizes 2 and 1. The premium list holds one empty group, which counts as satisfied, so
// dropping it would turn an unconditional offer into an impossible one.
TEST(UpdateFeedTest, RequirementListsAndProductKeys)
{
    // One comment sits between B and C, and a comment, CDATA and an unknown element sit between
    // the groups, where a reader that took each child node for a requirement would go wrong.
    const std::string lists =
        "<AutoUpdateMatrixReqORList name=\"free\">"
        "<AutoUpdateMatrixReqANDList>"
        "<AutoUpdateMatrixReqAND zepaProductGUID=\"{B}\" state=\"2\" installed=\"true\" minVersion=\"1.5\"/>"
        "<!--' a note '-->"
        "<AutoUpdateMatrixReqAND zepaProductGUID=\"{C}\" state=\"1\" installed=\"false\"/>"
        "</AutoUpdateMatrixReqANDList>"
        "<!--' no requirement '--><![CDATA[none]]><Unknown/>"
        "<AutoUpdateMatrixReqOR zepaProductGUID=\"{D}\" state=\"3\" installed=\"true\"/>"
        "</AutoUpdateMatrixReqORList>"
        "<AutoUpdateMatrixReqORList name=\"premium\"><AutoUpdateMatrixReqANDList/></AutoUpdateMatrixReqORList>";
    const auto table = Read(Feed(Product(kGuidA, "1", lists, Offer("en", "2.0")) + Product(kGuidA, "2", "", "") +
                                 Product(kGuidB, "1", "", "")));
    // One GUID with two states: one version entry, two matrices.
    EXPECT_EQ(table->products().size(), 3u);
    ASSERT_NE(table->versions()->next, nullptr);
    EXPECT_STREQ(table->versions()->next->entry->guid, kGuidB);
    EXPECT_EQ(table->versions()->next->next, nullptr);
    // The key is GUID and state joined without a separator, so state 1 and state 2 of the same
    // GUID are looked up apart.
    const RequirementMatrix& matrix = table->lookupProduct(std::string(kGuidA) + "1");
    // A comment, CDATA or unknown element adds nothing; the explicit empty AND list stays.
    ASSERT_EQ(matrix.free.size(), 2u);
    // Sizes are asserted before indexing, since operator[] on a vector does not check its range.
    ASSERT_EQ(matrix.free[0].size(), 2u);
    EXPECT_EQ(matrix.free[0][0].guid, "{B}");
    EXPECT_EQ(matrix.free[0][0].minVersion, "1.5");
    EXPECT_TRUE(matrix.free[0][0].installed);
    // C gives no minVersion and gets 0.0, the same default as a missing minFreeUpgradeVersion.
    EXPECT_EQ(matrix.free[0][1].minVersion, "0.0");
    EXPECT_FALSE(matrix.free[0][1].installed);
    ASSERT_EQ(matrix.free[1].size(), 1u);
    EXPECT_EQ(matrix.free[1][0].guid, "{D}");
    ASSERT_EQ(matrix.premium.size(), 1u);
    EXPECT_TRUE(matrix.premium[0].empty());
}

// Each container differs in one attribute from what Feed writes, version 1.0 and name
// productUpdates. The product inside is valid, so the container alone explains the missing offer.
// Such a container is skipped, not refused: nothing is thrown, and updates() is null.
TEST(UpdateFeedTest, AContainerOfAnotherNameOrVersionOffersNothing)
{
    const std::string product = Product(kGuidA, "1", "", Offer("en", "2.0"));
    for (const char* container : {"<AutoUpdateProductContainer version=\"1.1\" name=\"productUpdates\">",
                                  "<AutoUpdateProductContainer version=\"1.0\" name=\"other\">"}) {
        const auto table = Read(std::string("<AutoUpdate>") + container + product +
                                "</AutoUpdateProductContainer></AutoUpdate>");
        EXPECT_EQ(table->updates(), nullptr) << container;
    }
}

// Messages are compared whole, so rewording one in the reader means changing it here. The order of
// checks shows too: the offers with a bad freeUpdate or freeUpgrade have no child elements, yet
// the attribute is what gets reported, with one text for both names.
TEST(UpdateFeedTest, EveryRefusalHasItsText)
{
    // The child elements of an offer apart from the download. Used alone, they lead to the error
    // about missing attributes; with a download added, its size is the one thing left to be wrong.
    const std::string info = "<title>T</title><description>D</description><license href=\"l\"/>";
    const struct {
        std::string feed;
        const char* message;
    } cases[] = {
        {"<Other/>", "AutoUpdateXML : AutoUpdate node not found"},
        {Feed("<AutoUpdateProduct/>"), "AutoUpdateXML : curUpdateProduct does not have attributes"},
        {Feed("<AutoUpdateProduct state=\"1\"/>"), "AutoUpdateXML : guidNode == NULL"},
        {Feed(Product(kGuidA, "1", "<AutoUpdateMatrixReqORList/>", "")),
         "AutoUpdateXML : curUpdateMatrixReqORListNode does not have attributes"},
        {Feed(Product(kGuidA, "1", "<AutoUpdateMatrixReqORList x=\"1\"/>", "")),
         "AutoUpdateXML : orListName is not free or premium"},
        {Feed(Product(kGuidA, "1",
                      "<AutoUpdateMatrixReqORList name=\"free\"><AutoUpdateMatrixReqOR state=\"1\" installed=\"true\"/>"
                      "</AutoUpdateMatrixReqORList>",
                      "")),
         "AutoUpdateXML : required curUpdateMatrixANDNode attribute missing"},
        {Feed(Product(kGuidA, "1",
                      "<AutoUpdateMatrixReqORList name=\"free\"><AutoUpdateMatrixReqOR zepaProductGUID=\"{B}\" "
                      "state=\"1\" installed=\"yes\"/></AutoUpdateMatrixReqORList>",
                      "")),
         "AutoUpdateXML : installed is not true or false"},
        {Feed(Product(kGuidA, "1", "", "<AutoUpdateInfo/>")), "AutoUpdateXML : curUpdateInfo does not have attributes"},
        {Feed(Product(kGuidA, "1", "", "<AutoUpdateInfo locale=\"en\">" + info + "</AutoUpdateInfo>")),
         "AutoUpdateXML : version is a required parameter"},
        {Feed(Product(kGuidA, "1", "", "<AutoUpdateInfo version=\"1\" freeUpdate=\"no\"/>")),
         "AutoUpdateXML : freeUpdate not true/false"},
        {Feed(Product(kGuidA, "1", "", "<AutoUpdateInfo version=\"1\" freeUpgrade=\"yes\"/>")),
         "AutoUpdateXML : freeUpdate not true/false"},
        {Feed(Product(kGuidA, "1", "", "<AutoUpdateInfo version=\"1\">" + info + "</AutoUpdateInfo>")),
         "AutoUpdateXML : AutoUpdateInfo attributes missing"},
        {Feed(Product(kGuidA, "1", "",
                      "<AutoUpdateInfo version=\"1\"><title>T</title><license/><download size=\"5\"/>"
                      "</AutoUpdateInfo>")),
         "AutoUpdateXML : AutoUpdateInfo attributes missing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureOf(c.feed), c.message) << c.feed;
    // Sizes that are no download: missing, 0, no number, negative, past 32 bits.
    for (const char* size : {"", "size=\"0\"", "size=\"abc\"", "size=\"-5\"", "size=\"4294967297\""}) {
        // 4294967297 is 2^32 + 1, so cutting it to 32 bits would give 1, a size that looks valid;
        // the range has to be checked before narrowing. The empty entry leaves the attribute out.
        const std::string offer = "<AutoUpdateInfo version=\"1\">" + info + "<download href=\"d\" " + size +
                                  "/></AutoUpdateInfo>";
        EXPECT_EQ(FailureOf(Feed(Product(kGuidA, "1", "", offer))), "AutoUpdateXML : download size == NULL")
            << size;
    }
}

// Refusals by the feed reader arrive as ZepaException and malformed XML as DOMException, so the
// helper tells the two apart. A missing file and an empty one share a message. The last file is a
// valid feed and must give "", which shows that the earlier failures do not come from the path or
// the helper.
TEST(UpdateFeedTest, FilesThatAreNoFeed)
{
    TempHome folder(false);
    // Both exception types arrive as pointers and are deleted here. For a DOMException the type is
    // returned, not its text.
    const auto failure = [](const std::filesystem::path& path) -> std::string {
        try {
            (void)readUpdateFeed(utf8ToWide(path.string()));
        } catch (ZepaException* error) {
            const std::unique_ptr<ZepaException> owned(error);
            return owned->getMessage();
        } catch (DOMException* error) {
            delete error;
            return "DOMException";
        }
        return "";
    };
    const auto write = [&](const char* name, const std::string& bytes) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file, so the bytes are there before the reader gets the path. Binary mode keeps them
        // unchanged.
        std::ofstream(folder.path() / name, std::ios::binary) << bytes;
        return folder.path() / name;
    };
    EXPECT_EQ(failure(folder.path() / "missing.xml"), "AutoUpdateXML : file size is zero");
    EXPECT_EQ(failure(write("empty.xml", "")), "AutoUpdateXML : file size is zero");
    // The open element has no end tag, so parsing itself fails, unlike the well-formed feeds that
    // are refused for their content.
    EXPECT_EQ(failure(write("broken.xml", "<AutoUpdate><open></AutoUpdate>")), "DOMException");
    // Longer than a feed may be: refused before it is parsed.
    EXPECT_EQ(failure(write("huge.xml", Feed(std::string(kMaxUpdateFeedBytes, ' ')))),
              "AutoUpdateXML : file read error");
    EXPECT_EQ(failure(write("good.xml", Feed(Product(kGuidA, "1", "", Offer("en", "2.0"))))), "");
}

} // namespace
