#include "core/threads/RankedMutex.h"

#if TULK_CHECKS

#include <cstddef>
#include <functional>
#include <string>

namespace {

// A ranked lock the thread holds, `depth` times (a recursive one more than once).
struct Held {
    const void* mutex;
    const LockRank* rank;
    int depth;
};

// The distinct ranked locks the thread holds, oldest first. Plain arrays,
// which are never destroyed, so that static destructors that lock at exit
// still find them.
constexpr std::size_t kMaxHeld = 32;
thread_local Held t_held[kMaxHeld];
thread_local std::size_t t_count = 0;

Held* Find(const void* mutex)
{
    for (std::size_t i = 0; i < t_count; ++i) {
        if (t_held[i].mutex == mutex)
            return &t_held[i];
    }
    return nullptr;
}

[[noreturn]] void Broken(const char* what, const LockRank& taking, const LockRank& holding)
{
    const std::string message = std::string(what) + ": taking " + taking.name + " (rank " +
                                std::to_string(taking.level) + ") while holding " + holding.name + " (rank " +
                                std::to_string(holding.level) + ")";
    TulkCheckFailed(__FILE__, __LINE__, "lock order", message.c_str());
}

} // namespace

namespace lock_order {

void CheckTake(const void* mutex, const LockRank& rank, bool recursive)
{
    if (const Held* same = Find(mutex)) {
        if (recursive)
            return;
        Broken("lock taken again by the thread that holds it", rank, *same->rank);
    }
    for (std::size_t i = 0; i < t_count; ++i) {
        const LockRank& held = *t_held[i].rank;
        if (held.level > rank.level)
            Broken("lock order inverted", rank, held);
        if (held.level == rank.level && !(rank.addressOrdered && std::less<const void*>()(t_held[i].mutex, mutex)))
            Broken("two locks of one rank held at once", rank, held);
    }
}

void Taken(const void* mutex, const LockRank& rank)
{
    if (Held* same = Find(mutex)) {
        ++same->depth;
        return;
    }
    TULK_CHECK(t_count < kMaxHeld, "more ranked locks held at once than there are ranks");
    t_held[t_count++] = {mutex, &rank, 1};
}

void Released(const void* mutex)
{
    Held* const held = Find(mutex);
    TULK_CHECK(held != nullptr, "a ranked lock let go by a thread that does not hold it");
    if (--held->depth > 0)
        return;
    // Not always the newest: a guard may step out of its lock in the middle.
    for (Held* next = held + 1; next < t_held + t_count; ++next)
        *(next - 1) = *next;
    --t_count;
}

} // namespace lock_order

#endif
