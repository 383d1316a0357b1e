#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The emoticon texts of chat, each with the picture that stands for it. The
// order matters: at any position the earliest text that matches wins, so
// ":-||" is one angry face and not ":-|" followed by a bar.
struct ChatEmoticon {
    std::string_view text;
    int bitmap;
};
std::span<const ChatEmoticon> ChatEmoticons();

// One piece of a chat message: plain text, a web address, or an emoticon
// (with its picture's resource number).
struct ChatToken {
    enum class Kind { Text, Link, Emoticon };
    Kind kind = Kind::Text;
    std::string text;
    int bitmap = 0;

    bool operator==(const ChatToken&) const = default;
};

// Splits a message body as one search over emoticons and web addresses: at
// each position an emoticon is tried first, then an address ("http://",
// "https://", "ftp://" or "www." followed by non-blank characters, letter
// case significant). An emoticon counts only where it stands on its own, not
// inside a word or number ("00:09:05" keeps its colons). Text between
// matches is kept as it is.
std::vector<ChatToken> TokenizeChatBody(std::string_view body);

// The address a chat link opens: http and https as written, "www." read as
// http; nothing for any other link, which is shown but opens nothing.
std::optional<std::string> ChatLinkAddress(std::string_view link);
