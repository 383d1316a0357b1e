#include "core/threads/PPL_Lock.h"

#include "core/threads/RankedMutex.h"

#include <mutex>
#include <type_traits>

namespace {

// Short stretches are guarded by these locks, so a brief spin before
// blocking saves a futex round trip for most contended acquisitions.
constexpr int kSpinCount = 4000;

template <class Mutex>
class PPL_CriticalSectionLock final : public PPL_Lock {
public:
    template <class... Args>
    explicit PPL_CriticalSectionLock(const Args&... args) : m_mutex(args...)
    {
    }

    int Lock() override
    {
        // The order is checked before the spin, which would take an
        // uncontended lock without asking.
        if constexpr (!std::is_same_v<Mutex, std::recursive_mutex>)
            lock_order::CheckTake(&m_mutex, m_mutex.rank(), true);
        for (int i = 0; i < kSpinCount; ++i) {
            if (m_mutex.try_lock())
                return PPL_OK;
        }
        m_mutex.lock();
        return PPL_OK;
    }

    int TryLock() override { return m_mutex.try_lock() ? PPL_OK : PPL_WOULD_BLOCK; }

    int Unlock() override
    {
        m_mutex.unlock();
        return PPL_OK;
    }

private:
    Mutex m_mutex;
};

} // namespace

PPL_Lock* PPL_CreateLock()
{
    return new PPL_CriticalSectionLock<std::recursive_mutex>();
}

PPL_Lock* PPL_CreateLock(const LockRank& rank)
{
    return new PPL_CriticalSectionLock<RankedRecursiveMutex>(rank);
}
