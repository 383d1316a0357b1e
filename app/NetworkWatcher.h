#pragma once

#include "core/threads/Clock.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CLiveOption;

// Signs the user in automatically when a network comes up, and marks the
// user offline when the LAN goes. The network events come from an outside
// source (the system's network information in the program, a test by
// hand); the sign-in waits five seconds on the clock and is cancelled by
// Stop or by a newer arrival.
class CNetworkWatcher {
public:
    struct Actions {
        std::function<bool()> isOnline;          // the online status is not "0000"
        std::function<void()> goOnline;          // fires "UI_GO_ONLINE" with 1
        std::function<void()> markOffline;       // online status "0000", sticky kept
    };
    static constexpr std::chrono::milliseconds kSignInDelay {5000};

    CNetworkWatcher(Clock& clock, CLiveOption& settings, Actions actions);
    ~CNetworkWatcher();
    CNetworkWatcher(const CNetworkWatcher&) = delete;
    CNetworkWatcher& operator=(const CNetworkWatcher&) = delete;

    void ConnectionMade();
    // `lan` for the loss of a LAN connection; other types change nothing.
    void ConnectionLost(bool lan);
    // Cancels a pending sign-in and waits for its thread.
    void Stop();

private:
    void CancelPending();

    Clock& m_clock;
    CLiveOption& m_settings;
    Actions m_actions;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_cancel = false;
    std::thread m_delay;
};
