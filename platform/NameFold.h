#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Case-insensitive names as Windows compares them (registry keys and values,
// registered window messages): both sides are upper-cased code point by code
// point. Bytes that are not valid UTF-8 pass through unchanged.
namespace platform {

std::string FoldName(std::string_view utf8);

// Length of a UTF-8 text in UTF-16 code units, the unit in which Windows
// limits name lengths (an invalid byte counts as one unit).
std::size_t Utf16Length(std::string_view utf8);

} // namespace platform
