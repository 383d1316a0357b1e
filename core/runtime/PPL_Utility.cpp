/*
 * Wraps standard atomics, sleeping and the steady clock as free functions without state of their
 * own.
 */
#include "core/runtime/PPL_Utility.h"

#include <atomic>
#include <chrono>
#include <thread>

std::int32_t PPL_AtomicIncrement(std::int32_t* value)
{
    // fetch_add answers the old value, so one is added: a count going from 1 to 2 returns 2.
    return std::atomic_ref<std::int32_t>(*value).fetch_add(1) + 1;
}

std::int32_t PPL_AtomicDecrement(std::int32_t* value)
{
    return std::atomic_ref<std::int32_t>(*value).fetch_sub(1) - 1;
}

void PPL_SleepSeconds(int seconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

std::uint64_t PPL_GetTickCount()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}
