/*
 * Turns a level and printf-style arguments into text for the installed handler. PPL_LogPrint
 * forwards to PrintV, which tests the level, formats, takes its own reference through Handler and
 * calls Write with m_mutex released, so a slow handler does not hold up SetHandler. The console
 * handler adds the time and level word through PPL_FormatLogLine.
 */
#include "core/runtime/Log.h"

#include "core/text/TextFormat.h"

#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>

const char* PPL_LogLevelWord(PPL_LogLevel level)
{
    static constexpr const char* kWords[] = {
        "DEBUG:    ", "INFO:     ", "WARNING:  ", "ERROR:    ", "CRITICAL: ",
    };
    if (level < 0 || level >= static_cast<int>(std::size(kWords)))
        return "";
    return kWords[level];
}

std::string PPL_FormatLogLine(const char* text, PPL_LogLevel level)
{
    const std::time_t now = std::time(nullptr);
    char timeText[64] = "";
    if (!ctime_r(&now, timeText))
        timeText[0] = '\0';
    std::string stamp = timeText;
    // ctime_r ends its text with a newline, which would split the stamp from the message.
    while (!stamp.empty() && (stamp.back() == '\n' || stamp.back() == '\r'))
        stamp.pop_back();
    return FormatString("[%s] %s%s\n", stamp.c_str(), PPL_LogLevelWord(level), text ? text : "");
}

void PPL_ConsoleLogHandler::Write(const char* text, PPL_LogLevel level)
{
    const std::string line = PPL_FormatLogLine(text, level);
    // One write per line keeps lines of different threads whole.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

ILogOutHandler* PPL_CreateConsoleLogHandler()
{
    return new RefCountImpl<PPL_ConsoleLogHandler>();
}

PPL_Log::PPL_Log() : m_handler(RefPtr<ILogOutHandler>::Adopt(PPL_CreateConsoleLogHandler())) {}

void PPL_Log::SetHandler(ILogOutHandler* handler)
{
    // A caller's handler gains a reference here, while a new console handler already has its count
    // of 1 and is adopted; counting it again would leak it.
    RefPtr<ILogOutHandler> next =
        handler ? RefPtr<ILogOutHandler>(handler) : RefPtr<ILogOutHandler>::Adopt(PPL_CreateConsoleLogHandler());
    {
        const std::lock_guard lock(m_mutex);
        std::swap(m_handler, next);
    }
    // `next` now holds the previous handler and releases it here, outside the
    // lock, in case its destructor logs.
}

RefPtr<ILogOutHandler> PPL_Log::Handler() const
{
    const std::lock_guard lock(m_mutex);
    // The copy adds its reference before the lock is released, so a concurrent SetHandler cannot
    // drop the last one in between.
    return m_handler;
}

void PPL_Log::SetLevel(PPL_LogLevel level)
{
    m_level.store(level < 1 ? 1 : level, std::memory_order_relaxed);
}

void PPL_Log::PrintV(PPL_LogLevel level, const char* format, va_list args)
{
    if (!Wants(level))
        return;
    std::string text;
    FormatStringV(text, format, args);
    if (const RefPtr<ILogOutHandler> handler = Handler())
        handler->Write(text.c_str(), level);
}

PPL_Log& PPL_GetLog()
{
    static PPL_Log log;
    return log;
}

void PPL_LogPrint(PPL_Log& log, PPL_LogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    log.PrintV(level, format, args);
    va_end(args);
}

void PPL_LogPrint(PPL_LogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PPL_GetLog().PrintV(level, format, args);
    va_end(args);
}
