#include "ui/people/VCardReader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <optional>
#include <system_error>

namespace {

std::string Upper(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The logical lines: a line break followed by a blank or tab continues the
// line before it, without the break and that one character.
std::vector<std::string> UnfoldedLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) {
            ++i;
            continue;
        }
        lines.push_back(std::move(line));
        line.clear();
    }
    lines.push_back(std::move(line));
    return lines;
}

// The text value with its backslash escapes undone.
std::string Unescape(std::string_view value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        text += (next == 'n' || next == 'N') ? '\n' : next;
    }
    return text;
}

// An address holds an "@" and no control character: a zero byte would cut
// it short where it is stored, and a line break never belongs in one.
bool IsAddress(std::string_view address)
{
    const bool control = std::any_of(address.begin(), address.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    return !control && address.find('@') != std::string_view::npos;
}

struct Card {
    std::string name;
    std::string nickname;
    std::vector<std::string> addresses;
};

} // namespace

std::vector<EmailListEntry> CVCardReader::Parse(std::string_view text)
{
    std::vector<EmailListEntry> entries;
    std::optional<Card> card;
    for (const std::string& line : UnfoldedLines(text)) {
        // The property's name ends at its first ";" or ":"; its value starts
        // after the first ":" outside a quoted parameter.
        std::size_t colon = std::string::npos;
        bool quoted = false;
        for (std::size_t i = 0; i < line.size() && colon == std::string::npos; ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == ':' && !quoted)
                colon = i;
        }
        if (colon == std::string::npos)
            continue;
        std::string_view head = std::string_view(line).substr(0, colon);
        head = head.substr(0, head.find(';'));
        // A group prefix ("item1.EMAIL") names the same property.
        if (const std::size_t dot = head.rfind('.'); dot != std::string_view::npos)
            head.remove_prefix(dot + 1);
        const std::string name = Upper(Trim(head));
        const std::string_view value = Trim(std::string_view(line).substr(colon + 1));
        if (name == "BEGIN") {
            if (Upper(value) == "VCARD")
                card.emplace();
            continue;
        }
        if (!card)
            continue;
        if (name == "END") {
            if (Upper(value) != "VCARD")
                continue;
            for (std::string& address : card->addresses)
                entries.push_back({card->name, std::string(), std::move(address), card->nickname});
            card.reset();
        } else if (name == "FN") {
            card->name = Unescape(value);
        } else if (name == "NICKNAME") {
            card->nickname = Unescape(value);
        } else if (name == "EMAIL") {
            std::string address = Unescape(value);
            if (IsAddress(address))
                card->addresses.push_back(std::move(address));
        }
    }
    return entries;
}

bool CVCardReader::ReadFile(const std::string& path, std::vector<EmailListEntry>& entries)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxFileSize)
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // No further than measured, should the file grow meanwhile.
    std::string text(static_cast<std::size_t>(size), '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad())
        return false;
    text.resize(static_cast<std::size_t>(file.gcount()));
    std::vector<EmailListEntry> read = Parse(text);
    std::move(read.begin(), read.end(), std::back_inserter(entries));
    return true;
}
