/*
 * Folds only the letters A to Z and leaves other bytes, such as those of UTF-8 sequences, as they
 * are; lower-casing, ordering and the scheme check all rest on that one fold.
 */
#include "core/text/AsciiText.h"

#include <algorithm>

namespace {

char LowerLetter(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string AsciiLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), LowerLetter);
    return text;
}

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
        return static_cast<unsigned char>(LowerLetter(x)) < static_cast<unsigned char>(LowerLetter(y));
    });
}

bool IsWebAddress(const std::string& address)
{
    const std::size_t colon = address.find("://");
    if (colon == std::string::npos || address.size() == colon + 3)
        return false;
    const std::string scheme = AsciiLower(address.substr(0, colon));
    return scheme == "http" || scheme == "https";
}
