/*
 * Runs a background thread that polls the last input time once a round and reports changes between
 * away and back through one callback. Start launches Run, which calls Poll between waits; Stop
 * wakes the wait and joins the thread.
 */
#include "app/IdleWatcher.h"

#include "core/settings/LiveOption.h"

#include <chrono>
#include <cstdint>
#include <utility>

namespace {
constexpr std::chrono::milliseconds kRound {1000};
}

CIdleWatcher::CIdleWatcher(Clock& clock, const IInputTimeSource& input, CLiveOption& settings,
                           std::function<void(bool away)> changed)
    : m_clock(clock), m_input(input), m_settings(settings), m_changed(std::move(changed))
{
}

CIdleWatcher::~CIdleWatcher()
{
    // A std::thread destroyed while joinable ends the program.
    Stop();
}

void CIdleWatcher::Start()
{
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_away = false;
    m_thread = std::thread([this] { Run(); });
}

void CIdleWatcher::Stop()
{
    {
        // Set under the mutex, so Run cannot miss the wake between testing m_stop and starting to
        // wait.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CIdleWatcher::Run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_clock.WaitFor(m_wake, lock, kRound, [this] { return m_stop.load(); }))
            break;
        // Unlocked, so Stop can set m_stop while the callback runs.
        lock.unlock();
        Poll();
        lock.lock();
    }
}

void CIdleWatcher::Poll()
{
    std::uint32_t autoAway = 1;
    if (!m_settings.GetDWORD("SetAutoAway", autoAway))
        autoAway = 1;
    if (autoAway == 0)
        return;
    const Clock::TimePoint lastInput = m_input.LastInputTime();
    if (m_away) {
        if (lastInput > m_awaySince) {
            m_away = false;
            m_changed(false);
        }
        return;
    }
    std::uint32_t minutes = 5;
    if (!m_settings.GetDWORD("AutoAwayTime", minutes))
        minutes = 5;
    const Clock::TimePoint now = m_clock.Now();
    // Strictly more: with 5 minutes, 300 s of silence is not yet away.
    if (now - lastInput > std::chrono::minutes(minutes)) {
        m_away = true;
        m_awaySince = now;
        m_changed(true);
    }
}
