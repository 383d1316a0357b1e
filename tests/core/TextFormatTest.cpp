/*
 * Pins the exact text that the string table and the formatting functions produce for ids, sizes,
 * rates, durations, dates and copy names. Many tests walk a table of inputs and wanted texts,
 * printing the input when one fails. Tests whose result depends on the local zone first create a
 * ScopedTimeZone, which changes TZ for the whole process until it goes out of scope. Texts built
 * from the current time can only be matched by shape.
 */
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>

namespace {

// Sets TZ for one test and puts the old value back afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The old value is copied into a string at once, because the pointer from getenv may no
        // longer be valid after setenv.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        // Makes the C library read the new TZ before the test converts any time.
        tzset();
    }
    ~ScopedTimeZone()
    {
        // An unset TZ and an empty one mean different zones, so the optional remembers which it
        // was and an unset variable is removed again.
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

} // namespace

TEST(StringTable, IdsAreUniqueAndUnknownIdsHaveNoText)
{
    std::set<unsigned> ids;
    for (const StringTableEntry& e : StringTableEntries())
        EXPECT_TRUE(ids.insert(e.id).second) << "duplicate id " << e.id;
    EXPECT_EQ(LoadStringResource(IDS_COPY_OF), std::optional<std::string>("Copy of "));
    // An id outside the table gives an empty optional, which callers can tell from an entry whose
    // text is empty.
    EXPECT_FALSE(LoadStringResource(1).has_value());
}

// Texts the windows show by their ids: titles and columns of the ignored
// contacts and the inbox, banners, the side panes' titles and button, and the
// sample watermarks' names.
TEST(StringTable, WindowTextsAreFoundByTheirIds)
{
    const std::pair<unsigned, const char*> texts[] = {
        {8043, "Alias"},          {8044, "Date ignored"},       {8145, "%s"},
        {8046, "Ignored contacts"}, {8152, "Content / Activity"}, {8153, "Date"},
        {8156, "From"},           {8219, "Album / Web link / Status"}, {8158, "Project Tulk Inbox"},
        {6420, "Comment on a file"}, {6176, "Project Tulk Accounts"}, {8035, "Albums"},
        {8109, "Contacts"},       {8006, "Add"},                {6466, "Sample watermark 1"},
        {6467, "Sample watermark 2"}, {6470, "Sample watermark 3"}, {6471, "Sample"},
        {6472, "Sample"},         {6473, "Sample"},
    };
    for (const auto& [id, text] : texts)
        EXPECT_EQ(LoadStringResource(id), std::optional<std::string>(text)) << id;
}

TEST(TextFormat, FormatStringHasNoLengthLimit)
{
    const std::string big(10000, 'x');
    EXPECT_EQ(FormatString("<%s>", big.c_str()), "<" + big + ">");
    EXPECT_EQ(FormatString("%d-%s-%.2f", 7, "a", 1.5), "7-a-1.50");
    EXPECT_EQ(FormatString("%s", ""), "");
}

TEST(TextFormat, LoadFormatStringFormatsTableTextOrLeavesTargetAlone)
{
    std::string target = "unchanged";
    // Id 1 has no table text, so the call reports failure and must not clear or partly overwrite
    // the target.
    EXPECT_FALSE(LoadFormatString(target, 1, 5));
    EXPECT_EQ(target, "unchanged");

    EXPECT_TRUE(LoadFormatString(target, IDS_DURATION_HOURS, 1, 2, 3));
    EXPECT_EQ(target, "1:02:03");
    // 9,000,000,000 does not fit in 32 bits, so this fails if the value is narrowed on its way
    // into the text.
    EXPECT_TRUE(LoadFormatString(target, IDS_SIZE_BYTES, int64_t{9'000'000'000}));
    EXPECT_EQ(target, "9000000000 Bytes");
}

TEST(TextFormat, UtcTimeTexts)
{
    EXPECT_EQ(FormatUtcTimestamp(0), "19700101 00:00:00");
    EXPECT_EQ(FormatUtcTimestamp(1'700'000'000), "20231114 22:13:20");
    EXPECT_EQ(FormatUtcTime(1'700'000'000, "%H-%M"), "22-13");
    // A null format and a time whose year is too large for the calendar fields both give an empty
    // text.
    EXPECT_EQ(FormatUtcTime(0, nullptr), "");
    EXPECT_EQ(FormatUtcTime(INT64_MAX, "%Y"), "");

    const std::string now = GetUtcTimestampNow();
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{8} \d{2}:\d{2}:\d{2})"))) << now;

    // The weekday does not appear in the text, and 999 milliseconds do not round the second up.
    SystemTime st;
    st.wYear = 2026;
    st.wMonth = 3;
    st.wDayOfWeek = 6;
    st.wDay = 7;
    st.wHour = 8;
    st.wMinute = 9;
    st.wSecond = 5;
    st.wMilliseconds = 999;
    EXPECT_EQ(FormatSystemTime(st), "20260307 08:09:05");
}

TEST(TextFormat, StoredDateShowsLocalTime)
{
    // POSIX zone texts give the offset to add to local time to reach UTC, so a zone east of UTC
    // has a minus sign.
    const ScopedTimeZone zone("TST-2"); // two hours east of UTC
    EXPECT_EQ(FormatStoredDate(""), "");
    EXPECT_EQ(FormatStoredDate("20260301 14:05:59"), "Sun Mar 01, 2026 - 16:05");
    // 23:30 plus two hours is 01:30 on the next day, which here changes day, month, year and
    // weekday together.
    EXPECT_EQ(FormatStoredDate("20251231 23:30:00"), "Thu Jan 01, 2026 - 01:30");
    EXPECT_EQ(FormatStoredDate("not a date"), "");
    EXPECT_EQ(FormatStoredDate("20261301 00:00:00"), "");

    const std::string now = FormatNowShort();
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\w{3}, \w{3} \d{2}, \d{2}:\d{2})"))) << now;
}

TEST(TextFormat, DisplayDateShowsTheMonthByNameInLocalTime)
{
    const ScopedTimeZone zone("TST+5"); // five hours west of UTC
    // An empty date stays empty, while an unreadable one gives the "No date set" text checked
    // below.
    EXPECT_EQ(FormatDateForDisplay(""), "");
    EXPECT_EQ(FormatDateForDisplay("20260301 14:05:59"), "March 01  2026  09:05");
    // Just after midnight UTC is still the previous day here.
    EXPECT_EQ(FormatDateForDisplay("20040101 00:30:00"), "December 31  2003  19:30");
    // Only the fixed character ranges are read: separators and seconds are not.
    EXPECT_EQ(FormatDateForDisplay("20261212x18?45"), "December 12  2026  13:45");
    // A leap day is a day; a day its month lacks is none, never the next month's.
    EXPECT_EQ(FormatDateForDisplay("20240229 10:00:00"), "February 29  2024  05:00");
    for (const char* bad : {"00000000 00:00:00", "20261301 00:00:00", "20260100 10:00:00", "not a date",
                            "20240230 10:00:00", "20230229 10:00:00", "20240431 10:00:00"})
        EXPECT_EQ(FormatDateForDisplay(bad), "No date set") << bad;
}

TEST(TextFormat, DisplayDayIsTheStoredDayWithoutZoneChange)
{
    // With this zone a conversion would turn 01:00 on March 1 into February 28, so the first case
    // would show it.
    const ScopedTimeZone zone("TST+5");
    struct Case {
        const char* stored;
        const char* shown;
    } const cases[] = {
        {"20260301 01:00:00", "March 01  2026"}, // no shift to the previous local day
        {"20260230", "February 30  2026"},       // days are checked against 31 only
        {"00010131", "January 31  1"},
        {"20261301", "No date set"},
        {"20260001", "No date set"},
        {"20260100", "No date set"},
        {"00000101", "No date set"},
        {"20260132", "No date set"},
        {"", "No date set"},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty text proves that each call replaces the output, also when the
        // date is refused.
        std::string out = "stale";
        FormatDayForDisplay(c.stored, out);
        EXPECT_EQ(out, c.shown) << c.stored;
    }
    EXPECT_EQ(FormatPictureSize(640, 480), "640 by 480");
    EXPECT_EQ(FormatPictureSize(0, 0), "0 by 0");
}

TEST(TextFormat, SizeTextsStepAtOneThousandOfTheSmallerUnit)
{
    struct Case {
        int64_t value;
        const char* fileSize;
        const char* rate;
    };
    // The unit changes at 1000 of the smaller one, but the division is by 1024. So 1000 bytes are
    // 0.977 KB, shown as 1.0 with one decimal and 0.98 with two. GB is the largest unit, and
    // negative values stay in bytes.
    const Case cases[] = {
        {-5, "-5 Bytes", "-5 Bytes/s"},
        {0, "0 Bytes", "0 Bytes/s"},
        {999, "999 Bytes", "999 Bytes/s"},
        {1000, "1.0 KB", "0.98 KB/s"},
        {1536, "1.5 KB", "1.50 KB/s"},
        {1'023'999, "1000.0 KB", "1000.00 KB/s"},
        {1'024'000, "1.0 MB", "0.98 MB/s"},
        {1'048'575'999, "1000.0 MB", "1000.00 MB/s"},
        {1'048'576'000, "1.0 GB", "0.98 GB/s"},
        {int64_t{5} << 40, "5120.0 GB", "5120.00 GB/s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFileSize(c.value), c.fileSize) << c.value;
        EXPECT_EQ(FormatTransferRate(c.value), c.rate) << c.value;
    }
}

TEST(TextFormat, ProgressSizeUsesTheUnitOfTheTotal)
{
    EXPECT_EQ(FormatProgressSize(10, 999), "10 / 999 Bytes");
    // The total of 1,022,976 bytes is 999 KB, just below the step to MB. The first number follows
    // that unit even when it is larger than the total.
    EXPECT_EQ(FormatProgressSize(1'536'000, 1'022'976), "1500.0 / 999.0 KB");
    EXPECT_EQ(FormatProgressSize(0, 1'048'576'000), "0.0 / 1.0 GB");
    EXPECT_EQ(FormatProgressSize(1'048'576, 2'097'152), "1.0 / 2.0 MB");
}

TEST(TextFormat, BitrateAndDurationRound)
{
    EXPECT_EQ(FormatBitrate(127'499), "127 kbps");
    EXPECT_EQ(FormatBitrate(127'500), "128 kbps");
    // Rounding by adding 500 in 32 bits would wrap here and give 0 kbps.
    EXPECT_EQ(FormatBitrate(UINT32_MAX), "4294967 kbps");

    EXPECT_EQ(FormatDuration(0), "0:00");
    EXPECT_EQ(FormatDuration(59'499), "0:59");
    // Rounding to whole seconds comes before the split into fields, so 59.5 seconds carry into the
    // minute. Hours appear only when there are some.
    EXPECT_EQ(FormatDuration(59'500), "1:00");
    EXPECT_EQ(FormatDuration(3'600'000), "1:00:00");
    EXPECT_EQ(FormatDuration(3'599'499), "59:59");
    EXPECT_EQ(FormatDuration(36'061'000), "10:01:01");
    // The top of the range does not wrap round to zero.
    EXPECT_EQ(FormatDuration(UINT32_MAX), "1193:02:47");

    // 7,384 seconds are 2 hours, 3 minutes and 4 seconds; the minute and second functions return
    // only what is left over from the larger unit.
    EXPECT_EQ(MillisecondsToHours(7'384'000), 2u);
    EXPECT_EQ(MillisecondsToMinutePart(7'384'000), 3u);
    EXPECT_EQ(MillisecondsToSecondPart(7'384'000), 4u);
}

TEST(TextFormat, FlagTextPadsToFourCharacters)
{
    EXPECT_EQ(FormatFlagText(7), "0007");
    EXPECT_EQ(FormatFlagText(0), "0000");
    EXPECT_EQ(FormatFlagText(1234), "1234");
    EXPECT_EQ(FormatFlagText(12345), "12345");
    // The zeros go in front of the finished text, sign included, so the result differs from what
    // %04d would give (-005).
    EXPECT_EQ(FormatFlagText(-5), "00-5");
}

TEST(TextFormat, CopyNameSkipsTakenNames)
{
    std::string result;
    MakeCopyName("Summer", {}, result);
    EXPECT_EQ(result, "Copy of Summer");
    MakeCopyName("Summer", {"Copy of Summer", "Copy of Summer(1)"}, result);
    EXPECT_EQ(result, "Copy of Summer(2)");
    // The lowest free number wins, even with (2) taken, and the comparison is case-sensitive, so
    // the lower-case name does not block (1).
    MakeCopyName("Summer", {"Copy of Summer", "Copy of Summer(2)", "copy of summer(1)"}, result);
    EXPECT_EQ(result, "Copy of Summer(1)");
    MakeCopyName("Summer", {"copy of summer"}, result);
    EXPECT_EQ(result, "Copy of Summer");
}
