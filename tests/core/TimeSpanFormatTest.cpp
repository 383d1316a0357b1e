/*
 * Runs second counts and format texts through FormatTimeSpan and compares the results exactly.
 */
#include "core/text/TimeSpanFormat.h"

#include <gtest/gtest.h>

TEST(TimeSpanFormatTest, FieldsAreTheirPartsWithinTheNextUnit)
{
    struct Case {
        std::int64_t seconds;
        const char* format;
        const char* text;
    };
    // %D counts whole days, unpadded and without limit, while the other fields wrap: 90,059
    // seconds are 1 day, 01:00:59.
    const Case cases[] = {
        {0, "%H:%M:%S", "00:00:00"},
        {3661, "%H:%M:%S", "01:01:01"},
        {25 * 3600, "%H:%M:%S", "01:00:00"}, // hours within the day only
        {25 * 3600 + 59, "%D %H:%M:%S", "1 01:00:59"},
        {400 * 86400LL, "%D", "400"},
        {59, "100%% %S", "100% 59"},
        {5, "%x%S%", "05"}, // unknown and trailing percent signs write nothing
        {61, "\xc3\xa9 %M", "\xc3\xa9 01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTimeSpan(c.seconds, c.format), c.text) << c.seconds << " " << c.format;
}
