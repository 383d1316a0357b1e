/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. DecodeUtf8 and AppendUtf8 do
 * the UTF-8 side, while surrogate pairs are split and joined here. Each result grows in a local
 * string and is moved to the caller's only after the whole input has passed.
 */
#include "platform/com/WideText.h"

#include "platform/Utf8.h"

namespace platform {

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out)
{
    std::u16string result;
    result.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(utf8, pos, codePoint);
        if (length == 0)
            return false;
        pos += length;
        if (codePoint < 0x10000) {
            result.push_back(static_cast<char16_t>(codePoint));
        } else {
            // U+1F600 has the offset 0xF600: its upper bits, 0x3D, give 0xD83D and its lower ten,
            // 0x200, give 0xDE00.
            const char32_t offset = codePoint - 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        }
    }
    out = std::move(result);
    return true;
}

bool Utf16ToUtf8(std::u16string_view utf16, std::string& out)
{
    std::string result;
    result.reserve(utf16.size());
    for (std::size_t pos = 0; pos < utf16.size(); ++pos) {
        const char16_t unit = utf16[pos];
        char32_t codePoint = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (pos + 1 >= utf16.size() || utf16[pos + 1] < 0xDC00 || utf16[pos + 1] > 0xDFFF)
                return false;
            codePoint = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{utf16[pos + 1]} - 0xDC00);
            // The low surrogate is used up as well; the loop's own step passes only one unit. A
            // low surrogate met at the top of the loop therefore has no partner.
            ++pos;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
        AppendUtf8(result, codePoint);
    }
    out = std::move(result);
    return true;
}

std::size_t WideLength(const char16_t* text)
{
    if (!text)
        return 0;
    return std::char_traits<char16_t>::length(text);
}

} // namespace platform
