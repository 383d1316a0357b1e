#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text helpers of the product-line libraries. Narrow text is std::string (one
// byte a character), wide text std::u16string (UTF-16 units; wchar_t is 32
// bits on Linux, so it is not used). Like every class of these libraries,
// the names stand at global scope.

// One character per byte, the byte sign-extended: 0x80-0xFF become
// U+FF80-U+FFFF. toNarrow keeps the low byte of every character, so
// toNarrow(toWide(t)) == t for every narrow text.
std::u16string toWide(std::string_view text);
std::string toNarrow(std::u16string_view text);

// UTF-16 to UTF-8 and back, for paths on disk and texts in the registry.
// Bytes that are no well-formed UTF-8 become U+DC80-U+DCFF and go back to
// the same bytes, so that any name read from disk names the same file again;
// other unpaired surrogates are written as U+FFFD.
std::string wideToUtf8(std::u16string_view text);
std::u16string utf8ToWide(std::string_view text);

// atol / atoi: leading blanks, a sign and decimal digits; 0 without a number.
// A number past the 32-bit range saturates.
std::int32_t toLong(std::string_view text);
std::int32_t toInt(std::string_view text);
std::string intToString(std::int32_t number);
std::string longToString(std::int32_t number);
std::u16string intToWideString(std::int32_t number);
std::int32_t wideToLong(std::u16string_view text);

// Replaces the leftmost occurrence of `from` again and again until none is
// left, so occurrences that a replacement forms with its neighbours go too
// ("%I%ID%D%" without "%ID%" is empty). Where that would never end (always
// when `to` holds `from`, and for some replacements that keep forming new
// occurrences) the occurrences of the original text are replaced once, left
// to right, instead. An empty `from` replaces nothing.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
std::u16string replaceAllWide(std::u16string_view text, std::u16string_view from, std::u16string_view to);

// A-Z to a-z; every other character is kept, as in the startup "C" locale.
std::string toLower(std::string_view text);
std::u16string toLowerWide(std::u16string_view text);

// The runs of text between delimiter characters, as wcstok finds them: no
// empty tokens.
std::vector<std::u16string> splitWide(std::u16string_view text, std::u16string_view delimiters);
