// One refresh of the "Manage Transfers" window over a real transfer manager
// holding 5,000 finished and 100 active whole-file downloads (a refresh every
// 500 ms), against a plain QTreeWidget of the same 5,100 rows whose 100
// active rows get the same five cells written, in the same run. Median and
// 95th percentile of kRefreshes refreshes; the goal is under 16 ms.
// Run by hand: QT_QPA_PLATFORM=offscreen build/bench/traffic_refresh_bench
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "tests/support/QuietTransferHost.h"
#include "transfers/TransferManager.h"
#include "transfers/windows/ManageTrafficDlg.h"
#include "ui/controls/UiTheme.h"

#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kFinished = 5000;
constexpr int kActive = 100;
constexpr int kRefreshes = 200;

struct Times {
    double median = 0;
    double p95 = 0;
};

Times Measure(const std::function<void()>& refresh)
{
    std::vector<double> spent;
    spent.reserve(kRefreshes);
    for (int i = 0; i < kRefreshes; ++i) {
        const auto start = std::chrono::steady_clock::now();
        refresh();
        spent.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(spent.begin(), spent.end());
    return {spent[spent.size() / 2], spent[spent.size() * 95 / 100]};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    GetUiTheme().Init();
    tulk::test::QuietTransferHost host(false);
    CTransferManager transfers(host);
    // Queued downloads cancelled at once end among the finished ones.
    const std::string peer = "B0B00000000000000000000000000002";
    for (int i = 0; i < kFinished + kActive; ++i) {
        std::string id;
        transfers.AddDownload(CreateGuidString(), peer, "Holiday picture " + std::to_string(i) + ".jpg",
                              TransferWholeFile, SinkTempFile, id);
        if (i < kFinished)
            transfers.CancelDownload(id);
    }

    CManageTrafficDlg::Sources sources;
    sources.transfers = &transfers;
    CManageTrafficDlg dialog(sources, nullptr);
    dialog.InitDialog();
    dialog.resize(720, 560);
    dialog.show();
    const Times window = Measure([&] { dialog.OnTimer(CManageTrafficDlg::kRefreshTimer); });

    // The same rows in a plain tree; each refresh writes the active rows' cells.
    QTreeWidget plain;
    plain.setColumnCount(5);
    auto* group = new QTreeWidgetItem(QStringList{QStringLiteral("Downloads")});
    plain.addTopLevelItem(group);
    std::vector<QTreeWidgetItem*> active;
    for (int i = 0; i < kFinished + kActive; ++i) {
        auto* row = new QTreeWidgetItem(group, QStringList{QStringLiteral("Holiday picture %1").arg(i)});
        if (i >= kFinished)
            active.push_back(row);
    }
    group->setExpanded(true);
    plain.resize(720, 560);
    plain.show();
    const QString status = QString::fromStdString(FormatProgressSize(0, 0));
    const Times tree = Measure([&] {
        for (QTreeWidgetItem* row : active) {
            row->setText(0, row->text(0));
            row->setText(1, QStringLiteral("(Unknown Contact)"));
            row->setText(2, QStringLiteral("N/A"));
            row->setText(3, status);
            row->setText(4, QString());
        }
    });

    std::printf("refresh of %d finished and %d active rows, %d refreshes\n", kFinished, kActive, kRefreshes);
    std::printf("  Manage Transfers window: median %.3f ms, p95 %.3f ms (goal: under 16 ms)\n", window.median,
                window.p95);
    std::printf("  plain QTreeWidget:       median %.3f ms, p95 %.3f ms\n", tree.median, tree.p95);
    std::printf("  ratio window / plain:    median %.2f, p95 %.2f\n", window.median / std::max(tree.median, 1e-6),
                window.p95 / std::max(tree.p95, 1e-6));
    return 0;
}
