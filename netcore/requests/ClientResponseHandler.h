#pragma once

#include "core/live/ArgListQueue.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class ArgList;
class CLiveEvent;
class IClientResponseHost;
namespace ccm {
class request;
class response;
}

// Applies the answers of contacts to this client's peer requests: their
// album lists and album contents go into the database and the live
// collections, their status and relation type into their contact records.
// Replies sent with m_pEvResult are applied on the handler's own thread;
// windows hand the replies of their own requests to ProcessReply.
//
// A reply's list: [0] the core's result code, [1] the peer id, [2] the request
// sent; with code 0 also [3] the reply and [4] its signature state. Nothing a
// peer writes can change this user's own albums and files or another
// member's: only the album asked for is filled, and rows of other owners are
// left alone.
class CClientResponseHandler {
public:
    explicit CClientResponseHandler(IClientResponseHost& host);
    virtual ~CClientResponseHandler();
    CClientResponseHandler(const CClientResponseHandler&) = delete;
    CClientResponseHandler& operator=(const CClientResponseHandler&) = delete;

    // Makes the event, starts the thread and makes the handler current; 1,
    // or 0 when the event could not be made.
    int Start();
    // Unsubscribes (replies still queued are dropped), ends the thread and
    // lets the event go; nothing when not running. Never from the thread.
    void Stop();
    // The reply event of the requests whose answers this handler applies;
    // null while stopped.
    CLiveEvent* GetResultEvent() const { return m_pEvResult.load(); }

    void ProcessReply(const ArgList& args);

private:
    void ThreadProc();
    void DispatchResponse(const std::string& peerId, const ccm::request* request, const ccm::response& response);
    void ReportFailure(int code, const std::string& peerId, const ccm::request* request,
                       const ccm::response* response);
    void Process_ACK(const std::string& peerId, const ccm::request* request, const ccm::response& response);
    void Process_InformPeerTypeResponse(const std::string& peerId, bool hasPrivateAccess);
    void Process_GetAlbumInfoListResponse(const std::string& peerId, const ccm::response& response);
    void Process_GetAlbumFileInfoListResponse(const std::string& peerId, const ccm::request* request,
                                              const ccm::response& response);

    IClientResponseHost& m_host;
    // Made as RefCountImpl<CLiveEvent>; one reference held until the handler
    // goes, since a thread that found the handler just before Stop may still
    // read and use the event.
    std::atomic<CLiveEvent*> m_pEvResult {nullptr};
    ArgListQueue m_queue;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

// The running handler's reply event (null when none runs): the event of the
// peer requests whose answers change contacts, their albums and files.
CLiveEvent* GetClientResponseEvent();
// The running handler, to which windows hand the replies of their own
// requests; null when none runs.
CClientResponseHandler* GetClientResponseHandler();
