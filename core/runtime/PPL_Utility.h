#pragma once

#include <cstdint>

// Interlocked increment and decrement of a 32-bit value; the new value.
std::int32_t PPL_AtomicIncrement(std::int32_t* value);
std::int32_t PPL_AtomicDecrement(std::int32_t* value);

void PPL_SleepSeconds(int seconds);

// Milliseconds of a steady clock since an arbitrary start. All 64 bits count,
// so differences stay right however long the machine has been up.
std::uint64_t PPL_GetTickCount();
