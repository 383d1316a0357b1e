#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

// Small stateless text builders: printf-style formatting, stored and display
// time texts, sizes, rates and durations for the user, flag texts and names
// for copies.

#define TULK_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

// printf-style formatting into a string of exactly the needed length.
std::string FormatString(const char* format, ...) TULK_PRINTF_FORMAT(1, 2);
void FormatStringV(std::string& target, const char* format, va_list args) TULK_PRINTF_FORMAT(2, 0);

// Formats the string-table text of `id` with the arguments into `target`.
// False, with `target` unchanged, when the table has no such id.
[[nodiscard]] bool LoadFormatString(std::string& target, unsigned id, ...);

// The stored time-stamp format: UTC, 17 characters, "YYYYMMDD HH:MM:SS".
inline constexpr const char* kStoredTimestampFormat = "%Y%m%d %H:%M:%S";

// The fields of a broken-down calendar time as the system clock reports it.
struct SystemTime {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

// Time texts; each is empty when a conversion fails. Times are seconds since
// 1970 (UTC).
std::string FormatUtcTime(int64_t time, const char* strftimeFormat);
std::string FormatUtcTimestamp(int64_t time);
std::string GetUtcTimestampNow();
std::string FormatSystemTime(const SystemTime& time);
// A stored time stamp shown in local time as "Sun Mar 01, 2026 - 14:05".
std::string FormatStoredDate(const std::string& storedTimestamp);
// A stored time stamp shown in local time as "March 01  2026  14:05" (the
// month's name, two blanks, the year, two blanks, the time); "" for "" and
// "No date set" when the stamp names no real time.
std::string FormatDateForDisplay(const std::string& storedTimestamp);
// A stored date shown as "March 01  2026", without any time-zone change;
// "No date set" unless year >= 1, month 1-12 and day 1-31.
void FormatDayForDisplay(const std::string& stored, std::string& out);
// A picture's size as "640 by 480".
std::string FormatPictureSize(int width, int height);
// The current local time as "Sun, Mar 01, 14:05".
std::string FormatNowShort();

// Display texts of sizes, rates and durations, from the string table.
std::string FormatFileSize(int64_t bytes);
std::string FormatProgressSize(int64_t done, int64_t total);
std::string FormatTransferRate(int64_t bytesPerSecond);
std::string FormatBitrate(uint32_t bitsPerSecond);
std::string FormatDuration(uint32_t milliseconds);

uint32_t MillisecondsToHours(uint64_t milliseconds);
uint32_t MillisecondsToMinutePart(uint64_t milliseconds);
uint32_t MillisecondsToSecondPart(uint64_t milliseconds);

// The number in decimal, padded with leading '0' to at least four characters
// (the flag columns of the databases).
std::string FormatFlagText(int value);

// "Copy of <name>", or the first of "Copy of <name>(1)", "(2)", ... that is
// not among the existing names.
void MakeCopyName(const std::string& name, const std::vector<std::string>& existingNames,
                  std::string& result);
