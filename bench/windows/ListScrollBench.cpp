// Scrolls a list of 10,000 items page by page in the program's list control,
// its tree control and a plain QListWidget, painting every frame offscreen,
// and prints the milliseconds per frame of each side by side (the fastest of
// kRuns passes). Run by hand: QT_QPA_PLATFORM=offscreen build/bench/list_scroll_bench
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/controls/VadroTreeCtrl.h"

#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kItems = 10000;
constexpr int kRuns = 3;

QString ItemText(int index)
{
    return QStringLiteral("Holiday picture %1.jpg").arg(index);
}

// Milliseconds per frame: one page further, then one full paint.
double ScrollPages(QAbstractScrollArea& view)
{
    QScrollBar* bar = view.verticalScrollBar();
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        bar->setValue(0);
        int frames = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int value = 0;; value += bar->pageStep()) {
            bar->setValue(std::min(value, bar->maximum()));
            const QPixmap frame = view.viewport()->grab();
            (void)frame;
            ++frames;
            if (value >= bar->maximum())
                break;
        }
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / frames);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    GetUiTheme().Init();

    CVadroListCtrl list(GetUiTheme());
    list.setColumnCount(1);
    list.InitSortHeader();
    CVadroTreeCtrl tree(GetUiTheme());
    QListWidget plain;
    std::vector<QPixmap> images(1, QPixmap(16, 16));
    images[0].fill(Qt::darkCyan);
    tree.SetImageList(&images);
    for (int i = 0; i < kItems; ++i) {
        list.addTopLevelItem(new QTreeWidgetItem({ItemText(i)}));
        auto* item = new QTreeWidgetItem({ItemText(i)});
        tree.addTopLevelItem(item);
        tree.SetItemImage(item, 0);
        plain.addItem(ItemText(i));
    }
    for (QAbstractScrollArea* view : std::initializer_list<QAbstractScrollArea*>{&list, &tree, &plain}) {
        view->resize(400, 600);
        view->show();
    }
    const double listMs = ScrollPages(list);
    const double treeMs = ScrollPages(tree);
    const double plainMs = ScrollPages(plain);
    std::printf("%d items, page by page, ms per painted frame (best of %d)\n", kItems, kRuns);
    std::printf("%-16s %-16s %-16s\n", "CVadroListCtrl", "CVadroTreeCtrl", "QListWidget");
    std::printf("%-16.3f %-16.3f %-16.3f\n", listMs, treeMs, plainMs);
    return 0;
}
