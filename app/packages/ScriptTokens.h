#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

// The compiled script's token text: each token is its characters with every
// "|" doubled, followed by "|*".
void WriteScriptToken(std::ostream& out, std::string_view token);

// Reads one token: "||" gives "|", "|*" ends it, a "|" before any other
// character stays. The end of the stream ends a token that has characters;
// false for an empty token at the end or one longer than `maxLength`.
[[nodiscard]] bool ReadScriptToken(std::istream& in, std::string& token, std::size_t maxLength);

// A float as the C runtime's _gcvt writes it with 6 significant digits,
// whatever the locale: the point is always written ("3."), exponents have at
// least three digits ("1.e+010").
std::string FormatScriptFloat(float value);
// A number read as atof reads it (leading blanks, the longest prefix that
// makes a number, 0 for none), whatever the locale.
float ParseScriptFloat(std::string_view text);
// A number read as atoi reads it (leading blanks, a sign, digits), held to
// the 32-bit range.
std::int32_t ParseScriptInteger(std::string_view text);
