/*
 * Forwards messages to the window's target while keeping a count of those still waiting.
 */
#include "app/ShellChangeTarget.h"

bool CShellChangeTarget::IsOwnThread() const
{
    const platform::MessageTargetPtr window = m_window.lock();
    return window && window->IsOwnThread();
}

void CShellChangeTarget::Taken()
{
    std::size_t waiting = m_waiting.load();
    // Never below 0: a change may reach the window by another road.
    while (waiting > 0 && !m_waiting.compare_exchange_weak(waiting, waiting - 1)) {
    }
}

bool CShellChangeTarget::Enqueue(platform::Message message)
{
    // Counted before posting, because the handler may call Taken before PostMessage returns; a
    // failed post takes the count back.
    ++m_waiting;
    if (platform::PostMessage(m_window, std::move(message)))
        return true;
    Taken();
    return false;
}

std::size_t CShellChangeTarget::Deliver()
{
    const platform::MessageTargetPtr window = m_window.lock();
    return window ? window->Pump() : 0;
}
