#pragma once

#include "core/runtime/PPL_Socket.h"

#include <cstdint>
#include <mutex>

class IDiscoveryCore;

// Listens for discovery datagrams: answers queries with the core's
// announcement of this client and tells the core's application of
// announcements. Run blocks on its own thread until Stop; one object serves
// one run, and a Stop that comes before the run began ends it at once.
class LocalDiscoveryListener {
public:
    struct Settings {
        std::uint16_t port;
        // Where the answers to queries go.
        PPL_SockAddr answerTo;
        // Datagrams from this address (host order) are this host's own; 0
        // looks the address up.
        std::uint32_t ownAddress = 0;
        // Where it listens (host order); 0 (INADDR_ANY) on every interface.
        std::uint32_t listenAddress = 0;
    };

    // The core outlives the run.
    LocalDiscoveryListener(const Settings& settings, IDiscoveryCore& core);
    LocalDiscoveryListener(const LocalDiscoveryListener&) = delete;
    LocalDiscoveryListener& operator=(const LocalDiscoveryListener&) = delete;

    // 0 after the loop ends; VNC_AlreadyRunning, VNC_StackFailure or
    // VNC_CannotBind (the socket then stays open until Stop).
    [[nodiscard]] int Run();
    // Wakes a receive in progress and ends the loop. 0, or VNC_NotRunning.
    [[nodiscard]] int Stop();

private:
    void Handle(const std::uint8_t* bytes, int length, const PPL_SockAddr& sender);

    const Settings m_settings;
    IDiscoveryCore& m_core;
    std::mutex m_mutex;
    PPL_Socket m_socket;
    // The loop runs; the socket is read without the mutex, and only the
    // loop closes it.
    bool m_receiving = false;
    bool m_stopping = false;
};
