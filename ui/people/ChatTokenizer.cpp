#include "ui/people/ChatTokenizer.h"

#include <array>

namespace {

constexpr std::array<ChatEmoticon, 47> kEmoticons {{
    {":)", 14082},       {":-)", 14082},     {":happy", 14082},
    {":(", 14087},       {":-(", 14087},     {":sad", 14087},
    {">:-(", 14089},     {">:(", 14089},     {">:|", 14089},      {">:-|", 14089},
    {":||", 14089},      {":-||", 14089},    {":mad", 14089},
    {";)", 14098},       {";-)", 14098},     {":wink", 14098},
    {":/", 14182},       {":-/", 14182},     {":\\", 14182},      {":-\\", 14182},   {":thinking", 14182},
    {":'(", 14093},      {":'-(", 14093},    {":'O", 14093},      {":'-O", 14093},   {":cry", 14093},
    {":-D", 14095},      {":D", 14095},      {":veryhappy", 14095},
    {":P", 14085},       {":-P", 14085},     {":p", 14085},       {":-p", 14085},    {":tongue", 14085},
    {":O", 14091},       {":-O", 14091},     {":o", 14091},       {":-o", 14091},
    {":0", 14091},       {":-0", 14091},     {":shocked", 14091},
    {":|", 14181},       {":-|", 14181},     {":grim", 14181},
    {":*", 14180},       {":-*", 14180},     {":kiss", 14180},
}};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsWordCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether the emoticon at the text's position stands on its own and is not
// part of a word or number: a code that ends in a letter or digit (":0",
// ":D", ":happy") has no letter or digit directly on either side, so the
// colons of "00:09:05" or "Re:Done" stay text; any other (":)", ":-(") only
// needs one side free, so "great:)" and ":-)abc" keep their faces while
// "a:\b" stays a word. A face just before counts as a free side.
bool StandsAlone(std::string_view body, std::size_t at, std::string_view text, bool faceBefore)
{
    const bool wordBefore = !faceBefore && at > 0 && IsWordCharacter(body[at - 1]);
    const std::size_t end = at + text.size();
    const bool wordAfter = end < body.size() && IsWordCharacter(body[end]);
    if (IsWordCharacter(text.back()))
        return !wordBefore && !wordAfter;
    return !(wordBefore && wordAfter);
}

const ChatEmoticon* EmoticonAt(std::string_view body, std::size_t at, bool faceBefore)
{
    const std::string_view rest = body.substr(at);
    for (const ChatEmoticon& emoticon : kEmoticons) {
        if (rest.starts_with(emoticon.text))
            return StandsAlone(body, at, emoticon.text, faceBefore) ? &emoticon : nullptr;
    }
    return nullptr;
}

// The length of the web address that starts the text, 0 when none does.
std::size_t AddressAt(std::string_view rest)
{
    for (std::string_view prefix : {"http://", "https://", "ftp://", "www."}) {
        if (!rest.starts_with(prefix))
            continue;
        std::size_t end = prefix.size();
        while (end < rest.size() && !IsBlank(rest[end]))
            ++end;
        if (end > prefix.size())
            return end;
    }
    return 0;
}

} // namespace

std::span<const ChatEmoticon> ChatEmoticons()
{
    return kEmoticons;
}

std::vector<ChatToken> TokenizeChatBody(std::string_view body)
{
    std::vector<ChatToken> tokens;
    std::size_t textStart = 0;
    std::size_t at = 0;
    const auto flushText = [&](std::size_t end) {
        if (end > textStart)
            tokens.push_back({ChatToken::Kind::Text, std::string(body.substr(textStart, end - textStart)), 0});
    };
    while (at < body.size()) {
        const std::string_view rest = body.substr(at);
        const bool faceBefore = !tokens.empty() && textStart == at && tokens.back().kind == ChatToken::Kind::Emoticon;
        if (const ChatEmoticon* emoticon = EmoticonAt(body, at, faceBefore)) {
            flushText(at);
            tokens.push_back({ChatToken::Kind::Emoticon, std::string(emoticon->text), emoticon->bitmap});
            at += emoticon->text.size();
            textStart = at;
        } else if (const std::size_t length = AddressAt(rest); length > 0) {
            flushText(at);
            tokens.push_back({ChatToken::Kind::Link, std::string(rest.substr(0, length)), 0});
            at += length;
            textStart = at;
        } else {
            ++at;
        }
    }
    flushText(body.size());
    return tokens;
}

std::optional<std::string> ChatLinkAddress(std::string_view link)
{
    if (link.starts_with("http://") || link.starts_with("https://"))
        return std::string(link);
    if (link.starts_with("www."))
        return "http://" + std::string(link);
    return std::nullopt;
}
