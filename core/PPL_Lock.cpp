#include "core/PPL_Lock.h"

#include <mutex>

namespace {

// Short stretches are guarded by these locks, so a brief spin before
// blocking saves a futex round trip for most contended acquisitions.
constexpr int kSpinCount = 4000;

class PPL_CriticalSectionLock final : public PPL_Lock {
public:
    int Lock() override
    {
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
    std::recursive_mutex m_mutex;
};

} // namespace

PPL_Lock* PPL_CreateLock()
{
    return new PPL_CriticalSectionLock();
}
