#pragma once

#include "core/live/ArgListQueue.h"
#include "core/live/RefCounted.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CLiveEvent;
class IPeerRequestAnswerer;
class IServerReplyCore;
namespace csm {
class Action;
class request;
class response;
}

// The application's receiver of asynchronous server replies: every request
// sent with this handler's event comes back to its thread, which applies the
// reply to the settings, the core, the database and the windows' code. One
// is current between Start and Stop; the free functions below send to it.
class CServerResponseHandler {
public:
    // The relayed peer requests among the server's pending actions go to
    // `peerRequests`, which outlives the handler.
    explicit CServerResponseHandler(IPeerRequestAnswerer& peerRequests);
    virtual ~CServerResponseHandler();
    CServerResponseHandler(const CServerResponseHandler&) = delete;
    CServerResponseHandler& operator=(const CServerResponseHandler&) = delete;

    // Makes the event and the thread and the handler current; 1. Replies
    // change `core` (none: only the settings and the database), which stays
    // up until the handler stops.
    int Start(IServerReplyCore* core);
    // Only while running: ends the thread (never call it from that thread)
    // and lets the event go.
    void Stop();
    CLiveEvent* GetNotifyEvent() const;

    // Applies the first known child of the reply; nothing while stopped. The
    // caller value is the search context of a public search, else 0.
    void HandleResponse(const csm::request* sent, const csm::response* reply, std::uintptr_t callerValue);
    void OnServerError(const csm::request* sent, int result, std::uintptr_t callerValue);

private:
    void ThreadMain();

    // Made as RefCountImpl<CLiveEvent>; one reference held until the handler
    // goes, since a thread that found the handler just before Stop may still
    // read and use it.
    std::atomic<CLiveEvent*> m_pEvNotify {nullptr};
    ArgListQueue m_queue;
    std::uint32_t m_cookie = 0;
    std::thread m_thread;
    IPeerRequestAnswerer& m_peerRequests;
    std::atomic<IServerReplyCore*> m_core {nullptr};
    std::atomic<bool> m_running {false};
};

// The running handler, or null.
CServerResponseHandler* GetServerResponseHandler();
// Its event, or null when none runs.
CLiveEvent* GetServerResponseEvent();

// Sends PurgeActions with the ids already handled, or GetPendingActions when
// there are none, to the handler.
void PollPendingActions();
// Handles every action whose id is not yet recorded, once, and records it;
// relayed peer requests go to `peerRequests`.
void ProcessActions(const std::vector<std::unique_ptr<csm::Action>>& actions, IPeerRequestAnswerer& peerRequests);
// "DownloadedPackages" in the application's data folder, made when missing.
std::string GetDownloadedPackagesFolder();
// The file name that a roster picture URL is stored under: its last path
// segment without query or fragment; empty when that is no safe file name.
std::string RosterImageFileName(const std::string& url);
