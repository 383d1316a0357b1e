/*
 * Serves graph time from the program's Clock and signals events at requested times. AdviseTime
 * files an event under a cookie and wakes one lazily started thread, which sleeps until the
 * earliest filed time, then removes whatever is due and sets it. The map of advises, the cookie
 * counter and the stop and wake flags are shared under m_mutex.
 */
#include "platform/dshow/ReferenceClock.h"

#include "core/threads/Clock.h"
#include "platform/dshow/AMEvent.h"

#include <chrono>
#include <vector>

namespace platform {

namespace {

REFERENCE_TIME ToReference(Clock::TimePoint time)
{
    // 1 ms is 1,000,000 ns and gives 10,000 units; a remainder below 100 ns is dropped.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count() / 100;
}

Clock::TimePoint FromReference(REFERENCE_TIME time)
{
    return Clock::TimePoint(std::chrono::duration_cast<Clock::Duration>(std::chrono::nanoseconds(time * 100)));
}

} // namespace

CSystemClock::CSystemClock(Clock& clock) : m_clock(clock) {}

CSystemClock::~CSystemClock()
{
    {
        // Set under the lock, so the thread cannot test m_stop, miss the change and then sleep
        // through the notify.
        const std::lock_guard guard(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

HRESULT CSystemClock::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IUnknown || iid == IID_IReferenceClock)
        return GetInterface(static_cast<IReferenceClock*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CSystemClock::GetTime(REFERENCE_TIME* time)
{
    if (!time)
        return E_POINTER;
    *time = ToReference(m_clock.Now());
    return S_OK;
}

HRESULT CSystemClock::AdviseTime(REFERENCE_TIME base, REFERENCE_TIME offset, HEVENT event, DWORD* cookie)
{
    if (!cookie || !event)
        return E_POINTER;
    const REFERENCE_TIME when = base + offset;
    // AdviseLoop uses a negative time for "nothing filed", so filed times must be positive. A
    // positive time already past is accepted and fires on the thread's next pass.
    if (when <= 0)
        return E_INVALIDARG;
    {
        const std::lock_guard guard(m_mutex);
        *cookie = m_nextCookie++;
        m_advises.emplace(*cookie, std::make_pair(when, event));
        // The new time may be earlier than the one the thread sleeps for, so it must work out its
        // deadline again.
        m_wake = true;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { AdviseLoop(); });
    }
    m_changed.notify_all();
    return S_OK;
}

HRESULT CSystemClock::AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT CSystemClock::Unadvise(DWORD cookie)
{
    const std::lock_guard guard(m_mutex);
    // S_FALSE also covers an advise that has already fired, since firing erases it. The thread is
    // not woken: at the old deadline it finds nothing due and sleeps again.
    return m_advises.erase(cookie) ? S_OK : S_FALSE;
}

void CSystemClock::AdviseLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        REFERENCE_TIME earliest = -1;
        for (const auto& [cookie, advise] : m_advises)
            if (earliest < 0 || advise.first < earliest)
                earliest = advise.first;
        // Cleared in the same lock hold as the scan above, so an advise filed later sets it again
        // and is not missed.
        m_wake = false;
        const Clock::TimePoint deadline = earliest < 0 ? Clock::kNever : FromReference(earliest);
        m_clock.WaitUntil(m_changed, lock, deadline, [this] { return m_stop || m_wake; });
        const REFERENCE_TIME now = ToReference(m_clock.Now());
        std::vector<HEVENT> due;
        for (auto it = m_advises.begin(); it != m_advises.end();) {
            if (it->second.first <= now) {
                due.push_back(it->second.second);
                it = m_advises.erase(it);
            } else {
                ++it;
            }
        }
        // Setting an event only wakes its waiter, so it is done under the lock:
        // an Unadvise that returned has no event set after it.
        for (HEVENT event : due)
            CAMEvent::FromHandle(event)->Set();
    }
}

IReferenceClock* CreateSystemClock(Clock& clock)
{
    auto* created = new CSystemClock(clock);
    created->NonDelegatingAddRef();
    return created;
}

} // namespace platform
