#pragma once

#include "core/threads/Clock.h"
#include "core/runtime/PPL_Result.h"

class PPL_Lock;

// A condition variable over a bound PPL_Lock. Callers hold the bound lock
// (once) around Wait and test their predicate in a loop: a waiter may return
// without the predicate being true. A Signal or Broadcast with no waiter is
// lost.
class PPL_Condition {
public:
    virtual ~PPL_Condition() = default;
    // Binds the lock (not owned) before the first wait; PPL_OK.
    virtual PPL_Result SetLock(PPL_Lock* lock) = 0;
    // PPL_OK when woken, PPL_TIMEOUT when ms ran out (PPL_INFINITE waits for
    // ever). The bound lock is released while waiting and held again on return.
    [[nodiscard]] virtual PPL_Result Wait(int ms) = 0;
    // Wakes every thread waiting now; PPL_OK.
    virtual PPL_Result Broadcast() = 0;
    // Wakes one waiting thread; PPL_OK.
    virtual PPL_Result Signal() = 0;
};

// Timed waits run on `clock`.
PPL_Condition* PPL_CreateCondition(Clock& clock = Clock::Real());
