/*
 * Checks how an update feed and the host's report of installed products become a list of offers.
 * Decision parses a feed into a product table, copies the installed data onto the table's version
 * entries, and turns the outcome of decideUpdates into short strings that a test can compare. The
 * constructor has to fill the entries before Offers is called, since decideUpdates gets its
 * product data from the table. Lists and Always build requirement lists that fail, depend on
 * product B or hold without condition. The tests cover version comparison alone, a table of
 * decisions, and the filter.
 */
#include "adbanner/support/StringUtils.h"
#include "tests/update/UpdateFeeds.h"
#include "update/session/ProductTable.h"
#include "update/session/UpdateDecision.h"
#include "update/session/UpdateFeed.h"
#include "update/session/UpdateList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tulk::test;

// One installed product as the host reports it: "guid,installed,state,version"
// (an empty state or version stands for none).
struct Installed {
    std::string guid;
    int installed;
    std::string state;
    std::string version;
};

// One row of the table test: feed and installed products go into a Decision, language and
// preference into Offers. An empty expected vector means a list without offers, which is not the
// same as {"(none)"}, the result when no list comes back.
struct DecisionCase {
    const char* name;
    std::string feed;
    std::vector<Installed> installed;
    const char* language;
    // With 0, offers must match the asked language exactly. With 1, English offers come too,
    // unless the same version exists in the asked language.
    int preference;
    // Each offer taken, "<locale> <version> free|premium <chosen description>".
    std::vector<std::string> expected;
};

// Owns a parsed feed together with the strings its version entries point to. The unique_ptr member
// rules out copying, so two objects cannot share one table.
class Decision {
public:
    Decision(const std::string& feed, const std::vector<Installed>& installed)
        : m_table(readUpdateFeedBytes(feed.data(), static_cast<std::int32_t>(feed.size())))
        , m_installed(installed)
    {
        // Either end of the version list stops the loop: no further node, or a node without an
        // entry.
        for (AKQProductVersionList* node = m_table->versions(); node && node->entry; node = node->next) {
            // This walks the member copy, not the constructor's argument, because the entries keep
            // raw c_str() pointers and the argument may be a temporary. m_installed must not
            // change afterwards, or those pointers dangle. If a GUID is listed twice, the later
            // product wins.
            for (const Installed& product : m_installed) {
                if (product.guid != node->entry->guid)
                    continue;
                node->entry->installed = static_cast<std::uint8_t>(product.installed);
                // An empty text becomes a null pointer, so {kGuidA, 1, "1", ""} means installed
                // with no known version. That differs from version "", which compareVersions
                // treats as 0.0.
                node->entry->state = product.state.empty() ? nullptr : product.state.c_str();
                node->entry->version = product.version.empty() ? nullptr : product.version.c_str();
            }
        }
    }

    // The offers, or {"(none)"} when the filter found nothing.
    std::vector<std::string> Offers(const char* language, int preference, const AKQProductVersionList* filter = nullptr)
    {
        // Null and an empty list are different answers: null becomes "(none)", while a list whose
        // first node has no record gives an empty vector.
        ProductUpdateList* list = decideUpdates(*m_table, filter, language, preference);
        if (!list)
            return {"(none)"};
        std::vector<std::string> offers;
        // The loop tests the record and not the node, so it relies on the list ending with a node
        // whose record is null.
        for (const ProductUpdateList* node = list; node->record; node = node->next) {
            const ProductUpdateRecord& r = *node->record;
            // The last part shows which description was picked, independent of the free flag: "en
            // 2.1 premium T free" is a premium offer that carries the free text.
            offers.push_back(std::string(r.locale) + " " + r.version + (r.free ? " free " : " premium ") +
                             (r.chosenDescription ? toNarrow(r.chosenDescription) : "(null)"));
        }
        // The texts have been copied into strings by now, so nothing in the result points into the
        // list that is released here.
        freeUpdateList(list);
        return offers;
    }

private:
    std::unique_ptr<ProductTable> m_table;
    std::vector<Installed> m_installed;
};

// Both lists are present but contain no AND list, so neither is satisfied. A feed without any
// lists is a separate case in the table, with the same result.
std::string FreeAndPremium()
{
    return OrList("free", "") + OrList("premium", "");
}

// An empty text gives a list that never holds. Lists(kB + ",1,true", "") makes the free offer
// depend on B being installed in state 1 and leaves premium impossible, unless a further premium
// list such as Always("premium") is appended.
std::string Lists(const std::string& free, const std::string& premium)
{
    return OrList("free", free) + OrList("premium", premium);
}

// An OR list holding one empty AND list: always satisfied.
std::string Always(const std::string& name)
{
    return "<AutoUpdateMatrixReqORList name=\"" + name +
           "\"><AutoUpdateMatrixReqANDList/></AutoUpdateMatrixReqORList>";
}

// A std::string, so that kB + ",1,true" concatenates; two character pointers cannot be added.
const std::string kB = kGuidB;
// B only as a product the requirements name: it has an entry in the version list.
const std::string kProductB = Product(kGuidB, "1", "", "");

TEST(UpdateDecisionTest, VersionsCompareByParts)
{
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {{"1.2", "1.2.0", 0}, {"1.10", "1.9", 1}, {"1.100", "2.0", -1}, {"10.0", "9.0", 1},
                 {"1.2", "1.20", -1}, {"2", "2.0.0", 0},  {"1.2a", "1.2", 0},  {"", "0.0", 0},
                 {"1.99999999999999999999999", "1.5", 1}};
    for (const auto& c : cases) {
        const int order = compareVersions(c.a, c.b);
        // The result is reduced to its sign first, so the test does not depend on how large a
        // number compareVersions returns.
        EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order) << c.a << " against " << c.b;
    }
}

TEST(UpdateDecisionTest, Table)
{
    // Both lists hold, so cases built on this are settled by installed state, versions, mandatory
    // and language, not by requirements.
    const std::string always = Always("free") + Always("premium");
    // Free from 2.0 on: installed 2.0 gets version 2.1 free, 1.5 gets it as premium, and so does
    // 1.100, whose first part 1 is below 2.
    const std::string offerEn = Offer("en", "2.1", "false", "T", "minFreeUpgradeVersion=\"2.0\"");
    // Flag and text are chosen separately. With 2.0 installed and a free list that needs the
    // absent B, the offer turns premium yet keeps "T free", because the minimum version is met;
    // with 1.5 installed both are premium. Under preference 1, en 2.0 is dropped beside de 2.0,
    // while en 2.1 stays because the versions differ. Of two en 2.0 copies without a twin the
    // later one stays.
    const DecisionCase cases[] = {
        {"up to date", Feed(Product(kGuidA, "1", always, Offer("en", "1.2"))), {{kGuidA, 1, "1", "1.2"}}, "en", 0, {}},
        {"1.2 is 1.2.0", Feed(Product(kGuidA, "1", always, Offer("en", "1.2.0"))), {{kGuidA, 1, "1", "1.2"}}, "en",
         0, {}},
        {"an older offer is a rollback", Feed(Product(kGuidA, "1", always, Offer("en", "1.1"))),
         {{kGuidA, 1, "1", "1.2"}}, "en", 0, {"en 1.1 free T free"}},
        {"no installed version: no offer", Feed(Product(kGuidA, "1", always, Offer("en", "1.1"))),
         {{kGuidA, 1, "1", ""}}, "en", 0, {}},
        {"free from the minimum version", Feed(Product(kGuidA, "1", always, offerEn)), {{kGuidA, 1, "1", "2.0"}},
         "en", 0, {"en 2.1 free T free"}},
        {"below the minimum: premium", Feed(Product(kGuidA, "1", always, offerEn)), {{kGuidA, 1, "1", "1.5"}}, "en",
         0, {"en 2.1 premium T premium"}},
        {"1.100 is above 2.0 no more", Feed(Product(kGuidA, "1", always, offerEn)), {{kGuidA, 1, "1", "1.100"}},
         "en", 0, {"en 2.1 premium T premium"}},
        {"free list fails: premium with the free text",
         Feed(Product(kGuidA, "1", Lists(kB + ",1,true", "") + Always("premium"), offerEn) + kProductB),
         {{kGuidA, 1, "1", "2.0"}, {kGuidB, 0, "", ""}}, "en", 0, {"en 2.1 premium T free"}},
        {"not installed: premium only", Feed(Product(kGuidA, "1", always, Offer("en", "2.0"))),
         {{kGuidA, 0, "", ""}}, "en", 0, {"en 2.0 premium T premium"}},
        {"another state: premium only", Feed(Product(kGuidA, "1", always, Offer("en", "2.0"))),
         {{kGuidA, 1, "2", "1.0"}}, "en", 0, {"en 2.0 premium T premium"}},
        {"no list holds: nothing", Feed(Product(kGuidA, "1", FreeAndPremium(), Offer("en", "2.0"))),
         {{kGuidA, 1, "1", "1.0"}}, "en", 0, {}},
        {"no matrix at all: nothing", Feed(Product(kGuidA, "1", "", Offer("en", "2.0"))), {{kGuidA, 1, "1", "1.0"}},
         "en", 0, {}},
        {"relative mandatory needs the product installed",
         Feed(Product(kGuidA, "1", always, Offer("en", "2.0", "relative"))), {{kGuidA, 0, "", ""}}, "en", 0, {}},
        {"relative mandatory of an installed product",
         Feed(Product(kGuidA, "1", always, Offer("en", "2.0", "relative"))), {{kGuidA, 1, "1", "1.0"}}, "en", 0,
         {"en 2.0 free T free"}},
        {"absolute mandatory of a missing product",
         Feed(Product(kGuidA, "1", always, Offer("en", "2.0", "absolute"))), {{kGuidA, 0, "", ""}}, "en", 0,
         {"en 2.0 premium T premium"}},
        {"requirement met numerically", Feed(Product(kGuidA, "1", Lists(kB + ",1,true,1.10", ""), Offer("en", "2.0")) + kProductB),
         {{kGuidA, 1, "1", "1.0"}, {kGuidB, 1, "1", "1.9"}}, "en", 0, {}},
        {"requirement 1.10 met by 1.10", Feed(Product(kGuidA, "1", Lists(kB + ",1,true,1.10", ""), Offer("en", "2.0")) + kProductB),
         {{kGuidA, 1, "1", "1.0"}, {kGuidB, 1, "1", "1.10"}}, "en", 0, {"en 2.0 free T free"}},
        {"requirement 2.0 met by 10.0", Feed(Product(kGuidA, "1", Lists(kB + ",1,true,2.0", ""), Offer("en", "2.0")) + kProductB),
         {{kGuidA, 1, "1", "1.0"}, {kGuidB, 1, "1", "10.0"}}, "en", 0, {"en 2.0 free T free"}},
        {"installed false passes when absent", Feed(Product(kGuidA, "1", Lists(kB + ",1,false", ""), Offer("en", "2.0")) + kProductB),
         {{kGuidA, 1, "1", "1.0"}, {kGuidB, 0, "", ""}}, "en", 0, {"en 2.0 free T free"}},
        {"an unknown GUID fails even with installed false",
         Feed(Product(kGuidA, "1", Lists("{Z},1,false", ""), Offer("en", "2.0"))), {{kGuidA, 1, "1", "1.0"}}, "en",
         0, {}},
        {"a comment adds no list that holds",
         Feed(Product(kGuidA, "1",
                      "<AutoUpdateMatrixReqORList name=\"free\"><!--' x '--></AutoUpdateMatrixReqORList>",
                      Offer("en", "2.0"))),
         {{kGuidA, 1, "1", "1.0"}}, "en", 0, {}},
        {"only the description there is",
         Feed(Product(kGuidA, "1", always,
                      "<AutoUpdateInfo version=\"2\"><title>T</title><description>D</description><license/>"
                      "<download size=\"1\"/></AutoUpdateInfo>")),
         {{kGuidA, 1, "1", "1"}}, "en", 0, {"en 2 free D"}},
        {"language only", Feed(Product(kGuidA, "1", always, Offer("en", "2.0") + Offer("de", "2.0"))),
         {{kGuidA, 1, "1", "1.0"}}, "de", 0, {"de 2.0 free T free"}},
        {"language is exact", Feed(Product(kGuidA, "1", always, Offer("DE", "2.0"))), {{kGuidA, 1, "1", "1.0"}}, "de",
         0, {}},
        {"English twins go", Feed(Product(kGuidA, "1", always, Offer("en", "2.0") + Offer("de", "2.0"))),
         {{kGuidA, 1, "1", "1.0"}}, "de", 1, {"de 2.0 free T free"}},
        {"English without a twin stays", Feed(Product(kGuidA, "1", always, Offer("en", "2.0"))),
         {{kGuidA, 1, "1", "1.0"}}, "de", 1, {"en 2.0 free T free"}},
        {"every English copy with a twin goes, the head too",
         Feed(Product(kGuidA, "1", always, Offer("en", "2.0", "false", "1") + Offer("en", "2.0", "false", "2") +
                                               Offer("de", "2.0", "false", "3"))),
         {{kGuidA, 1, "1", "1.0"}}, "de", 1, {"de 2.0 free 3 free"}},
        {"of identical English copies one stays",
         Feed(Product(kGuidA, "1", always, Offer("en", "2.0", "false", "1") + Offer("en", "2.0", "false", "2"))),
         {{kGuidA, 1, "1", "1.0"}}, "de", 1, {"en 2.0 free 2 free"}},
        {"another version is no twin", Feed(Product(kGuidA, "1", always, Offer("en", "2.1") + Offer("de", "2.0"))),
         {{kGuidA, 1, "1", "1.0"}}, "de", 1, {"en 2.1 free T free", "de 2.0 free T free"}},
    };
    // Each case gets a fresh Decision, so nothing marked in one table can reach the next case.
    for (const DecisionCase& c : cases) {
        Decision decision(c.feed, c.installed);
        EXPECT_EQ(decision.Offers(c.language, c.preference), c.expected) << c.name;
    }
}

// The filter is a gate, not a selection. Once one of its products has a free offer among those
// that language and preference let through, the whole list comes back, premium offers included.
// Otherwise the result is null, shown as "(none)".
TEST(UpdateDecisionTest, TheFilterAsksForAFreeOfferOfItsProducts)
{
    const std::string always = Always("free") + Always("premium");
    // B's first premium list is empty and cannot hold, but the one from Always does, and one
    // satisfied list is enough. With no free list that holds, B stays premium.
    Decision decision(Feed(Product(kGuidA, "1", always, Offer("en", "2.0")) +
                           Product(kGuidB, "1", Lists("", "") + Always("premium"), Offer("de", "3.0"))),
                      {{kGuidA, 1, "1", "1.0"}, {kGuidB, 1, "1", "1.0"}});
    AKQProductVersionList* filter = akvAllocateAKQProductVersionList();
    // The first GUID goes into the head node and is reached through filter->entry; the second one
    // lands in filter->next.
    akvAddGuidToAKQProductVersionList(kGuidB, filter);
    // The GUID alone does not identify a product: the state has to equal the state attribute in
    // the feed as well.
    filter->entry->state = "1";
    // B has only a premium offer: nothing, in any language.
    EXPECT_EQ(decision.Offers("de", 1, filter), std::vector<std::string>{"(none)"});
    // A has a free offer in English: with preference 1 the whole list comes.
    akvAddGuidToAKQProductVersionList(kGuidA, filter);
    filter->next->entry->state = "1";
    EXPECT_EQ(decision.Offers("de", 1, filter),
              (std::vector<std::string>{"en 2.0 free T free", "de 3.0 premium T free"}));
    // A's English offer is out because only de is asked for, and B's premium offer does not open
    // the gate.
    EXPECT_EQ(decision.Offers("de", 0, filter), std::vector<std::string>{"(none)"});
    // Another state of A is another product.
    filter->next->entry->state = "2";
    // Asking for English keeps language from ruling A out, so state 2 against the feed's state 1
    // is the cause.
    EXPECT_EQ(decision.Offers("en", 0, filter), std::vector<std::string>{"(none)"});
    akvDeallocateAKQProductVersionList(filter);
}

} // namespace
