/*
 * Checks how the contact predicates read the two directions of a relation. Five values of
 * ThemToMeTypeFlag run through one table while MeToThemTypeFlag stays "0003", so the answers vary
 * with the peer's side alone.
 */
#include "database/people/ContactRelations.h"

#include "database/tables/Tables.h"

#include <gtest/gtest.h>

namespace {

TEST(ContactPredicatesTest, EachRelationCountsAsTheListSays)
{
    struct Case {
        const char* themToMe;
        bool confirmed;
        // Expected answer when the second argument is true: "0004" and "0005" count only then.
        bool withRequests;
        bool localNetwork;
    };
    const Case cases[] = {
        {"0001", false, false, false}, {"0002", true, true, false}, {"0003", true, true, false},
        {"0004", false, true, false},  {"0005", false, true, true},
    };
    for (const Case& c : cases) {
        CT_ContactBaseInfo record;
        record.ThemToMeTypeFlag.SetValue(c.themToMe);
        record.MeToThemTypeFlag.SetValue("0003");
        EXPECT_EQ(IsConfirmedContact(record, false), c.confirmed) << c.themToMe;
        EXPECT_EQ(IsConfirmedContact(record, true), c.withRequests) << c.themToMe;
        EXPECT_EQ(IsLocalNetworkContact(record), c.localNetwork) << c.themToMe;
        EXPECT_FALSE(IsMeToThemType0002(record)) << "the peer's own declaration is \"0003\"";
    }
}

} // namespace
