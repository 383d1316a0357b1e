#include "adbanner/support/StringUtils.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <limits>

namespace {

// Every occurrence of the original text replaced once, left to right.
template <typename Char>
std::basic_string<Char> ReplaceOnce(std::basic_string_view<Char> text, std::basic_string_view<Char> from,
                                    std::basic_string_view<Char> to)
{
    std::basic_string<Char> out;
    std::size_t pos = 0;
    for (std::size_t found = text.find(from); found != text.npos; found = text.find(from, pos)) {
        out.append(text.substr(pos, found - pos)).append(to);
        pos = found + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// The leftmost occurrence replaced until none is left, without searching
// from the start each time: characters are moved one by one into `out`,
// which never holds an occurrence except at its end, where it is replaced
// at once. The replacement's characters are moved again, since they may
// complete an occurrence with what stands before them; the leftmost
// occurrence of the whole text is always the one that completes first.
// When more replacements than `budget` are needed, the text keeps forming
// new occurrences (and may do so for ever): the answer is then ReplaceOnce's.
template <typename Char>
std::basic_string<Char> ReplaceAllOf(std::basic_string_view<Char> text, std::basic_string_view<Char> from,
                                     std::basic_string_view<Char> to)
{
    if (from.empty())
        return std::basic_string<Char>(text);
    if (to.find(from) != to.npos)
        return ReplaceOnce(text, from, to);
    // A replacement that does not lengthen the text always ends; one that
    // does gets as many rounds as a text without cascades could need, and
    // as many again.
    const bool shrinks = to.size() < from.size();
    std::size_t budget = text.size() + text.size() / from.size() + 1;
    std::basic_string<Char> out;
    out.reserve(text.size());
    std::basic_string<Char> pending(text.rbegin(), text.rend()); // taken from the back
    while (!pending.empty()) {
        out.push_back(pending.back());
        pending.pop_back();
        if (out.size() < from.size() || out.compare(out.size() - from.size(), from.size(), from) != 0)
            continue;
        if (!shrinks && budget-- == 0)
            return ReplaceOnce(text, from, to);
        out.resize(out.size() - from.size());
        pending.append(to.rbegin(), to.rend());
    }
    return out;
}

template <typename Char>
std::basic_string<Char> LowerAscii(std::basic_string_view<Char> text)
{
    std::basic_string<Char> out(text);
    for (Char& c : out) {
        if (c >= Char('A') && c <= Char('Z'))
            c = static_cast<Char>(c - Char('A') + Char('a'));
    }
    return out;
}

constexpr char16_t kReplacement = 0xFFFD;
// An undecodable byte b becomes the unpaired surrogate 0xDC00 | b.
constexpr char16_t kEscapeBase = 0xDC00;

bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::int32_t Atol(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(kLimit, value * 10 + (text[i] - '0'));
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, kLimit - 1));
}

} // namespace

std::u16string toWide(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (const char c : text)
        out.push_back(static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))));
    return out;
}

std::string toNarrow(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char16_t c : text)
        out.push_back(static_cast<char>(c & 0xFF));
    return out;
}

std::string wideToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            platform::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            out.push_back(static_cast<char>(unit & 0xFF));
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            platform::AppendUtf8(out, kReplacement);
        } else {
            platform::AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string utf8ToWide(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = platform::DecodeUtf8(text, i, cp);
        if (length == 0) {
            out.push_back(static_cast<char16_t>(kEscapeBase | static_cast<unsigned char>(text[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

std::int32_t toLong(std::string_view text)
{
    return Atol(text);
}

std::int32_t toInt(std::string_view text)
{
    return Atol(text);
}

std::string intToString(std::int32_t number)
{
    return std::to_string(number);
}

std::string longToString(std::int32_t number)
{
    return std::to_string(number);
}

std::u16string intToWideString(std::int32_t number)
{
    return toWide(intToString(number));
}

std::int32_t wideToLong(std::u16string_view text)
{
    return toLong(toNarrow(text));
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    return ReplaceAllOf(text, from, to);
}

std::u16string replaceAllWide(std::u16string_view text, std::u16string_view from, std::u16string_view to)
{
    return ReplaceAllOf(text, from, to);
}

std::string toLower(std::string_view text)
{
    return LowerAscii(text);
}

std::u16string toLowerWide(std::u16string_view text)
{
    return LowerAscii(text);
}

std::vector<std::u16string> splitWide(std::u16string_view text, std::u16string_view delimiters)
{
    std::vector<std::u16string> tokens;
    std::size_t pos = text.find_first_not_of(delimiters);
    while (pos != text.npos) {
        const std::size_t end = text.find_first_of(delimiters, pos);
        tokens.emplace_back(text.substr(pos, end == text.npos ? text.npos : end - pos));
        pos = end == text.npos ? end : text.find_first_not_of(delimiters, end);
    }
    return tokens;
}
