#pragma once

#include "core/threads/Clock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// Gives the memory the program freed back to the system. Left to itself, the
// C library's allocator raises its thresholds each time a large block is
// freed (a decoded picture, a video frame), and from then on keeps such
// blocks, and the free top of every thread's arena, for itself: a client
// that showed pictures for an hour holds two or three times what it uses.
// The returner fixes the thresholds once, so that the largest blocks are
// mapped on their own and free tops above a few megabytes go back at once,
// and every period gives back the free pages inside the arenas, on a thread
// of its own. One per process, made at the start.
class CHeapReturner {
public:
    explicit CHeapReturner(Clock& clock = Clock::Real(), Clock::Duration period = std::chrono::seconds(30));
    ~CHeapReturner();
    CHeapReturner(const CHeapReturner&) = delete;
    CHeapReturner& operator=(const CHeapReturner&) = delete;

    // Gives the free pages of every arena back now (what each period does).
    static void ReturnFreePages();

private:
    void Main();

    Clock& m_clock;
    const Clock::Duration m_period;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_quit = false;
    std::thread m_thread;
};
