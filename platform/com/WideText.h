#pragma once

#include <string>
#include <string_view>

// Exact conversions between the program's UTF-8 text and the UTF-16 text of
// COM interfaces and plug-in records. Nothing is replaced or guessed: input
// that is not well-formed fails the conversion.
namespace platform {

// False (out untouched) when `utf8` is not well-formed UTF-8.
[[nodiscard]] bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);
// False (out untouched) when `utf16` holds an unpaired surrogate.
[[nodiscard]] bool Utf16ToUtf8(std::u16string_view utf16, std::string& out);

// Length of a zero-terminated UTF-16 text; 0 for null.
std::size_t WideLength(const char16_t* text);

} // namespace platform
