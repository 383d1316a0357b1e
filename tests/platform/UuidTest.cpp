/*
 * Draws a thousand GUIDs and checks the version and variant bits of each, and that no two share
 * the same bytes.
 */
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(Uuid, RandomVersionFourIdsDiffer)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const platform::GUID g = platform::UuidCreate();
        EXPECT_EQ(g.Data3 >> 12, 4); // version 4
        EXPECT_EQ(g.Data4[0] >> 6, 2); // RFC 4122 variant
        std::string bytes(sizeof g, '\0');
        std::memcpy(bytes.data(), &g, sizeof g);
        EXPECT_TRUE(seen.insert(bytes).second);
    }
}
