/*
 * Copies the relay's live connection rows into the dialog's entries and gives each connection a
 * small number that stays the same from one snapshot to the next. The numbers live in m_ids, keyed
 * by the connection's pointer, which serves as a key and is not followed here. Both m_ids and
 * m_nextId change inside const calls, so m_mutex guards them.
 */
#include "app/RelayConnectionStatus.h"

#include "app/services/NetworkCoreSource.h"
#include "netcore/VadroNetCore.h"
#include "netcore/requests/ContactHelpers.h"
#include "protocol/VNCResult.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardConnectionStatus.h"

std::vector<ConnectionStatusEntry> CRelayConnectionStatus::Snapshot() const
{
    std::vector<ConnectionStatusEntry> entries;
    VadroNetCore* const core = m_cores.Core();
    if (core == nullptr)
        return entries;
    std::vector<SwitchboardConnectionStatus> rows;
    (void)core->GetSwitchboard().GetConnectionStatus(rows);
    // Taken only after the relay has answered, so the lock is not held during the call into it.
    const std::lock_guard lock(m_mutex);
    // The numbers of connections no longer listed are forgotten.
    std::map<const SwitchboardConnection*, std::int32_t> ids;
    for (const SwitchboardConnectionStatus& row : rows) {
        const auto known = m_ids.find(row.connection);
        // A known connection keeps its number and a new one takes the next. With 1 and 2 given out
        // and 2 gone, the next newcomer gets 3, since m_nextId does not go back.
        const std::int32_t id = known != m_ids.end() ? known->second : m_nextId++;
        ids[row.connection] = id;
        ConnectionStatusEntry& entry = entries.emplace_back();
        entry.connectionId = id;
        (void)row.peerAddress.GetAddress(entry.address);
        (void)row.peerAddress.GetPort(entry.port);
        entry.connectedSince = row.connectedSince;
        entry.bytesSent = row.bytesSent;
        entry.bytesReceived = row.bytesReceived;
        entry.receiveRate = row.receiveRate;
        entry.sendRate = row.sendRate;
        entry.initiated = row.outgoing;
        entry.state = row.state;
        // Accepted connections and the direct ones to peers route with priority 1.
        entry.kind = row.routePriority == 1 ? 1 : 0;
        entry.peers.assign(row.clientIds.begin(), row.clientIds.end());
    }
    // The new map holds just the rows of this snapshot, so a connection that drops out and is
    // listed again later counts as new.
    m_ids = std::move(ids);
    return entries;
}

std::optional<std::pair<std::uint32_t, std::uint16_t>> CRelayConnectionStatus::HomeProxyAddress() const
{
    VadroNetCore* const core = m_cores.Core();
    PPL_SockAddr proxy;
    if (core == nullptr || core->GetHomeProxyAddress(proxy) != VNC_OK)
        return std::nullopt;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    (void)proxy.GetAddress(address);
    (void)proxy.GetPort(port);
    // Address and port both 0 count as no home proxy; if only one of them is 0, the pair is still
    // answered.
    if (address == 0 && port == 0)
        return std::nullopt;
    return std::pair{address, port};
}

std::optional<std::string> CRelayConnectionStatus::ContactName(const std::string& clientGuid) const
{
    return FindContactDisplayName(clientGuid);
}
