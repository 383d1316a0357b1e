#pragma once

#include "core/PPL_Result.h"

// A counting semaphore with a maximum count of 0x7fffffff.
class PPL_Semaphore {
public:
    virtual ~PPL_Semaphore() = default;
    // Waits for ever for one count; 0.
    virtual int Wait() = 0;
    // Releases one count; 2 when the count is already at its maximum.
    virtual int Post() = 0;
};

PPL_Semaphore* PPL_CreateSemaphore(int initialCount);
