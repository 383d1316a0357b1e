/*
 * Takes the lock on construction, waiting without limit, and releases it on destruction.
 */
#include "adbanner/support/ScopedLock.h"

#include "adbanner/support/Win32Semaphore.h"

ScopedLock::ScopedLock(Win32Semaphore* lock)
    : m_lock(lock)
{
    m_lock->wait();
}

ScopedLock::~ScopedLock()
{
    if (m_lock)
        m_lock->release();
}
