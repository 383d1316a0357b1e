#pragma once

#include "core/threads/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// A window's periodic timers, kept on a clock: each due period calls `due`
// with the timer's id from the timers' own thread (the window turns it into
// a message to itself). Starting a running timer again restarts its period.
class CFrameTimers {
public:
    CFrameTimers(Clock& clock, std::function<void(int id)> due);
    ~CFrameTimers();
    CFrameTimers(const CFrameTimers&) = delete;
    CFrameTimers& operator=(const CFrameTimers&) = delete;

    void Start(int id, std::chrono::milliseconds period);
    void Stop(int id);
    void StopAll();
    [[nodiscard]] bool IsRunning(int id) const;
    // The running timer's period; zero when it does not run.
    [[nodiscard]] std::chrono::milliseconds Period(int id) const;

private:
    struct Timer {
        std::chrono::milliseconds period;
        Clock::TimePoint next;
    };

    void Main();

    Clock& m_clock;
    std::function<void(int)> m_due;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::map<int, Timer> m_timers;
    bool m_quit = false;
    // Counts changes, so that the timers' thread takes a new earliest deadline.
    std::uint64_t m_generation = 0;
    std::thread m_thread;
};
