/*
 * Turns a connection event into one delayed sign-in on a thread of its own. ConnectionMade, Stop
 * and the destructor go through CancelPending, which ends the earlier thread before another may
 * start. The mutex guards m_cancel alone; the actions run without it.
 */
#include "app/NetworkWatcher.h"

#include "core/settings/LiveOption.h"

#include <cstdint>
#include <utility>

CNetworkWatcher::CNetworkWatcher(Clock& clock, CLiveOption& settings, Actions actions)
    : m_clock(clock), m_settings(settings), m_actions(std::move(actions))
{
}

CNetworkWatcher::~CNetworkWatcher()
{
    Stop();
}

void CNetworkWatcher::ConnectionMade()
{
    if (m_actions.isOnline())
        return;
    std::uint32_t autoLogin = 0;
    if (!m_settings.GetDWORD("AutoLogin", autoLogin) || autoLogin == 0)
        return;
    CancelPending();
    const Clock::TimePoint due = m_clock.Deadline(kSignInDelay);
    m_delay = std::thread([this, due] {
        std::unique_lock lock(m_mutex);
        if (m_clock.WaitUntil(m_wake, lock, due, [this] { return m_cancel; }))
            return;
        lock.unlock();
        m_actions.goOnline();
    });
}

void CNetworkWatcher::ConnectionLost(bool lan)
{
    if (lan)
        m_actions.markOffline();
}

void CNetworkWatcher::Stop()
{
    CancelPending();
}

void CNetworkWatcher::CancelPending()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cancel = true;
    }
    m_wake.notify_all();
    // A wait still running ends at once; past the wait, the join lasts until goOnline returns.
    // Only then may m_cancel be cleared, or the old thread could miss it.
    if (m_delay.joinable())
        m_delay.join();
    const std::lock_guard lock(m_mutex);
    m_cancel = false;
}
