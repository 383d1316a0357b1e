#include "core/RankedMutex.h"

#if TULK_CHECKS

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Held {
    const void* mutex;
    const LockRank* rank;
};

// The ranked locks the thread holds, oldest first; a recursive lock once per
// time it was taken.
thread_local std::vector<Held> t_held;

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
    const auto same = std::find_if(t_held.begin(), t_held.end(), [mutex](const Held& h) { return h.mutex == mutex; });
    if (same != t_held.end()) {
        if (recursive)
            return;
        Broken("lock taken again by the thread that holds it", rank, *same->rank);
    }
    for (const Held& held : t_held) {
        if (held.rank->level > rank.level)
            Broken("lock order inverted", rank, *held.rank);
        if (held.rank->level == rank.level)
            Broken("two locks of one rank held at once", rank, *held.rank);
    }
}

void Taken(const void* mutex, const LockRank& rank)
{
    t_held.push_back({mutex, &rank});
}

void Released(const void* mutex)
{
    // Not always the newest: a guard may step out of its lock in the middle.
    const auto found = std::find_if(t_held.rbegin(), t_held.rend(), [mutex](const Held& h) { return h.mutex == mutex; });
    TULK_CHECK(found != t_held.rend(), "a ranked lock let go by a thread that does not hold it");
    t_held.erase(std::next(found).base());
}

} // namespace lock_order

#endif
