#include "core/threads/PPL_Semaphore.h"

#include <cerrno>
#include <semaphore.h>

namespace {

// On the system's semaphore: a post wakes a sleeper only when one waits, and
// the woken waiter takes its count without a second lock that the poster
// might still hold. The system's post touches the semaphore no more once
// its count is up (the wake that follows is on the address alone), so a
// waiter may destroy the semaphore as soon as its wait returns. Its maximum
// count, SEM_VALUE_MAX, is 0x7fffffff.
class PPL_Win32Semaphore final : public PPL_Semaphore {
public:
    explicit PPL_Win32Semaphore(int initialCount)
    {
        (void)sem_init(&m_semaphore, 0, initialCount < 0 ? 0u : static_cast<unsigned>(initialCount));
    }
    ~PPL_Win32Semaphore() override { (void)sem_destroy(&m_semaphore); }
    PPL_Win32Semaphore(const PPL_Win32Semaphore&) = delete;
    PPL_Win32Semaphore& operator=(const PPL_Win32Semaphore&) = delete;

    int Wait() override
    {
        while (sem_wait(&m_semaphore) != 0) {
            if (errno != EINTR)
                return PPL_SYSTEM_ERROR;
        }
        return PPL_OK;
    }

    bool TryWait() override
    {
        while (sem_trywait(&m_semaphore) != 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    }

    int Post() override { return sem_post(&m_semaphore) == 0 ? PPL_OK : PPL_SYSTEM_ERROR; }

private:
    sem_t m_semaphore;
};

} // namespace

PPL_Semaphore* PPL_CreateSemaphore(int initialCount)
{
    return new PPL_Win32Semaphore(initialCount);
}
