#pragma once

#include "ui/controls/VadroDlg.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QTimer;
class QTreeWidget;

// One relay connection as the relay's snapshot gives it.
struct ConnectionStatusEntry {
    std::int32_t connectionId = 0;
    std::uint32_t address = 0; // IPv4, host order
    std::uint16_t port = 0;
    std::int32_t connectedSince = 0; // seconds since 1970; 0 before connecting
    std::int64_t bytesSent = 0;
    std::int64_t bytesReceived = 0;
    double receiveRate = 0.0; // bytes per second
    double sendRate = 0.0;
    bool initiated = false;
    std::int32_t state = 0; // 4 = connected
    std::int32_t kind = 0;  // 1 = connection to a peer
    std::vector<std::string> peers;
};

// What the dialog reads: the relay's snapshot, the home proxy's address and
// the names of contacts.
class IConnectionStatusSource {
public:
    virtual ~IConnectionStatusSource() = default;
    [[nodiscard]] virtual std::vector<ConnectionStatusEntry> Snapshot() const = 0;
    // None when there is no home proxy.
    [[nodiscard]] virtual std::optional<std::pair<std::uint32_t, std::uint16_t>> HomeProxyAddress() const = 0;
    // None when the member is no contact.
    [[nodiscard]] virtual std::optional<std::string> ContactName(const std::string& clientGuid) const = 0;
};

// Host name of an IPv4 address (host order), empty when none; may block.
using ReverseLookup = std::function<std::string(std::uint32_t address)>;

// The relay connections with their peers, addresses, rates and byte counts,
// refreshed every second. Rows are keyed by connection id, so a connection
// keeps its row and selection while it lives. Reverse look-ups run on worker
// threads and show from the tick after they finish.
class CConnectionStatusDlg : public CVadroDlg {
public:
    static constexpr int kTemplateId = 14263;
    static constexpr int kListId = 12484;
    static constexpr int kReverseLookupId = 12485;

    CConnectionStatusDlg(IConnectionStatusSource& source, QWidget* parent = nullptr, ReverseLookup lookUp = {});
    ~CConnectionStatusDlg() override;

    void Refresh();
    [[nodiscard]] QTreeWidget& List() const { return *m_list; }
    [[nodiscard]] QCheckBox& ReverseLookupBox() const;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    struct LookupCache;

    void FillRow(int row, const ConnectionStatusEntry& entry);
    [[nodiscard]] std::string HostText(std::uint32_t address);

    IConnectionStatusSource& m_source;
    ReverseLookup m_lookUp;
    std::shared_ptr<LookupCache> m_cache;
    QTreeWidget* m_list = nullptr;
    QTimer* m_timer = nullptr;
};

// getnameinfo with a name required.
std::string ReverseLookupAddress(std::uint32_t address);
