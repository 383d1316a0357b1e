#pragma once

#include "app/services/windows/ConnectionStatusDlg.h"

#include <cstdint>
#include <map>
#include <mutex>

class INetworkCoreSource;
class SwitchboardConnection;

// The connection status dialog's source in the program: the relay of the
// running network core (nothing while there is none), its home proxy and the
// contacts' names. A connection keeps its number while it is listed.
class CRelayConnectionStatus : public IConnectionStatusSource {
public:
    // The core is asked of `cores` at each look, which outlives this.
    explicit CRelayConnectionStatus(const INetworkCoreSource& cores) : m_cores(cores) {}

    [[nodiscard]] std::vector<ConnectionStatusEntry> Snapshot() const override;
    [[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint16_t>> HomeProxyAddress() const override;
    [[nodiscard]] std::optional<std::string> ContactName(const std::string& clientGuid) const override;

private:
    const INetworkCoreSource& m_cores;
    mutable std::mutex m_mutex;
    // The numbers of the connections of the last snapshot.
    mutable std::map<const SwitchboardConnection*, std::int32_t> m_ids;
    mutable std::int32_t m_nextId = 1;
};
