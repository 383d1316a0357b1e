#pragma once

#include <cstdint>
#include <string>

// A span of seconds written by a format text: "%D" whole days, "%H" hours
// within the day, "%M" minutes within the hour and "%S" seconds within the
// minute (each two digits at least), "%%" a percent sign. A percent sign
// before any other character writes nothing; other characters are copied.
std::string FormatTimeSpan(std::int64_t seconds, const std::string& format);
