// Two window paints, in one run, each beside a plain Qt counterpart (the
// fastest of kRuns passes, every frame painted offscreen):
// - the picture viewer's smooth repaint of a 4000 x 3000 picture in a
//   1000 x 750 view at every zoom the image viewer offers (its steps and
//   the fit), against QImage::scaled (smooth) of the same visible part,
//   read in place, drawn into a frame of the view's size;
// - a tree list of 10,000 four-column rows filled and shown, then scrolled
//   page by page and sideways in 6-pixel steps, against a plain QTreeWidget
//   with the same rows; the goal is under 16 ms a frame.
// Run by hand: QT_QPA_PLATFORM=offscreen build/bench/viewer_tree_list_bench
#include "ui/controls/PLBmpWnd.h"
#include "ui/controls/TreeListCtrl.h"
#include "ui/controls/TreeListTree.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/ViewerCtrl.h"
#include "ui/account/viewers/ViewerZoom.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr int kPictureWidth = 4000;
constexpr int kPictureHeight = 3000;
constexpr int kViewWidth = 1000;
constexpr int kViewHeight = 750;
constexpr int kFramesPerZoom = 20;
constexpr int kRows = 10000;

struct FrameTime {
    double wall = 1e9;  // milliseconds per frame
    double cpu = 1e9;   // processor milliseconds per frame, every thread's
};

// The best of kRuns passes of frames frames.
FrameTime BestPerFrame(int frames, const std::function<void()>& frame)
{
    FrameTime best;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        for (int i = 0; i < frames; ++i)
            frame();
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        const double cpu = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        best.wall = std::min(best.wall, spent.count() / frames);
        best.cpu = std::min(best.cpu, cpu / frames);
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

// The zoom at which the view fits the picture, as the viewer's fit sets it.
int FitZoom(const Bitmap32& picture)
{
    CViewerCtrl viewer(GetUiTheme(), false);
    viewer.resize(kViewWidth, kViewHeight);
    viewer.SetBitmap(&picture, false, true);
    const int zoom = viewer.GetZoom();
    viewer.SetBitmap(nullptr, false, false);
    return zoom;
}

struct ViewerTimes {
    FrameTime viewer;
    FrameTime scaled;
};

ViewerTimes TimeViewer(const Bitmap32& picture, int zoom)
{
    CViewerCtrl viewer(GetUiTheme(), false);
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
    // The part read where it lies, as the viewer reads it: no copy first.
    const QImage source = ImageOverBitmap(picture);
    const QImage partImage(source.constBits() + part.top() * source.bytesPerLine() + part.left() * 4, part.width(),
                           part.height(), source.bytesPerLine(), source.format());
    QImage frame(kViewWidth, kViewHeight, QImage::Format_RGB32);

    // Both paint into a frame of their own, made once.
    QImage painted(kViewWidth, kViewHeight, QImage::Format_RGB32);
    ViewerTimes times;
    times.viewer = BestPerFrame(kFramesPerZoom, [&] { viewer.render(&painted); });
    times.scaled = BestPerFrame(kFramesPerZoom, [&] {
        const QImage scaled = partImage.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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

// One step further by the action, then a paint of the whole window, until
// the bar stops moving.
FrameTime Scroll(QWidget& window, QScrollBar& bar, QAbstractSlider::SliderAction step)
{
    int frames = 0;
    const FrameTime pass = BestPerFrame(1, [&] {
        bar.setValue(0);
        frames = 0;
        for (int before = -1; bar.value() != before;) {
            before = bar.value();
            bar.triggerAction(step);
            const QPixmap painted = window.grab();
            (void)painted;
            ++frames;
        }
    });
    return {pass.wall / frames, pass.cpu / frames};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    GetUiTheme().Init();

    const Bitmap32 picture = MakePicture();
    std::printf("Smooth repaint of a %d x %d picture in a %d x %d view, ms per frame (best of %d)\n",
                kPictureWidth, kPictureHeight, kViewWidth, kViewHeight, kRuns);
    std::printf("(processor ms of every thread in brackets: QImage::scaled may use several threads)\n");
    std::printf("%-8s %-22s %-24s %-8s\n", "zoom", "CViewerCtrl", "QImage::scaled smooth", "ratio");
    std::vector<int> zooms{kZoomFit};
    for (const int step : ViewerZoomSteps())
        zooms.push_back(step);
    double worst = 0;
    for (const int asked : zooms) {
        const int zoom = asked == kZoomFit ? FitZoom(picture) : asked;
        const ViewerTimes times = TimeViewer(picture, zoom);
        const double ratio = times.viewer.wall / times.scaled.wall;
        worst = std::max(worst, ratio);
        std::printf("%-8s %8.3f (%8.3f)    %8.3f (%8.3f)      %-8.2f\n",
                    asked == kZoomFit ? ("fit " + std::to_string(zoom)).c_str() : std::to_string(zoom).c_str(),
                    times.viewer.wall, times.viewer.cpu, times.scaled.wall, times.scaled.cpu, ratio);
    }
    std::printf("highest ratio %.2f\n", worst);

    CTreeListCtrl tree(GetUiTheme());
    QTreeWidget plain;
    const int widths[] = {360, 160, 160, 200};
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
    // Each fills the same texts from empty and is laid out and painted with
    // them, as a user sees the rows: work either puts off until the next
    // pass of the event loop counts too. The fastest of kRuns fills.
    std::vector<std::array<std::string, 4>> texts(kRows);
    std::vector<std::array<QString, 4>> qtexts(kRows);
    for (int row = 0; row < kRows; ++row)
        for (int c = 0; c < 4; ++c) {
            qtexts[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = Cell(row, c);
            texts[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = Cell(row, c).toStdString();
        }
    double treeFill = 1e9;
    double plainFill = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        tree.DeleteAllItems();
        plain.clear();
        QApplication::processEvents();
        const auto fillStart = std::chrono::steady_clock::now();
        for (const auto& row : texts) {
            QTreeWidgetItem* item = tree.InsertItem(row[0]);
            for (int c = 1; c < 4; ++c)
                (void)tree.SetItemText(item, c, row[static_cast<std::size_t>(c)]);
        }
        QApplication::processEvents();
        const std::chrono::duration<double, std::milli> treeSpent = std::chrono::steady_clock::now() - fillStart;
        const auto plainStart = std::chrono::steady_clock::now();
        for (const auto& row : qtexts)
            plain.addTopLevelItem(new QTreeWidgetItem({row[0], row[1], row[2], row[3]}));
        QApplication::processEvents();
        const std::chrono::duration<double, std::milli> plainSpent = std::chrono::steady_clock::now() - plainStart;
        treeFill = std::min(treeFill, treeSpent.count());
        plainFill = std::min(plainFill, plainSpent.count());
    }

    // Both scroll sideways in the tree list's 6-pixel steps.
    plain.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain.horizontalScrollBar()->setSingleStep(6);
    struct Way {
        const char* name;
        QScrollBar* tree;
        QScrollBar* plain;
        QAbstractSlider::SliderAction step;
    };
    const Way ways[] = {
        {"page down", tree.GetTree().verticalScrollBar(), plain.verticalScrollBar(),
         QAbstractSlider::SliderPageStepAdd},
        {"6 px right", &tree.GetScrollBar(), plain.horizontalScrollBar(), QAbstractSlider::SliderSingleStepAdd},
    };
    std::printf("\n%d four-column rows in a 640 x 480 window, ms per painted frame (best of %d)\n", kRows, kRuns);
    std::printf("%-12s %-16s %-16s %-8s %s\n", "scrolling", "CTreeListCtrl", "QTreeWidget", "ratio", "goal");
    for (const Way& way : ways) {
        const double treeMs = Scroll(tree, *way.tree, way.step).wall;
        const double plainMs = Scroll(plain, *way.plain, way.step).wall;
        std::printf("%-12s %-16.3f %-16.3f %-8.2f under 16 ms: %s\n", way.name, treeMs, plainMs, treeMs / plainMs,
                    treeMs < 16.0 ? "met" : "missed");
    }
    std::printf("filling and showing the rows (best of %d): CTreeListCtrl %.1f ms, QTreeWidget %.1f ms, ratio %.2f\n", kRuns,
                treeFill, plainFill, treeFill / plainFill);
    return 0;
}
