#pragma once

#include "core/threads/Clock.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CLiveOption;

// The time of the user's last keyboard or mouse input.
class IInputTimeSource {
public:
    virtual ~IInputTimeSource() = default;
    virtual Clock::TimePoint LastInputTime() const = 0;
};

// Watches the user's input once a second: after more than "AutoAwayTime"
// minutes without input the user is away, and the first input after that
// brings the user back. "SetAutoAway" 0 pauses the watch (an away state
// already entered stays). Times are the clock's 64-bit steady times, so
// nothing wraps.
class CIdleWatcher {
public:
    // `changed(true)` when the user goes away, `changed(false)` when back.
    CIdleWatcher(Clock& clock, const IInputTimeSource& input, CLiveOption& settings,
                 std::function<void(bool away)> changed);
    ~CIdleWatcher();
    CIdleWatcher(const CIdleWatcher&) = delete;
    CIdleWatcher& operator=(const CIdleWatcher&) = delete;

    // Starts the watching thread, not away.
    void Start();
    // Ends the thread and waits for it; safe when not started.
    void Stop();

    // One round of the watch (the thread runs one a second).
    void Poll();
    bool IsAway() const { return m_away; }

private:
    void Run();

    Clock& m_clock;
    const IInputTimeSource& m_input;
    CLiveOption& m_settings;
    std::function<void(bool)> m_changed;
    std::atomic<bool> m_stop {false};
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::thread m_thread;
    bool m_away = false;
    Clock::TimePoint m_awaySince {};
};
