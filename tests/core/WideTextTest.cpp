#include "core/text/WideText.h"

#include <gtest/gtest.h>

#include <string>

// Each text comes out as UTF-8 whole, also when most of its characters take
// three or four bytes (more than twice the character count plus two).
TEST(WideText, ConvertsToUtf8OfAnyWidth)
{
    const struct {
        const wchar_t* wide;
        std::string utf8;
    } cases[] = {
        {L"", ""},
        {L"Beach 2026", "Beach 2026"},
        {L"Caf\u00e9", "Caf\xc3\xa9"},
        {L"\u65e5\u672c\u8a9e\u306e\u5199\u771f", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\x86\x99\xe7\x9c\x9f"},
        {L"\U0001F3D6\U0001F30A", "\xf0\x9f\x8f\x96\xf0\x9f\x8c\x8a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StdStringFromWide(c.wide), c.utf8);

    const std::wstring longText(4000, L'\u8a9e');
    const std::string converted = StdStringFromWide(longText.c_str());
    ASSERT_EQ(converted.size(), 12000u);
    EXPECT_EQ(converted.substr(0, 3), "\xe8\xaa\x9e");

    EXPECT_EQ(StdStringFromWide(nullptr), "");
    const wchar_t invalid[] = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
    EXPECT_EQ(StdStringFromWide(invalid), "a\xef\xbf\xbd\xef\xbf\xbd");
}
