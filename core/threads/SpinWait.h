#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Looks for a condition for a few microseconds before the caller goes to
// sleep on it. A thread handing work to another and waiting for the answer
// (a dispatcher's immediate command) usually has it within that time, and
// finding it awake saves the two thread wake-ups of a round trip, which on a
// busy machine cost far more than the work. True once the condition held.
template <class Condition>
bool SpinUntil(Condition ready)
{
    // About 50 to 100 microseconds of looking, whatever the clock says.
    constexpr int kRounds = 1000;
    for (int round = 0; round < kRounds; ++round) {
        if (ready())
            return true;
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }
    return false;
}
