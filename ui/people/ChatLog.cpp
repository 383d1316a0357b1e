/*
 * Rewrites chat text with CR LF line breaks and appends it to a log file, answering false when the
 * open, a write or the close fails.
 */
#include "ui/people/ChatLog.h"

#include <cstdio>
#include <memory>

std::string ChatLogLines(std::string_view text)
{
    std::string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            lines += c;
        }
    }
    return lines;
}

bool AppendChatLog(const std::filesystem::path& path, std::string_view text)
{
    // Binary mode keeps a C library that translates line ends from expanding the LF of each CR LF
    // again.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "ab"), &std::fclose);
    if (!file)
        return false;
    const std::string lines = ChatLogLines(text);
    if (std::fwrite(lines.data(), 1, lines.size(), file.get()) != lines.size())
        return false;
    // Closing flushes what is buffered: a full disk shows there.
    return std::fclose(file.release()) == 0;
}
