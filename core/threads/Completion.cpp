/*
 * A flag under the mutex records the signal, so Wait returns at once when Signal came first.
 */
#include "core/threads/Completion.h"

void Completion::Signal()
{
    const std::lock_guard lock(m_mutex);
    m_signalled = true;
    m_done.notify_all();
}

void Completion::Wait()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_signalled; });
}
