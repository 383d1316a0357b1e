#include "adbanner/support/DateUtils.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// Far beyond any date a feed writes, and small enough that the arithmetic
// on the fields of std::tm cannot overflow.
constexpr long long kFieldLimit = 10'000'000;

} // namespace

std::int64_t parseDate(std::string_view text)
{
    long long field[6] = {}; // month, day, year, hour, minute, second
    const std::string copy(text); // sscanf needs the terminating zero
    std::sscanf(copy.c_str(), "%lld/%lld/%lld %lld:%lld:%lld", &field[0], &field[1], &field[2], &field[3],
                &field[4], &field[5]);
    for (const long long value : field) {
        if (value < -kFieldLimit || value > kFieldLimit)
            return -1;
    }
    if (field[2] < 1970)
        return -1;
    std::tm fields{};
    fields.tm_mon = static_cast<int>(field[0] - 1);
    fields.tm_mday = static_cast<int>(field[1]);
    fields.tm_year = static_cast<int>(field[2] - 1900);
    fields.tm_hour = static_cast<int>(field[3]);
    fields.tm_min = static_cast<int>(field[4]);
    fields.tm_sec = static_cast<int>(field[5]);
    fields.tm_isdst = -1; // the zone's rules decide about daylight saving
    // mktime answers -1 for a time it cannot represent, which is our failure too.
    return static_cast<std::int64_t>(std::mktime(&fields));
}
