/*
 * Tracks what this client has sent to peers until a reply, acknowledgement, time-out or abort ends
 * it. Sending enters a query in m_pending or m_multicasts; OnResponse, OnMulticastAck and OnTimer
 * take it out again and call its handler. A query that expires also makes its peer suspect:
 * ProbePeer asks for its status, and OnProbeResult records silence in the database and in
 * m_rechecks, from which OnTimer probes again. Entries are copied and removed before their
 * handlers run, because a handler may send and so change the same tables.
 */
#include "netcore/peers/PeerMessenger.h"

#include "core/runtime/Log.h"
#include "core/threads/PPL_Lock.h"
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "netcore/peers/IClientMessageEventHandler.h"
#include "netcore/peers/IClientMulticastMessageEventHandler.h"
#include "netcore/shared/IVadroNetDatabase.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/peers/PeerBody.h"
#include "netcore/peers/PeerEnvelope.h"
#include "netcore/peers/ServerRelayWorkItem.h"
#include "netcore/peers/IPeerCore.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerChatMessages.h"
#include "protocol/SwitchboardHeaders.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardPacketBuilders.h"

#include <chrono>
#include <vector>

namespace {

using PeerMessage = MixinRefCountedImpl<ccm::message>;

RefPtr<PeerMessage> NewPeerMessage()
{
    return RefPtr<PeerMessage>::Adopt(new RefCountImpl<PeerMessage>);
}

// What a probe hears about its peer.
class ProbeHandler : public IClientMessageEventHandler {
public:
    explicit ProbeHandler(PeerMessenger& messenger) : m_messenger(messenger) {}
    void OnReply(const std::string& peerId, PeerMessage*, PeerMessage* reply, SignatureStatus) override
    {
        // Stays empty when the reply carries no GetOnlineStatusResponse; the peer still counts as
        // having answered.
        std::string status;
        if (reply && reply->response)
            if (const auto* answer = reply->response->Get<ccm::GetOnlineStatusResponse>())
                status = answer->StatusCode;
        m_messenger.OnProbeResult(peerId, true, status);
    }
    // Not reached for probes: ProbePeer sends them without relay fallback, and only queries with
    // fallback get this call.
    void OnRelayedToServer(const std::string&, PeerMessage*) override {}
    void OnFailure(const std::string& peerId, PeerMessage*, VNCResult) override
    {
        m_messenger.OnProbeResult(peerId, false);
    }

private:
    PeerMessenger& m_messenger;
};

} // namespace

PeerMessenger::PeerMessenger(IPeerCore& core, PPL_Lock& lock, Clock& clock) : m_core(core), m_lock(lock), m_clock(clock)
{
}

PeerMessenger::~PeerMessenger() = default;

std::string PeerMessenger::NextMessageId()
{
    // Queries and multicasts draw from this one counter, and Clear does not reset it, so a late
    // response to a forgotten request does not match a newer one.
    return std::to_string(++m_counter);
}

std::int64_t PeerMessenger::NowSeconds() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(m_clock.WallNow().time_since_epoch()).count();
}

int PeerMessenger::SendMessage(const std::string& peerId, PeerMessage* message, IClientMessageEventHandler* handler,
                               int timeoutSeconds, bool compress, bool sign, bool relayFallback, bool routeOffline)
{
    PPL_AutoLock guard(&m_lock);
    RouteKey key;
    // With neither a handler nor a fallback the message is sent without an id and leaves no entry
    // behind.
    const bool pending = handler || relayFallback;
    if (pending) {
        std::string ownId;
        (void)m_core.GetRequiredProperty("ClientGUID", ownId, true);
        key = {ownId, peerId, NextMessageId()};
        // Entered before the send, so a reply finds its entry. The entry's references keep message
        // and handler alive until it is removed.
        m_pending[key] = {message, handler, relayFallback, timeoutSeconds, NowSeconds()};
    }
    const int result = SendPeerMessage(m_core, peerId, handler ? NetCoreField::Request : NetCoreField::Message,
                                       pending ? key.id : std::string(), *message, compress, sign, routeOffline);
    // A failed send answers the caller; a pending entry would call it a
    // second time later.
    if (result != VNC_OK && pending)
        m_pending.erase(key);
    return result;
}

int PeerMessenger::OnResponse(const SwitchboardPacket& packet)
{
    PPL_AutoLock guard(&m_lock);
    std::string source, destination, id;
    if (!packet.GetHeader(SwitchboardHeader::SrcClient, source) ||
        !packet.GetHeader(SwitchboardHeader::DstClient, destination) || !packet.GetHeader(NetCoreField::MsgID, id))
        return VNC_InvalidPacket;
    // A response with complete headers shows that the peer is alive, so the probe mark goes even
    // if no request matches below.
    m_probes.erase(source);
    // The response runs the other way, so its headers are swapped back: a request from A to B with
    // id 7 is stored as {A, B, 7}, and its response names B as source and A as destination.
    const auto found = m_pending.find({destination, source, id});
    if (found == m_pending.end())
        return VNC_Error;
    const RefPtr<PeerMessage> reply = NewPeerMessage();
    SignatureStatus status = SignatureUnknown;
    if (const int read = ReadPeerMessage(m_core, packet, *reply, status, 3); read != VNC_OK)
        return read;
    // Out of the table before the handler runs: it may send again.
    const PendingQuery query = found->second;
    // The copy above holds its own references, so message and handler outlive the erased entry.
    m_pending.erase(found);
    if (query.handler)
        query.handler->OnReply(source, query.message.get(), reply.get(), status);
    return VNC_OK;
}

// Works in three passes: it collects what has expired, then reports it, then probes dropped peers
// that are due. The core lock stays held while handlers run.
void PeerMessenger::OnTimer()
{
    PPL_AutoLock guard(&m_lock);
    const std::int64_t now = NowSeconds();
    // Expired entries leave the table before anyone is called: handlers
    // and probes send again and so change the table.
    std::vector<std::pair<RouteKey, PendingQuery>> expired;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const PendingQuery& query = it->second;
        // The comparison is strict and in whole seconds: a query sent at 100 with a time-out of 60
        // is still kept at 160 and expires at the first tick that reads 161 or more.
        if (query.timeoutSeconds != 0 && now - query.sentAt > query.timeoutSeconds) {
            expired.emplace_back(it->first, query);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<MulticastQuery> expiredMulticasts;
    for (auto it = m_multicasts.begin(); it != m_multicasts.end();) {
        const MulticastQuery& query = it->second;
        if (query.timeoutSeconds != 0 && now - query.sentAt > query.timeoutSeconds) {
            expiredMulticasts.push_back(query);
            it = m_multicasts.erase(it);
        } else {
            ++it;
        }
    }
    // One failure covers the whole destination set, even when some of its packets were
    // acknowledged.
    for (const MulticastQuery& query : expiredMulticasts)
        if (query.handler)
            query.handler->OnFailure(query.destinations, query.message.get(), VNC_TimedOut);
    for (const auto& [key, query] : expired) {
        // An expired probe passes here as well. Its mark in m_probes, if still set, stops a second
        // probe, and the OnFailure call below then clears the mark through OnProbeResult.
        ProbePeer(key.destination);
        if (query.relayFallback)
            RelayQuery(key.destination, query);
        else if (query.handler)
            query.handler->OnFailure(key.destination, query.message.get(), VNC_TimedOut);
    }
    std::vector<std::string> due;
    // dueAt moves only when a probe ends in silence, so the m_probes test keeps later ticks from
    // probing a peer whose probe is still out. A probe that could not be sent sets no mark and is
    // tried again at the next tick.
    for (const auto& [peerId, recheck] : m_rechecks)
        if (recheck.dueAt <= now && m_probes.count(peerId) == 0)
            due.push_back(peerId);
    for (const std::string& peerId : due)
        ProbePeer(peerId);
}

void PeerMessenger::RelayQuery(const std::string& peerId, const PendingQuery& query)
{
    if (query.handler)
        query.handler->OnRelayedToServer(peerId, query.message.get());
    // The work item takes its own reference on the message, so it can run after the query is gone.
    if (m_core.QueueServerWork(new ServerRelayWorkItem(query.message.get(), peerId)) != VNC_OK)
        PPL_LogPrint(3, "Relay of a query to %s through the server refused: the core is stopping", peerId.c_str());
}

int PeerMessenger::RelayPendingToServer()
{
    PPL_AutoLock guard(&m_lock);
    // Collected first, since a handler told by RelayQuery may send and change the table being
    // walked. Queries without fallback stay and end in the usual ways.
    std::vector<std::pair<RouteKey, PendingQuery>> relayed;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->second.relayFallback) {
            relayed.emplace_back(it->first, it->second);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [key, query] : relayed)
        RelayQuery(key.destination, query);
    return VNC_OK;
}

void PeerMessenger::AbandonPending()
{
    std::map<RouteKey, PendingQuery> pending;
    std::map<std::string, MulticastQuery> multicasts;
    {
        // Handlers are told outside the tables: they may send again.
        PPL_AutoLock guard(&m_lock);
        // Swapping leaves empty tables behind, so whatever a handler sends from OnFailure is kept
        // as a new entry. Queries with relay fallback are aborted here too; to reach the server
        // they must go through RelayPendingToServer first.
        pending.swap(m_pending);
        multicasts.swap(m_multicasts);
    }
    for (const auto& [id, query] : multicasts)
        if (query.handler)
            query.handler->OnFailure(query.destinations, query.message.get(), VNC_Aborted);
    for (const auto& [key, query] : pending)
        if (query.handler)
            query.handler->OnFailure(key.destination, query.message.get(), VNC_Aborted);
}

void PeerMessenger::Clear()
{
    PPL_AutoLock guard(&m_lock);
    m_pending.clear();
    m_multicasts.clear();
    m_probes.clear();
    m_rechecks.clear();
}

int PeerMessenger::SendMulticast(const std::set<std::string>& destinations, PeerMessage* message,
                                 int timeoutSeconds, bool compress, IClientMulticastMessageEventHandler* handler)
{
    PPL_AutoLock guard(&m_lock);
    Switchboard& switchboard = m_core.GetSwitchboard();
    std::string homeNode, ownId;
    PPL_SockAddr homeAddress;
    (void)m_core.GetHomeProxyNodeId(homeNode);
    (void)m_core.GetHomeProxyAddress(homeAddress);
    (void)m_core.GetRequiredProperty("ClientGUID", ownId, true);
    std::string xml;
    try {
        SaveXmlToString(*message, xml);
    } catch (const XMLBindingException& error) {
        PPL_LogPrint(1, "Serialization error: Error: %s", error.what());
        return VNC_SerializationError;
    }
    // Keyed by relay address, so peers behind the same relay share packets and lie next to each
    // other when the packets are cut.
    std::map<PPL_SockAddr, std::set<std::string>> groups;
    for (const std::string& peer : destinations) {
        PeerNetworkIdentity identity;
        if (m_core.GetDatabase()->GetPeerIdentity(peer, kPeerIdentityAll, identity) != VNC_OK ||
            identity.statusCode == "0000")
            continue;
        // A peer on this client's own home node is reached through the home relay, with no name
        // lookup.
        PPL_SockAddr relay = homeAddress;
        if (identity.homeProxyNodeId != homeNode) {
            if (relay.Resolve(identity.homeProxyHost.c_str()) != PPL_OK)
                return VNC_DNSFail;
            relay.SetPort(static_cast<std::uint16_t>(identity.homeProxyPort));
            if (relay != homeAddress)
                (void)switchboard.ConnectIfNew(relay, 0, 15);
        }
        (void)switchboard.RegisterClientAtAddress(relay, peer);
        groups[relay].insert(peer);
    }
    // The packets, each within the relay's header limit; each is counted.
    std::vector<std::pair<PPL_SockAddr, std::set<std::string>>> packets;
    for (const auto& [relay, peers] : groups) {
        for (const std::string& peer : peers) {
            // Looking only at the last packet is enough because the groups come relay by relay.
            // With a limit of n, a relay that reaches 2n + 1 peers gets three packets, the last
            // with one peer.
            if (packets.empty() || packets.back().first != relay ||
                packets.back().second.size() == kMaxDestinationsPerPacket)
                packets.emplace_back(relay, std::set<std::string>());
            packets.back().second.insert(peer);
        }
    }
    if (packets.empty()) {
        // Nobody to wait for: an entry would only ever end by time-out.
        if (handler)
            handler->OnFailure(destinations, message, VNC_CannotTransport);
        // Not reported as an error: a handler, if given, has already heard the failure.
        return VNC_OK;
    }
    // All packets of the multicast share this id, so their acknowledgements count down the same
    // entry.
    const std::string id = NextMessageId();
    // Every packet is built before the first is sent, so a packing failure in a later one leaves
    // nothing sent and no entry.
    std::vector<SwitchboardPacketPtr> built;
    for (const auto& [relay, peers] : packets) {
        const SwitchboardPacketPtr packet = NewSwitchboardPacket();
        BuildUnsequencedDataPacket(*packet, ownId, peers, NetCoreField::Message);
        int packed = PackPeerBody(*packet, xml, compress, &m_core);
        packet->AddHeader(SwitchboardHeader::ReqRecvAck, SwitchboardHeader::TrueValue);
        packet->AddHeader(SwitchboardHeader::PktId, id);
        // Checked after the last header is added, because the headers count towards the limits.
        if (packed == VNC_OK && !packet->FitsReceiverLimits())
            packed = VNC_SizeTooLarge;
        if (packed != VNC_OK)
            return packed;
        built.push_back(packet);
    }
    // Counts packets, not peers: forty peers that fit into two packets start with 2 outstanding.
    m_multicasts[id] = {message, handler, destinations, static_cast<int>(built.size()), timeoutSeconds, NowSeconds()};
    // built and packets run in step, so index i pairs a packet with its relay. A packet that fails
    // to go out stays outstanding, and the query then ends by its time-out, if it has one.
    for (std::size_t i = 0; i < built.size(); ++i)
        (void)switchboard.SendToAddress(built[i], packets[i].first);
    return VNC_OK;
}

int PeerMessenger::OnMulticastAck(const std::string& id)
{
    PPL_AutoLock guard(&m_lock);
    const auto found = m_multicasts.find(id);
    // An acknowledgement can arrive after its query has timed out or been cleared; it is accepted
    // and ignored.
    if (found == m_multicasts.end())
        return VNC_OK;
    // With three packets the count goes 2, 1, 0, and only the third acknowledgement reports
    // delivery.
    if (--found->second.outstanding > 0)
        return VNC_OK;
    const MulticastQuery query = found->second;
    m_multicasts.erase(found);
    if (query.handler)
        query.handler->OnDelivered(query.destinations, query.message.get());
    return VNC_OK;
}

void PeerMessenger::ProbePeer(const std::string& peerId)
{
    if (m_probes.count(peerId) != 0)
        return;
    const RefPtr<PeerMessage> probe = NewPeerMessage();
    probe->request = std::make_unique<ccm::request>();
    probe->request->Add<ccm::GetOnlineStatus>();
    const auto handler = MakeRefCounted<ProbeHandler>(*this);
    // A peer dropped before is held offline: its probe is routed all the same.
    const bool dropped = m_rechecks.count(peerId) != 0;
    // Marked only once the send succeeded: a failed send leaves no pending entry, so no time-out
    // would come to clear the mark.
    if (SendMessage(peerId, probe.get(), handler.get(), kProbeTimeoutSeconds, true, true, false, dropped) == VNC_OK)
        m_probes.insert(peerId);
}

void PeerMessenger::OnProbeResult(const std::string& peerId, bool answered, const std::string& status)
{
    PPL_AutoLock guard(&m_lock);
    m_probes.erase(peerId);
    const auto recheck = m_rechecks.find(peerId);
    const bool dropped = recheck != m_rechecks.end();
    // Still silent: wait again or give up. Each round takes the 30 second wait plus the 60 second
    // probe time-out, so 20 rounds last a little over half an hour. After that the entry goes and
    // the peer keeps its offline status.
    if (dropped && !answered) {
        recheck->second.dueAt = NowSeconds() + kRecheckSeconds;
        if (--recheck->second.left <= 0)
            m_rechecks.erase(recheck);
        return;
    }
    if (answered) {
        if (dropped)
            m_rechecks.erase(recheck);
        // A peer that was not dropped needs no change, and an answer without a status gives
        // nothing to write.
        if (!dropped || status.empty())
            return;
    }
    IVadroNetDatabase& database = *m_core.GetDatabase();
    // Read in full for the name in the log; the update at the end is limited to the status field.
    PeerNetworkIdentity identity;
    (void)database.GetPeerIdentity(peerId, kPeerIdentityAll, identity);
    if (answered) {
        // Only a peer dropped before gets here: it is back.
        PPL_LogPrint(1, "%s answers again.", identity.screenName.c_str());
        identity.statusCode = status;
    } else {
        PPL_LogPrint(1, "Timeout query failed.  Dropping %s.", identity.screenName.c_str());
        identity.statusCode = "0000";
        // This entry starts the rechecks and also makes ProbePeer route to the peer although the
        // database now holds it offline.
        m_rechecks[peerId] = {NowSeconds() + kRecheckSeconds, kRechecks};
    }
    (void)database.UpdatePeerIdentity(peerId, kPeerIdentityStatusField, identity);
}
