#pragma once

#include "platform/dshow/DShowTypes.h"

#include <condition_variable>
#include <mutex>

// An event a thread waits on and another sets, manual- or auto-reset. Its
// address, as an HEVENT, is what a reference clock signals.
namespace platform {

class CAMEvent {
public:
    explicit CAMEvent(bool manualReset = false) : m_manual(manualReset) {}
    CAMEvent(const CAMEvent&) = delete;
    CAMEvent& operator=(const CAMEvent&) = delete;

    void Set();
    void Reset();
    // Waits until set, for at most `timeoutMs` real milliseconds (INFINITE:
    // no limit); an auto-reset event is cleared by the wait it ends.
    bool Wait(LONG timeoutMs = INFINITE);
    // Set now? (An auto-reset event is cleared by a true answer.)
    bool Check() { return Wait(0); }

    HEVENT Handle() { return reinterpret_cast<HEVENT>(this); }
    static CAMEvent* FromHandle(HEVENT handle) { return reinterpret_cast<CAMEvent*>(handle); }

private:
    const bool m_manual;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_set = false;
};

} // namespace platform
