#include "core/settings/Prompt.h"

#include "core/text/StringTable.h"

std::string Prompt::Text() const
{
    const std::optional<std::string> format = LoadStringResource(stringId);
    if (!format)
        return {};
    // Only the marks of the format are replaced, never one inside an
    // argument already put in.
    std::string text;
    std::size_t next = 0;
    std::size_t from = 0;
    for (std::size_t mark = format->find("%s"); mark != std::string::npos; mark = format->find("%s", from)) {
        text.append(*format, from, mark - from);
        text += next < args.size() ? args[next++] : std::string();
        from = mark + 2;
    }
    text.append(*format, from);
    return text;
}
