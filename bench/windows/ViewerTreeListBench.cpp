// Two window paints, in one run, each beside a plain Qt counterpart (the
// fastest of kRuns passes, every frame painted offscreen):
// - the picture viewer's smooth repaint of a 4000 x 3000 picture in a
//   1000 x 750 view at zooms 250 and 3000, against QImage::scaled (smooth)
//   of the same visible part drawn into a frame of the view's size;
// - a tree list of 10,000 four-column rows scrolled page by page, against a
//   plain QTreeWidget with the same rows; the goal is under 16 ms a frame.
// Run by hand: QT_QPA_PLATFORM=offscreen build/bench/viewer_tree_list_bench
#include "ui/controls/PLBmpWnd.h"
#include "ui/controls/TreeListCtrl.h"
#include "ui/controls/TreeListTree.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/ViewerCtrl.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRuns = 3;
constexpr int kPictureWidth = 4000;
constexpr int kPictureHeight = 3000;
constexpr int kViewWidth = 1000;
constexpr int kViewHeight = 750;
constexpr int kFramesPerZoom = 20;
constexpr int kRows = 10000;

// Milliseconds per frame of the best of kRuns passes of frames frames.
double BestMsPerFrame(int frames, const std::function<void()>& frame)
{
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i)
            frame();
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / frames);
    }
    return best;
}

// A photo-like picture: smooth gradients with some fine detail.
Bitmap32 MakePicture()
{
    Bitmap32 picture;
    if (!picture.Create(kPictureWidth, kPictureHeight))
        return picture;
    for (int y = 0; y < kPictureHeight; ++y) {
        std::uint8_t* p = picture.Row(y);
        for (int x = 0; x < kPictureWidth; ++x, p += 4) {
            p[0] = static_cast<std::uint8_t>(x * 255 / kPictureWidth);
            p[1] = static_cast<std::uint8_t>(y * 255 / kPictureHeight);
            p[2] = static_cast<std::uint8_t>(((x / 7) ^ (y / 5)) & 0xFF);
            p[3] = 255;
        }
    }
    return picture;
}

struct ViewerTimes {
    double viewer = 0;
    double scaled = 0;
};

ViewerTimes TimeViewer(const Bitmap32& picture, int zoom)
{
    CViewerCtrl viewer(false);
    viewer.resize(kViewWidth, kViewHeight);
    viewer.SetBitmap(&picture, false, false);
    viewer.SetSmooth(true);
    viewer.SetZoom(zoom);
    viewer.show();

    // The part of the picture the view shows, scaled to what it covers.
    const QRect shown = viewer.GetPictureRect() & viewer.rect();
    const QPoint origin = viewer.GetPictureRect().topLeft();
    const QRect part((shown.left() - origin.x()) * 1000 / zoom, (shown.top() - origin.y()) * 1000 / zoom,
                     shown.width() * 1000 / zoom, shown.height() * 1000 / zoom);
    const QImage source = ImageOverBitmap(picture);
    QImage frame(kViewWidth, kViewHeight, QImage::Format_RGB32);

    ViewerTimes times;
    times.viewer = BestMsPerFrame(kFramesPerZoom, [&] {
        const QPixmap painted = viewer.grab();
        (void)painted;
    });
    times.scaled = BestMsPerFrame(kFramesPerZoom, [&] {
        const QImage scaled =
            source.copy(part).scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&frame);
        painter.fillRect(frame.rect(), Qt::black);
        painter.drawImage(shown.topLeft(), scaled);
    });
    viewer.SetBitmap(nullptr, false, false);
    return times;
}

QString Cell(int row, int column)
{
    switch (column) {
    case 0: return QStringLiteral("Holiday picture %1.jpg").arg(row);
    case 1: return QStringLiteral("%1 KB").arg(row * 37 % 9000 + 12);
    case 2: return QStringLiteral("%1 KB/s").arg(row * 13 % 700);
    default: return QStringLiteral("2026-%1-%2").arg(row % 12 + 1).arg(row % 28 + 1);
    }
}

// Milliseconds per frame: one page further, then a paint of the whole window.
double ScrollPages(QWidget& window, QScrollBar& bar)
{
    int frames = 0;
    for (int value = 0;; value += bar.pageStep()) {
        ++frames;
        if (value >= bar.maximum())
            break;
    }
    return BestMsPerFrame(1, [&] {
        for (int value = 0;; value += bar.pageStep()) {
            bar.setValue(std::min(value, bar.maximum()));
            const QPixmap painted = window.grab();
            (void)painted;
            if (value >= bar.maximum())
                break;
        }
    }) / frames;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    GetUiTheme().Init();

    const Bitmap32 picture = MakePicture();
    std::printf("Smooth repaint of a %d x %d picture in a %d x %d view, ms per frame (best of %d)\n",
                kPictureWidth, kPictureHeight, kViewWidth, kViewHeight, kRuns);
    std::printf("%-8s %-14s %-22s %-8s\n", "zoom", "CViewerCtrl", "QImage::scaled smooth", "ratio");
    for (const int zoom : {250, 3000}) {
        const ViewerTimes times = TimeViewer(picture, zoom);
        std::printf("%-8d %-14.3f %-22.3f %-8.2f\n", zoom, times.viewer, times.scaled, times.viewer / times.scaled);
    }

    CTreeListCtrl tree;
    QTreeWidget plain;
    const int widths[] = {260, 120, 120, 160};
    const char* titles[] = {"Name", "Size", "Speed", "Date"};
    plain.setColumnCount(4);
    for (int c = 0; c < 4; ++c) {
        tree.InsertColumn(c, QString::fromLatin1(titles[c]), c == 0 || c == 3 ? 0 : 1, widths[c]);
        plain.headerItem()->setText(c, QString::fromLatin1(titles[c]));
        plain.setColumnWidth(c, widths[c]);
    }
    for (QWidget* window : {static_cast<QWidget*>(&tree), static_cast<QWidget*>(&plain)}) {
        window->resize(640, 480);
        window->show();
    }
    const auto fillStart = std::chrono::steady_clock::now();
    for (int row = 0; row < kRows; ++row) {
        QTreeWidgetItem* item = tree.InsertItem(Cell(row, 0).toStdString());
        for (int c = 1; c < 4; ++c)
            (void)tree.SetItemText(item, c, Cell(row, c).toStdString());
    }
    const std::chrono::duration<double, std::milli> treeFill = std::chrono::steady_clock::now() - fillStart;
    const auto plainStart = std::chrono::steady_clock::now();
    for (int row = 0; row < kRows; ++row)
        plain.addTopLevelItem(new QTreeWidgetItem({Cell(row, 0), Cell(row, 1), Cell(row, 2), Cell(row, 3)}));
    const std::chrono::duration<double, std::milli> plainFill = std::chrono::steady_clock::now() - plainStart;
    QApplication::processEvents();

    const double treeMs = ScrollPages(tree, *tree.GetTree().verticalScrollBar());
    const double plainMs = ScrollPages(plain, *plain.verticalScrollBar());
    std::printf("\n%d four-column rows in a 640 x 480 window, page by page, ms per painted frame (best of %d)\n",
                kRows, kRuns);
    std::printf("%-16s %-16s %-8s %s\n", "CTreeListCtrl", "QTreeWidget", "ratio", "goal");
    std::printf("%-16.3f %-16.3f %-8.2f under 16 ms: %s\n", treeMs, plainMs, treeMs / plainMs,
                treeMs < 16.0 ? "met" : "missed");
    std::printf("filling the rows: CTreeListCtrl %.1f ms, QTreeWidget %.1f ms\n", treeFill.count(),
                plainFill.count());
    return 0;
}
