#pragma once

#include "core/threads/Clock.h"
#include "core/live/RefCounted.h"
#include "netcore/signin/ListenPort.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ILoginControllerProgressCallback;
class ISignInCore;
class SignInRuns;
namespace csm {
class message;
}

// Runs the sign-in on a thread of its own: the network directory, its
// settings and version check, the listen port, the core online, ClientLogin,
// and every stage reported to the progress callback. One attempt, or retries
// on a fixed schedule of 84 delays (automatic reconnection) that Cancel cuts
// short. The run's thread holds a reference until it ends. Each run is
// registered with the core it was made for, whose shut-down cancels it and
// waits for it; a run that finds no core (none was given, or it has shut
// down) fails as offline. Made as RefCountImpl<LoginController>.
class LoginController : public IRefCounted {
public:
    // The runs sign in to `core` (may be null); the retry waits run on `clock`.
    explicit LoginController(ISignInCore* core, Clock& clock = Clock::Real());
    ~LoginController() override;
    LoginController(const LoginController&) = delete;
    LoginController& operator=(const LoginController&) = delete;

    // May change while a run is active; null reports nothing.
    void SetProgressCallback(ILoginControllerProgressCallback* callback);
    // False, changing nothing, while a run is active.
    [[nodiscard]] bool Start(bool showErrors, bool retry);
    // Ends the run at its next step; a retry wait ends at once.
    void Cancel();
    // Cancel, then wait for the run's thread (never from that thread).
    void CancelAndJoin();
    bool IsRunning() const { return m_running; }
    // Cancel was called since the run started.
    bool IsCancelled() const { return m_cancel; }

    const std::vector<std::uint32_t>& RetrySchedule() const { return m_retrySchedule; }
    // How the listen port is published on the gateway. By default UPnP,
    // whose gateway search each attempt starts first, beside the directory
    // fetch; another mapper starts none.
    void SetPortMapper(PortMapper mapper)
    {
        m_portMapper = std::move(mapper);
        m_searchGateway = false;
    }

    // The ClientLogin of one attempt, from the settings.
    static std::unique_ptr<csm::message> BuildClientLoginRequest(int port, const std::string& address);

private:
    void ThreadMain();
    void Run();
    // True when the run is over: signed in, refused, or told to stop.
    bool AttemptSignIn();
    // Waits the delay or until cancelled; true when cancelled.
    bool WaitOrCancel(std::uint32_t delayMs);
    void ReportState(int state);
    ILoginControllerProgressCallback* Callback() const { return m_callback.load(); }

    // Null without a core.
    const std::shared_ptr<SignInRuns> m_runs;
    // The core of the current run: set by Start, read by the run's thread.
    ISignInCore* m_core = nullptr;
    Clock& m_clock;
    std::atomic<ILoginControllerProgressCallback*> m_callback {nullptr};
    std::atomic<bool> m_running {false};
    std::atomic<bool> m_cancel {false};
    std::atomic<bool> m_showErrors {false};
    std::atomic<bool> m_retry {false};
    std::vector<std::uint32_t> m_retrySchedule;
    PortMapper m_portMapper;
    bool m_searchGateway = true;
    std::mutex m_waitMutex;
    std::condition_variable_any m_wake;
    std::mutex m_threadMutex;
    std::thread m_thread;
};
