#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Decodes the code point at text[pos] and answers its length in bytes, or 0
// when the bytes there are not well-formed UTF-8 (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF, no sequence cut off).
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint);

// Appends the UTF-8 form of a code point (which the caller has checked).
void AppendUtf8(std::string& out, char32_t codePoint);

} // namespace platform
