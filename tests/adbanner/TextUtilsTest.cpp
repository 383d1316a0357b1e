#include "adbanner/support/DateUtils.h"
#include "adbanner/support/StringUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(StringUtilsTest, WidensBySignExtensionAndNarrowsToTheLowByte)
{
    EXPECT_EQ(toWide("A\xE9"), std::u16string(u"A\uFFE9"));
    EXPECT_EQ(toNarrow(u"A\uFFE9"), "A\xE9");
    EXPECT_EQ(toNarrow(u"\u00E9"), "\xE9");
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every.push_back(static_cast<char>(byte));
    EXPECT_EQ(toNarrow(toWide(every)), every);

    // UTF-8 for disk and registry: pairs, and bytes of no UTF-8 that come back as they were.
    EXPECT_EQ(wideToUtf8(u"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8ToWide("\xC3\xA9\xF0\x9F\x98\x80"), std::u16string(u"\u00E9\U0001F600"));
    EXPECT_EQ(wideToUtf8(utf8ToWide("a\xFF\xC3(\xED\xA0\x80")), "a\xFF\xC3(\xED\xA0\x80");
    EXPECT_EQ(wideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(toNarrow(utf8ToWide("\xFF")), "\xFF");
}

TEST(StringUtilsTest, NumbersReadAsAtolAndWriteAsPercentD)
{
    const std::pair<const char*, std::int32_t> cases[] = {
        {"12px", 12},  {"+3", 3},  {"0x10", 0},         {"  -7", -7},
        {"", 0},       {"abc", 0}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(toInt(text), number) << text;
        EXPECT_EQ(toLong(text), number) << text;
    }
    EXPECT_EQ(intToString(-42), "-42");
    EXPECT_EQ(longToString(2147483647), "2147483647");
    EXPECT_EQ(intToWideString(-5), std::u16string(u"-5"));
    EXPECT_EQ(wideToLong(u" 77x"), 77);
}

TEST(StringUtilsTest, ReplacesLowersAndSplits)
{
    struct Replace {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    };
    const Replace cases[] = {
        {"x%ID%y%ID%", "%ID%", "7", "x7y7"},
        {"%I%ID%D%", "%ID%", "", ""},     // the first removal forms a new occurrence
        {"aab", "ab", "ba", "baa"},       // and a replacement can too
        {"abc", "", "x", "abc"},
        {"a.b", "a", "aa", "aa.b"},       // `to` holds `from`: once, left to right
        {"aab", "ab", "bbaa", "abbaa"},   // forms new occurrences for ever: once as well
        {"&amp;amp;", "&amp;", "&", "&"},
    };
    for (const Replace& c : cases)
        EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.result) << c.text << " " << c.from << " " << c.to;
    EXPECT_EQ(replaceAllWide(u"x%ID%y", u"%ID%", u"12"), std::u16string(u"x12y"));

    EXPECT_EQ(toLower("ABC\xC9z"), "abc\xC9z");
    EXPECT_EQ(toLowerWide(u"!DOCTYPE\u00C9"), std::u16string(u"!doctype\u00C9"));

    EXPECT_EQ(splitWide(u",jpg,,png,", u","), (std::vector<std::u16string>{u"jpg", u"png"}));
    EXPECT_EQ(splitWide(u"a b;c", u" ;"), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_TRUE(splitWide(u"", u",").empty());
    EXPECT_TRUE(splitWide(u",,,", u",").empty());
}

// The zone for the life of the object, as a POSIX rule so that no zone
// database is needed.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    std::optional<std::string> m_old;
};

// The written time read once as local time: 12/31/2020 00:00:00 one hour
// east of UTC is 2020-12-30 23:00:00 UTC, five hours west 05:00:00 UTC.
TEST(DateUtilsTest, ReadsTheWrittenTimeOnceAsLocalTime)
{
    {
        const ScopedZone east("TST-1");
        EXPECT_EQ(parseDate("12/31/2020 00:00:00"), 1609369200);
        EXPECT_EQ(parseDate("12/31/2020"), 1609369200);
    }
    const ScopedZone west("TST+5");
    EXPECT_EQ(parseDate("12/31/2020 00:00:00"), 1609390800);
    EXPECT_EQ(parseDate("2/29/2004 13:05:00"), 1078059900 + 5 * 3600);
    // Past 2038: a date, not a failure.
    EXPECT_EQ(parseDate("12/31/2040"), 2240524800 + 5 * 3600);
    EXPECT_EQ(parseDate("1/1/1970"), 5 * 3600);
    for (const char* bad : {"12/31/20", "", "no date", "1/1/1969", "1/1/99999999999"})
        EXPECT_EQ(parseDate(bad), -1) << bad;
}

} // namespace
