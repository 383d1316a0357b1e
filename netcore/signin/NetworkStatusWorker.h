#pragma once

#include "core/live/ArgListQueue.h"
#include "netcore/signin/ServerPresenceCheck.h"

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class ArgList;
class CLiveEvent;
class IStatusWorkerCore;

// Reacts, on a thread of its own, to the user's own status changing (the
// follow-up of a sign-in, the clean-up of a sign-out), a contact's status
// changing, the routing server failing and a member found on the local
// network; while signed in it checks now and then, and when the home
// proxy's connection came back, that the server still knows the member
// (ServerPresenceCheck), and signs in again when not. One per application;
// Start and Stop bracket the user session.
class NetworkStatusWorker {
public:
    NetworkStatusWorker();
    ~NetworkStatusWorker();
    NetworkStatusWorker(const NetworkStatusWorker&) = delete;
    NetworkStatusWorker& operator=(const NetworkStatusWorker&) = delete;

    // Subscribes to the five events and the member's album changes, those
    // that exist, and starts the thread; 1. The core whose discovery it
    // runs and which it takes off line (null when none runs) outlives Stop.
    int Start(IStatusWorkerCore* core);
    // Unsubscribes, ends the thread and waits for it and for the public-file
    // indexing it started (never from the worker's thread).
    void Stop();

private:
    void ThreadMain();
    void Dispatch(std::uint32_t message, const ArgList& args);
    void OnOwnStatusChange(bool cameOnline);
    void OnContactStatusChange(const std::string& userGuid, bool cameOnline);
    void OnLocalPeerFound(const std::string& guid, const std::string& username, const std::string& alias);

    // Signs out here, then asks the frame for a sign-in in retry mode.
    void SignInAgain();

    IStatusWorkerCore* m_core = nullptr;
    ArgListQueue m_queue;
    ServerPresenceCheck m_presence;
    // The events subscribed to, each with a reference held, and the cookies.
    std::vector<CLiveEvent*> m_events;
    std::vector<std::uint32_t> m_cookies;
    std::thread m_thread;
    std::thread m_indexer;
};
