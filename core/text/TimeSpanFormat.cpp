/*
 * Expands a span's format text in one pass, computing each field from the total seconds
 * independently, so fields may appear in any order or repeat.
 */
#include "core/text/TimeSpanFormat.h"

#include <cinttypes>
#include <cstdio>

namespace {

void AppendNumber(std::string& out, const char* format, std::int64_t value)
{
    char text[32];
    const int length = std::snprintf(text, sizeof text, format, value);
    if (length > 0)
        out.append(text, static_cast<std::size_t>(length));
}

} // namespace

std::string FormatTimeSpan(std::int64_t seconds, const std::string& format)
{
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // Steps to the letter after the percent sign; a lone one at the end writes nothing.
        if (++i == format.size())
            break;
        switch (format[i]) {
        // 90,061 seconds give day 1, hour 25 % 24 = 1, minute 1501 % 60 = 1 and second 1.
        case 'D': AppendNumber(out, "%" PRId64, seconds / 86400); break;
        case 'H': AppendNumber(out, "%02" PRId64, seconds / 3600 % 24); break;
        case 'M': AppendNumber(out, "%02" PRId64, seconds / 60 % 60); break;
        case 'S': AppendNumber(out, "%02" PRId64, seconds % 60); break;
        case '%': out += '%'; break;
        default: break;
        }
    }
    return out;
}
