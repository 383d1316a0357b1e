/*
 * Shows the relay's connections in a list that a one-second timer keeps current. Each Refresh
 * takes a snapshot, matches it to the existing rows by connection id, and has FillRow write the
 * cells. HostText supplies the host column without waiting: it answers from a cache shared with
 * detached look-up threads and starts a thread for an address not yet known. Since a finished
 * look-up notifies nobody, its name appears when a later Refresh asks again.
 */
#include "app/services/windows/ConnectionStatusDlg.h"

#include "core/runtime/PPL_Socket.h"
#include "core/text/TextFormat.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/VadroListCtrl.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>

#include <cinttypes>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kMessageBanner = 16049;

int ConnectionStatusTemplateId()
{
    // Registers the template on the first call only; later dialogs get the id straight away.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CConnectionStatusDlg::kTemplateId, "Project Tulk", 450, 220,
                                {{CConnectionStatusDlg::kListId, K::Custom, "", 7, 7, 436, 180},
                                 {CConnectionStatusDlg::kReverseLookupId, K::CheckBox,
                                  "Perform reverse DNS lookup on hostnames", 7, 196, 250, 10},
                                 {IDOK, K::OwnerDrawButton, "OK", 393, 194, 50, 16}}});
        return true;
    }();
    return registered ? CConnectionStatusDlg::kTemplateId : 0;
}

std::string DottedAddress(std::uint32_t address)
{
    PPL_SockAddr socketAddress;
    socketAddress.SetAddress(address);
    std::string text;
    socketAddress.ToString(text);
    return text;
}

std::string ConnectedSinceText(const ConnectionStatusEntry& entry)
{
    // A start time counts only in state 4, so a connection that has a time but is in another state
    // still shows "N/A".
    if (entry.connectedSince == 0 || entry.state != 4)
        return "N/A";
    const std::time_t since = entry.connectedSince;
    std::tm local{};
    if (localtime_r(&since, &local) == nullptr)
        return "N/A";
    char text[64] = {};
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local); // the asctime form
    return text;
}

} // namespace

// Shared with the look-up threads, which may outlive the dialog.
struct CConnectionStatusDlg::LookupCache {
    // Guards both containers below; the dialog's thread and the look-up threads use them.
    std::mutex mutex;
    std::map<std::uint32_t, std::string> names; // finished look-ups; empty when none was found
    // Addresses with a look-up under way, so that the refresh each second doesn't start another
    // thread for the same one.
    std::set<std::uint32_t> pending;
};

std::string ReverseLookupAddress(std::uint32_t address)
{
    PPL_SockAddr socketAddress;
    socketAddress.SetAddress(address);
    std::string name;
    // A failed look-up gives an empty string, which HostText caches as "no name" and shows as the
    // dotted address.
    if (socketAddress.ReverseLookup(name) != PPL_OK)
        return {};
    return name;
}

// An empty lookUp falls back to ReverseLookupAddress; passing another function replaces the
// resolver for this dialog.
CConnectionStatusDlg::CConnectionStatusDlg(IConnectionStatusSource& source, QWidget* parent, ReverseLookup lookUp)
    : CVadroDlg(ConnectionStatusTemplateId(), parent, QStringLiteral("Connection Status"), kMessageBanner),
      m_source(source),
      m_lookUp(lookUp ? std::move(lookUp) : ReverseLookup(ReverseLookupAddress)),
      m_cache(std::make_shared<LookupCache>())
{
}

CConnectionStatusDlg::~CConnectionStatusDlg() = default;

QWidget* CConnectionStatusDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id != kListId)
        return CVadroDlg::CreateDlgItem(item);
    auto* const list = new CVadroListCtrl(Theme());
    list->SetGridLines(true);
    m_list = list;
    return m_list;
}

QCheckBox& CConnectionStatusDlg::ReverseLookupBox() const
{
    // Finds the box by type, not by id, so it relies on the template having a single check box and
    // on that box already existing.
    return *findChild<QCheckBox*>();
}

bool CConnectionStatusDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnCount(8);
    m_list->setHeaderLabels({QStringLiteral("Peer(s)"), QStringLiteral("Hostname"), QStringLiteral("RX Rate"),
                             QStringLiteral("TX Rate"), QStringLiteral("Total Recv"), QStringLiteral("Total Sent"),
                             QStringLiteral("Connected Since"), QStringLiteral("Initiated")});
    const int widths[] = {100, 200, 75, 75, 75, 75, 150, 75};
    for (int column = 0; column < 8; ++column)
        m_list->setColumnWidth(column, widths[column]);
    // Fills the list at once; the timer's first tick comes only after a second.
    Refresh();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CConnectionStatusDlg::Refresh);
    m_timer->start(1000);
    return true;
}

void CConnectionStatusDlg::Refresh()
{
    if (m_list == nullptr)
        return;
    m_list->setUpdatesEnabled(false);
    // Keyed by connection id: should an id occur twice in a snapshot, the later entry wins, and
    // new rows are appended in ascending id order.
    std::map<std::int32_t, ConnectionStatusEntry> entries;
    for (ConnectionStatusEntry& entry : m_source.Snapshot())
        entries[entry.connectionId] = std::move(entry);
    // The row advances only when it is kept, because a removal moves the next item into the same
    // index. With rows 5, 7, 9 and a snapshot of 5, 9, 12, row 1 loses 7, is then examined again
    // as 9, and 12 is appended as row 2.
    for (int row = 0; row < m_list->topLevelItemCount();) {
        const auto found = entries.find(m_list->topLevelItem(row)->data(0, kIdRole).toInt());
        if (found == entries.end()) {
            // Taking an item out of the tree passes its ownership to the caller, hence the delete.
            delete m_list->takeTopLevelItem(row);
            continue;
        }
        FillRow(row, found->second);
        // What is left in the map after this loop is the connections that have no row yet.
        entries.erase(found);
        ++row;
    }
    for (const auto& [id, entry] : entries) {
        auto* item = new QTreeWidgetItem;
        item->setData(0, kIdRole, id);
        // The item must be in the list before FillRow, which finds it by its row number.
        m_list->addTopLevelItem(item);
        FillRow(m_list->topLevelItemCount() - 1, entry);
    }
    m_list->setUpdatesEnabled(true);
}

std::string CConnectionStatusDlg::HostText(std::uint32_t address)
{
    const std::string dotted = DottedAddress(address);
    if (!ReverseLookupBox().isChecked())
        return dotted;
    {
        // One lock spans both the search and the insert. A worker finishing between them would
        // otherwise clear its pending mark unseen, and the address would be looked up a second
        // time.
        const std::lock_guard lock(m_cache->mutex);
        // An empty name is also a finished answer, so a failed look-up is not repeated while this
        // cache lives.
        if (const auto found = m_cache->names.find(address); found != m_cache->names.end())
            return found->second.empty() ? dotted : found->second;
        if (!m_cache->pending.insert(address).second)
            return dotted;
    }
    // A look-up may take seconds: never on the UI thread.
    std::thread([cache = m_cache, lookUp = m_lookUp, address] {
        // Runs before the lock is taken, so a slow resolver never holds up HostText. The thread
        // has its own copies of the cache pointer, function and address and doesn't use the
        // dialog.
        std::string name = lookUp(address);
        const std::lock_guard lock(cache->mutex);
        cache->names[address] = std::move(name);
        cache->pending.erase(address);
    }).detach();
    return dotted;
}

void CConnectionStatusDlg::FillRow(int row, const ConnectionStatusEntry& entry)
{
    std::string peer;
    const auto homeProxy = m_source.HomeProxyAddress();
    // The order of the tests matters: a home proxy not yet in state 4 shows "(Connecting)", and a
    // connected one shows "(Home Proxy)" whatever its kind. Address and port must both match. For
    // a peer connection only the first peer is shown, by contact name or else by its id.
    if (entry.state != 4)
        peer = "(Connecting)";
    else if (homeProxy && homeProxy->first == entry.address && homeProxy->second == entry.port)
        peer = "(Home Proxy)";
    else if (entry.kind != 1)
        peer = "(Non-home Proxy)";
    else if (!entry.peers.empty())
        peer = m_source.ContactName(entry.peers.front()).value_or(entry.peers.front());
    else
        peer = "(None)";
    // The cells stand in the order of the header labels set in OnInitDialog. Rates are divided by
    // 1000, not 1024: 1536 bytes per second gives "1.54 KB/s".
    const std::string cells[] = {peer,
                                 HostText(entry.address),
                                 FormatString("%.2f KB/s", entry.receiveRate * 0.001),
                                 FormatString("%.2f KB/s", entry.sendRate * 0.001),
                                 FormatString("%" PRId64, entry.bytesReceived),
                                 FormatString("%" PRId64, entry.bytesSent),
                                 ConnectedSinceText(entry),
                                 entry.initiated ? "true" : "false"};
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    for (int column = 0; column < 8; ++column)
        item->setText(column, QString::fromStdString(cells[column]));
}
