/*
 * Checks ASCII-only text helpers: recognising web addresses, lowering case and ordering without
 * regard to case.
 */
#include "core/text/AsciiText.h"

#include <gtest/gtest.h>

#include <string>

TEST(AsciiTextTest, WebAddressesAreHttpOrHttpsInAnyCaseWithSomethingAfterTheScheme)
{
    // The scheme must start the text, be followed by both slashes and leave at least one character
    // after them.
    const struct {
        const char* address;
        bool web;
    } cases[] = {
        {"http://example.test/a", true}, {"HTTPS://example.test", true}, {"Http://x", true},
        {"http://", false},              {"https:/example.test", false}, {"ftp://example.test", false},
        {"httpx://example.test", false}, {"example.test", false},        {"", false},
        {"mailto:a@example.test", false}, {"file:///tmp/http://x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

TEST(AsciiTextTest, CaseIsFoldedForAsciiLettersAlone)
{
    EXPECT_EQ(AsciiLower("Profile.INI \xC3\x84"), "profile.ini \xC3\x84");
    EXPECT_TRUE(LessIgnoringCase("apple", "Banana"));
    EXPECT_FALSE(LessIgnoringCase("Banana", "apple"));
    EXPECT_FALSE(LessIgnoringCase("ALBUM", "album"));
    EXPECT_FALSE(LessIgnoringCase("album", "ALBUM"));
    // Bytes above 0x7F sort after the letters. Compared as signed chars, 0xC3 would be negative
    // and come before z.
    EXPECT_TRUE(LessIgnoringCase("Zed", "\xC3\x84"));
    EXPECT_TRUE(LessIgnoringCase("ab", "ABC"));
}
