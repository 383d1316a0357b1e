#pragma once

#include "platform/dshow/Interfaces.h"
#include "platform/dshow/Unknown.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

class Clock;

// The graph's reference clock over the program's Clock: its time is the
// clock's steady time in 100-ns units, and an advise thread sets each
// advised event (a CAMEvent handle) once its time is reached. On a test's
// fake clock the events fire as the test moves time.
namespace platform {

class CSystemClock : public CUnknown, public IReferenceClock {
public:
    DECLARE_IUNKNOWN
    explicit CSystemClock(Clock& clock);
    ~CSystemClock() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT GetTime(REFERENCE_TIME* time) override;
    HRESULT AdviseTime(REFERENCE_TIME base, REFERENCE_TIME offset, HEVENT event, DWORD* cookie) override;
    HRESULT AdvisePeriodic(REFERENCE_TIME start, REFERENCE_TIME period, HSEMAPHORE semaphore, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    Clock& SteadyClock() const { return m_clock; }

private:
    void AdviseLoop();

    Clock& m_clock;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_stop = false;
    bool m_wake = false;
    DWORD m_nextCookie = 1;
    std::map<DWORD, std::pair<REFERENCE_TIME, HEVENT>> m_advises;
    std::thread m_thread;
};

// A new system clock over `clock` with one reference.
IReferenceClock* CreateSystemClock(Clock& clock);

} // namespace platform
