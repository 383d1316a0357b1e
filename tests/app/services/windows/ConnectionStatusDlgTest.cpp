/*
 * Checks the connection list dialog against a fake source whose entries the tests replace between
 * refreshes. InitDialog fills the list and Refresh brings it in line with the source's current
 * snapshot, so a change to the entries shows only after a Refresh. The tests read the cells as
 * text and cover the labels, the reuse of rows and the reverse lookups made on another thread.
 */
#include "app/services/windows/ConnectionStatusDlg.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <thread>

namespace connection_status_dlg_test {

class FakeSource : public IConnectionStatusSource {
public:
    std::vector<ConnectionStatusEntry> Snapshot() const override { return entries; }
    std::optional<std::pair<std::uint32_t, std::uint16_t>> HomeProxyAddress() const override
    {
        return std::pair<std::uint32_t, std::uint16_t>{0x0A000001, 443};
    }
    // Only FRIEND has a name. For other ids the dialog gets nullopt and falls back to showing the
    // id itself.
    std::optional<std::string> ContactName(const std::string& guid) const override
    {
        if (guid == "FRIEND")
            return "Friend";
        return std::nullopt;
    }
    std::vector<ConnectionStatusEntry> entries;
};

ConnectionStatusEntry Entry(std::int32_t id, std::int32_t state, std::int32_t kind, std::vector<std::string> peers,
                            std::uint32_t address = 0x7F000001, std::uint16_t port = 8000)
{
    ConnectionStatusEntry entry;
    entry.connectionId = id;
    entry.address = address;
    entry.port = port;
    entry.state = state;
    entry.kind = kind;
    entry.peers = std::move(peers);
    return entry;
}

// topLevelItem gives null for a row that does not exist, so the row must be there before this is
// called.
std::string Cell(const QTreeWidget& list, int row, int column)
{
    return list.topLevelItem(row)->text(column).toStdString();
}

class ConnectionStatusDlgTest : public ::testing::Test {
protected:
    QApplication& app = TestApp();
    FakeSource source;
};

TEST_F(ConnectionStatusDlgTest, RowsShowPeersRatesAndTimes)
{
    ConnectionStatusEntry friendEntry = Entry(5, 4, 1, {"FRIEND", "OTHER"});
    friendEntry.receiveRate = 1536;
    friendEntry.sendRate = 0;
    // Larger than 32 bits can hold, so a narrowed counter would show a different number.
    friendEntry.bytesReceived = 5'000'000'000;
    friendEntry.connectedSince = 1'000'000'000;
    friendEntry.initiated = true;
    source.entries = {Entry(9, 2, 1, {"FRIEND"}), friendEntry, Entry(3, 4, 1, {"STRANGER"}),
                      Entry(7, 4, 2, {}, 0x0A000001, 443), Entry(8, 4, 2, {}), Entry(1, 4, 1, {})};
    CConnectionStatusDlg dialog(source);
    dialog.InitDialog();
    const QTreeWidget& list = dialog.List();
    ASSERT_EQ(list.topLevelItemCount(), 6);
    // In ascending id order: 1, 3, 5, 7, 8, 9.
    const char* peers[] = {"(None)", "STRANGER", "Friend", "(Home Proxy)", "(Non-home Proxy)", "(Connecting)"};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(Cell(list, row, 0), peers[row]) << row;
    EXPECT_EQ(Cell(list, 2, 1), "127.0.0.1");
    // A kilobyte is 1000 bytes here: 1536 / 1000 rounds to 1.54, where 1024 would give 1.50.
    EXPECT_EQ(Cell(list, 2, 2), "1.54 KB/s");
    EXPECT_EQ(Cell(list, 2, 3), "0.00 KB/s");
    EXPECT_EQ(Cell(list, 2, 4), "5000000000");
    EXPECT_NE(Cell(list, 2, 6), "N/A");
    // C's ctime and asctime end their text with a newline, which must not get into the cell.
    EXPECT_EQ(Cell(list, 2, 6).find('\n'), std::string::npos);
    EXPECT_EQ(Cell(list, 2, 7), "true");
    EXPECT_EQ(Cell(list, 5, 6), "N/A");
    EXPECT_EQ(Cell(list, 5, 7), "false");
}

TEST_F(ConnectionStatusDlgTest, ConnectionsKeepTheirRowsAndEndedOnesGo)
{
    source.entries = {Entry(1, 4, 1, {}), Entry(2, 4, 1, {}), Entry(3, 4, 1, {})};
    CConnectionStatusDlg dialog(source);
    dialog.InitDialog();
    QTreeWidget& list = dialog.List();
    QTreeWidgetItem* third = list.topLevelItem(2);
    list.setCurrentItem(third);
    source.entries = {Entry(3, 4, 1, {"FRIEND"}), Entry(4, 2, 1, {})};
    dialog.Refresh();
    ASSERT_EQ(list.topLevelItemCount(), 2);
    // Comparing pointers shows that the item itself moved up from row 2 when 1 and 2 ended. A
    // rebuilt item with the same text would lose the selection.
    EXPECT_EQ(list.topLevelItem(0), third);
    EXPECT_EQ(list.currentItem(), third);
    EXPECT_EQ(Cell(list, 0, 0), "Friend");
    EXPECT_EQ(Cell(list, 1, 0), "(Connecting)");
    source.entries.clear();
    dialog.Refresh();
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

TEST_F(ConnectionStatusDlgTest, ReverseLookupsRunOffTheUiThread)
{
    // Starts as true, so the check below passes only if the lookup really ran, and ran on another
    // thread. Both variables are atomic because that thread writes them.
    std::atomic<bool> onUiThread{true};
    std::atomic<int> lookUps{0};
    const auto uiThread = std::this_thread::get_id();
    source.entries = {Entry(1, 4, 1, {})};
    CConnectionStatusDlg dialog(source, nullptr, [&](std::uint32_t address) {
        onUiThread = std::this_thread::get_id() == uiThread;
        ++lookUps;
        return address == 0x7F000001 ? std::string("localhost") : std::string();
    });
    dialog.InitDialog();
    EXPECT_EQ(Cell(dialog.List(), 0, 1), "127.0.0.1");
    dialog.ReverseLookupBox().setChecked(true);
    // The name arrives at some later time, so the loop refreshes until it shows and gives up after
    // 500 waits of 10 ms, about 5 seconds.
    for (int tick = 0; tick < 500 && Cell(dialog.List(), 0, 1) != "localhost"; ++tick) {
        dialog.Refresh();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Cell(dialog.List(), 0, 1), "localhost");
    EXPECT_FALSE(onUiThread);
    EXPECT_EQ(lookUps, 1); // each address is looked up once
    // The numeric address comes back on the next refresh, although the name is already known.
    dialog.ReverseLookupBox().setChecked(false);
    dialog.Refresh();
    EXPECT_EQ(Cell(dialog.List(), 0, 1), "127.0.0.1");
}

} // namespace connection_status_dlg_test
