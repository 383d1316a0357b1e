#include "platform/NameFold.h"

#include "platform/Utf8.h"

#include <cwctype>
#include <locale.h>

namespace platform {
namespace {

// The Unicode case tables of C.UTF-8, independent of the process locale;
// null when the C library lacks that locale (then only ASCII folds).
locale_t UnicodeLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return locale;
}

char32_t Upper(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') ? cp - ('a' - 'A') : cp;
    if (const locale_t locale = UnicodeLocale())
        return static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), locale));
    return cp;
}

} // namespace

std::string FoldName(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(utf8, pos, cp);
        if (length == 0) {
            out += utf8[pos++];
            continue;
        }
        AppendUtf8(out, Upper(cp));
        pos += length;
    }
    return out;
}

std::size_t Utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(utf8, pos, cp);
        units += (length != 0 && cp >= 0x10000) ? 2 : 1;
        pos += length != 0 ? length : 1;
    }
    return units;
}

} // namespace platform
