#pragma once

#include "core/threads/Clock.h"
#include "core/live/RefCounted.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "protocol/MixinRefCountedImpl.h"
#include "relay/RouteKey.h"
#include "relay/SwitchboardPacket.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace ccm {
class message;
}
class IClientMessageEventHandler;
class IClientMulticastMessageEventHandler;
class IPeerCore;
class PPL_Lock;

// The core's peer messaging: sends signed, compressed peer messages through
// the relay, keeps the requests waiting for their response by RouteKey
// (own id, peer id, message id), ends them on time-out (failing them or
// handing them to the server) and probes peers that stay silent. Every
// operation runs under the core lock, which the caller may already hold.
class PeerMessenger {
public:
    // A probe waits this long before its peer counts as offline.
    static constexpr int kProbeTimeoutSeconds = 60;
    // A peer dropped that way is probed again this long after each silent
    // probe, so many times: a relay that stalled and resumes brings it back
    // without either side signing in again.
    static constexpr int kRecheckSeconds = 30;
    static constexpr int kRechecks = 20;

    // Registration times are whole seconds of `clock`'s wall time. The core
    // that owns it and its lock outlive it.
    PeerMessenger(IPeerCore& core, PPL_Lock& lock, Clock& clock);
    ~PeerMessenger();
    PeerMessenger(const PeerMessenger&) = delete;
    PeerMessenger& operator=(const PeerMessenger&) = delete;

    // 0 when the packet went to the relay, else a VNCResult. With a handler
    // the peer is asked for a reply ("Request"); a handler or the relay
    // fallback keeps the message pending until reply, time-out (0: never) or
    // Clear. A send that fails leaves nothing pending: the caller hears its
    // result only.
    // `routeOffline` routes to a peer the database holds offline (a probe
    // of one that may be back).
    [[nodiscard]] int SendMessage(const std::string& peerId, MixinRefCountedImpl<ccm::message>* message,
                                  IClientMessageEventHandler* handler, int timeoutSeconds, bool compress, bool sign,
                                  bool relayFallback, bool routeOffline = false);
    // One message to many peers: one packet per relay that reaches them
    // (at most kMaxDestinationsPerPacket each), delivered once every packet
    // was acknowledged. Offline and unknown peers are skipped; when none is
    // left the handler hears VNC_CannotTransport at once. 0, VNC_DNSFail
    // (nothing sent), or the failure of packing (nothing pending).
    [[nodiscard]] int SendMulticast(const std::set<std::string>& destinations,
                                    MixinRefCountedImpl<ccm::message>* message, int timeoutSeconds, bool compress,
                                    IClientMulticastMessageEventHandler* handler);
    // A relay acknowledged the multicast packet of that id.
    [[nodiscard]] int OnMulticastAck(const std::string& id);
    std::size_t MulticastCount() const { return m_multicasts.size(); }

    // "DstClient" headers of one multicast packet: the headers a relay
    // accepts, less the eight others a signed, compressed one carries.
    static constexpr std::size_t kMaxDestinationsPerPacket = SwitchboardPacket::kMaxHeaderCount - 8;

    // A "Response" packet: 0 delivered, -1 no pending request, 39 unusable,
    // 6 reply that does not parse (the request stays pending).
    [[nodiscard]] int OnResponse(const SwitchboardPacket& packet);
    // The core's 4 s tick: ends expired requests.
    void OnTimer();
    // Every pending request with relay fallback goes to the server.
    [[nodiscard]] int RelayPendingToServer();
    // Forgets everything without calling anyone.
    void Clear();
    // Fails every request still waiting for an answer (VNC_Aborted), as a
    // sign-out does before it leaves.
    void AbandonPending();

    std::size_t PendingCount() const { return m_pending.size(); }
    bool IsProbing(const std::string& peerId) const { return m_probes.count(peerId) != 0; }

    bool IsRechecking(const std::string& peerId) const { return m_rechecks.count(peerId) != 0; }

    // A probe's outcome: a peer that did not answer goes offline in the
    // database and is probed again later; one dropped before that answers
    // takes the status it answered with (empty: none given).
    void OnProbeResult(const std::string& peerId, bool answered, const std::string& status = {});

private:
    struct PendingQuery {
        RefPtr<MixinRefCountedImpl<ccm::message>> message;
        RefPtr<IClientMessageEventHandler> handler;
        bool relayFallback = false;
        int timeoutSeconds = 0;
        std::int64_t sentAt = 0;
    };

    struct MulticastQuery {
        RefPtr<MixinRefCountedImpl<ccm::message>> message;
        RefPtr<IClientMulticastMessageEventHandler> handler;
        std::set<std::string> destinations;
        int outstanding = 0;
        int timeoutSeconds = 0;
        std::int64_t sentAt = 0;
    };

    std::string NextMessageId();
    std::int64_t NowSeconds() const;
    void ProbePeer(const std::string& peerId);
    void RelayQuery(const std::string& peerId, const PendingQuery& query);

    struct Recheck {
        std::int64_t dueAt = 0;
        int left = 0;
    };

    IPeerCore& m_core;
    PPL_Lock& m_lock;
    Clock& m_clock;
    std::map<RouteKey, PendingQuery> m_pending;
    std::map<std::string, MulticastQuery> m_multicasts;
    std::set<std::string> m_probes;
    std::map<std::string, Recheck> m_rechecks; // peers dropped for silence
    int m_counter = 0;
};
