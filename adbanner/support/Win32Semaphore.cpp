#include "adbanner/support/Win32Semaphore.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

// The outcome of a lock call as the line the Windows wait would print; null
// for a plain success, which the unlimited wait keeps quiet about.
const char* OutcomeLine(pthread_mutex_t& mutex, int result)
{
    switch (result) {
    case 0:
        return nullptr;
    case EOWNERDEAD:
        // The holder's thread ended; the lock is ours now and stays usable.
        pthread_mutex_consistent(&mutex);
        return "Win32Semaphore::wait() returned : WAIT_ABANDONED";
    case ETIMEDOUT:
        return "Win32Semaphore::wait() returned : WAIT_TIMEOUT";
    default:
        return "Win32Semaphore::wait() returned : WAIT_FAILED";
    }
}

void PrintLine(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

Win32Semaphore::Win32Semaphore()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Win32Semaphore::~Win32Semaphore()
{
    pthread_mutex_destroy(&m_mutex);
}

void Win32Semaphore::release()
{
    (void)pthread_mutex_unlock(&m_mutex); // as ReleaseMutex's answer, not looked at
}

void Win32Semaphore::wait(std::uint32_t milliseconds)
{
    // pthread_mutex_timedlock waits until a time of the realtime clock.
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1'000'000L;
    if (deadline.tv_nsec >= 1'000'000'000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1'000'000'000L;
    }
    const char* line = OutcomeLine(m_mutex, pthread_mutex_timedlock(&m_mutex, &deadline));
    PrintLine(line ? line : "Win32Semaphore::wait() returned : WAIT_OBJECT_0");
}

void Win32Semaphore::wait()
{
    if (const char* line = OutcomeLine(m_mutex, pthread_mutex_lock(&m_mutex)))
        PrintLine(line);
}
