/*
 * Implements a waitable flag: Set raises it under the mutex and wakes the waiters, which test it
 * again before they return.
 */
#include "platform/dshow/AMEvent.h"

#include <chrono>

namespace platform {

void CAMEvent::Set()
{
    {
        const std::lock_guard guard(m_mutex);
        m_set = true;
    }
    m_cv.notify_all();
}

void CAMEvent::Reset()
{
    const std::lock_guard guard(m_mutex);
    m_set = false;
}

bool CAMEvent::Wait(LONG timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (timeoutMs == INFINITE)
        m_cv.wait(lock, [this] { return m_set; });
    else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_set; }))
        return false;
    // Still under the lock, so one Set lets a single auto-reset waiter through; the others find
    // the flag down and wait on.
    if (!m_manual)
        m_set = false;
    return true;
}

} // namespace platform
