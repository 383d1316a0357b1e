/*
 * Checks the making and validating of GUID texts, and the two types that hold them: a string that
 * upper-cases what it is given, and a fixed buffer of 33 bytes that cuts and zero-fills. Only the
 * validity check judges a text; both types accept any.
 */
#include "core/text/Guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(Guid, NewGuidTextsAreValidAndUnique)
{
    // One set takes the texts of both sources, so a repeat between them fails too.
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        const std::string text = CreateGuidString();
        EXPECT_TRUE(IsValidGuidString(text)) << text;
        EXPECT_TRUE(seen.insert(text).second);

        const CGuid guid;
        EXPECT_TRUE(IsValidGuidString(guid)) << guid;
        EXPECT_TRUE(seen.insert(guid).second);
    }
}

TEST(Guid, ValidityCheck)
{
    // Valid means exactly 32 characters from 0-9 and A-F; even all zeros pass.
    EXPECT_TRUE(IsValidGuidString("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_TRUE(IsValidGuidString("00000000000000000000000000000000"));
    const char* invalid[] = {
        "0123456789abcdef0123456789ABCDEF", // lower case
        "0123456789ABCDEF0123456789ABCDEf",
        "0123456789ABCDEF0123456789ABCDE",  // 31
        "0123456789ABCDEF0123456789ABCDEF0", // 33
        "01234567-89AB-CDEF-0123-456789AB",
        "0123456789ABCDEF0123456789ABCDEG",
        "",
    };
    for (const char* text : invalid)
        EXPECT_FALSE(IsValidGuidString(text)) << text;
}

TEST(Guid, CGuidAssignmentsUpperCaseWithoutChecking)
{
    // Constructed from 0 the text is empty, while default construction makes a new GUID.
    CGuid guid(0);
    EXPECT_TRUE(guid.empty());
    guid.SetText("abc-12f");
    // The dash and the short length survive; only the case changes.
    EXPECT_EQ(guid, "ABC-12F");

    CGuid other(0);
    other.SetText("deadbeef");
    CGuid copy(0);
    copy.Assign(other);
    EXPECT_EQ(copy, "DEADBEEF");
}

TEST(Guid, KeyFormatsGuidFields)
{
    platform::GUID g;
    g.Data1 = 0x0123ABCD;
    // Leading zeros must be kept: this prints as 00EF, and the tail byte 0x01 as 01.
    g.Data2 = 0x00EF;
    g.Data3 = 0xA001;
    const uint8_t tail[8] = {0x00, 0x01, 0x0A, 0xFF, 0x10, 0x7E, 0x80, 0x09};
    std::memcpy(g.Data4, tail, sizeof tail);

    GuidKey key;
    EXPECT_STREQ(key.Format(&g), "0123ABCD00EFA001"
                                 "00010AFF107E8009");
    EXPECT_EQ(key.text[32], '\0');
}

TEST(Guid, KeySetTextCutsAndZeroFills)
{
    GuidKey key;
    const GuidKey empty;
    for (const char c : key.text)
        EXPECT_EQ(c, '\0');
    EXPECT_TRUE(key.empty());

    const std::string forty = "0123456789ABCDEF0123456789ABCDEFGHIJKLMN";
    // Of 40 characters the first 32 stay, leaving the last byte for the terminator.
    EXPECT_EQ(std::string(key.SetText(forty.c_str())), forty.substr(0, 32));
    EXPECT_EQ(key.text[32], '\0');

    // A shorter text after a longer one leaves no trace of the older text.
    key.SetText("Album");
    EXPECT_STREQ(key.c_str(), "Album");
    // Looks at each byte after the five letters, since a string comparison stops at the first
    // zero.
    for (size_t i = 5; i < sizeof key.text; ++i)
        EXPECT_EQ(key.text[i], '\0') << i;

    GuidKey fromStd;
    fromStd.SetStdString("Album");
    EXPECT_EQ(fromStd, key);
    fromStd.SetStdString(forty);
    EXPECT_EQ(std::string(fromStd.c_str()), forty.substr(0, 32));

    key.SetText(nullptr);
    EXPECT_EQ(key, empty);

    // Copying keeps all 33 bytes.
    const GuidKey copy = fromStd;
    EXPECT_EQ(std::memcmp(copy.text, fromStd.text, sizeof copy.text), 0);
}

TEST(Guid, KeySetTextOrNew)
{
    GuidKey a;
    GuidKey b;
    a.SetTextOrNew(nullptr);
    b.SetTextOrNew(nullptr);
    EXPECT_TRUE(IsValidGuidString(a.c_str())) << a.c_str();
    EXPECT_TRUE(IsValidGuidString(b.c_str())) << b.c_str();
    EXPECT_FALSE(a == b);

    // A given text is taken as it is, valid or not; only null asked for a new one.
    EXPECT_STREQ(a.SetTextOrNew("given"), "given");
}
