#pragma once

#include <cstdint>
#include <string_view>

// "month/day/year hour:minute:second" (fields left out count 0) read as
// local time, in seconds since 1970-01-01 UTC, 64 bits wide so that dates
// past 2038 stay dates. -1 for a year before 1970 (a two-digit year, a text
// without numbers) and for a time the system cannot represent.
std::int64_t parseDate(std::string_view text);
