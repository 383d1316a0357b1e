#pragma once

#include "core/live/RefCounted.h"

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>

// The process-wide log: any thread hands it a level and a printf-style
// message, and the one installed handler receives the formatted text.

// 0 debug, 1 information, 2 warning, 3 error, 4 critical. Level 0 is dropped
// before it reaches the handler, and so is any level from 1 up to below the
// log's own (PPL_Log::SetLevel), before the message is formatted. Levels
// outside 0 to 4 are handed on with an empty level word.
using PPL_LogLevel = int;

// The receiver of log lines. Write gets the message without a line end; it
// may be called from several threads at once.
class ILogOutHandler : public IRefCounted {
public:
    virtual void Write(const char* text, PPL_LogLevel level) = 0;
};

// The ten-character word a line shows for its level ("WARNING:  "); empty for
// a level outside 0 to 4.
const char* PPL_LogLevelWord(PPL_LogLevel level);

// The line a handler shows for a message: "[<ctime text>] <level word><text>"
// with its newline, stamped now.
std::string PPL_FormatLogLine(const char* text, PPL_LogLevel level);

// Writes each message as one line "[<ctime text>] <level word><text>" to
// standard output, with one stream write per line. Made as
// RefCountImpl<PPL_ConsoleLogHandler>.
class PPL_ConsoleLogHandler : public ILogOutHandler {
public:
    void Write(const char* text, PPL_LogLevel level) override;
};

// A new console handler with a reference count of 1.
ILogOutHandler* PPL_CreateConsoleLogHandler();

class PPL_Log {
public:
    // Starts with a console handler.
    PPL_Log();
    PPL_Log(const PPL_Log&) = delete;
    PPL_Log& operator=(const PPL_Log&) = delete;

    // Takes a reference on the handler and releases the previous one; a null
    // handler installs a new console handler instead.
    void SetHandler(ILogOutHandler* handler);

    // The installed handler, with a reference held for the caller.
    RefPtr<ILogOutHandler> Handler() const;

    // Messages below `level` are dropped unformatted; 1 (information) at
    // first, and never below it.
    void SetLevel(PPL_LogLevel level);
    // Whether a message of the level would reach the handler: callers that
    // build costly arguments for a line ask first.
    bool Wants(PPL_LogLevel level) const
    {
        return level < 0 || (level > 0 && level >= m_level.load(std::memory_order_relaxed));
    }

    void PrintV(PPL_LogLevel level, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

private:
    // Guards only the handler pointer, so that a handler swapped out while
    // another thread prints stays alive until that print is done.
    mutable std::mutex m_mutex;
    RefPtr<ILogOutHandler> m_handler;
    std::atomic<PPL_LogLevel> m_level{1};
};

// The one log of the process, made on first use and destroyed at exit.
PPL_Log& PPL_GetLog();

void PPL_LogPrint(PPL_Log& log, PPL_LogLevel level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same on the process-wide log.
void PPL_LogPrint(PPL_LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// PPL_Log::Wants of the process-wide log.
inline bool PPL_LogWants(PPL_LogLevel level)
{
    return PPL_GetLog().Wants(level);
}
