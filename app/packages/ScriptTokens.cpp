/*
 * Converts between values and the text of a compiled script: tokens to and from a stream, and
 * numbers to and from their characters. Writing and reading tokens are inverse steps, so a change
 * to the doubling or the end mark on one side must be made on the other. The number functions use
 * to_chars, from_chars and plain digit arithmetic to stay independent of the locale.
 */
#include "app/packages/ScriptTokens.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <limits>
#include <ostream>

void WriteScriptToken(std::ostream& out, std::string_view token)
{
    for (const char c : token) {
        out.put(c);
        // "a|b" is written as "a||b|*", so a bar from the token cannot be taken for the start of
        // the end mark.
        if (c == '|')
            out.put('|');
    }
    out << "|*";
}

bool ReadScriptToken(std::istream& in, std::string& token, std::size_t maxLength)
{
    token.clear();
    for (;;) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof())
            return !token.empty();
        if (c == '|') {
            // Only looked at, not taken: a character other than "*" or "|" belongs to the token
            // and is read on the next round.
            const int next = in.peek();
            if (next == '*') {
                in.get();
                return true;
            }
            if (next == '|')
                in.get();
        }
        // Tested before appending, so a token of exactly maxLength characters still passes when
        // its end mark follows. On false the stream stands in the middle of the token.
        if (token.size() >= maxLength)
            return false;
        token.push_back(static_cast<char>(c));
    }
}

std::string FormatScriptFloat(float value)
{
    // std::to_chars, unlike printf, never writes the user's decimal separator.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::general, 6);
    std::string text(buffer, result.ptr);
    if (text == "inf" || text == "-inf" || text == "nan" || text == "-nan")
        return text;
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    std::string exponent = e == std::string::npos ? std::string() : text.substr(e + 1);
    // For 1e10 to_chars gives "1e+10": the mantissa "1" becomes "1.", the digits "10" become
    // "010", and the result is "1.e+010".
    if (mantissa.find('.') == std::string::npos)
        mantissa += '.';
    if (exponent.empty())
        return mantissa;
    const char sign = exponent[0] == '-' ? '-' : '+';
    std::string digits = exponent.substr(exponent[0] == '-' || exponent[0] == '+' ? 1 : 0);
    while (digits.size() < 3)
        digits.insert(digits.begin(), '0');
    return mantissa + 'e' + sign + digits;
}

namespace {

std::string_view SkipBlanks(std::string_view text)
{
    // isspace is undefined for negative values, which a plain char above 127 may have, hence the
    // cast.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    return text;
}

} // namespace

float ParseScriptFloat(std::string_view text)
{
    text = SkipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes no sign of its own besides '-', nor hexadecimal without
    // being asked: exactly atof's decimal form.
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        value = std::numeric_limits<double>::infinity();
    else if (result.ec != std::errc())
        value = 0.0;
    if (negative)
        value = -value;
    // Compared as double first, because converting a value outside float's range is undefined.
    if (value > static_cast<double>(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (value < -static_cast<double>(std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::int32_t ParseScriptInteger(std::string_view text)
{
    text = SkipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Stops long before 64 bits could overflow; the value is then already beyond the 32-bit
        // range, so the remaining digits cannot matter. "99999999999" stops at 9999999999 and is
        // held to 2147483647.
        if (value > std::int64_t{1} << 32)
            break;
    }
    // Negated while still 64 bits wide, so "-2147483648" comes out exactly.
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}
