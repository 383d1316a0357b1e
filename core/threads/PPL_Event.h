#pragma once

#include "core/threads/Clock.h"
#include "core/runtime/PPL_Result.h"

// An event that threads wait on until it is set. A manual-reset event stays
// set until reset; an auto-reset event lets one waiter through and clears.
class PPL_Event {
public:
    virtual ~PPL_Event() = default;
    // PPL_OK signalled, PPL_TIMEOUT timed out; PPL_INFINITE waits for ever.
    [[nodiscard]] virtual PPL_Result Wait(int ms) = 0;
    // Both answer PPL_OK.
    virtual PPL_Result Set() = 0;
    virtual PPL_Result Reset() = 0;
};

// Timed waits run on `clock`.
PPL_Event* PPL_CreateEvent(bool manualReset, bool initialState, Clock& clock = Clock::Real());
