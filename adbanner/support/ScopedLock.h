#pragma once

class Win32Semaphore;

// Holds a Win32Semaphore (never null) for the life of a block.
class ScopedLock {
public:
    explicit ScopedLock(Win32Semaphore* lock);
    virtual ~ScopedLock();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Win32Semaphore* m_lock;
};
