#pragma once

#include "core/runtime/PPL_Result.h"

struct LockRank;

// A recursive lock: the owning thread may lock again and must unlock as many
// times. Callers hold only this abstract type.
class PPL_Lock {
public:
    virtual ~PPL_Lock() = default;
    // Lock and Unlock answer PPL_OK.
    virtual PPL_Result Lock() = 0;
    // PPL_OK when taken (also by the thread that already holds it),
    // PPL_WOULD_BLOCK when another thread holds it.
    [[nodiscard]] virtual PPL_Result TryLock() = 0;
    virtual PPL_Result Unlock() = 0;
};

// A new recursive lock, owned by the caller.
PPL_Lock* PPL_CreateLock();
// The same with a place in the lock order (one of LockRanks, core/threads/RankedMutex.h).
PPL_Lock* PPL_CreateLock(const LockRank& rank);

// Stack guard: locks a lock that is not null for the life of the guard.
class PPL_AutoLock {
public:
    explicit PPL_AutoLock(PPL_Lock* lock) : m_lock(lock)
    {
        if (m_lock) {
            m_lock->Lock();
            m_held = true;
        }
    }
    ~PPL_AutoLock()
    {
        if (m_held && m_lock)
            m_lock->Unlock();
    }
    PPL_AutoLock(const PPL_AutoLock&) = delete;
    PPL_AutoLock& operator=(const PPL_AutoLock&) = delete;

private:
    PPL_Lock* m_lock;
    bool m_held = false;
};
