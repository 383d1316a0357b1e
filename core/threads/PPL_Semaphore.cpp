#include "core/threads/PPL_Semaphore.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace {

constexpr std::int64_t kMaximumCount = 0x7fffffff;

class PPL_Win32Semaphore final : public PPL_Semaphore {
public:
    explicit PPL_Win32Semaphore(int initialCount) : m_count(initialCount < 0 ? 0 : initialCount) {}

    int Wait() override
    {
        std::unique_lock lock(m_mutex);
        m_cond.wait(lock, [this] { return m_count > 0; });
        --m_count;
        return PPL_OK;
    }

    int Post() override
    {
        // Notified under the mutex, so a waiter may destroy the semaphore as
        // soon as its wait returns.
        const std::lock_guard lock(m_mutex);
        if (m_count >= kMaximumCount)
            return PPL_SYSTEM_ERROR;
        ++m_count;
        m_cond.notify_one();
        return PPL_OK;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::int64_t m_count;
};

} // namespace

PPL_Semaphore* PPL_CreateSemaphore(int initialCount)
{
    return new PPL_Win32Semaphore(initialCount);
}
