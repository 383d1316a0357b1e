#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// What a chat log writes for each picture in the conversation.
inline constexpr std::string_view kChatLogPicture = "[picture]";

// The text with every line break (CR LF, a lone CR or a lone LF) written as
// CR LF.
std::string ChatLogLines(std::string_view text);

// Appends the UTF-8 text to the file with CR LF line breaks, creating the
// file when missing and never truncating it, so that saving twice keeps
// both copies. False when the file cannot be opened or a write falls short.
[[nodiscard]] bool AppendChatLog(const std::filesystem::path& path, std::string_view text);
