#pragma once

#include "core/runtime/Log.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CLogWnd;
namespace platform {
class QtCallQueue;
}

// What the log handler and the holder share: text written by any thread and
// not yet shown. Writers only take the lock and append, never waiting for the
// UI thread; a closed buffer drops what it gets.
struct LogWndBuffer {
    std::mutex lock;
    std::string pending;
    bool drainPosted = false;
    bool closed = false;
    // Posts a drain to the UI thread; set while a window exists.
    std::function<void()> postDrain;

    void Append(const std::string& text);
};

// Receives the process log's lines and adds each whole line
// "[<24-character time>] <level word><text>\n" to the shared buffer, and
// hands it on to the handler it took the place of (the console, which a
// terminal and the program's helpers read). Made as
// RefCountImpl<PPL_LogHandler>.
class PPL_LogHandler : public ILogOutHandler {
public:
    PPL_LogHandler(std::shared_ptr<LogWndBuffer> buffer, RefPtr<ILogOutHandler> next)
        : m_buffer(std::move(buffer)), m_next(std::move(next))
    {
    }
    void Write(const char* text, PPL_LogLevel level) override;

private:
    std::shared_ptr<LogWndBuffer> m_buffer;
    RefPtr<ILogOutHandler> m_next;
};

// Owns the log window and the buffer that feeds it. Start installs the handler
// into a log and makes the window (on the UI thread); text written before the
// window exists is kept and shown when it does. The handler is detached again
// before the holder goes.
class LogWndHolder {
public:
    LogWndHolder();
    ~LogWndHolder();
    LogWndHolder(const LogWndHolder&) = delete;
    LogWndHolder& operator=(const LogWndHolder&) = delete;

    // Nothing while a window exists already, or without a QApplication.
    void Start(PPL_Log& log = PPL_GetLog());
    // Detaches the handler, drops later text and closes the window; also run
    // by the destructor, and for the process-wide holder when the
    // application object goes (windows cannot outlive it).
    void Stop();
    void Show(bool show);
    // Null before Start.
    CLogWnd* GetWindow() const { return m_window.get(); }

    // Adds text from any thread.
    void Append(const std::string& text) { m_buffer->Append(text); }
    // Moves the waiting text into the window (UI thread; posted by Append).
    void Drain();

private:
    std::shared_ptr<LogWndBuffer> m_buffer;
    PPL_Log* m_log = nullptr;
    RefPtr<ILogOutHandler> m_handler;
    // The handler installed before ours, back in place when we stop.
    RefPtr<ILogOutHandler> m_previous;
    std::unique_ptr<CLogWnd> m_window;
    // Carries drains to the window's thread; goes before the window.
    std::unique_ptr<platform::QtCallQueue> m_calls;
};

// The process-wide holder.
LogWndHolder& GetLogWnd();
