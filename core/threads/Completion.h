#pragma once

#include <condition_variable>
#include <mutex>

// The end of one piece of work that one thread waits for and another
// signals once. The waiter sleeps on a condition variable until then: no
// spinning and no clock. Signalled under the mutex, so a waiter that wakes may
// destroy the object at once (it usually lives on the waiter's stack).
class Completion {
public:
    Completion() = default;
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;

    void Signal();
    void Wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_signalled = false;
};
