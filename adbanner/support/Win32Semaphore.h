#pragma once

#include <cstdint>
#include <pthread.h>

// The libraries' lock: a mutex that the thread holding it may take again
// (each wait then needs its own release) and that passes to the next waiter
// when its holder's thread ends without releasing it. The waits tell their
// outcome only by a line on standard output, as the Windows mutex they stand
// for reported it.
class Win32Semaphore {
public:
    Win32Semaphore();
    virtual ~Win32Semaphore();
    Win32Semaphore(const Win32Semaphore&) = delete;
    Win32Semaphore& operator=(const Win32Semaphore&) = delete;

    virtual void release();
    // Waits up to `milliseconds` and prints one line: WAIT_OBJECT_0 (taken),
    // WAIT_ABANDONED (taken from a thread that ended holding it),
    // WAIT_TIMEOUT or WAIT_FAILED.
    virtual void wait(std::uint32_t milliseconds);
    // Waits without limit; prints the line only when the wait did not simply succeed.
    virtual void wait();

private:
    pthread_mutex_t m_mutex;
};
