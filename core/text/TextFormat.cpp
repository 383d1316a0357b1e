/*
 * Turns numbers, times and names into texts. Texts found by id are loaded from the string table
 * and run through FormatStringV, which does the printf work for the whole file; an id the table
 * lacks ends as an empty text. Sizes and rates first choose a unit from the amount. Stored time
 * stamps are split into fields, checked, converted from UTC to local time and only then written
 * out. No state is kept between calls, though local times depend on the process's time zone.
 */
#include "core/text/TextFormat.h"

#include "core/text/StringIds.h"
#include "core/text/StringTable.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <unordered_set>

namespace {

constexpr double kKilo = 1024.0;
constexpr double kMega = 1024.0 * 1024.0;
constexpr double kGiga = 1024.0 * 1024.0 * 1024.0;

// The unit steps at 1000 of the smaller unit while the division is by 1024,
// so 1000 bytes already shows as 1.0 KB.
enum class SizeUnit { Bytes, KB, MB, GB };

// Each limit is 1000 of the smaller unit: 1,024,000 is 1000 * 1024 and 1,048,576,000 is 1000 *
// 1024 * 1024. So 1,023,999 is still KB and 1,024,000 is already MB. Negative values count as
// bytes.
SizeUnit UnitFor(int64_t value)
{
    if (value < 1000)
        return SizeUnit::Bytes;
    if (value < 1'024'000)
        return SizeUnit::KB;
    if (value < 1'048'576'000)
        return SizeUnit::MB;
    return SizeUnit::GB;
}

double Divisor(SizeUnit unit)
{
    switch (unit) {
    case SizeUnit::KB: return kKilo;
    case SizeUnit::MB: return kMega;
    case SizeUnit::GB: return kGiga;
    case SizeUnit::Bytes: break;
    }
    // Bytes divide by one, which lets FormatProgressSize divide before it looks at the unit.
    return 1.0;
}

// Formats one string-table text; empty when the id has no text.
std::string FormatResource(unsigned id, ...)
{
    std::string result;
    const std::optional<std::string> format = LoadStringResource(id);
    if (!format)
        return result;
    va_list args;
    va_start(args, id);
    FormatStringV(result, format->c_str(), args);
    va_end(args);
    return result;
}

std::string FormatSize(int64_t value, unsigned bytesId, unsigned kbId, unsigned mbId, unsigned gbId)
{
    // The bytes text receives a 64-bit integer and the other three a double. The compiler cannot
    // check texts that come from the table, so their conversions must match these types.
    const SizeUnit unit = UnitFor(value);
    switch (unit) {
    case SizeUnit::Bytes: return FormatResource(bytesId, value);
    case SizeUnit::KB: return FormatResource(kbId, static_cast<double>(value) / Divisor(unit));
    case SizeUnit::MB: return FormatResource(mbId, static_cast<double>(value) / Divisor(unit));
    case SizeUnit::GB: return FormatResource(gbId, static_cast<double>(value) / Divisor(unit));
    }
    return {};
}

// A result that does not fit in 128 characters with its terminator makes strftime return 0, and
// the text is then empty rather than cut short.
std::string FormatTm(const std::tm& tm, const char* format)
{
    char buffer[128];
    const size_t length = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, length);
}

} // namespace

// Formats twice: the first pass only measures, the second writes into a string of that length. The
// target is replaced last, so an argument may point into its old text.
void FormatStringV(std::string& target, const char* format, va_list args)
{
    va_list measure;
    // The measuring pass uses up its argument list, so it works on a copy and leaves args fresh
    // for the second pass.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        target.clear();
        return;
    }
    std::string text(static_cast<size_t>(length), '\0');
    // The extra one is for the terminator, which vsnprintf puts on the string's own closing null.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    target = std::move(text);
}

std::string FormatString(const char* format, ...)
{
    std::string result;
    va_list args;
    va_start(args, format);
    FormatStringV(result, format, args);
    va_end(args);
    return result;
}

bool LoadFormatString(std::string& target, unsigned id, ...)
{
    // The result tells only whether the id was found. A text that then fails to format leaves the
    // target empty and still gives true.
    const std::optional<std::string> format = LoadStringResource(id);
    if (!format)
        return false;
    va_list args;
    va_start(args, id);
    FormatStringV(target, format->c_str(), args);
    va_end(args);
    return true;
}

std::string FormatUtcTime(int64_t time, const char* strftimeFormat)
{
    if (!strftimeFormat)
        return {};
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    // The conversion fails when the year does not fit the calendar structure's int.
    if (!gmtime_r(&t, &tm))
        return {};
    return FormatTm(tm, strftimeFormat);
}

// Fixed-width fields from year down to second mean that, for four-digit years, these stamps sort
// as text in time order.
std::string FormatUtcTimestamp(int64_t time)
{
    return FormatUtcTime(time, kStoredTimestampFormat);
}

std::string GetUtcTimestampNow()
{
    return FormatUtcTimestamp(static_cast<int64_t>(std::time(nullptr)));
}

std::string FormatSystemTime(const SystemTime& time)
{
    // Gives the same layout as the stored time stamps, straight from the fields: nothing is
    // range-checked or converted between time zones. The casts to unsigned match %u, as a 16-bit
    // field would otherwise be passed as int.
    return FormatString("%04u%02u%02u %02u:%02u:%02u", unsigned{time.wYear}, unsigned{time.wMonth},
                        unsigned{time.wDay}, unsigned{time.wHour}, unsigned{time.wMinute},
                        unsigned{time.wSecond});
}

std::string FormatStoredDate(const std::string& storedTimestamp)
{
    if (storedTimestamp.empty())
        return {};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
    // %n stores how many characters were read and is not counted in the result, hence 6 and not 7.
    // Comparing it with the size refuses trailing text: "20260301 14:05:09Z" reads 17 of 18
    // characters.
    if (std::sscanf(storedTimestamp.c_str(), "%4d%2d%2d %2d:%2d:%2d%n", &year, &month, &day, &hour,
                    &minute, &second, &consumed) != 6
        || static_cast<size_t>(consumed) != storedTimestamp.size())
        return {};
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return {};
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm reads the fields as UTC; mktime would take them as local time and lose the zone
    // shift.
    const std::time_t t = timegm(&utc);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    return FormatTm(local, "%a %b %d, %Y - %H:%M");
}

namespace {

// The month's name by number 1 to 12.
std::string MonthName(int month)
{
    // Indexed without a bounds check, so callers must have checked the month to be 1 to 12.
    static constexpr unsigned kMonthNames[12] = {
        IDS_MONTH_JANUARY, IDS_MONTH_FEBRUARY, IDS_MONTH_MARCH,     IDS_MONTH_APRIL,
        IDS_MONTH_MAY,     IDS_MONTH_JUNE,     IDS_MONTH_JULY,      IDS_MONTH_AUGUST,
        IDS_MONTH_SEPTEMBER, IDS_MONTH_OCTOBER, IDS_MONTH_NOVEMBER, IDS_MONTH_DECEMBER};
    return LoadStringResource(kMonthNames[month - 1]).value_or("");
}

// A number of a stored time stamp's fixed character range, read as atoi
// reads it: the separators and the seconds are never looked at.
int StampNumber(const std::string& stored, std::size_t from, std::size_t count)
{
    return from < stored.size() ? std::atoi(stored.substr(from, count).c_str()) : 0;
}

} // namespace

std::string FormatDateForDisplay(const std::string& storedTimestamp)
{
    if (storedTimestamp.empty())
        return {};
    const std::string& s = storedTimestamp;
    // In "20260301 14:05:09" the year starts at 0, the month at 4, the day at 6, the hour at 9 and
    // the minute at 12. A stamp of the date alone has no characters at 9 or 12 and counts as
    // midnight UTC.
    const int year = StampNumber(s, 0, 4), month = StampNumber(s, 4, 2), day = StampNumber(s, 6, 2);
    const int hour = StampNumber(s, 9, 2), minute = StampNumber(s, 12, 2);
    std::string text;
    // The system's calendar conversion refuses these, and so "No date set".
    if (year < 1601 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0
        || minute > 59) {
        text = LoadStringResource(IDS_NO_DATE_SET).value_or("");
        return text;
    }
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    // timegm also normalizes utc in place, which the next check relies on: "20240230" comes back
    // as day 1 of month index 2, differing from what was stored.
    const std::time_t t = timegm(&utc);
    // A day its month does not have ("20240230") names no day: the calendar
    // would roll it into the next month, which the system's conversion refuses.
    const bool realDay = utc.tm_mday == day && utc.tm_mon == month - 1;
    std::tm local{};
    if (!realDay || !localtime_r(&t, &local) || local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday == 0) {
        text = LoadStringResource(IDS_NO_DATE_SET).value_or("");
        return text;
    }
    const std::string monthName = MonthName(local.tm_mon + 1);
    if (!LoadFormatString(text, IDS_DATE_DISPLAY, monthName.c_str(), static_cast<unsigned>(local.tm_mday),
                          static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_hour),
                          static_cast<unsigned>(local.tm_min)))
        text.clear();
    return text;
}

void FormatDayForDisplay(const std::string& stored, std::string& out)
{
    const int year = StampNumber(stored, 0, 4), month = StampNumber(stored, 4, 2), day = StampNumber(stored, 6, 2);
    // Days are checked against 31 only: a stored 30th of February is shown as it is.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31) {
        out = LoadStringResource(IDS_NO_DATE_SET).value_or("");
        return;
    }
    // The temporary month name lives until the whole call has finished, so its pointer stays valid
    // while the text is formatted.
    if (!LoadFormatString(out, IDS_DAY_DISPLAY, MonthName(month).c_str(), static_cast<unsigned>(day),
                          static_cast<unsigned>(year)))
        out.clear();
}

std::string FormatPictureSize(int width, int height)
{
    std::string text;
    if (!LoadFormatString(text, IDS_PICTURE_SIZE, static_cast<unsigned>(width), static_cast<unsigned>(height)))
        text.clear();
    return text;
}

std::string FormatNowShort()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    return FormatTm(local, "%a, %b %d, %H:%M");
}

std::string FormatFileSize(int64_t bytes)
{
    return FormatSize(bytes, IDS_SIZE_BYTES, IDS_SIZE_KB, IDS_SIZE_MB, IDS_SIZE_GB);
}

std::string FormatProgressSize(int64_t done, int64_t total)
{
    // The total alone picks the unit; the done count is shown in it too.
    const SizeUnit unit = UnitFor(total);
    // For 524,288 of 2,097,152 bytes the total picks MB, giving 0.5 and 2.0.
    const double d = static_cast<double>(done) / Divisor(unit);
    const double t = static_cast<double>(total) / Divisor(unit);
    switch (unit) {
    case SizeUnit::Bytes: return FormatResource(IDS_PROGRESS_BYTES, done, total);
    case SizeUnit::KB: return FormatResource(IDS_PROGRESS_KB, d, t);
    case SizeUnit::MB: return FormatResource(IDS_PROGRESS_MB, d, t);
    case SizeUnit::GB: return FormatResource(IDS_PROGRESS_GB, d, t);
    }
    return {};
}

std::string FormatTransferRate(int64_t bytesPerSecond)
{
    return FormatSize(bytesPerSecond, IDS_RATE_BYTES, IDS_RATE_KB, IDS_RATE_MB, IDS_RATE_GB);
}

std::string FormatBitrate(uint32_t bitsPerSecond)
{
    // Rounded to the nearest thousand; 64-bit so the top of the range does
    // not wrap to zero.
    const uint64_t kbps = (uint64_t{bitsPerSecond} + 500) / 1000;
    return FormatResource(IDS_BITRATE_KBPS, static_cast<int>(kbps));
}

uint32_t MillisecondsToHours(uint64_t milliseconds)
{
    return static_cast<uint32_t>(milliseconds / 3'600'000);
}

// Drops whole hours, then counts minutes: 5,025,000 ms leaves 1,425,000, which is 23 minutes. The
// second part of the same value is 45, and its hours are 1.
uint32_t MillisecondsToMinutePart(uint64_t milliseconds)
{
    return static_cast<uint32_t>(milliseconds % 3'600'000 / 60'000);
}

uint32_t MillisecondsToSecondPart(uint64_t milliseconds)
{
    return static_cast<uint32_t>(milliseconds % 3'600'000 % 60'000 / 1000);
}

std::string FormatDuration(uint32_t milliseconds)
{
    // Rounded to the nearest second; 64-bit so durations near the top of the
    // range do not wrap to 0:00.
    const uint64_t t = uint64_t{milliseconds} + 500;
    // All three parts come from the rounded value, so a carry reaches every field: 3,599,500 ms
    // becomes 3,600,000 and shows as one hour, not as 59 minutes and 60 seconds.
    const int hours = static_cast<int>(MillisecondsToHours(t));
    const int minutes = static_cast<int>(MillisecondsToMinutePart(t));
    const int seconds = static_cast<int>(MillisecondsToSecondPart(t));
    if (hours != 0)
        return FormatResource(IDS_DURATION_HOURS, hours, minutes, seconds);
    return FormatResource(IDS_DURATION_MINUTES, minutes, seconds);
}

std::string FormatFlagText(int value)
{
    std::string text = FormatString("%d", value);
    // 7 becomes "0007", while 12345 is already long enough and stays whole.
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), '0');
    return text;
}

void MakeCopyName(const std::string& name, const std::vector<std::string>& existingNames,
                  std::string& result)
{
    const std::string base = LoadStringResource(IDS_COPY_OF).value_or(std::string()) + name;
    const std::unordered_set<std::string> taken(existingNames.begin(), existingNames.end());
    std::string candidate = base;
    // Ends because the existing names are finite and each number gives a new candidate. The number
    // is added to the base, not to the last candidate, so "(1)" is followed by "(2)" and not
    // "(1)(2)".
    for (size_t n = 1; taken.count(candidate) != 0; ++n)
        candidate = base + "(" + std::to_string(n) + ")";
    result = std::move(candidate);
}
