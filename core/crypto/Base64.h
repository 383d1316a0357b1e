#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Base64 with the standard alphabet, "=" padding and no line breaks.

// Writes 4 characters per 3 bytes and a terminating zero into out, which must
// hold 4 * ceil(n / 3) + 1 characters; returns the character count, 0 when out is null.
std::size_t Base64Encode(const void* bytes, std::size_t n, char* out);
bool Base64EncodeToString(const void* bytes, std::size_t n, std::string& out);

// The number of bytes the text decodes to. Characters after the padding or
// beyond the last whole quantum are ignored.
std::size_t Base64DecodedLength(std::string_view text);

// Decodes into destination, which holds capacity bytes. False, with nothing
// written, when the text has a character outside the alphabet before its
// padding or when the result would not fit.
[[nodiscard]]
bool Base64Decode(std::size_t& length, std::string_view text, void* destination, std::size_t capacity);
// The decoded length, or 0 when Base64Decode fails.
std::size_t Base64DecodeToBuffer(std::string_view text, void* destination, std::size_t capacity);
