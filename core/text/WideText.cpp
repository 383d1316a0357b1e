/*
 * Walks the text once, appending each code point's UTF-8 bytes to a growing string.
 */
#include "core/text/WideText.h"

#include "platform/Utf8.h"

#include <cstdint>

std::string StdStringFromWide(const wchar_t* text)
{
    constexpr char32_t kReplacement = 0xFFFD;
    std::string out;
    if (!text)
        return out;
    for (; *text != L'\0'; ++text) {
        // Unsigned first, so a negative wchar_t becomes a huge value and is replaced below.
        auto c = static_cast<char32_t>(static_cast<std::uint32_t>(*text));
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = kReplacement;
        platform::AppendUtf8(out, c);
    }
    return out;
}
