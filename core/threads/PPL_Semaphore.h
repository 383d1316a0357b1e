#pragma once

#include "core/runtime/PPL_Result.h"

// A counting semaphore with a maximum count of 0x7fffffff.
class PPL_Semaphore {
public:
    virtual ~PPL_Semaphore() = default;
    // Waits for ever for one count; PPL_OK.
    virtual PPL_Result Wait() = 0;
    // Takes one count when there is one, without waiting.
    [[nodiscard]] virtual bool TryWait() = 0;
    // Releases one count; PPL_SYSTEM_ERROR when the count is already at its maximum.
    [[nodiscard]] virtual PPL_Result Post() = 0;
};

PPL_Semaphore* PPL_CreateSemaphore(int initialCount);
