#pragma once

#include "core/Clock.h"
#include "core/PPL_Result.h"

// An event that threads wait on until it is set. A manual-reset event stays
// set until reset; an auto-reset event lets one waiter through and clears.
class PPL_Event {
public:
    virtual ~PPL_Event() = default;
    // 0 signalled, 3 timed out. ms = -1 waits for ever.
    virtual int Wait(int ms) = 0;
    virtual int Set() = 0;
    virtual int Reset() = 0;
};

// Timed waits run on `clock`.
PPL_Event* PPL_CreateEvent(bool manualReset, bool initialState, Clock& clock = Clock::Real());
